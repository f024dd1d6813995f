#include "TestSupport.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

extern char** environ;

namespace testing_support {

TempDir::TempDir()
{
	const char* base = std::getenv("TMPDIR");
	std::string pattern =
		std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/crashmime-test-XXXXXX";
	if (::mkdtemp(pattern.data()) == nullptr)
		std::abort();
	m_path = pattern;
}

TempDir::~TempDir()
{
	std::error_code ignored;
	// Folders made unwritable by a test must be writable again to be removed.
	for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
		 it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
		if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
			std::filesystem::permissions(
				it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
		}
	}
	std::filesystem::permissions(
		m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
	std::filesystem::remove_all(m_path, ignored);
}

std::string
Describe(const ProcessResult& result)
{
	return "exit " + std::to_string(result.exitCode) + "\nstdout: " + result.out + "\nstderr: " + result.err;
}

ProcessResult
RunProcess(const std::vector<std::string>& argv, const Environment& environment, int timeoutSeconds)
{
	ProcessResult result;
	if (argv.empty())
		return result;

	std::map<std::string, std::string> merged;
	for (char** entry = environ; *entry != nullptr; ++entry) {
		const std::string text = *entry;
		const size_t equals = text.find('=');
		if (equals != std::string::npos)
			merged[text.substr(0, equals)] = text.substr(equals + 1);
	}
	for (const auto& [name, value] : environment)
		merged[name] = value;
	std::vector<std::string> envStrings;
	for (const auto& [name, value] : merged)
		envStrings.push_back(name + "=" + value);
	std::vector<char*> envp;
	for (std::string& text : envStrings)
		envp.push_back(text.data());
	envp.push_back(nullptr);
	std::vector<std::string> argCopies = argv;
	std::vector<char*> args;
	for (std::string& text : argCopies)
		args.push_back(text.data());
	args.push_back(nullptr);

	int outPipe[2];
	int errPipe[2];
	if (::pipe2(outPipe, O_CLOEXEC) != 0)
		return result;
	if (::pipe2(errPipe, O_CLOEXEC) != 0) {
		::close(outPipe[0]);
		::close(outPipe[1]);
		return result;
	}
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
	posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
	pid_t pid = 0;
	const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
	posix_spawn_file_actions_destroy(&actions);
	::close(outPipe[1]);
	::close(errPipe[1]);
	if (spawned != 0) {
		::close(outPipe[0]);
		::close(errPipe[0]);
		result.err = std::string("cannot start ") + args[0] + ": " + std::strerror(spawned);
		return result;
	}

	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
	pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
	std::string* sinks[2] = {&result.out, &result.err};
	int open = 2;
	while (open > 0) {
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
			deadline - std::chrono::steady_clock::now());
		if (left.count() <= 0) {
			::kill(pid, SIGKILL);
			result.timedOut = true;
			break;
		}
		if (::poll(fds, 2, int(left.count())) < 0 && errno != EINTR)
			break;
		for (int i = 0; i < 2; ++i) {
			if (fds[i].fd < 0 || fds[i].revents == 0)
				continue;
			char buffer[4096];
			const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
			if (got > 0) {
				sinks[i]->append(buffer, size_t(got));
			} else if (got == 0 || errno != EINTR) {
				::close(fds[i].fd);
				fds[i].fd = -1;
				--open;
			}
		}
	}
	for (const pollfd& fd : fds) {
		if (fd.fd >= 0)
			::close(fd.fd);
	}
	int status = 0;
	while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
	if (result.timedOut) {
		result.exitCode = -1000;
	} else if (WIFEXITED(status)) {
		result.exitCode = WEXITSTATUS(status);
	} else if (WIFSIGNALED(status)) {
		result.exitCode = -WTERMSIG(status);
	}
	return result;
}

ProcessResult
RunCrashmime(
	const std::vector<std::string>& args, const TempDir& home, const Environment& extra, int timeoutSeconds)
{
	std::vector<std::string> argv{CRASHMIME_HOST};
	argv.insert(argv.end(), args.begin(), args.end());
	Environment environment{{"HOME", home.Path()}, {"XDG_CONFIG_HOME", home.Path() + "/config"}};
	environment.insert(environment.end(), extra.begin(), extra.end());
	return RunProcess(argv, environment, timeoutSeconds);
}

std::string
R5ModulePath()
{
	return std::string(CRASHMIME_MODULE_DIR) + "/Crashmime for BeOS R5";
}
std::string
R45ModulePath()
{
	return std::string(CRASHMIME_MODULE_DIR) + "/Crashmime for BeOS R4.5.x";
}
std::string
SettingsPathIn(const TempDir& home)
{
	return home.Path() + "/config/crashmime/settings";
}

rgb_color
Image::At(int32_t x, int32_t y) const
{
	const uint8_t* pixel = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
	return rgb_color{pixel[0], pixel[1], pixel[2], pixel[3]};
}

int64_t
Image::Count(rgb_color color) const
{
	int64_t count = 0;
	for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
		if (rgba[i] == color.red && rgba[i + 1] == color.green && rgba[i + 2] == color.blue)
			++count;
	}
	return count;
}

bool
SamePixels(const Image& a, const Image& b)
{
	return a.width == b.width && a.height == b.height && a.rgba == b.rgba;
}

std::optional<Image>
ReadPng(const std::string& path, std::string* error)
{
	png_image png{};
	png.version = PNG_IMAGE_VERSION;
	if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
		if (error != nullptr)
			*error = path + ": " + png.message;
		return std::nullopt;
	}
	png.format = PNG_FORMAT_RGBA;
	Image image;
	image.width = int32_t(png.width);
	image.height = int32_t(png.height);
	image.rgba.resize(PNG_IMAGE_SIZE(png));
	if (png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) == 0) {
		if (error != nullptr)
			*error = path + ": " + png.message;
		png_image_free(&png);
		return std::nullopt;
	}
	return image;
}

std::optional<std::vector<GifFrame>>
ReadGif(const std::string& path, std::string* error)
{
	int code = 0;
	GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
	if (gif == nullptr) {
		if (error != nullptr)
			*error = path + ": " + GifErrorString(code);
		return std::nullopt;
	}
	if (DGifSlurp(gif) != GIF_OK) {
		if (error != nullptr)
			*error = path + ": " + GifErrorString(gif->Error);
		DGifCloseFile(gif, &code);
		return std::nullopt;
	}
	std::vector<GifFrame> frames;
	Image canvas;
	canvas.width = gif->SWidth;
	canvas.height = gif->SHeight;
	canvas.rgba.assign(size_t(canvas.width) * size_t(canvas.height) * 4, 0);
	for (size_t i = 3; i < canvas.rgba.size(); i += 4)
		canvas.rgba[i] = 255;
	for (int i = 0; i < gif->ImageCount; ++i) {
		const SavedImage& saved = gif->SavedImages[i];
		GraphicsControlBlock control{};
		control.TransparentColor = NO_TRANSPARENT_COLOR;
		DGifSavedExtensionToGCB(gif, i, &control);
		const ColorMapObject* map =
			saved.ImageDesc.ColorMap != nullptr ? saved.ImageDesc.ColorMap : gif->SColorMap;
		const GifImageDesc& desc = saved.ImageDesc;
		for (int y = 0; y < desc.Height; ++y) {
			for (int x = 0; x < desc.Width; ++x) {
				const int index = saved.RasterBits[size_t(y) * size_t(desc.Width) + size_t(x)];
				if (index == control.TransparentColor || map == nullptr || index >= map->ColorCount)
					continue;
				const int cx = desc.Left + x;
				const int cy = desc.Top + y;
				if (cx >= canvas.width || cy >= canvas.height)
					continue;
				uint8_t* pixel = &canvas.rgba[(size_t(cy) * size_t(canvas.width) + size_t(cx)) * 4];
				pixel[0] = map->Colors[index].Red;
				pixel[1] = map->Colors[index].Green;
				pixel[2] = map->Colors[index].Blue;
			}
		}
		frames.push_back(GifFrame{canvas, control.DelayTime});
	}
	DGifCloseFile(gif, &code);
	return frames;
}

void
WriteFile(const std::string& path, const std::string& contents)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << contents;
}

std::string
ReadFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

bool
FileExists(const std::string& path)
{
	struct stat info {};
	return ::stat(path.c_str(), &info) == 0;
}

std::vector<std::string>
SplitLines(const std::string& text)
{
	std::vector<std::string> lines;
	size_t start = 0;
	for (;;) {
		const size_t end = text.find('\n', start);
		lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
		if (end == std::string::npos)
			return lines;
		start = end + 1;
	}
}

}  // namespace testing_support
