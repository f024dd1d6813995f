#include "run/SettingsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <set>

namespace host {

namespace {

constexpr const char* kHeader = "# crashmime settings: one field a line, <name> <type> <value>";

// A file descriptor closed when it goes.
class FileDescriptor {
public:
	explicit FileDescriptor(int fd) : m_fd(fd) {}
	~FileDescriptor()
	{
		if (m_fd >= 0)
			::close(m_fd);
	}
	FileDescriptor(const FileDescriptor&) = delete;
	FileDescriptor& operator=(const FileDescriptor&) = delete;
	int Get() const { return m_fd; }
	int Release()
	{
		const int fd = m_fd;
		m_fd = -1;
		return fd;
	}

private:
	int m_fd;
};

// Names and string values are written with %XX for the bytes that would break
// a line apart: '%', controls, and in names also spaces and '#'.
enum class EscapeSpaces { No, Yes };

std::string
Escape(const std::string& text, EscapeSpaces spaces)
{
	static const char kHex[] = "0123456789ABCDEF";
	std::string out;
	for (const char c : text) {
		const auto byte = static_cast<unsigned char>(c);
		const bool special = byte == '%' || byte < 0x20 || byte == 0x7f ||
							 (spaces == EscapeSpaces::Yes && (byte == ' ' || byte == '#'));
		if (special) {
			out += '%';
			out += kHex[byte >> 4];
			out += kHex[byte & 0xf];
		} else {
			out += c;
		}
	}
	return out;
}

bool
Unescape(const std::string& text, std::string& out)
{
	out.clear();
	for (size_t i = 0; i < text.size(); ++i) {
		if (text[i] != '%') {
			out += text[i];
			continue;
		}
		if (i + 2 >= text.size())
			return false;
		unsigned value = 0;
		const auto [rest, code] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
		if (code != std::errc() || rest != text.data() + i + 3)
			return false;
		out += static_cast<char>(value);
		i += 2;
	}
	return true;
}

template <typename T>
bool
ParseNumber(const std::string& text, T& value)
{
	if (text.empty())
		return false;
	const char* begin = text.data();
	const char* end = begin + text.size();
	const auto [rest, code] = std::from_chars(begin, end, value, 10);
	return code == std::errc() && rest == end;
}

// Splits off the first word of `rest` (up to a single space).
bool
TakeWord(std::string& rest, std::string& word)
{
	const size_t space = rest.find(' ');
	if (space == 0)
		return false;
	if (space == std::string::npos) {
		word = rest;
		rest.clear();
		return !word.empty();
	}
	word = rest.substr(0, space);
	rest = rest.substr(space + 1);
	return true;
}

std::string
Warning(const std::string& source, size_t line, const std::string& what)
{
	return "crashmime: " + source + ":" + std::to_string(line) + ": " + what + "; using the default settings";
}

std::string
FileWarning(const std::string& source, const std::string& what)
{
	return "crashmime: " + source + ": " + what + "; using the default settings";
}

// Parses one non-comment line into `message`. Returns an empty string or what is wrong.
std::string
ParseLine(const std::string& line, BMessage& message, std::set<std::string>& names)
{
	std::string rest = line;
	std::string escapedName;
	std::string type;
	if (!TakeWord(rest, escapedName) || !TakeWord(rest, type))
		return "expected '<name> <type> <value>'";
	std::string name;
	if (!Unescape(escapedName, name) || name.empty())
		return "bad field name '" + escapedName + "'";
	if (!names.insert(name).second)
		return "field '" + escapedName + "' is given twice";
	if (type == "int32") {
		int32 value = 0;
		if (!ParseNumber(rest, value))
			return "'" + rest + "' is not an int32";
		message.AddInt32(name.c_str(), value);
	} else if (type == "int64") {
		int64 value = 0;
		if (!ParseNumber(rest, value))
			return "'" + rest + "' is not an int64";
		message.AddInt64(name.c_str(), value);
	} else if (type == "bool") {
		if (rest != "true" && rest != "false")
			return "'" + rest + "' is not a bool (true or false)";
		message.AddBool(name.c_str(), rest == "true");
	} else if (type == "string") {
		std::string value;
		if (!Unescape(rest, value))
			return "bad escape in string value";
		if (value.find('\0') != std::string::npos)
			return "string value holds a NUL byte";
		message.AddString(name.c_str(), value.c_str());
	} else {
		return "unknown type '" + type + "' (int32, int64, bool or string)";
	}
	return {};
}

bool
MakeFolders(const std::string& folder, std::string& error)
{
	if (folder.empty())
		return true;
	struct stat info {};
	if (::stat(folder.c_str(), &info) == 0) {
		if (S_ISDIR(info.st_mode))
			return true;
		error = folder + " is not a folder";
		return false;
	}
	const size_t slash = folder.find_last_of('/');
	if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash), error))
		return false;
	if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
		error = "cannot create the folder " + folder + ": " + std::strerror(errno);
		return false;
	}
	return true;
}

bool
WriteAll(const SaveSteps& steps, int fd, const std::string& text)
{
	size_t done = 0;
	while (done < text.size()) {
		const ssize_t written = steps.write(fd, text.data() + done, text.size() - done);
		if (written < 0) {
			if (errno == EINTR)
				continue;
			return false;
		}
		done += size_t(written);
	}
	return true;
}

}  // namespace

std::string
DefaultSettingsPath()
{
	const char* config = std::getenv("XDG_CONFIG_HOME");
	// A relative XDG_CONFIG_HOME is invalid and is ignored, as the XDG rules say.
	if (config != nullptr && config[0] == '/')
		return std::string(config) + "/crashmime/settings";
	std::string home;
	if (const char* value = std::getenv("HOME"); value != nullptr && value[0] != '\0') {
		home = value;
	} else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
		home = entry->pw_dir;
	}
	return home + "/.config/crashmime/settings";
}

std::string
FormatSettings(const BMessage& settings)
{
	std::string text = std::string(kHeader) + "\n";
	const char* name = nullptr;
	type_code type = 0;
	for (int32 i = 0; settings.GetInfo(B_ANY_TYPE, i, &name, &type) == B_OK; ++i) {
		const std::string escaped = Escape(name, EscapeSpaces::Yes);
		switch (type) {
			case B_INT32_TYPE: {
				int32 value = 0;
				settings.FindInt32(name, &value);
				text += escaped + " int32 " + std::to_string(value) + "\n";
				break;
			}
			case B_INT64_TYPE: {
				int64 value = 0;
				settings.FindInt64(name, &value);
				text += escaped + " int64 " + std::to_string(value) + "\n";
				break;
			}
			case B_BOOL_TYPE: {
				bool value = false;
				settings.FindBool(name, &value);
				text += escaped + " bool " + (value ? "true" : "false") + "\n";
				break;
			}
			case B_STRING_TYPE: {
				const char* value = nullptr;
				settings.FindString(name, &value);
				text += escaped + " string " + Escape(value != nullptr ? value : "", EscapeSpaces::No) + "\n";
				break;
			}
			default:
				// Pointers and the like mean nothing in another process.
				break;
		}
	}
	return text;
}

BMessage
ParseSettings(const std::string& text, const std::string& source, std::vector<std::string>& warnings)
{
	BMessage message;
	std::set<std::string> names;
	size_t start = 0;
	size_t lineNumber = 0;
	while (start < text.size()) {
		++lineNumber;
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		std::string line = text.substr(start, end - start);
		start = end + 1;
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		std::string fault;
		if (line.size() > kMaxSettingsLineBytes) {
			fault = "line longer than " + std::to_string(kMaxSettingsLineBytes) + " bytes";
		} else if (line.find('\0') != std::string::npos) {
			fault = "NUL byte in line";
		} else if (line.empty() || line[0] == '#') {
			continue;
		} else {
			fault = ParseLine(line, message, names);
		}
		if (!fault.empty()) {
			warnings.push_back(Warning(source, lineNumber, fault));
			return BMessage();
		}
	}
	return message;
}

BMessage
LoadSettings(const std::string& path, std::vector<std::string>& warnings)
{
	// O_NONBLOCK: a fifo put in the file's place must not hang the program.
	FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
	if (fd.Get() < 0) {
		if (errno != ENOENT)
			warnings.push_back(FileWarning(path, std::string("cannot be read: ") + std::strerror(errno)));
		return BMessage();
	}
	struct stat info {};
	if (::fstat(fd.Get(), &info) != 0) {
		warnings.push_back(FileWarning(path, std::string("cannot be read: ") + std::strerror(errno)));
		return BMessage();
	}
	if (!S_ISREG(info.st_mode)) {
		warnings.push_back(FileWarning(path, "not a regular file"));
		return BMessage();
	}
	const std::string tooLarge = "larger than " + std::to_string(kMaxSettingsFileBytes) + " bytes";
	if (info.st_size > kMaxSettingsFileBytes) {
		warnings.push_back(FileWarning(path, tooLarge));
		return BMessage();
	}
	std::string text;
	char buffer[4096];
	for (;;) {
		const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
		if (got < 0) {
			if (errno == EINTR)
				continue;
			warnings.push_back(FileWarning(path, std::string("cannot be read: ") + std::strerror(errno)));
			return BMessage();
		}
		if (got == 0)
			break;
		text.append(buffer, size_t(got));
		// The file may have grown since fstat.
		if (text.size() > size_t(kMaxSettingsFileBytes)) {
			warnings.push_back(FileWarning(path, tooLarge));
			return BMessage();
		}
	}
	return ParseSettings(text, path, warnings);
}

SaveSteps
SaveSteps::System()
{
	return SaveSteps{::mkstemp, ::write, ::fsync, ::close, ::rename, ::fsync};
}

bool
SaveSettings(const std::string& path, const BMessage& settings, std::string& error)
{
	return SaveSettings(path, settings, error, SaveSteps::System());
}

bool
SaveSettings(const std::string& path, const BMessage& settings, std::string& error, const SaveSteps& steps)
{
	const size_t slash = path.find_last_of('/');
	const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
	if (!MakeFolders(folder, error)) {
		error = "cannot save the settings to " + path + ": " + error;
		return false;
	}
	// What is written must read back: a field the parser refuses (an empty name,
	// an over-long line) would make the next load drop every setting.
	const std::string text = FormatSettings(settings);
	std::vector<std::string> unreadable;
	ParseSettings(text, path, unreadable);
	if (!unreadable.empty()) {
		error =
			"cannot save the settings to " + path + ": they would not read back (" + unreadable.front() + ")";
		return false;
	}
	std::string temp = path + ".XXXXXX";
	FileDescriptor fd(steps.makeTemp(temp.data()));
	if (fd.Get() < 0) {
		error = "cannot save the settings to " + path + ": " + std::strerror(errno);
		return false;
	}
	const auto fail = [&](const char* what) {
		const int saved = errno;
		::close(fd.Release());
		::unlink(temp.c_str());
		error = "cannot save the settings to " + path + ": " + what + ": " + std::strerror(saved);
		return false;
	};
	::fchmod(fd.Get(), 0644);
	if (!WriteAll(steps, fd.Get(), text))
		return fail("write");
	if (steps.sync(fd.Get()) != 0)
		return fail("fsync");
	if (steps.close(fd.Release()) != 0) {
		const int saved = errno;
		::unlink(temp.c_str());
		error = "cannot save the settings to " + path + ": close: " + std::strerror(saved);
		return false;
	}
	if (steps.rename(temp.c_str(), path.c_str()) != 0) {
		const int saved = errno;
		::unlink(temp.c_str());
		error = "cannot save the settings to " + path + ": " + std::strerror(saved);
		return false;
	}
	// Make the rename itself durable.
	FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
	if (dir.Get() >= 0)
		steps.syncFolder(dir.Get());
	return true;
}

}  // namespace host
