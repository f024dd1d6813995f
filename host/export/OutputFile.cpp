#include "export/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "export/ImageWriters.h"

namespace host {

std::string
ErrnoText()
{
	return std::strerror(errno);
}

bool
TempFile::Open(const std::string& path, std::string& error)
{
	m_target = path;
	m_temp = path + ".XXXXXX";
	const int fd = ::mkstemp(m_temp.data());
	if (fd < 0) {
		error = "cannot write " + path + ": " + ErrnoText();
		m_temp.clear();
		return false;
	}
	::fchmod(fd, 0644);
	m_file = ::fdopen(fd, "wb");
	if (m_file == nullptr) {
		error = "cannot write " + path + ": " + ErrnoText();
		::close(fd);
		Abandon();
		return false;
	}
	return true;
}

bool
TempFile::Commit(std::string& error)
{
	const bool flushed = std::fflush(m_file) == 0 && ::fsync(::fileno(m_file)) == 0;
	const int flushError = errno;
	const bool closed = std::fclose(m_file) == 0;
	m_file = nullptr;
	if (!flushed || !closed) {
		errno = flushed ? errno : flushError;
		error = "cannot write " + m_target + ": " + ErrnoText();
		Abandon();
		return false;
	}
	if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
		error = "cannot write " + m_target + ": " + ErrnoText();
		Abandon();
		return false;
	}
	m_temp.clear();
	return true;
}

void
TempFile::Abandon()
{
	if (m_file != nullptr)
		std::fclose(m_file);
	m_file = nullptr;
	if (!m_temp.empty())
		::unlink(m_temp.c_str());
	m_temp.clear();
}

ScratchFile::~ScratchFile()
{
	if (m_file != nullptr)
		std::fclose(m_file);
}

bool
ScratchFile::Open(const std::string& path, std::string& error)
{
	std::string name = path + ".XXXXXX";
	const int fd = ::mkstemp(name.data());
	if (fd < 0) {
		error = "cannot write " + path + ": " + ErrnoText();
		return false;
	}
	::unlink(name.c_str());
	m_file = ::fdopen(fd, "w+b");
	if (m_file == nullptr) {
		error = "cannot write " + path + ": " + ErrnoText();
		::close(fd);
		return false;
	}
	return true;
}

bool
CopyOrLinkFile(const std::string& from, const std::string& path, std::string& error)
{
	// Link under a temporary name, then rename over the target: the target's
	// old contents (perhaps a link shared with another frame) are never written to.
	std::string temp = path + ".XXXXXX";
	const int probe = ::mkstemp(temp.data());
	if (probe < 0) {
		error = "cannot write " + path + ": " + ErrnoText();
		return false;
	}
	::close(probe);
	::unlink(temp.c_str());
	if (::link(from.c_str(), temp.c_str()) == 0) {
		if (::rename(temp.c_str(), path.c_str()) == 0)
			return true;
		error = "cannot write " + path + ": " + ErrnoText();
		::unlink(temp.c_str());
		return false;
	}
	// No hard links here (some file systems have none): copy the bytes.
	const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
	if (in < 0) {
		error = "cannot read " + from + ": " + ErrnoText();
		return false;
	}
	TempFile out;
	if (!out.Open(path, error)) {
		::close(in);
		return false;
	}
	std::array<char, 65536> buffer;
	for (;;) {
		const ssize_t got = ::read(in, buffer.data(), buffer.size());
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0) {
			error = "cannot read " + from + ": " + ErrnoText();
			::close(in);
			return false;
		}
		if (got == 0)
			break;
		if (std::fwrite(buffer.data(), 1, size_t(got), out.File()) != size_t(got)) {
			error = "cannot write " + path + ": " + ErrnoText();
			::close(in);
			return false;
		}
	}
	::close(in);
	return out.Commit(error);
}

}  // namespace host
