// The stored settings message: a small text file of typed fields, one a line,
//
//   # crashmime settings
//   type int32 9
//   interval int32 30
//
// It holds int32, int64, bool and string fields. A field read back has the type
// it was stored with, so a field stored with a type the module does not expect
// is found with the wrong type and the module falls back to its default.
#pragma once

#include <Message.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace host {

// Files larger than this are not read (the real file is a few dozen bytes).
constexpr long long kMaxSettingsFileBytes = 64 * 1024;
// Longest line accepted, without its newline.
constexpr size_t kMaxSettingsLineBytes = 1024;

// $XDG_CONFIG_HOME/crashmime/settings, else ~/.config/crashmime/settings
// (HOME, else the password database's home folder).
std::string DefaultSettingsPath();

// The settings stored at `path`. A missing file gives an empty message and no
// warning. A damaged or unreadable file, one that is not a regular file or one
// over the size limit gives an empty message (the defaults) and one warning of
// the form "crashmime: <path>:<line>: <what>", or "crashmime: <path>: <what>"
// when the fault is the file as a whole. The file is never changed.
BMessage LoadSettings(const std::string& path, std::vector<std::string>& warnings);

// Writes the message's int32, int64, bool and string fields (the first value of
// each) to `path`: creates the folder if needed, writes a temporary file beside
// the target, flushes it to disk and renames it into place, so that the old file
// stays whole until the new one replaces it. On failure returns false with a
// one-line `error` and leaves any existing file as it was; also when a field
// could not be read back (an empty name, a line over kMaxSettingsLineBytes).
bool SaveSettings(const std::string& path, const BMessage& settings, std::string& error);

// The system calls a save makes, in the order it makes them, so that a test can
// make any one fail (or end the process there) and see what is left on disk.
// The defaults are the real calls, with their signatures and errno reporting.
struct SaveSteps {
	std::function<int(char* pattern)> makeTemp;                      // mkstemp
	std::function<ssize_t(int fd, const void* data, size_t)> write;  // may write part
	std::function<int(int fd)> sync;                                 // fsync of the file
	std::function<int(int fd)> close;
	std::function<int(const char* from, const char* to)> rename;
	std::function<int(int fd)> syncFolder;  // fsync of the folder; a failure is not reported

	static SaveSteps System();
};
bool SaveSettings(
	const std::string& path, const BMessage& settings, std::string& error, const SaveSteps& steps);

// The text SaveSettings writes, and the parser LoadSettings uses (for tests and
// for tools that show the settings). `source` names the file in warnings.
std::string FormatSettings(const BMessage& settings);
BMessage ParseSettings(
	const std::string& text, const std::string& source, std::vector<std::string>& warnings);

}  // namespace host
