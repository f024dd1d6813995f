// crashmime render, run as the real program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

#include "TestSupport.h"

namespace {

using testing_support::Describe;
using testing_support::FileExists;
using testing_support::Image;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::ReadGif;
using testing_support::ReadPng;
using testing_support::RunCrashmime;
using testing_support::SamePixels;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr rgb_color kBlack{0, 0, 0, 255};

// FNV-1a over the red, green and blue bytes of every pixel, row by row.
uint64_t
Fingerprint(const Image& image)
{
	uint64_t hash = 1469598103934665603ULL;
	for (size_t i = 0; i < image.rgba.size(); i += 4) {
		for (size_t channel = 0; channel < 3; ++channel) {
			hash ^= image.rgba[i + channel];
			hash *= 1099511628211ULL;
		}
	}
	return hash;
}

std::string
Frame(const std::string& dir, int frame)
{
	char name[32];
	std::snprintf(name, sizeof name, "/frame-%04d.png", frame);
	return dir + name;
}

ino_t
Inode(const std::string& path)
{
	struct stat info {};
	return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

void
WriteSettings(const TempDir& home, const std::string& text)
{
	::mkdir((home / "config").c_str(), 0755);
	::mkdir((home / "config/crashmime").c_str(), 0755);
	WriteFile(testing_support::SettingsPathIn(home), text);
}

// Renders one frame at 64x48 and reads it back.
std::optional<Image>
RenderOne(const TempDir& home, const std::vector<std::string>& options, ProcessResult* out = nullptr)
{
	const std::string dir = home / "one";
	std::vector<std::string> args{"render", "--size", "64x48", "--out", dir};
	args.insert(args.end(), options.begin(), options.end());
	const ProcessResult result = RunCrashmime(args, home);
	if (out != nullptr)
		*out = result;
	if (result.exitCode != 0) {
		ADD_FAILURE() << Describe(result);
		return std::nullopt;
	}
	return ReadPng(Frame(dir, 0));
}

TEST(RenderCommandTest, WritesOneBlackPictureAFrameAndAGifTimedByTheTick)
{
	TempDir home;
	const std::string dir = home / "frames";  // made by the render
	const std::string gif = home / "run.gif";
	// A stored crash type -1 draws nothing of its own: what is left is the host's part.
	WriteSettings(home, "type int32 -1\n");
	const ProcessResult result =
		RunCrashmime({"render", "--size", "64x48", "--frames", "3", "--out", dir, "--gif", gif}, home);
	ASSERT_EQ(result.exitCode, 0) << Describe(result);
	EXPECT_EQ(result.out, "wrote 3 frames to " + dir + "\nwrote " + gif + "\n");
	EXPECT_EQ(result.err, "");

	for (int frame = 0; frame < 3; ++frame) {
		SCOPED_TRACE(frame);
		std::string error;
		const auto image = ReadPng(Frame(dir, frame), &error);
		ASSERT_TRUE(image) << error;
		EXPECT_EQ(image->width, 64);
		EXPECT_EQ(image->height, 48);
		EXPECT_EQ(image->Count(kBlack), 64 * 48);
	}
	EXPECT_FALSE(FileExists(Frame(dir, 3)));
	// Unchanged frames are not encoded again.
	EXPECT_EQ(Inode(Frame(dir, 1)), Inode(Frame(dir, 0)));
	EXPECT_EQ(Inode(Frame(dir, 2)), Inode(Frame(dir, 0)));

	std::string error;
	const auto frames = ReadGif(gif, &error);
	ASSERT_TRUE(frames) << error;
	// A full run starts at 0.1 s a tick; three unchanged ticks make one frame of 0.3 s.
	ASSERT_EQ(frames->size(), 1u);
	EXPECT_EQ(frames->front().delayUnits, 30);
	EXPECT_EQ(frames->front().image.Count(kBlack), 64 * 48);
	// Nothing but the outputs is left in the folders.
	EXPECT_FALSE(FileExists(gif + ".tmp"));
	// It plays for ever, by default, in browsers and viewers.
	EXPECT_NE(ReadFile(gif).find("NETSCAPE2.0"), std::string::npos);
}

// --seconds counts screen time: each screen's frames last as long as its own
// tick (Windows 0.05 s, SCO 0.1 s), and the GIF plays for that long.
TEST(RenderCommandTest, SecondsDrawTheFramesOfThatMuchScreenTime)
{
	TempDir home;
	const struct {
		const char* type;
		const char* seconds;
		int frames;
	} cases[] = {
		{"win9x", "1", 20},
		{"win9x", "2.5", 50},
		{"win9x", "0.01", 1},
		{"sco", "6", 60},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(std::string(c.type) + " " + c.seconds);
		const std::string dir = home / (std::string(c.type) + c.seconds);
		const std::string gif = dir + ".gif";
		const ProcessResult result = RunCrashmime({"render", "--type", c.type, "--size", "32x24", "--seconds",
													  c.seconds, "--out", dir, "--gif", gif},
			home);
		ASSERT_EQ(result.exitCode, 0) << Describe(result);
		const std::string frames = c.frames == 1 ? "1 frame" : std::to_string(c.frames) + " frames";
		EXPECT_EQ(result.out, "wrote " + frames + " to " + dir + "\nwrote " + gif + "\n");
		EXPECT_TRUE(FileExists(Frame(dir, c.frames - 1)));
		EXPECT_FALSE(FileExists(Frame(dir, c.frames)));
		std::string error;
		const auto gifFrames = ReadGif(gif, &error);
		ASSERT_TRUE(gifFrames) << error;
		int units = 0;
		for (const auto& frame : *gifFrames)
			units += frame.delayUnits;
		EXPECT_EQ(units, c.frames * (std::string(c.type) == "sco" ? 10 : 5));
	}
}

// A render into a folder that holds an earlier, longer render: the folder
// then holds this render's frames alone, and whatever else was there.
TEST(RenderCommandTest, AnEarlierRendersFramesGoAndNothingElseIsTouched)
{
	TempDir home;
	const std::string dir = home / "frames";
	ProcessResult result =
		RunCrashmime({"render", "--type", "sco", "--size", "32x24", "--frames", "50", "--out", dir}, home);
	ASSERT_EQ(result.exitCode, 0) << Describe(result);
	// Not a render's: a folder and a link with a frame's name, other names, a
	// half-written frame of a render that was killed (its temporary name).
	const std::vector<std::string> others = {"frame-0100.png/", "frame-0200.png@", "frame-12.png",
		"frame-0002.PNG", "frame-0001.png.bak", "notes.txt", ".hidden"};
	WriteFile(home / "elsewhere", "not to be touched");
	for (const std::string& name : others) {
		if (name.back() == '/')
			::mkdir((dir + "/" + name).c_str(), 0755);
		else if (name.back() == '@')
			::symlink((home / "elsewhere").c_str(), (dir + "/" + name.substr(0, name.size() - 1)).c_str());
		else
			WriteFile(dir + "/" + name, "keep");
	}
	WriteFile(dir + "/frame-0007.png.Ab3dE9", "half a frame");

	result =
		RunCrashmime({"render", "--type", "sco", "--size", "32x24", "--frames", "5", "--out", dir}, home);
	ASSERT_EQ(result.exitCode, 0) << Describe(result);
	EXPECT_EQ(result.out,
		"removed 50 frames of an earlier render from " + dir + "\nwrote 5 frames to " + dir + "\n");
	std::set<std::string> left;
	for (const auto& entry : std::filesystem::directory_iterator(dir))
		left.insert(entry.path().filename());
	std::set<std::string> expected = {
		"frame-0000.png", "frame-0001.png", "frame-0002.png", "frame-0003.png", "frame-0004.png"};
	for (const std::string& name : others) {
		expected.insert(name.back() == '/' || name.back() == '@' ? name.substr(0, name.size() - 1) : name);
	}
	EXPECT_EQ(left, expected);
	EXPECT_EQ(ReadFile(dir + "/notes.txt"), "keep");
	EXPECT_EQ(ReadFile(home / "elsewhere"), "not to be touched");
}

TEST(RenderCommandTest, GifAndPngFramesShowTheSamePictures)
{
	// Screens that change part of the picture (the SCO dump, the Amiga's
	// blinking box), a cycle that changes all of it from one screen to the next,
	// and a render timed in seconds (the Atari's bombs, then a still screen).
	struct Case {
		const char* what;
		std::vector<std::string> options;
		bool repeats;  // some frames are surely like the one before
	} cases[] = {
		{"SCO", {"--type", "SCO UNIX", "--frames", "12"}, false},
		{"Amiga", {"--type", "Commodore-Amiga AmigaDOS 1.3", "--frames", "12"}, false},
		{"random cycle", {"--type", "9", "--interval", "10", "--start-time", "2", "--frames", "260"}, true},
		{"Atari for 6 s", {"--type", "atari", "--seconds", "6"}, true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		TempDir home;
		const std::string dir = home / "frames";
		const std::string gif = home / "run.gif";
		std::vector<std::string> args = {"render", "--size", "160x120", "--out", dir, "--gif", gif};
		args.insert(args.end(), c.options.begin(), c.options.end());
		const ProcessResult result = RunCrashmime(args, home);
		ASSERT_EQ(result.exitCode, 0) << Describe(result);
		std::string error;
		const auto frames = ReadGif(gif, &error);
		ASSERT_TRUE(frames) << error;
		// Walk the PNG frames: each new picture starts a GIF frame, a repeat is a link to the one before.
		size_t gifFrame = 0;
		std::optional<Image> previous;
		int repeats = 0;
		for (int frame = 0; FileExists(Frame(dir, frame)); ++frame) {
			SCOPED_TRACE(frame);
			const auto image = ReadPng(Frame(dir, frame), &error);
			ASSERT_TRUE(image) << error;
			if (previous && SamePixels(*previous, *image)) {
				EXPECT_EQ(Inode(Frame(dir, frame)), Inode(Frame(dir, frame - 1)));
				++repeats;
			} else {
				if (previous)
					++gifFrame;
				ASSERT_LT(gifFrame, frames->size());
				ASSERT_TRUE(SamePixels((*frames)[gifFrame].image, *image));
			}
			previous = image;
		}
		ASSERT_TRUE(previous);
		EXPECT_EQ(gifFrame + 1, frames->size());
		if (c.repeats) {
			EXPECT_GT(repeats, 0);
		}
	}
}

// Where Debian puts the fonts, a render finds them without fontconfig: one
// whose configuration cannot be read would complain on stderr.
TEST(RenderCommandTest, FindsTheFontsWithoutReadingFontconfigsConfiguration)
{
	if (!FileExists("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"))
		GTEST_SKIP() << "fonts-dejavu-core is not where Debian puts it";
	TempDir home;
	const ProcessResult result =
		RunCrashmime({"render", "--type", "nt", "--frames", "1", "--out", home / "frames"}, home,
			{{"FONTCONFIG_FILE", "/nonexistent"}});
	EXPECT_EQ(result.exitCode, 0) << Describe(result);
	EXPECT_EQ(result.err, "");
}

// Each render is a new process: the screen that random picks comes from the
// start time, the same one each time for the same start time.
TEST(RenderCommandTest, RandomFollowsTheStartTimeAndIsReproducible)
{
	TempDir home;
	const auto first = RenderOne(home, {"--type", "random", "--start-time", "4242"});
	const auto second = RenderOne(home, {"--type", "8", "--start-time", "4242"});
	ASSERT_TRUE(first && second);
	EXPECT_TRUE(SamePixels(*first, *second));

	std::vector<Image> screens;
	for (int type = 0; type < 8; ++type) {
		const auto screen = RenderOne(home, {"--type", std::to_string(type)});
		ASSERT_TRUE(screen);
		screens.push_back(*screen);
	}
	std::set<int> shown;
	for (const char* start : {"0", "100", "1000", "100000", "1766000000"}) {
		SCOPED_TRACE(start);
		const auto random = RenderOne(home, {"--type", "random", "--start-time", start});
		ASSERT_TRUE(random);
		const auto same = std::find_if(
			screens.begin(), screens.end(), [&](const Image& screen) { return SamePixels(screen, *random); });
		ASSERT_NE(same, screens.end()) << "not one of the eight screens";
		shown.insert(int(same - screens.begin()));
	}
	EXPECT_GE(shown.size(), 3u);
}

TEST(RenderCommandTest, StoredSettingsAreReadAndTheCommandLineWinsForOneRun)
{
	TempDir home;
	const auto windows = RenderOne(home, {"--type", "0"});
	ASSERT_TRUE(windows);
	ASSERT_NE(windows->Count(kBlack), 64 * 48) << "the Windows 9x screen should draw on its first frame";

	// A render shows what the module makes of the stored message, even a type
	// that the command line would refuse: -1 draws nothing.
	const std::string stored = "# crashmime settings\ntype int32 -1\ninterval int32 30\n";
	WriteSettings(home, stored);
	const auto fromFile = RenderOne(home, {});
	const auto overridden = RenderOne(home, {"--type", "Microsoft Windows 9x"});
	ASSERT_TRUE(fromFile && overridden);
	EXPECT_EQ(fromFile->Count(kBlack), 64 * 48);
	EXPECT_TRUE(SamePixels(*overridden, *windows));
	EXPECT_EQ(ReadFile(testing_support::SettingsPathIn(home)), stored);

	// A "type" stored as a string is found with the wrong type: the default, 0.
	WriteSettings(home, "type string -1\n");
	const auto wrongType = RenderOne(home, {});
	ASSERT_TRUE(wrongType);
	EXPECT_TRUE(SamePixels(*wrongType, *windows));
}

TEST(RenderCommandTest, ADamagedSettingsFileIsNamedAndTheDefaultsAreUsed)
{
	TempDir home;
	const auto windows = RenderOne(home, {"--type", "0"});
	ASSERT_TRUE(windows);
	const std::string damaged = "type int32 -1\ninterval int32 thirty\n";
	WriteSettings(home, damaged);
	ProcessResult result;
	const auto image = RenderOne(home, {}, &result);
	ASSERT_TRUE(image);
	EXPECT_EQ(result.err.rfind("crashmime: " + testing_support::SettingsPathIn(home) + ":2: ", 0), 0u)
		<< result.err;
	EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
	EXPECT_TRUE(SamePixels(*image, *windows));
	EXPECT_EQ(ReadFile(testing_support::SettingsPathIn(home)), damaged);
}

// Stored settings reach a render as they are, the extremes of int32 included.
TEST(RenderCommandTest, AnyInt32SettingRuns)
{
	TempDir home;
	for (const char* type : {"-2147483648", "2147483647", "9"}) {
		for (const char* interval : {"-2147483648", "0", "2147483647"}) {
			SCOPED_TRACE(std::string(type) + " " + interval);
			WriteSettings(home, std::string("type int32 ") + type + "\ninterval int32 " + interval + "\n");
			const ProcessResult result =
				RunCrashmime({"render", "--size", "32x24", "--frames", "25", "--out", home / "any"}, home);
			EXPECT_EQ(result.exitCode, 0) << Describe(result);
		}
	}
}

TEST(RenderCommandTest, BadInputGetsOneLineAndTheRightExitCode)
{
	TempDir home;
	WriteFile(home / "text.so", "not a module\n");
	WriteFile(home / "file", "x");
	::mkdir((home / "folder").c_str(), 0755);
	const std::string out = home / "out";
	struct Case {
		std::vector<std::string> args;
		int exitCode;
		const char* mentions;
	} cases[] = {
		{{"render", "--bogus", "--out", out}, 2, "--bogus"},
		{{"render", "--out", out, "stray"}, 2, "stray"},
		{{"render", "--out"}, 2, "--out"},
		{{"render"}, 2, "--out"},
		{{"render", "--size", "640", "--out", out}, 2, "--size"},
		{{"render", "--size", "0x480", "--out", out}, 2, "--size"},
		{{"render", "--size", "640x16385", "--out", out}, 2, "--size"},
		{{"render", "--size=-640x480", "--out", out}, 2, "--size"},
		{{"render", "--frames", "0", "--out", out}, 2, "--frames"},
		{{"render", "--frames", "ten", "--out", out}, 2, "--frames"},
		{{"render", "--frames", "3", "--seconds", "1", "--out", out}, 2, "--frames and --seconds"},
		{{"render", "--loop", "2", "--out", out}, 2, "--gif"},
		{{"render", "--loop", "-1", "--gif", home / "l.gif"}, 2, "--loop"},
		{{"render", "--loop", "65537", "--gif", home / "l.gif"}, 2, "--loop"},
		{{"render", "--seconds", "0", "--out", out}, 2, "--seconds: '0'"},
		{{"render", "--seconds", "-1", "--out", out}, 2, "--seconds: '-1'"},
		{{"render", "--seconds", "1e3", "--out", out}, 2, "--seconds: '1e3'"},
		{{"render", "--seconds", ".5", "--out", out}, 2, "--seconds: '.5'"},
		{{"render", "--seconds", "2.", "--out", out}, 2, "--seconds: '2.'"},
		{{"render", "--seconds", "1.0000001", "--out", out}, 2, "--seconds"},
		{{"render", "--seconds", "36000.5", "--out", out}, 2, "up to 36000"},
		{{"render", "--type", "2147483648", "--out", out}, 2, "--type"},
		{{"render", "--type", "Windows", "--out", out}, 2, "--type"},
		{{"render", "--interval", "1.5", "--out", out}, 2, "--interval"},
		{{"render", "--interval", "-2147483649", "--out", out}, 2, "--interval"},
		// Only what the settings panel offers: no screen that changes on every tick.
		{{"render", "--type", "10", "--out", out}, 2, "0 to 9"},
		{{"render", "--type", "-1", "--out", out}, 2, "0 to 9"},
		{{"render", "--type", "2147483647", "--out", out}, 2, "0 to 9"},
		{{"render", "--interval", "-1", "--out", out}, 2, "10 to 300 seconds, in steps of 10"},
		{{"render", "--interval", "0", "--out", out}, 2, "10 to 300 seconds, in steps of 10"},
		{{"render", "--interval", "5", "--out", out}, 2, "10 to 300 seconds, in steps of 10"},
		{{"render", "--interval", "35", "--out", out}, 2, "10 to 300 seconds, in steps of 10"},
		{{"render", "--interval", "310", "--out", out}, 2, "10 to 300 seconds, in steps of 10"},
		{{"run", "--type", "9", "--interval", "-1"}, 2, "10 to 300 seconds, in steps of 10"},
		{{"run", "--type", "-1"}, 2, "0 to 9"},
		{{"preview", "--interval", "0"}, 2, "10 to 300 seconds, in steps of 10"},
		{{"preview", "--type", "10", "--out", home / "p.png"}, 2, "0 to 9"},
		{{"render", "--start-time", "-1", "--out", out}, 2, "--start-time"},
		{{"render", "--aspect", "16:9", "--out", out}, 2, "--aspect"},
		{{"render", "--aspect", "", "--out", out}, 2, "--aspect"},
		{{"render", "--module", home / "absent.so", "--out", out}, 1, "no such file"},
		{{"render", "--module", home / "folder", "--out", out}, 1, "folder"},
		{{"render", "--module", home / "text.so", "--out", out}, 1, "not an ELF shared object"},
		{{"render", "--module", "/lib/x86_64-linux-gnu/libm.so.6", "--out", out}, 1, "entry point"},
		{{"render", "--out", home / "file"}, 1, "not a folder"},
		{{"render", "--out", home / "missing/out"}, 1, "missing/out"},
		{{"render", "--out", "/proc/crashmime-test"}, 1, "/proc/crashmime-test"},
		{{"render", "--gif", home / "missing/run.gif"}, 1, "missing/run.gif"},
		{{"preview"}, 1, "display"},
		{{"preview", "--size", "1x0", "--out", home / "p.png"}, 2, "--size"},
		{{"preview", "--aspect", "wide", "--out", home / "p.png"}, 2, "--aspect"},
		{{"preview", "--module", home / "text.so", "--out", home / "p.png"}, 1, "not an ELF"},
		{{"preview", "--out", home / "missing/p.png"}, 1, "missing/p.png"},
		{{"frobnicate"}, 2, "frobnicate"},
		// Mistyped words: one short line with the closest names.
		{{"rendr", "--out", out}, 2, "unknown command 'rendr'; did you mean render?"},
		{{"help", "rnu"}, 2, "unknown command 'rnu'; did you mean run?"},
		{{"render", "--tpye", "0", "--out", out}, 2, "unknown option '--tpye'; did you mean --type?"},
		{{"run", "-tpye", "0"}, 2, "unknown option '-tpye'; did you mean -type?"},
		{{"render", "--type", "amgia", "--out", out}, 2, "did you mean amiga?"},
		{{"render", "--type", "Windows", "--out", out}, 2, "did you mean win9x or nt?"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		const ProcessResult result = RunCrashmime(c.args, home);
		EXPECT_EQ(result.exitCode, c.exitCode) << Describe(result);
		EXPECT_EQ(result.out, "");
		ASSERT_FALSE(result.err.empty());
		EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
		EXPECT_EQ(result.err.rfind("crashmime", 0), 0u) << result.err;
		EXPECT_NE(result.err.find(c.mentions), std::string::npos) << result.err;
		EXPECT_FALSE(FileExists(out + "/frame-0000.png"));
	}
}

TEST(RenderCommandTest, AnUnreadableModuleIsARuntimeError)
{
	if (::geteuid() == 0)
		GTEST_SKIP() << "root reads files whatever their mode";
	TempDir home;
	const std::string module = home / "locked.so";
	WriteFile(module, "x");
	ASSERT_EQ(::chmod(module.c_str(), 0), 0);
	const ProcessResult result = RunCrashmime({"render", "--module", module, "--out", home / "out"}, home);
	EXPECT_EQ(result.exitCode, 1) << Describe(result);
	EXPECT_NE(result.err.find("cannot be read"), std::string::npos) << result.err;
}

// What `render --aspect fill` draws is what every render drew before the
// stage: fingerprints of each complete screen, taken from the program of
// that time at sizes that are not 4:3.
TEST(RenderCommandStageTest, FillDrawsWhatTheProgramDrewBeforeTheStage)
{
	const struct {
		int type;
		const char* size;
		int frame;
		uint64_t fingerprint;
	} cases[] = {
		{0, "1366x768", 1, 0xb7a51164d9e59ae7ULL},
		{1, "1366x768", 1, 0x3f0744cd652bde83ULL},
		{2, "1366x768", 150, 0xca75e32321f94240ULL},
		{3, "1366x768", 1, 0xc4606cf719351a38ULL},
		{4, "1366x768", 4, 0x742c5e5e9b1ade2bULL},
		{5, "1366x768", 20, 0x645e07aa9c2f5307ULL},
		{6, "1366x768", 1, 0x3a3ad6647ebb6aafULL},
		{7, "1366x768", 5, 0x85d885e27e25620aULL},
		{0, "2560x1080", 1, 0x93e4729c2b4a19b7ULL},
		{1, "2560x1080", 1, 0x824f1ae6c3574083ULL},
		{2, "2560x1080", 150, 0x8e2ccc13f7c5b792ULL},
		{3, "2560x1080", 1, 0x018b019c6d041baaULL},
		{4, "2560x1080", 4, 0xf4591d86d10676c1ULL},
		{5, "2560x1080", 20, 0xacbdb7a106b0e7f3ULL},
		{6, "2560x1080", 1, 0x886051e84e53cc36ULL},
		{7, "2560x1080", 5, 0x28b4c7f4a558dd75ULL},
		{0, "1080x1920", 1, 0x30ad254ff50af98bULL},
		{1, "1080x1920", 1, 0x0cd1d0a83d8cc683ULL},
		{2, "1080x1920", 150, 0x407ee125e35395e8ULL},
		{3, "1080x1920", 1, 0xbb4061c93d2a8374ULL},
		{4, "1080x1920", 4, 0xf7c5531f00a5997cULL},
		{5, "1080x1920", 20, 0x6b3841cb63101203ULL},
		{6, "1080x1920", 1, 0xd20eef3cef0e21aeULL},
		{7, "1080x1920", 5, 0xb2fde2bec848ef6bULL},
		{0, "1200x500", 1, 0xb6ef680c7f2a78bfULL},
		{1, "1200x500", 1, 0x8f0c6b0524f9fc03ULL},
		{2, "1200x500", 150, 0x7e67f99d8f96fe1aULL},
		{3, "1200x500", 1, 0x0c2724d585ab94eaULL},
		{4, "1200x500", 4, 0xb3e5bfbfdb27b988ULL},
		{5, "1200x500", 20, 0x5bce39572c18705fULL},
		{6, "1200x500", 1, 0x6bad078c9c55a9d3ULL},
		{7, "1200x500", 5, 0x68242ce6bd5383c6ULL},
	};
	TempDir home;
	for (const auto& c : cases) {
		SCOPED_TRACE(std::to_string(c.type) + " at " + c.size);
		const std::string dir = home / ("fill-" + std::to_string(c.type) + "-" + c.size);
		const ProcessResult result = RunCrashmime(
			{"render", "--aspect", "fill", "--type", std::to_string(c.type), "--size", c.size, "--start-time",
				"1000000000", "--frames", std::to_string(c.frame + 1), "--out", dir},
			home);
		ASSERT_EQ(result.exitCode, 0) << Describe(result);
		const std::optional<Image> picture = ReadPng(Frame(dir, c.frame));
		ASSERT_TRUE(picture.has_value());
		EXPECT_EQ(Fingerprint(*picture), c.fingerprint);
	}
}

TEST(RenderCommandStageTest, PicturesKeepTheScreensSizeWithTheStageBetweenBarsInTheViewColour)
{
	TempDir home;
	const ProcessResult result = RunCrashmime({"render", "--type", "1", "--size", "1920x1080", "--frames",
												  "2", "--out", home / "wide", "--gif", home / "wide.gif"},
		home);
	ASSERT_EQ(result.exitCode, 0) << Describe(result);
	const ProcessResult stage = RunCrashmime(
		{"render", "--type", "1", "--size", "1440x1080", "--frames", "2", "--out", home / "stage"}, home);
	ASSERT_EQ(stage.exitCode, 0) << Describe(stage);
	const std::optional<Image> png = ReadPng(Frame(home / "wide", 1));
	const auto gif = ReadGif(home / "wide.gif");
	const std::optional<Image> alone = ReadPng(Frame(home / "stage", 1));
	ASSERT_TRUE(png && gif && alone);
	ASSERT_FALSE(gif->empty());
	const rgb_color ntBlue{0, 0, 128, 255};
	for (const Image* picture : {&*png, &gif->back().image}) {
		ASSERT_EQ(picture->width, 1920);
		ASSERT_EQ(picture->height, 1080);
		// The 1440 x 1080 stage at x = 240 is what a render of that size draws;
		// the 240 columns on each side of it are the NT blue.
		int64_t wrong = 0;
		for (int y = 0; y < 1080; ++y) {
			for (int x = 0; x < 1920; ++x) {
				const bool bar = x < 240 || x >= 1680;
				const rgb_color want = bar ? ntBlue : alone->At(x - 240, y);
				const rgb_color got = picture->At(x, y);
				wrong += got.red != want.red || got.green != want.green || got.blue != want.blue;
			}
		}
		EXPECT_EQ(wrong, 0);
	}
}

TEST(RenderCommandTest, EveryCommandsHelpListsItsOptionsTheCrashTypesAndTheInterval)
{
	TempDir home;
	const char* const kTypeLines[] = {
		"  0  win9x    Microsoft Windows 9x\n",
		"  1  nt       Microsoft Windows NT\n",
		"  2  sco      SCO UNIX\n",
		"  3  sparc    SPARC Linux\n",
		"  4  amiga    Commodore-Amiga AmigaDOS 1.3\n",
		"  5  atari    Atari ST\n",
		"  6  sadmac   Apple Mac OS (\"Sad Mac\")\n",
		"  7  macsbug  Apple Mac OS (debugger); also macdebugger\n",
		"  8  random   random: ",
		"  9  cycle    random (cycle): ",
	};
	for (const char* command : {"run", "render", "preview", "config"}) {
		SCOPED_TRACE(command);
		const ProcessResult result = RunCrashmime({command, "--help"}, home);
		EXPECT_EQ(result.exitCode, 0);
		EXPECT_EQ(result.err, "");
		for (const char* option : {"  --type TYPE ", "  --interval S ", "  --module PATH ", "  --help "})
			EXPECT_NE(result.out.find(option), std::string::npos) << option << "\n" << result.out;
		for (const char* line : kTypeLines)
			EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
		// Read as running text, whatever the wrapping.
		const std::string text = std::regex_replace(result.out, std::regex("\\s+"), " ");
		EXPECT_NE(text.find("10 to 300, in steps of 10"), std::string::npos) << result.out;
		EXPECT_NE(result.out.find("one dash"), std::string::npos) << result.out;
		for (const std::string& line : testing_support::SplitLines(result.out))
			EXPECT_LE(line.size(), 80u) << line;
		// `crashmime help COMMAND` says the same.
		const ProcessResult viaHelp = RunCrashmime({"help", command}, home);
		EXPECT_EQ(viaHelp.exitCode, 0);
		EXPECT_EQ(viaHelp.out, result.out);
	}
	for (const std::vector<std::string>& args :
		std::vector<std::vector<std::string>>{{"--help"}, {"help"}, {"-h"}}) {
		const ProcessResult result = RunCrashmime(args, home);
		EXPECT_EQ(result.exitCode, 0);
		EXPECT_NE(result.out.find("crashmime help <command>"), std::string::npos) << result.out;
		for (const std::string& line : testing_support::SplitLines(result.out))
			EXPECT_LE(line.size(), 80u) << line;
	}
}

}  // namespace
