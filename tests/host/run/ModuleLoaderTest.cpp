#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "ModuleLoader.h"
#include "TestSupport.h"

namespace host {
namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// The first bytes of an ELF file of the given type: enough for the checks that
// come before dlopen, and for dlopen itself to fail on.
std::string
ElfHeader(uint16_t type)
{
	Elf64_Ehdr header{};
	std::memcpy(header.e_ident, ELFMAG, SELFMAG);
	header.e_ident[EI_CLASS] = ELFCLASS64;
	header.e_ident[EI_DATA] = ELFDATA2LSB;
	header.e_ident[EI_VERSION] = EV_CURRENT;
	header.e_type = type;
	header.e_machine = EM_X86_64;
	header.e_version = EV_CURRENT;
	header.e_ehsize = sizeof header;
	return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

TEST(ModuleLoaderTest, RefusesWhatIsNotAModuleWithOneLineNamingThePath)
{
	TempDir dir;
	WriteFile(dir / "text", "just some text\n");
	WriteFile(dir / "empty", "");
	WriteFile(dir / "relocatable.o", ElfHeader(ET_REL));
	WriteFile(dir / "truncated.so", ElfHeader(ET_DYN));
	ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
	ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
	struct Case {
		std::string path;
		const char* expected;  // in the message
	} cases[] = {
		{dir / "absent.so", "no such file"},
		{dir / "text/inside.so", "no such file"},
		{dir / "folder", "is a folder"},
		{dir / "fifo", "not a regular file"},
		{dir / "text", "not an ELF shared object"},
		{dir / "empty", "not an ELF shared object"},
		{dir / "relocatable.o", "not an ELF shared object"},
		{dir / "truncated.so", "cannot be loaded"},
		{"/lib/x86_64-linux-gnu/libm.so.6", "no instantiate_screen_saver entry point"},
		{"", "no module given"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.path);
		std::string error;
		EXPECT_EQ(LoadedModule::Load(c.path, error), nullptr);
		EXPECT_NE(error.find(c.expected), std::string::npos) << error;
		EXPECT_NE(error.find(c.path), std::string::npos) << error;
		EXPECT_EQ(error.find('\n'), std::string::npos) << error;
	}
}

TEST(ModuleLoaderTest, RefusesAnUnreadableFile)
{
	if (::geteuid() == 0)
		GTEST_SKIP() << "root reads files whatever their mode";
	TempDir dir;
	const std::string path = dir / "locked.so";
	WriteFile(path, ElfHeader(ET_DYN));
	ASSERT_EQ(::chmod(path.c_str(), 0), 0);
	std::string error;
	EXPECT_EQ(LoadedModule::Load(path, error), nullptr);
	EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

TEST(ModuleLoaderTest, BothBuildsLoadAndGetTheSettingsAndTheirImage)
{
	for (const std::string& path : {testing_support::R5ModulePath(), testing_support::R45ModulePath()}) {
		SCOPED_TRACE(path);
		std::string error;
		const std::unique_ptr<LoadedModule> module = LoadedModule::Load(path, error);
		ASSERT_NE(module, nullptr) << error;
		EXPECT_EQ(module->Path(), path);
		EXPECT_GT(module->Image(), 0);

		image_info info{};
		ASSERT_EQ(get_image_info(module->Image(), &info), B_OK);
		char resolved[PATH_MAX];
		ASSERT_NE(::realpath(path.c_str(), resolved), nullptr);
		EXPECT_STREQ(info.name, resolved);

		BMessage settings;
		settings.AddInt32("type", 9);
		settings.AddInt32("interval", 7);
		SaverPtr saver = module->Instantiate(&settings);
		ASSERT_NE(saver, nullptr);
		BMessage saved;
		ASSERT_EQ(saver->SaveState(&saved), B_OK);
		int32 type = -1;
		int32 interval = -1;
		EXPECT_EQ(saved.FindInt32("type", &type), B_OK);
		EXPECT_EQ(type, 9);
		EXPECT_EQ(saved.FindInt32("interval", &interval), B_OK);
		EXPECT_EQ(interval, 7);
	}
}

TEST(ModuleLoaderTest, ImagesAreUnregisteredWhenTheModuleCloses)
{
	std::string error;
	image_id image = -1;
	{
		const std::unique_ptr<LoadedModule> module =
			LoadedModule::Load(testing_support::R5ModulePath(), error);
		ASSERT_NE(module, nullptr) << error;
		image = module->Image();
	}
	image_info info{};
	EXPECT_NE(get_image_info(image, &info), B_OK);
}

TEST(ModuleLoaderTest, DefaultModuleIsTheR5BuildBesideTheProgram)
{
	// The tests run from the build tree's bin/, as crashmime does.
	struct stat found {};
	struct stat built {};
	ASSERT_EQ(::stat(DefaultModulePath().c_str(), &found), 0) << DefaultModulePath();
	ASSERT_EQ(::stat(testing_support::R5ModulePath().c_str(), &built), 0);
	EXPECT_EQ(found.st_ino, built.st_ino);
	EXPECT_EQ(found.st_dev, built.st_dev);
}

}  // namespace
}  // namespace host
