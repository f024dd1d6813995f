// The two module builds as files: their names, needed libraries, search path
// and exports, read from their dynamic sections; where BScreenSaver comes from
// in each; and what a host without it reports.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

const std::string kModuleDir = CRASHMIME_MODULE_DIR;
const std::string kR5 = "Crashmime for BeOS R5";
const std::string kR45 = "Crashmime for BeOS R4.5.x";
const std::string kProbe = std::string(CRASHMIME_BINARY_DIR) + "/bin/crashmime-module-probe";

struct Symbol {
	std::string name;
	unsigned type;
	uint64_t size;
	bool defined;
};

// The dynamic section of a 64-bit ELF file, read through its section headers.
struct DynamicInfo {
	std::optional<std::string> soname;
	std::optional<std::string> runpath;
	std::optional<std::string> rpath;
	std::vector<std::string> needed;
	std::vector<Symbol> symbols;  // global and weak, default visibility
	std::set<std::string> sections;

	std::set<std::string> Exported() const
	{
		std::set<std::string> names;
		for (const Symbol& s : symbols) {
			if (s.defined)
				names.insert(s.name);
		}
		return names;
	}
	const Symbol* Find(const std::string& name) const
	{
		for (const Symbol& s : symbols) {
			if (s.name == name)
				return &s;
		}
		return nullptr;
	}
};

std::string
StringAt(const std::vector<char>& file, const Elf64_Shdr& table, uint64_t offset)
{
	if (offset >= table.sh_size || table.sh_offset + table.sh_size > file.size())
		return {};
	const char* start = file.data() + table.sh_offset + offset;
	return std::string(start, strnlen(start, table.sh_size - offset));
}

std::optional<DynamicInfo>
ReadDynamic(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	if (file.size() < sizeof(Elf64_Ehdr) || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0 ||
		file[EI_CLASS] != ELFCLASS64) {
		return std::nullopt;
	}
	Elf64_Ehdr header;
	std::memcpy(&header, file.data(), sizeof header);
	if (header.e_shoff + uint64_t(header.e_shnum) * sizeof(Elf64_Shdr) > file.size())
		return std::nullopt;
	std::vector<Elf64_Shdr> sections(header.e_shnum);
	std::memcpy(sections.data(), file.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));

	DynamicInfo info;
	if (header.e_shstrndx < sections.size()) {
		for (const Elf64_Shdr& section : sections) {
			info.sections.insert(StringAt(file, sections[header.e_shstrndx], section.sh_name));
		}
	}
	for (const Elf64_Shdr& section : sections) {
		if (section.sh_link >= sections.size() || section.sh_offset + section.sh_size > file.size())
			continue;
		const Elf64_Shdr& strings = sections[section.sh_link];
		if (section.sh_type == SHT_DYNAMIC) {
			for (uint64_t at = 0; at + sizeof(Elf64_Dyn) <= section.sh_size; at += sizeof(Elf64_Dyn)) {
				Elf64_Dyn entry;
				std::memcpy(&entry, file.data() + section.sh_offset + at, sizeof entry);
				if (entry.d_tag == DT_NULL)
					break;
				const std::string text = StringAt(file, strings, entry.d_un.d_val);
				if (entry.d_tag == DT_NEEDED)
					info.needed.push_back(text);
				if (entry.d_tag == DT_SONAME)
					info.soname = text;
				if (entry.d_tag == DT_RUNPATH)
					info.runpath = text;
				if (entry.d_tag == DT_RPATH)
					info.rpath = text;
			}
		} else if (section.sh_type == SHT_DYNSYM) {
			for (uint64_t at = sizeof(Elf64_Sym); at + sizeof(Elf64_Sym) <= section.sh_size;
				 at += sizeof(Elf64_Sym)) {
				Elf64_Sym sym;
				std::memcpy(&sym, file.data() + section.sh_offset + at, sizeof sym);
				const unsigned binding = ELF64_ST_BIND(sym.st_info);
				if ((binding != STB_GLOBAL && binding != STB_WEAK) ||
					ELF64_ST_VISIBILITY(sym.st_other) != STV_DEFAULT) {
					continue;
				}
				info.symbols.push_back({StringAt(file, strings, sym.st_name),
					unsigned(ELF64_ST_TYPE(sym.st_info)), sym.st_size, sym.st_shndx != SHN_UNDEF});
			}
		}
	}
	return info;
}

// The C and C++ runtime, and the sanitizers' when a build uses them.
bool
IsSystemRuntime(const std::string& library)
{
	for (const char* prefix : {"libstdc++.so", "libm.so", "libgcc_s.so", "libc.so", "ld-linux", "libasan.so",
			 "libubsan.so", "libtsan.so"}) {
		if (library.rfind(prefix, 0) == 0)
			return true;
	}
	return false;
}

struct BuildCase {
	std::string file;
	std::vector<std::string> kits;  // in this order
	std::set<std::string> exports;
};

const BuildCase kBuilds[] = {
	{kR5, {"libbe.so", "libscreensaver.so", "libnet.so", "libroot.so"},
		{"instantiate_screen_saver", "saverVersionID"}},
	{kR45, {"libbe.so", "libnet.so", "libroot.so"}, {"instantiate_screen_saver"}},
};

TEST(ModuleBuildTest, DynamicSectionsNameTheBuild)
{
	for (const BuildCase& build : kBuilds) {
		SCOPED_TRACE(build.file);
		const std::optional<DynamicInfo> info = ReadDynamic(kModuleDir + "/" + build.file);
		ASSERT_TRUE(info.has_value());
		EXPECT_EQ(info->soname, build.file);

		std::vector<std::string> kits;
		std::copy_if(info->needed.begin(), info->needed.end(), std::back_inserter(kits),
			[](const std::string& library) { return !IsSystemRuntime(library); });
		EXPECT_EQ(kits, build.kits);

		// The kits in the build tree, and nothing searched relative to the
		// current directory.
		EXPECT_EQ(info->runpath, "$ORIGIN/../lib");
		EXPECT_FALSE(info->rpath.has_value());

		EXPECT_EQ(info->Exported(), build.exports);
		EXPECT_TRUE(info->sections.count(".kit.icons"));
	}
}

TEST(ModuleBuildTest, OnlyR5CarriesAZeroVersionWord)
{
	const std::optional<DynamicInfo> r5 = ReadDynamic(kModuleDir + "/" + kR5);
	ASSERT_TRUE(r5.has_value());
	const Symbol* version = r5->Find("saverVersionID");
	ASSERT_NE(version, nullptr);
	EXPECT_EQ(version->type, unsigned(STT_OBJECT));
	EXPECT_EQ(version->size, 4u);

	// Loaded into this process (which has the screen saver kit), it reads 0.
	void* handle = dlopen((kModuleDir + "/" + kR5).c_str(), RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(handle, nullptr) << dlerror();
	const auto* word = static_cast<const int32_t*>(dlsym(handle, "saverVersionID"));
	ASSERT_NE(word, nullptr);
	EXPECT_EQ(*word, 0);
	dlclose(handle);

	const std::optional<DynamicInfo> r45 = ReadDynamic(kModuleDir + "/" + kR45);
	ASSERT_TRUE(r45.has_value());
	EXPECT_EQ(r45->Find("saverVersionID"), nullptr);
}

bool
NamesTheScreenSaverClass(const std::string& symbol)
{
	return symbol.find("12BScreenSaver") != std::string::npos;
}

// R4.5.x leaves BScreenSaver for the loading program; crashmime exports it.
TEST(ModuleBuildTest, R45BindsTheScreenSaverKitFromTheHost)
{
	const std::optional<DynamicInfo> r45 = ReadDynamic(kModuleDir + "/" + kR45);
	const std::optional<DynamicInfo> host = ReadDynamic(CRASHMIME_HOST);
	ASSERT_TRUE(r45.has_value());
	ASSERT_TRUE(host.has_value());
	const std::set<std::string> hostExports = host->Exported();
	int needed = 0;
	for (const Symbol& symbol : r45->symbols) {
		if (symbol.defined || !NamesTheScreenSaverClass(symbol.name))
			continue;
		++needed;
		EXPECT_TRUE(hostExports.count(symbol.name)) << symbol.name << " is not exported by crashmime";
	}
	EXPECT_GT(needed, 0);
	EXPECT_EQ(std::count_if(host->needed.begin(), host->needed.end(),
				  [](const std::string& library) { return library == "libscreensaver.so"; }),
		0);
}

struct Outcome {
	int exitCode = -1;
	std::string out;
	std::string err;
};

Outcome
RunCaptured(const std::vector<std::string>& argv)
{
	Outcome outcome;
	char outPath[] = "/tmp/crashmime-probe-out-XXXXXX";
	char errPath[] = "/tmp/crashmime-probe-err-XXXXXX";
	const int outFd = mkstemp(outPath);
	const int errFd = mkstemp(errPath);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, outFd, 1);
	posix_spawn_file_actions_adddup2(&actions, errFd, 2);
	std::vector<char*> args;
	for (const std::string& arg : argv)
		args.push_back(const_cast<char*>(arg.c_str()));
	args.push_back(nullptr);
	pid_t pid = 0;
	if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
		int status = 0;
		if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
			outcome.exitCode = WEXITSTATUS(status);
	}
	posix_spawn_file_actions_destroy(&actions);
	close(outFd);
	close(errFd);
	auto slurp = [](const char* path) {
		std::ifstream in(path);
		return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	};
	outcome.out = slurp(outPath);
	outcome.err = slurp(errPath);
	std::remove(outPath);
	std::remove(errPath);
	return outcome;
}

TEST(ModuleBuildTest, AHostWithoutTheScreenSaverKitNamesTheMissingSymbol)
{
	const Outcome r45 = RunCaptured({kProbe, kModuleDir + "/" + kR45});
	EXPECT_EQ(r45.exitCode, 1);
	EXPECT_TRUE(r45.out.empty());
	// One line, naming the module and the unresolved BScreenSaver symbol.
	ASSERT_FALSE(r45.err.empty());
	EXPECT_EQ(r45.err.find('\n'), r45.err.size() - 1) << r45.err;
	EXPECT_NE(r45.err.find(kR45), std::string::npos) << r45.err;
	EXPECT_NE(r45.err.find("undefined symbol"), std::string::npos) << r45.err;
	EXPECT_NE(r45.err.find("BScreenSaver"), std::string::npos) << r45.err;

	// The R5 build brings its own kit and loads in the same program.
	const Outcome r5 = RunCaptured({kProbe, kModuleDir + "/" + kR5});
	EXPECT_EQ(r5.exitCode, 0) << r5.err;
	EXPECT_EQ(r5.out, "loaded\n");
}

// The host program supplies BScreenSaver, so both builds run in it alike.
TEST(ModuleBuildTest, BothBuildsRunInTheHost)
{
	for (const BuildCase& build : kBuilds) {
		SCOPED_TRACE(build.file);
		char out[] = "/tmp/crashmime-preview-XXXXXX.png";
		const int fd = mkstemps(out, 4);
		ASSERT_GE(fd, 0);
		close(fd);
		const Outcome preview = RunCaptured({CRASHMIME_HOST, "preview", "--module",
			kModuleDir + "/" + build.file, "--size", "200x150", "--out", out});
		EXPECT_EQ(preview.exitCode, 0) << preview.err;
		std::ifstream png(out, std::ios::binary);
		char magic[4] = {};
		png.read(magic, 4);
		EXPECT_EQ(std::string(magic + 1, 3), "PNG");
		std::remove(out);
	}
}

TEST(ModuleBuildTest, AMissingLibraryIsNamed)
{
	// A copy of the module away from the kits: the probe has the kits it links
	// already loaded, but not the screen saver kit.
	char dir[] = "/tmp/crashmime-lonely-XXXXXX";
	ASSERT_NE(mkdtemp(dir), nullptr);
	const std::string lonely = std::string(dir) + "/" + kR5;
	{
		std::ifstream from(kModuleDir + "/" + kR5, std::ios::binary);
		std::ofstream to(lonely, std::ios::binary);
		to << from.rdbuf();
	}
	const Outcome outcome = RunCaptured({kProbe, lonely});
	EXPECT_EQ(outcome.exitCode, 1);
	EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
	EXPECT_NE(outcome.err.find("libscreensaver.so"), std::string::npos) << outcome.err;
	std::remove(lonely.c_str());
	rmdir(dir);
}

// Installed, the modules sit in lib/crashmime/modules below the kits, with the
// icon still in them.
TEST(ModuleBuildTest, InstalledModulesFindTheKits)
{
	char prefix[] = "/tmp/crashmime-install-XXXXXX";
	ASSERT_NE(mkdtemp(prefix), nullptr);
	const Outcome install = RunCaptured({"cmake", "--install", CRASHMIME_BINARY_DIR, "--prefix", prefix});
	ASSERT_EQ(install.exitCode, 0) << install.out << install.err;

	const std::string modules = std::string(prefix) + "/lib/crashmime/modules/";
	for (const BuildCase& build : kBuilds) {
		SCOPED_TRACE(build.file);
		const std::optional<DynamicInfo> info = ReadDynamic(modules + build.file);
		ASSERT_TRUE(info.has_value());
		EXPECT_EQ(info->runpath, "$ORIGIN/..");
		EXPECT_EQ(info->soname, build.file);
		EXPECT_TRUE(info->sections.count(".kit.icons"));
	}
	// Loaded from there, the R5 build finds the installed screen saver kit.
	const Outcome loaded = RunCaptured({kProbe, modules + kR5});
	EXPECT_EQ(loaded.exitCode, 0) << loaded.err;
	RunCaptured({"rm", "-rf", prefix});
}

}  // namespace
