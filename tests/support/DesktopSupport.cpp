#include "DesktopSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "XvfbSupport.h"

namespace testing_support {

namespace {

using namespace std::chrono_literals;

std::vector<char*>
Pointers(std::vector<std::string>& words)
{
	std::vector<char*> pointers;
	for (std::string& word : words)
		pointers.push_back(word.data());
	pointers.push_back(nullptr);
	return pointers;
}

// Each process's parent, from /proc.
std::map<pid_t, pid_t>
Parents(std::map<pid_t, char>* states = nullptr)
{
	std::map<pid_t, pid_t> parents;
	DIR* proc = ::opendir("/proc");
	if (proc == nullptr)
		return parents;
	while (const dirent* entry = ::readdir(proc)) {
		char* end = nullptr;
		const long pid = std::strtol(entry->d_name, &end, 10);
		if (pid <= 0 || *end != '\0')
			continue;
		const std::string stat = ReadFile("/proc/" + std::string(entry->d_name) + "/stat");
		// "pid (comm) state ppid ...": comm may hold spaces and parentheses.
		const size_t close = stat.rfind(')');
		if (close == std::string::npos || close + 4 >= stat.size())
			continue;
		const char state = stat[close + 2];
		parents[pid_t(pid)] = pid_t(std::strtol(stat.c_str() + close + 4, nullptr, 10));
		if (states != nullptr)
			(*states)[pid_t(pid)] = state;
	}
	::closedir(proc);
	return parents;
}

std::string
CommandName(pid_t pid)
{
	std::string name = ReadFile("/proc/" + std::to_string(pid) + "/comm");
	while (!name.empty() && name.back() == '\n')
		name.pop_back();
	return name;
}

// The child's side of a UserProcess, between fork and exec: only calls that
// are safe after fork, and on any failure an exit with a code that says where.
[[noreturn]] void
BecomeUserAndExec(const DesktopUser& user, char* const* argv, char* const* envp, const char* log,
	const std::vector<std::pair<std::string, std::string>>& binds)
{
	::setpgid(0, 0);
	const int in = ::open("/dev/null", O_RDONLY);
	const int out = ::open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
	if (in < 0 || out < 0)
		::_exit(120);
	::dup2(in, 0);
	::dup2(out, 1);
	::dup2(out, 2);
	if (!binds.empty()) {
		if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
			::_exit(121);
		for (const auto& [what, where] : binds) {
			if (::mount(what.c_str(), where.c_str(), nullptr, MS_BIND, nullptr) != 0)
				::_exit(122);
		}
	}
	if (::geteuid() == 0) {
		if (::setgroups(0, nullptr) != 0 || ::setgid(user.Gid()) != 0 || ::setuid(user.Uid()) != 0)
			::_exit(123);
	}
	if (::chdir(user.Home().c_str()) != 0)
		::_exit(124);
	::execve(argv[0], argv, envp);
	::_exit(127);
}

}  // namespace

std::string
InstalledProgram(const std::string& name)
{
	for (const char* folder : {"/usr/bin/", "/usr/sbin/", "/bin/"}) {
		const std::string path = folder + name;
		if (::access(path.c_str(), X_OK) == 0)
			return path;
	}
	return "";
}

DesktopUser::DesktopUser()
{
	if (::geteuid() != 0) {
		m_uid = ::getuid();
		m_gid = ::getgid();
	} else {
		// The daemons refuse root; "nobody" owns nothing that a test could harm.
		const passwd* nobody = ::getpwnam("nobody");
		if (nobody == nullptr) {
			m_why = "running as root, and there is no user 'nobody' to run the desktop programs as";
			return;
		}
		m_uid = nobody->pw_uid;
		m_gid = nobody->pw_gid;
	}
	m_home = m_dir / "home";
	m_runtime = m_dir / "runtime";
	// The test's folder itself only needs to be passable for the user.
	if (::chmod(m_dir.Path().c_str(), 0711) != 0 || ::mkdir(m_home.c_str(), 0700) != 0 ||
		::mkdir(m_runtime.c_str(), 0700) != 0 || ::chown(m_home.c_str(), m_uid, m_gid) != 0 ||
		::chown(m_runtime.c_str(), m_uid, m_gid) != 0) {
		m_why = "cannot make the user's folders under " + m_dir.Path() + ": " + std::strerror(errno);
	}
}

void
DesktopUser::WriteHomeFile(const std::string& name, const std::string& contents, mode_t mode) const
{
	const std::string path = m_home + "/" + name;
	WriteFile(path, contents);
	::chmod(path.c_str(), mode);
	[[maybe_unused]] const int owned = ::chown(path.c_str(), m_uid, m_gid);
}

Environment
DesktopUser::Env(const Environment& extra) const
{
	Environment environment{{"HOME", m_home}, {"XDG_RUNTIME_DIR", m_runtime}, {"PATH", "/usr/bin:/bin"},
		{"LANG", "C.UTF-8"},
		// No session bus to find or start (dbus-launch would outlive the
		// test), nor the accessibility bus that GTK asks it for.
		{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}, {"NO_AT_BRIDGE", "1"}};
	for (const auto& [name, value] : extra) {
		std::erase_if(environment, [&](const auto& entry) { return entry.first == name; });
		environment.emplace_back(name, value);
	}
	return environment;
}

UserProcess::UserProcess(const DesktopUser& user, const std::vector<std::string>& argv,
	const Environment& environment, const UserProcessOptions& options)
{
	std::vector<std::string> words = argv;
	std::vector<char*> args = Pointers(words);
	std::vector<std::string> envWords;
	for (const auto& [name, value] : environment)
		envWords.push_back(name + "=" + value);
	std::vector<char*> env = Pointers(envWords);
	const std::string log = m_dir / "log";
	WriteFile(log, "");
	::chmod(m_dir.Path().c_str(), 0711);
	[[maybe_unused]] const int owned = ::chown(log.c_str(), user.Uid(), user.Gid());

	m_pid = ::fork();
	if (m_pid == 0)
		BecomeUserAndExec(user, args.data(), env.data(), log.c_str(), options.binds);
	if (m_pid < 0) {
		m_pid = 0;
		return;
	}
	// Also here, so that a signal to the group right after the fork reaches it.
	::setpgid(m_pid, m_pid);
}

UserProcess::~UserProcess()
{
	if (m_pid <= 0 || m_status)
		return;
	::kill(-m_pid, SIGTERM);
	if (!WaitExit(3s)) {
		::kill(-m_pid, SIGKILL);
		::waitpid(m_pid, nullptr, 0);
	}
}

void
UserProcess::Signal(int signal)
{
	if (m_pid > 0 && !m_status)
		::kill(m_pid, signal);
}

std::optional<int>
UserProcess::WaitExit(std::chrono::milliseconds timeout)
{
	if (m_pid <= 0 || m_status)
		return m_status;
	m_status = WaitChildExit(m_pid, timeout);
	return m_status;
}

std::string
UserProcess::Log() const
{
	return ReadFile(m_dir / "log");
}

ProcessResult
RunAsUser(const DesktopUser& user, const std::vector<std::string>& argv, const Environment& environment,
	int timeoutSeconds)
{
	ProcessResult result;
	UserProcess process(user, argv, environment);
	if (!process.Started())
		return result;
	const std::optional<int> status = process.WaitExit(std::chrono::seconds(timeoutSeconds));
	result.timedOut = !status.has_value();
	result.exitCode = status.value_or(-1000);
	result.err = process.Log();
	return result;
}

ProcessTreeGuard::ProcessTreeGuard()
{
	::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

ProcessTreeGuard::~ProcessTreeGuard()
{
	for (int round = 0; round < 50; ++round) {
		const std::vector<pid_t> left = RunningDescendants();
		for (const pid_t pid : left)
			::kill(pid, round < 25 ? SIGTERM : SIGKILL);
		while (::waitpid(-1, nullptr, WNOHANG) > 0) {
		}
		if (left.empty())
			break;
		std::this_thread::sleep_for(20ms);
	}
	while (::waitpid(-1, nullptr, WNOHANG) > 0) {
	}
	::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

std::vector<pid_t>
RunningDescendants()
{
	std::map<pid_t, char> states;
	const std::map<pid_t, pid_t> parents = Parents(&states);
	std::set<pid_t> below{::getpid()};
	// Parents come before children in no fixed order: repeat until nothing is added.
	for (bool added = true; added;) {
		added = false;
		for (const auto& [pid, parent] : parents) {
			if (below.count(parent) != 0 && below.insert(pid).second)
				added = true;
		}
	}
	below.erase(::getpid());
	std::vector<pid_t> running;
	for (const pid_t pid : below) {
		if (states[pid] != 'Z' && states[pid] != 'X')
			running.push_back(pid);
	}
	return running;
}

std::vector<pid_t>
RunningDescendantsNamed(const std::string& name)
{
	std::vector<pid_t> named;
	for (const pid_t pid : RunningDescendants()) {
		if (CommandName(pid) == name)
			named.push_back(pid);
	}
	return named;
}

std::vector<std::string>
CommandLineOf(pid_t pid)
{
	const std::string text = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
	std::vector<std::string> words;
	size_t start = 0;
	for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
		words.push_back(text.substr(start, end - start));
	return words;
}

}  // namespace testing_support
