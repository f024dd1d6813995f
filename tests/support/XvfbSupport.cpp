#include "XvfbSupport.h"

#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace testing_support {

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr int kStartTimeoutMs = 10000;

std::vector<char*>
Words(std::vector<std::string>& words)
{
	std::vector<char*> pointers;
	for (std::string& word : words)
		pointers.push_back(word.data());
	pointers.push_back(nullptr);
	return pointers;
}

// Widens the top `bits` of a channel to 8 bits by repeating them.
uint8_t
Widen(uint32_t value, int bits)
{
	if (bits <= 0)
		return 0;
	if (bits >= 8)
		return uint8_t(value >> (bits - 8));
	uint32_t wide = 0;
	for (int filled = 0; filled < 8; filled += bits)
		wide = (wide << bits) | value;
	// `wide` holds a multiple of `bits` bits at or beyond 8; keep the top 8.
	int total = ((8 + bits - 1) / bits) * bits;
	return uint8_t(wide >> (total - 8));
}

int
MaskBits(unsigned long mask)
{
	return __builtin_popcountl(mask);
}

uint8_t
Channel(unsigned long pixel, unsigned long mask)
{
	if (mask == 0)
		return 0;
	return Widen(uint32_t((pixel & mask) >> __builtin_ctzl(mask)), MaskBits(mask));
}

}  // namespace

XvfbServer::XvfbServer(const std::vector<std::string>& screens, const std::vector<std::string>& extra)
{
	int pipeFds[2];
	if (::pipe2(pipeFds, O_CLOEXEC) != 0)
		return;
	// Above 3, so that the dup2 onto 3 overwrites neither end.
	for (int& fd : pipeFds) {
		const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
		::close(fd);
		fd = moved;
	}
	std::vector<std::string> words{kXvfb, "-displayfd", "3", "-nolisten", "tcp"};
	for (size_t i = 0; i < screens.size(); ++i) {
		words.insert(words.end(), {"-screen", std::to_string(i), screens[i]});
	}
	words.insert(words.end(), extra.begin(), extra.end());
	std::vector<char*> argv = Words(words);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
	const int spawned = ::posix_spawn(&m_pid, kXvfb, &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	::close(pipeFds[1]);
	if (spawned != 0) {
		m_pid = 0;
		::close(pipeFds[0]);
		return;
	}
	// The server writes its display number once it takes connections.
	std::string number;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
	while (std::chrono::steady_clock::now() < deadline) {
		pollfd fd{pipeFds[0], POLLIN, 0};
		if (::poll(&fd, 1, 100) <= 0)
			continue;
		char c = 0;
		if (::read(pipeFds[0], &c, 1) != 1 || c == '\n')
			break;
		number += c;
	}
	::close(pipeFds[0]);
	if (number.empty())
		return;
	m_name = ":" + number;
	m_connection = XOpenDisplay(m_name.c_str());
}

XvfbServer::~XvfbServer()
{
	if (m_connection != nullptr)
		XCloseDisplay(m_connection);
	if (m_pid <= 0)
		return;
	::kill(m_pid, SIGTERM);
	::waitpid(m_pid, nullptr, 0);
}

ParentWindow::ParentWindow(const XvfbServer& server, int width, int height) : m_display(server.Connection())
{
	m_window = XCreateSimpleWindow(m_display, server.Root(), 0, 0, unsigned(width), unsigned(height), 0, 0,
		BlackPixel(m_display, DefaultScreen(m_display)));
	XMapWindow(m_display, m_window);
	XSync(m_display, False);
}

ParentWindow::~ParentWindow()
{
	Destroy();
}

void
ParentWindow::Resize(int width, int height)
{
	XResizeWindow(m_display, m_window, unsigned(width), unsigned(height));
	XSync(m_display, False);
}

void
ParentWindow::Destroy()
{
	if (m_destroyed)
		return;
	m_destroyed = true;
	XDestroyWindow(m_display, m_window);
	XSync(m_display, False);
}

Image
Capture(::Display* display, Window window)
{
	XWindowAttributes attributes{};
	XGetWindowAttributes(display, window, &attributes);
	Image image;
	XImage* pixels = XGetImage(
		display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
	if (pixels == nullptr)
		return image;
	image.width = attributes.width;
	image.height = attributes.height;
	image.rgba.resize(size_t(image.width) * size_t(image.height) * 4);
	const Visual* visual = attributes.visual;
	for (int y = 0; y < image.height; ++y) {
		for (int x = 0; x < image.width; ++x) {
			const unsigned long pixel = XGetPixel(pixels, x, y);
			uint8_t* out = &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
			out[0] = Channel(pixel, visual->red_mask);
			out[1] = Channel(pixel, visual->green_mask);
			out[2] = Channel(pixel, visual->blue_mask);
			out[3] = 255;
		}
	}
	XDestroyImage(pixels);
	return image;
}

rgb_color
Quantize(rgb_color color, int redBits, int greenBits, int blueBits)
{
	return rgb_color{Widen(color.red >> (8 - redBits), redBits),
		Widen(color.green >> (8 - greenBits), greenBits), Widen(color.blue >> (8 - blueBits), blueBits), 255};
}

int64_t
CountDifferences(
	const Image& expected, const Image& actual, const std::function<rgb_color(rgb_color)>& quantize)
{
	if (expected.width != actual.width || expected.height != actual.height)
		return -1;
	int64_t differences = 0;
	for (int32_t y = 0; y < expected.height; ++y) {
		for (int32_t x = 0; x < expected.width; ++x) {
			rgb_color want = expected.At(x, y);
			if (quantize)
				want = quantize(want);
			const rgb_color got = actual.At(x, y);
			if (want.red != got.red || want.green != got.green || want.blue != got.blue)
				++differences;
		}
	}
	return differences;
}

bool
WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
	const auto deadline = std::chrono::steady_clock::now() + timeout;
	while (true) {
		if (condition())
			return true;
		if (std::chrono::steady_clock::now() >= deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
}

std::optional<int>
WaitChildExit(pid_t pid, std::chrono::milliseconds timeout)
{
	std::optional<int> exit;
	WaitFor(
		[&] {
			int status = 0;
			if (::waitpid(pid, &status, WNOHANG) != pid)
				return false;
			exit = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
			return true;
		},
		timeout);
	return exit;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, const Environment& environment)
{
	std::vector<std::string> words = argv;
	std::vector<char*> args = Words(words);

	std::vector<std::string> envWords;
	for (char** entry = environ; *entry != nullptr; ++entry)
		envWords.emplace_back(*entry);
	for (const auto& [key, value] : environment) {
		// The last setting of a name wins.
		std::erase_if(envWords, [&](const std::string& word) { return word.rfind(key + "=", 0) == 0; });
		envWords.push_back(key + "=" + value);
	}
	std::vector<char*> env = Words(envWords);

	const std::string errPath = m_dir / "stderr";
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	if (::posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), env.data()) != 0)
		m_pid = 0;
	posix_spawn_file_actions_destroy(&actions);
}

BackgroundProcess::~BackgroundProcess()
{
	if (m_pid <= 0 || m_status)
		return;
	::kill(m_pid, SIGKILL);
	::waitpid(m_pid, nullptr, 0);
}

void
BackgroundProcess::Signal(int signal)
{
	if (m_pid > 0 && !m_status)
		::kill(m_pid, signal);
}

std::optional<int>
BackgroundProcess::WaitExit(std::chrono::milliseconds timeout)
{
	if (m_pid <= 0 || m_status)
		return m_status;
	m_status = WaitChildExit(m_pid, timeout);
	return m_status;
}

std::string
BackgroundProcess::Stderr() const
{
	return ReadFile(m_dir / "stderr");
}

std::vector<std::string>
CrashmimeArgv(const std::vector<std::string>& args)
{
	std::vector<std::string> argv{CRASHMIME_HOST};
	argv.insert(argv.end(), args.begin(), args.end());
	return argv;
}

Environment
CrashmimeEnv(const TempDir& home, const XvfbServer& server, const Environment& extra)
{
	Environment environment{{"HOME", home.Path()}, {"XDG_CONFIG_HOME", home.Path() + "/config"},
		{"DISPLAY", server.Name()},
		// A daemon's window of the test's own surroundings must not be used.
		{"XSCREENSAVER_WINDOW", ""}};
	environment.insert(environment.end(), extra.begin(), extra.end());
	return environment;
}

std::vector<Window>
FindWindowsNamed(::Display* display, const std::string& name)
{
	std::vector<Window> found;
	Window root = 0;
	Window parent = 0;
	Window* children = nullptr;
	unsigned count = 0;
	if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
		return found;
	for (unsigned i = 0; i < count; ++i) {
		char* windowName = nullptr;
		if (XFetchName(display, children[i], &windowName) && windowName != nullptr) {
			if (name == windowName)
				found.push_back(children[i]);
			XFree(windowName);
		}
	}
	if (children != nullptr)
		XFree(children);
	return found;
}

}  // namespace testing_support
