// crashmime preview, run as the real program: the preview frame written as a
// picture, and a module without its icon.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"

namespace {

using testing_support::Describe;
using testing_support::FileExists;
using testing_support::ProcessResult;
using testing_support::ReadPng;
using testing_support::RunCrashmime;
using testing_support::TempDir;

constexpr rgb_color kBlack{0, 0, 0, 255};

TEST(PreviewCommandTest, WritesThePreviewFrame)
{
	TempDir home;
	const std::string out = home / "preview.png";
	const ProcessResult result = RunCrashmime({"preview", "--size", "80x60", "--out", out}, home);
	ASSERT_EQ(result.exitCode, 0) << Describe(result);
	EXPECT_EQ(result.out, "wrote " + out + "\n");
	std::string error;
	const auto image = ReadPng(out, &error);
	ASSERT_TRUE(image) << error;
	EXPECT_EQ(image->width, 80);
	EXPECT_EQ(image->height, 60);
	EXPECT_LT(image->Count(kBlack), 80 * 60);
}

TEST(PreviewCommandTest, AModuleWithoutItsIconIsARuntimeError)
{
	TempDir home;
	// A copy of the module without the icon section, laid out as the build tree is.
	ASSERT_EQ(::mkdir((home / "modules").c_str(), 0755), 0);
	ASSERT_EQ(::symlink(CRASHMIME_BINARY_DIR "/lib", (home / "lib").c_str()), 0);
	const std::string module = home / "modules/Crashmime for BeOS R5";
	const ProcessResult strip = testing_support::RunProcess(
		{"/usr/bin/objcopy", "--remove-section", ".kit.icons", testing_support::R5ModulePath(), module});
	ASSERT_EQ(strip.exitCode, 0) << Describe(strip);

	const ProcessResult result =
		RunCrashmime({"preview", "--module", module, "--size", "80x60", "--out", home / "p.png"}, home);
	EXPECT_EQ(result.exitCode, 1) << Describe(result);
	EXPECT_EQ(result.err, "crashmime preview: the module's icon could not be loaded from " + module + "\n");
	EXPECT_FALSE(FileExists(home / "p.png"));

	// The same module still runs full screen: only the preview needs the icon.
	const ProcessResult full = RunCrashmime({"render", "--module", module, "--out", home / "frames"}, home);
	EXPECT_EQ(full.exitCode, 0) << Describe(full);
}

}  // namespace
