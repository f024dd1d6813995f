// Helpers for tests that run the real `crashmime` program and read what it
// wrote: spawning a process with a chosen environment and capturing its output,
// temporary folders, and PNG and GIF readers.
#pragma once

#include <GraphicsDefs.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when
// the object goes.
class TempDir {
public:
	TempDir();
	~TempDir();
	TempDir(const TempDir&) = delete;
	TempDir& operator=(const TempDir&) = delete;

	const std::string& Path() const { return m_path; }
	std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
	std::string m_path;
};

struct ProcessResult {
	// The exit code, or -N when the process died of signal N, or -1000 when it
	// could not be started or was killed for running past the timeout.
	int exitCode = -1000;
	std::string out;
	std::string err;
	bool timedOut = false;
};

// The exit code and both outputs, for a failed expectation's message.
std::string Describe(const ProcessResult& result);

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs argv[0] (a path, no shell, no PATH search) with argv, the current
// environment with `environment` put over it, stdin from /dev/null.
ProcessResult RunProcess(
	const std::vector<std::string>& argv, const Environment& environment = {}, int timeoutSeconds = 120);

// Runs the built `crashmime` with `args`, with HOME and XDG_CONFIG_HOME pointed
// into `home` so that no real settings are read or written.
ProcessResult RunCrashmime(const std::vector<std::string>& args, const TempDir& home,
	const Environment& extra = {}, int timeoutSeconds = 120);

// The built modules.
std::string R5ModulePath();
std::string R45ModulePath();
// The settings file `crashmime` uses when run through RunCrashmime(…, home).
std::string SettingsPathIn(const TempDir& home);

struct Image {
	int32_t width = 0;
	int32_t height = 0;
	std::vector<uint8_t> rgba;  // row-major, 4 bytes a pixel

	rgb_color At(int32_t x, int32_t y) const;
	// Number of pixels with exactly this colour (alpha ignored).
	int64_t Count(rgb_color color) const;
};

// Reads a PNG as 8-bit RGBA; nullopt (with `error`) if it cannot.
std::optional<Image> ReadPng(const std::string& path, std::string* error = nullptr);

struct GifFrame {
	Image image;     // the whole canvas as it stands after this frame
	int delayUnits;  // hundredths of a second
};
// Reads an animated GIF, composing each frame over the previous (the frames
// this program writes leave what is under them in place).
std::optional<std::vector<GifFrame>> ReadGif(const std::string& path, std::string* error = nullptr);

bool SamePixels(const Image& a, const Image& b);

// The lines of a text block: split at each newline, so a trailing newline
// gives an empty last line.
std::vector<std::string> SplitLines(const std::string& text);

void WriteFile(const std::string& path, const std::string& contents);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace testing_support
