// Fuzzes the settings file parser and the store: any bytes, parsed as text and
// loaded as a file, give either fields or the defaults with one warning; what
// loaded saves and loads back to the same fields, or the save fails in one line
// and leaves the file it would have replaced alone.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "SettingsStore.h"

namespace {

void
Check(bool condition, const char* what)
{
	if (!condition) {
		std::fprintf(stderr, "settings fuzz: %s\n", what);
		std::abort();
	}
}

// A folder for the files of the run, on tmpfs when there is one so that the
// store's fsync costs nothing. Removed at exit.
class WorkFolder {
public:
	WorkFolder()
	{
		const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
		std::string pattern = std::string(base) + "/crashmime-fuzz-XXXXXX";
		Check(::mkdtemp(pattern.data()) != nullptr, "cannot make a work folder");
		m_path = pattern;
	}
	~WorkFolder()
	{
		::unlink((m_path + "/in").c_str());
		::unlink((m_path + "/out").c_str());
		::rmdir(m_path.c_str());
	}
	std::string operator/(const char* name) const { return m_path + "/" + name; }

private:
	std::string m_path;
};

const WorkFolder&
Folder()
{
	static const WorkFolder folder;
	return folder;
}

std::string
ReadAll(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::string text(reinterpret_cast<const char*>(data), size);

	std::vector<std::string> warnings;
	const BMessage parsed = host::ParseSettings(text, "fuzz", warnings);
	Check(warnings.size() <= 1, "more than one warning");
	Check(warnings.empty() || parsed.IsEmpty(), "a refused text kept some fields");
	const std::string formatted = host::FormatSettings(parsed);

	// The same bytes as a file load the same, up to the file size limit.
	const std::string in = Folder() / "in";
	{
		std::ofstream file(in, std::ios::binary | std::ios::trunc);
		file.write(text.data(), std::streamsize(text.size()));
	}
	std::vector<std::string> fileWarnings;
	const BMessage loaded = host::LoadSettings(in, fileWarnings);
	Check(fileWarnings.size() <= 1, "more than one warning for a file");
	if (size <= size_t(host::kMaxSettingsFileBytes)) {
		Check(fileWarnings.size() == warnings.size(), "the file and the text disagree");
		Check(host::FormatSettings(loaded) == formatted, "the file loads other fields than the text");
	} else {
		Check(fileWarnings.size() == 1 && loaded.IsEmpty(), "an over-large file was read");
	}

	// Saved and loaded back: the same fields, or a failed save that changed nothing.
	const std::string out = Folder() / "out";
	const std::string previous = "# previous\ntype int32 1\n";
	{
		std::ofstream file(out, std::ios::binary | std::ios::trunc);
		file << previous;
	}
	std::string error;
	if (host::SaveSettings(out, loaded, error)) {
		std::vector<std::string> again;
		const BMessage reloaded = host::LoadSettings(out, again);
		Check(again.empty(), "a saved file does not load");
		Check(host::FormatSettings(reloaded) == formatted, "a saved file loads other fields");
	} else {
		Check(!error.empty() && error.find('\n') == std::string::npos,
			"a failed save without a one-line error");
		Check(ReadAll(out) == previous, "a failed save changed the file");
	}
	return 0;
}
