// The parts that draw on the display are loaded only by the commands that
// show something live, and only the one each needs: the others start without
// them and without every library they bring, and a run in a daemon's window
// without SDL's. Read from the dynamic loader's own account of what it mapped
// (LD_DEBUG=files).
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using testing_support::Describe;
using testing_support::ProcessResult;
using testing_support::RunCrashmime;
using testing_support::TempDir;

// The files the loader mapped into the process, by the names it looked them up by.
std::set<std::string>
LoadedLibraries(const ProcessResult& result)
{
	static const std::regex mapped("file=(\\S+) \\[0\\];  generating link map");
	std::set<std::string> names;
	for (auto it = std::sregex_iterator(result.err.begin(), result.err.end(), mapped);
		 it != std::sregex_iterator(); ++it) {
		std::string name = (*it)[1];
		names.insert(name.substr(name.rfind('/') + 1));
	}
	return names;
}

// The display's libraries: the parts themselves, SDL, Xlib and XCB, Wayland, and
// what SDL brings along for sound and the session bus.
bool
IsDisplayLibrary(const std::string& name)
{
	static const std::regex display(
		"lib(crashmime-sdl|crashmime-x11|SDL2|X[A-Za-z0-9]*|xcb|xkbcommon|wayland-[a-z]+|decor|dbus-1|pulse|"
		"asound)[-.]."
		"*");
	return std::regex_match(name, display);
}

std::vector<std::string>
DisplayLibraries(const std::set<std::string>& loaded)
{
	std::vector<std::string> found;
	for (const std::string& name : loaded) {
		if (IsDisplayLibrary(name))
			found.push_back(name);
	}
	return found;
}

TEST(LivePartsTest, CommandsThatShowNothingLiveLoadNoDisplayLibrary)
{
	TempDir home;
	const struct {
		const char* name;
		std::vector<std::string> args;
	} cases[] = {
		{"render to frames", {"render", "--type", "0", "--frames", "2", "--out", home / "frames"}},
		{"render to a GIF", {"render", "--type", "4", "--frames", "2", "--gif", home / "run.gif"}},
		{"preview to a file", {"preview", "--size", "80x60", "--out", home / "preview.png"}},
		{"config without a window", {"config", "--type", "3"}},
		{"help", {"run", "--help"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// With a display named, so that nothing is spared for want of one.
		const ProcessResult result = RunCrashmime(c.args, home, {{"LD_DEBUG", "files"}, {"DISPLAY", ":0"}});
		ASSERT_EQ(result.exitCode, 0) << Describe(result);
		const std::set<std::string> loaded = LoadedLibraries(result);
		ASSERT_TRUE(loaded.count("libbe.so")) << "the loader's account was read";
		EXPECT_EQ(DisplayLibraries(loaded), std::vector<std::string>{});
	}
}

TEST(LivePartsTest, CommandsThatShowSomethingLiveLoadTheirPartAlone)
{
	TempDir home;
	// No display: each loads its part, which then says there is nothing to open.
	const struct {
		std::vector<std::string> args;
		std::set<std::string> loaded;
		std::set<std::string> notLoaded;
	} cases[] = {
		{{"run", "--windowed", "64x48"}, {"libcrashmime-sdl.so", "libSDL2-2.0.so.0"},
			{"libcrashmime-x11.so"}},
		{{"preview"}, {"libcrashmime-sdl.so", "libSDL2-2.0.so.0"}, {"libcrashmime-x11.so"}},
		{{"config"}, {"libcrashmime-sdl.so", "libSDL2-2.0.so.0"}, {"libcrashmime-x11.so"}},
		{{"run", "--root"}, {"libcrashmime-x11.so", "libX11.so.6"},
			{"libcrashmime-sdl.so", "libSDL2-2.0.so.0"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
		const ProcessResult result =
			RunCrashmime(c.args, home, {{"LD_DEBUG", "files"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
		EXPECT_EQ(result.exitCode, 1) << Describe(result);
		const std::set<std::string> loaded = LoadedLibraries(result);
		for (const std::string& name : c.loaded)
			EXPECT_TRUE(loaded.count(name)) << name;
		for (const std::string& name : c.notLoaded)
			EXPECT_FALSE(loaded.count(name)) << name;
		EXPECT_EQ(result.err.find("cannot load"), std::string::npos) << "the part is found in the build tree";
	}
}

}  // namespace
