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

// The preview fills its view with blue and sets no view colour: on a wide
// size the bars stay the black the run starts from, unless it fills.
TEST(PreviewCommandTest, AWidePreviewIsOnTheStageUnlessItFills)
{
	TempDir home;
	const struct {
		const char* aspect;
		int left, right;  // the view's columns: 100 * 4 / 3 = 133 of 320, centred
	} cases[] = {{"4:3", 93, 225}, {"fill", 0, 319}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.aspect);
		const std::string out = home / "preview.png";
		const ProcessResult result =
			RunCrashmime({"preview", "--size", "320x100", "--aspect", c.aspect, "--out", out}, home);
		ASSERT_EQ(result.exitCode, 0) << Describe(result);
		const auto image = ReadPng(out);
		ASSERT_TRUE(image);
		ASSERT_EQ(image->width, 320);
		for (int y = 0; y < 100; ++y) {
			for (int x = 0; x < 320; ++x) {
				const rgb_color at = image->At(x, y);
				if (x < c.left || x > c.right) {
					ASSERT_TRUE(at.red == 0 && at.green == 0 && at.blue == 0) << x << ", " << y;
				} else if (y == 0) {
					// The top row, above the icon.
					ASSERT_TRUE(at.red == 0 && at.green == 0 && at.blue == 165) << x;
				}
			}
		}
	}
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
