// Whatever the program is given, it ends soon, by itself and without a signal:
// with one line on stderr and a non-zero exit, or having done its work with
// at most warnings (the defaults in place of a settings file it cannot use).
// Options with huge, negative and empty values; module files that are not
// modules; settings files that are huge, binary or a loop of symlinks; and a
// daemon's window that is not there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "XvfbSupport.h"

namespace {

using testing_support::Environment;
using testing_support::ProcessResult;
using testing_support::TempDir;
using testing_support::WriteFile;

// A display that no server answers: the commands that need one must say so
// rather than fall back to something that shows nothing and never ends.
constexpr const char* kNoDisplay = ":987654";
constexpr int kTimeoutSeconds = 30;

enum class Expect {
	Refused,      // one line on stderr, non-zero exit
	Warned,       // exit 0, exactly one warning line
	EitherClean,  // either of the two, or exit 0 quietly
};

struct HostileCase {
	std::string name;
	std::vector<std::string> args;  // after the program's name
	Expect expect;
	// Makes what the case needs under `home` before the run.
	std::function<void(const TempDir& home)> prepare;
};

// The options a command's --help lists: (name, takes a value).
std::vector<std::pair<std::string, bool>>
OptionsOf(const std::string& command)
{
	const TempDir home;
	const ProcessResult help = testing_support::RunCrashmime({command, "--help"}, home);
	std::vector<std::pair<std::string, bool>> options;
	std::istringstream lines(help.out);
	const std::regex option(R"(^  --([a-z-]+)( \S+)?  )");
	for (std::string line; std::getline(lines, line);) {
		std::smatch match;
		if (std::regex_search(line, match, option) && match[1] != "help") {
			options.emplace_back(match[1], match[2].matched);
		}
	}
	return options;
}

std::vector<std::string>
Lines(const std::string& text)
{
	std::vector<std::string> lines;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	return lines;
}

// The words that make each command do its work where no option is in the way.
std::vector<std::string>
BaseArgs(const std::string& command, const TempDir& home)
{
	if (command == "render")
		return {"render", "--gif", home / "out.gif"};
	if (command == "preview")
		return {"preview", "--out", home / "out.png"};
	return {command};
}

ProcessResult
RunCase(const HostileCase& c, const TempDir& home)
{
	if (c.prepare)
		c.prepare(home);
	// Run inside `home`, so that a relative path taken from a value lands there.
	std::vector<std::string> argv{"/usr/bin/env", "-C", home.Path(), CRASHMIME_HOST};
	argv.insert(argv.end(), c.args.begin(), c.args.end());
	::mkdir((home / "runtime").c_str(), 0700);
	const Environment environment{{"HOME", home.Path()}, {"XDG_CONFIG_HOME", home.Path() + "/config"},
		{"XDG_RUNTIME_DIR", home.Path() + "/runtime"}, {"DISPLAY", kNoDisplay}, {"WAYLAND_DISPLAY", ""}};
	return testing_support::RunProcess(argv, environment, kTimeoutSeconds);
}

void
CheckOutcome(const HostileCase& c, const ProcessResult& result)
{
	SCOPED_TRACE(c.name);
	ASSERT_FALSE(result.timedOut) << "still running after " << kTimeoutSeconds << " s";
	ASSERT_GE(result.exitCode, 0) << "died of signal " << -result.exitCode << "\n" << result.err;
	const std::vector<std::string> lines = Lines(result.err);
	for (const std::string& line : lines)
		EXPECT_EQ(line.rfind("crashmime", 0), 0u) << line;
	if (result.exitCode != 0) {
		EXPECT_NE(c.expect, Expect::Warned) << result.err;
		EXPECT_EQ(lines.size(), 1u) << result.err;
		EXPECT_TRUE(!result.err.empty() && result.err.back() == '\n') << result.err;
	} else {
		EXPECT_NE(c.expect, Expect::Refused) << "accepted";
		if (c.expect == Expect::Warned) {
			EXPECT_EQ(lines.size(), 1u) << result.err;
		}
	}
}

void
SettingsFile(const TempDir& home, const std::function<void(const std::string& path)>& make)
{
	std::filesystem::create_directories(home.Path() + "/config/crashmime");
	make(testing_support::SettingsPathIn(home));
}

std::vector<HostileCase>
Cases()
{
	std::vector<HostileCase> cases;

	// Every option of every command with a huge, a negative and an empty value
	// (an option that takes none is given one).
	const std::string huge(4096, '9');
	const std::pair<const char*, std::string> values[] = {{"huge", huge}, {"negative", "-1"}, {"empty", ""}};
	for (const char* command : {"render", "preview", "config", "run"}) {
		const auto options = OptionsOf(command);
		EXPECT_FALSE(options.empty()) << command << " --help lists no options";
		for (const auto& [option, takesValue] : options) {
			for (const auto& [kind, value] : values) {
				HostileCase c;
				c.name = std::string(command) + " --" + option + " " + kind;
				c.expect = Expect::EitherClean;
				// The base words need the case's home, known only when it runs.
				c.args = {"@base", command};
				if (takesValue) {
					c.args.push_back("--" + option);
					c.args.push_back(value);
				} else {
					c.args.push_back("--" + option + "=" + value);
					c.expect = Expect::Refused;
				}
				cases.push_back(std::move(c));
			}
		}
	}

	// Module files that are not modules.
	const std::string module = testing_support::R5ModulePath();
	const auto truncated = [module](size_t bytes) {
		return [module, bytes](const TempDir& home) {
			const std::string whole = testing_support::ReadFile(module);
			WriteFile(home / "module", whole.substr(0, std::min(bytes, whole.size())));
		};
	};
	const auto renderWith = [](const std::string& path) {
		return std::vector<std::string>{"@base", "render", "--module", path};
	};
	cases.push_back(
		{"module truncated to its ELF header", renderWith("module"), Expect::Refused, truncated(64)});
	cases.push_back({"module truncated to 4 kB", renderWith("module"), Expect::Refused, truncated(4096)});
	cases.push_back({"module truncated to half", renderWith("module"), Expect::Refused,
		truncated(size_t(std::filesystem::file_size(module) / 2))});
	cases.push_back({"module is a folder", renderWith("folder"), Expect::Refused,
		[](const TempDir& home) { ::mkdir((home / "folder").c_str(), 0755); }});
	cases.push_back({"module is a fifo", renderWith("fifo"), Expect::Refused,
		[](const TempDir& home) { ::mkfifo((home / "fifo").c_str(), 0644); }});
	for (const char* other :
		{"/usr/lib/x86_64-linux-gnu/libz.so.1", "/usr/lib/x86_64-linux-gnu/libpng16.so.16"}) {
		if (!testing_support::FileExists(other))
			continue;
		cases.push_back({std::string("module is another program's library ") + other, renderWith(other),
			Expect::Refused, nullptr});
	}
	// A program (a position-independent executable is ELF type ET_DYN too).
	cases.push_back({"module is a program", renderWith(CRASHMIME_HOST), Expect::Refused, nullptr});

	// Settings files the programs cannot use: the defaults, with a warning.
	const std::function<void(const TempDir&)> settingsFiles[] = {
		[](const TempDir& home) {
			SettingsFile(home, [](const std::string& path) {
				const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
				// Sparse: 1 GB long, no blocks written.
				if (fd < 0 || ::ftruncate(fd, off_t(1) << 30) != 0)
					ADD_FAILURE() << "cannot make " << path;
				if (fd >= 0)
					::close(fd);
			});
		},
		[](const TempDir& home) {
			SettingsFile(home, [](const std::string& path) {
				std::mt19937 random(20240611);
				std::string bytes(4096, '\0');
				for (char& byte : bytes)
					byte = char(random());
				WriteFile(path, bytes);
			});
		},
		[](const TempDir& home) {
			SettingsFile(home, [](const std::string& path) {
				::symlink("loop", path.c_str());
				::symlink("settings", (std::filesystem::path(path).parent_path() / "loop").c_str());
			});
		},
	};
	const char* settingsNames[] = {"1 GB", "binary", "a symlink loop"};
	for (size_t i = 0; i < std::size(settingsFiles); ++i) {
		const std::string what = std::string("settings file ") + settingsNames[i];
		cases.push_back({"render with a " + what, {"@base", "render"}, Expect::Warned, settingsFiles[i]});
		cases.push_back({"preview with a " + what, {"@base", "preview"}, Expect::Warned, settingsFiles[i]});
		cases.push_back({"config --type with a " + what, {"@base", "config", "--type", "2"}, Expect::Warned,
			settingsFiles[i]});
	}
	return cases;
}

// Puts the command's base words in place of the "@base <command>" marker.
std::vector<std::string>
Expand(const std::vector<std::string>& args, const TempDir& home)
{
	if (args.size() < 2 || args[0] != "@base")
		return args;
	std::vector<std::string> expanded = BaseArgs(args[1], home);
	expanded.insert(expanded.end(), args.begin() + 2, args.end());
	return expanded;
}

TEST(HostileInputTest, EveryCaseEndsWithOneLineOrTheDefaultsAndAWarning)
{
	const std::vector<HostileCase> cases = Cases();
	ASSERT_FALSE(cases.empty());
	// The cases are independent processes, each in its own home: run them side by side.
	const size_t parallel = std::max(4u, std::thread::hardware_concurrency());
	for (size_t first = 0; first < cases.size(); first += parallel) {
		const size_t last = std::min(cases.size(), first + parallel);
		std::vector<std::unique_ptr<TempDir>> homes;
		std::vector<std::future<ProcessResult>> runs;
		std::vector<HostileCase> batch;
		for (size_t i = first; i < last; ++i) {
			homes.push_back(std::make_unique<TempDir>());
			HostileCase c = cases[i];
			c.args = Expand(c.args, *homes.back());
			batch.push_back(c);
		}
		for (size_t i = 0; i < batch.size(); ++i) {
			runs.push_back(std::async(std::launch::async, [&, i] { return RunCase(batch[i], *homes[i]); }));
		}
		for (size_t i = 0; i < batch.size(); ++i)
			CheckOutcome(batch[i], runs[i].get());
	}
}

// SDL reads an empty SDL_VIDEODRIVER as no choice of driver: with no display to
// reach, each command that opens a window says so in one line rather than
// running on a driver that shows nothing.
TEST(HostileInputTest, AnEmptyVideoDriverWithoutADisplayIsAOneLineError)
{
	for (const std::string command : {"run", "preview", "config"}) {
		SCOPED_TRACE(command);
		TempDir home;
		::mkdir((home / "runtime").c_str(), 0700);
		const Environment environment{{"XDG_RUNTIME_DIR", home / "runtime"}, {"DISPLAY", kNoDisplay},
			{"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}};
		const ProcessResult result =
			testing_support::RunCrashmime({command}, home, environment, kTimeoutSeconds);
		ASSERT_FALSE(result.timedOut) << "still running after " << kTimeoutSeconds << " s";
		EXPECT_EQ(result.exitCode, 1) << result.err;
		const std::vector<std::string> lines = Lines(result.err);
		ASSERT_EQ(lines.size(), 1u) << result.err;
		EXPECT_EQ(lines[0].rfind("crashmime " + command + ": ", 0), 0u) << lines[0];
	}
}

// With no display to reach and no runtime folder for Wayland's socket, the
// commands that open windows say so in their own one line, and nothing that
// the display libraries would print comes with it.
TEST(HostileInputTest, WithoutAReachableDisplayOnlyCrashmimesOwnLineShows)
{
	const std::vector<std::string> runtimes[] = {{"-u", "XDG_RUNTIME_DIR"}, {"XDG_RUNTIME_DIR="},
		{"XDG_RUNTIME_DIR=relative"}, {"XDG_RUNTIME_DIR=/nonexistent"}};
	for (const std::string command : {"run", "preview", "config"}) {
		for (const std::vector<std::string>& runtime : runtimes) {
			for (const char* driver : {"", "wayland"}) {
				SCOPED_TRACE(command + " " + testing::PrintToString(runtime) + " SDL_VIDEODRIVER=" + driver);
				TempDir home;
				std::vector<std::string> argv{"/usr/bin/env"};
				argv.insert(argv.end(), runtime.begin(), runtime.end());
				argv.insert(argv.end(), {CRASHMIME_HOST, command});
				const Environment environment{{"HOME", home.Path()}, {"XDG_CONFIG_HOME", home / "config"},
					{"DISPLAY", kNoDisplay}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", driver}};
				const ProcessResult result = testing_support::RunProcess(argv, environment, kTimeoutSeconds);
				ASSERT_FALSE(result.timedOut) << "still running after " << kTimeoutSeconds << " s";
				EXPECT_EQ(result.exitCode, 1) << result.err;
				const std::vector<std::string> lines = Lines(result.err);
				ASSERT_EQ(lines.size(), 1u) << result.err;
				EXPECT_EQ(lines[0].rfind("crashmime " + command + ": ", 0), 0u) << lines[0];
			}
		}
	}
}

// $XSCREENSAVER_WINDOW (and --window-id) naming a window that is not there,
// on a display that is: a window id never made, and one destroyed before the run.
TEST(HostileInputXvfbTest, ADaemonWindowThatDoesNotExistIsAOneLineError)
{
	testing_support::XvfbServer server;
	ASSERT_TRUE(server.Ok());
	testing_support::ParentWindow gone(server, 320, 240);
	const std::string goneId = std::to_string(gone.Id());
	gone.Destroy();

	struct Case {
		const char* name;
		std::vector<std::string> args;
		Environment environment;
	};
	const Case cases[] = {
		{"XSCREENSAVER_WINDOW never made", {"run"}, {{"XSCREENSAVER_WINDOW", "0x7ffffff0"}}},
		{"XSCREENSAVER_WINDOW destroyed", {"run"}, {{"XSCREENSAVER_WINDOW", goneId}}},
		{"XSCREENSAVER_WINDOW never made, with --root", {"run", "--root"},
			{{"XSCREENSAVER_WINDOW", "0x7ffffff0"}}},
		{"--window-id never made", {"run", "--window-id", "0x7ffffff0"}, {}},
		{"--window-id destroyed", {"run", "--window-id", goneId}, {}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		TempDir home;
		Environment environment = testing_support::CrashmimeEnv(home, server, c.environment);
		const ProcessResult result =
			testing_support::RunProcess(testing_support::CrashmimeArgv(c.args), environment, kTimeoutSeconds);
		ASSERT_FALSE(result.timedOut) << "still running after " << kTimeoutSeconds << " s";
		EXPECT_GT(result.exitCode, 0) << result.err;
		const std::vector<std::string> lines = Lines(result.err);
		ASSERT_EQ(lines.size(), 1u) << result.err;
		EXPECT_EQ(lines[0].rfind("crashmime run: ", 0), 0u) << lines[0];
	}
}

}  // namespace
