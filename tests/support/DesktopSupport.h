// Helpers for tests that run the real programs of a desktop beside crashmime:
// screen saver daemons and their settings tool, a screen locker, a Wayland
// compositor. They refuse to run as root, so they run as an unprivileged user
// (the test's own, or "nobody" when the test runs as root) with a home and a
// runtime folder of their own. Every process they start, even one that leaves
// its parent, stays under the test (a child subreaper) and is ended with it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace testing_support {

// The full path of an installed program, found on /usr/bin, /usr/sbin and
// /bin; empty if it is not installed.
std::string InstalledProgram(const std::string& name);

// A user's session for the desktop programs: the identity they run as, and a
// home and an XDG runtime folder (0700) that it owns, removed with the object.
class DesktopUser {
public:
	DesktopUser();

	// Whether an unprivileged identity was found and its folders made; else Why().
	bool Ok() const { return m_why.empty(); }
	const std::string& Why() const { return m_why; }
	uid_t Uid() const { return m_uid; }
	gid_t Gid() const { return m_gid; }
	const std::string& Home() const { return m_home; }
	const std::string& RuntimeDir() const { return m_runtime; }
	// A file in the home folder, written and owned by the user.
	void WriteHomeFile(const std::string& name, const std::string& contents, mode_t mode = 0644) const;
	// The whole environment of the user's programs: HOME, XDG_RUNTIME_DIR,
	// PATH, no session bus or accessibility bus unless `extra` names one, and `extra`.
	Environment Env(const Environment& extra = {}) const;

private:
	TempDir m_dir;
	std::string m_why;
	uid_t m_uid = 0;
	gid_t m_gid = 0;
	std::string m_home;
	std::string m_runtime;
};

// What the child does besides becoming the user.
struct UserProcessOptions {
	// Folders bound over others in a mount namespace of the process's own
	// (needs root): {what, where}. Empty: the process shares the test's mounts.
	std::vector<std::pair<std::string, std::string>> binds;
};

// A program run as the user with exactly the environment given, in a process
// group of its own, its stdout and stderr in one log file.
class UserProcess {
public:
	UserProcess(const DesktopUser& user, const std::vector<std::string>& argv, const Environment& environment,
		const UserProcessOptions& options = {});
	~UserProcess();  // SIGTERM to its group, SIGKILL after a while, and waits
	UserProcess(const UserProcess&) = delete;
	UserProcess& operator=(const UserProcess&) = delete;

	bool Started() const { return m_pid > 0; }
	pid_t Pid() const { return m_pid; }
	void Signal(int signal);
	// As BackgroundProcess::WaitExit: the code, or -N for signal N; nullopt while running.
	std::optional<int> WaitExit(std::chrono::milliseconds timeout);
	std::string Log() const;

private:
	pid_t m_pid = 0;
	std::optional<int> m_status;
	TempDir m_dir;
};

// Runs a program as the user to its end (or `timeoutSeconds`).
ProcessResult RunAsUser(const DesktopUser& user, const std::vector<std::string>& argv,
	const Environment& environment, int timeoutSeconds = 30);

// Makes the test process the reaper of every process that its children leave
// behind, so that none escapes the test; on destruction ends every process
// still below the test and reaps them.
class ProcessTreeGuard {
public:
	ProcessTreeGuard();
	~ProcessTreeGuard();
	ProcessTreeGuard(const ProcessTreeGuard&) = delete;
	ProcessTreeGuard& operator=(const ProcessTreeGuard&) = delete;
};

// The processes below the test, still running (not zombies), whose command
// name is `name` (as /proc/PID/comm has it, at most 15 characters).
std::vector<pid_t> RunningDescendantsNamed(const std::string& name);
// Every process below the test still running.
std::vector<pid_t> RunningDescendants();
// The words a process was started with.
std::vector<std::string> CommandLineOf(pid_t pid);

}  // namespace testing_support
