// Files of a render: each is written under a temporary name beside its target
// and renamed into place when complete, so that a failed or interrupted write
// never leaves a partial file where the picture should be.
#pragma once

#include <cstdio>
#include <string>

namespace host {

// The text of the current errno, for error lines.
std::string ErrnoText();

// A temporary file beside `path`, opened for writing; renamed into place by
// Commit or removed when abandoned (and when destroyed uncommitted).
class TempFile {
public:
	TempFile() = default;
	~TempFile() { Abandon(); }
	TempFile(const TempFile&) = delete;
	TempFile& operator=(const TempFile&) = delete;

	bool Open(const std::string& path, std::string& error);
	FILE* File() const { return m_file; }
	const std::string& TempPath() const { return m_temp; }
	bool Commit(std::string& error);
	void Abandon();

private:
	std::string m_target;
	std::string m_temp;
	FILE* m_file = nullptr;
};

// A file for data on its way into another one: made beside `path` and
// unlinked at once, so that nothing of it is left behind whatever happens;
// closed when destroyed.
class ScratchFile {
public:
	ScratchFile() = default;
	~ScratchFile();
	ScratchFile(const ScratchFile&) = delete;
	ScratchFile& operator=(const ScratchFile&) = delete;

	bool Open(const std::string& path, std::string& error);
	FILE* File() const { return m_file; }

private:
	FILE* m_file = nullptr;
};

}  // namespace host
