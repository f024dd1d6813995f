// No live run leaves a process behind, whether the session has a bus or not.
// The D-Bus library that SDL uses starts a bus of its own (dbus-launch and a
// dbus-daemon) when the session names none, and those outlive the program.
// The test process is made a subreaper, so that whatever a run leaves behind
// becomes the test's own child when the run ends, and is seen here.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
// Xlib's macros last, after the headers they would break.
#include "XvfbSupport.h"

namespace {

using namespace std::chrono_literals;
using testing_support::BackgroundProcess;
using testing_support::Capture;
using testing_support::CrashmimeArgv;
using testing_support::CrashmimeEnv;
using testing_support::Environment;
using testing_support::FindWindowsNamed;
using testing_support::ParentWindow;
using testing_support::TempDir;
using testing_support::WaitFor;
using testing_support::XvfbServer;

// The test's children, by process id, with the name each runs under.
std::map<pid_t, std::string>
Children()
{
	std::map<pid_t, std::string> children;
	for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
		const std::string name = entry.path().filename();
		if (name.find_first_not_of("0123456789") != std::string::npos)
			continue;
		// "pid (comm) state ppid ...": comm may hold spaces and parentheses.
		const std::string stat = testing_support::ReadFile(entry.path() / "stat");
		const size_t open = stat.find('(');
		const size_t close = stat.rfind(')');
		if (open == std::string::npos || close == std::string::npos)
			continue;
		int parent = 0;
		if (std::sscanf(stat.c_str() + close + 1, " %*c %d", &parent) == 1 && parent == ::getpid())
			children[pid_t(std::stoi(name))] = stat.substr(open + 1, close - open - 1);
	}
	return children;
}

// Children that were not there before, as "name (pid)"; ends and reaps them.
std::string
TakeNewChildren(const std::map<pid_t, std::string>& before)
{
	std::string found;
	for (const auto& [pid, name] : Children()) {
		if (before.count(pid))
			continue;
		found += (found.empty() ? "" : ", ") + name + " (" + std::to_string(pid) + ")";
		::kill(pid, SIGKILL);
		::waitpid(pid, nullptr, 0);
	}
	return found;
}

class XvfbStrayProcessTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
		ASSERT_TRUE(m_server.Ok()) << "Xvfb did not start (scripts/setup installs it)";
	}
	void TearDown() override { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }

	TempDir m_home;
	XvfbServer m_server{{"640x480x24"}};
};

TEST_F(XvfbStrayProcessTest, NoRunLeavesAProcessBehindWithOrWithoutASessionBus)
{
	// A session bus of the test's own, for the runs that have one.
	const std::string busSocket = m_home / "bus";
	BackgroundProcess bus(
		{"/usr/bin/dbus-daemon", "--session", "--nofork", "--address=unix:path=" + busSocket},
		{{"DISPLAY", m_server.Name()}});
	ASSERT_TRUE(bus.Started());
	ASSERT_TRUE(WaitFor([&] { return testing_support::FileExists(busSocket); }, 10s)) << bus.Stderr();

	const std::string runtime = m_home / "runtime";  // holds no bus
	std::filesystem::create_directory(runtime);
	ParentWindow daemonWindow(m_server, 320, 240);
	char windowId[32];
	std::snprintf(windowId, sizeof windowId, "0x%lx", daemonWindow.Id());

	const struct {
		const char* name;
		std::vector<std::string> unset;  // names taken out of the environment
		Environment env;
	} sessions[] = {
		{"no session bus", {"DBUS_SESSION_BUS_ADDRESS"}, {{"XDG_RUNTIME_DIR", runtime}}},
		{"an empty bus address", {}, {{"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", runtime}}},
		{"a session bus", {}, {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + busSocket}}},
	};
	const struct {
		const char* name;
		std::vector<std::string> args;
		const char* window;  // the window it opens, or nullptr for the daemon's
	} runs[] = {
		{"full screen", {"run", "--type", "0"}, "crashmime"},
		{"in a window", {"run", "--windowed", "160x120", "--type", "0"}, "crashmime"},
		{"in a daemon's window", {"run", "--window-id", windowId, "--type", "0"}, nullptr},
		{"the preview window", {"preview"}, "crashmime"},
		{"the preferences window", {"config"}, "crashmime preferences"},
	};
	for (const auto& session : sessions) {
		for (const auto& run : runs) {
			SCOPED_TRACE(std::string(session.name) + ", " + run.name);
			const auto before = Children();
			std::vector<std::string> argv{"/usr/bin/env"};
			for (const std::string& name : session.unset)
				argv.insert(argv.end(), {"-u", name});
			const std::vector<std::string> crashmime = CrashmimeArgv(run.args);
			argv.insert(argv.end(), crashmime.begin(), crashmime.end());
			XClearWindow(m_server.Connection(), daemonWindow.Id());
			XSync(m_server.Connection(), False);

			BackgroundProcess process(argv, CrashmimeEnv(m_home, m_server, session.env));
			ASSERT_TRUE(process.Started());
			const bool shown = WaitFor(
				[&] {
					if (run.window != nullptr)
						return !FindWindowsNamed(m_server.Connection(), run.window).empty();
					return Capture(m_server.Connection(), daemonWindow.Id()).Count(rgb_color{0, 0, 0, 255}) <
						   320 * 240;
				},
				10s);
			EXPECT_TRUE(shown) << process.Stderr();
			// A little longer, for anything started beside the window to get going.
			std::this_thread::sleep_for(300ms);
			process.Signal(SIGTERM);
			const std::optional<int> status = process.WaitExit(5s);
			EXPECT_TRUE(status.has_value()) << process.Stderr();
			// What the run left is handed to the test once the run is gone.
			std::this_thread::sleep_for(200ms);
			EXPECT_EQ(TakeNewChildren(before), "") << process.Stderr();
		}
	}
	bus.Signal(SIGTERM);
	bus.WaitExit(5s);
}

}  // namespace
