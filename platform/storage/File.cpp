// BFile: a node opened for reading and/or writing its data.
#include <File.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "StatusFromErrno.h"

namespace {

constexpr uint32 kAccessMask = O_ACCMODE;

}  // namespace

BFile::BFile() : m_openMode(0) {}

BFile::BFile(const char* path, uint32 openMode) : m_openMode(0)
{
	SetTo(path, openMode);
}

BFile::~BFile() = default;

status_t
BFile::SetTo(const char* path, uint32 openMode)
{
	const status_t status = Open(path, int(openMode));
	m_openMode = status == B_OK ? openMode : 0;
	return status;
}

ssize_t
BFile::Read(void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	const ssize_t got = ::read(Descriptor(), buffer, size);
	return got < 0 ? kit::StatusFromErrno(errno) : got;
}

ssize_t
BFile::ReadAt(off_t position, void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (position < 0)
		return B_BAD_VALUE;
	const ssize_t got = ::pread(Descriptor(), buffer, size, position);
	return got < 0 ? kit::StatusFromErrno(errno) : got;
}

ssize_t
BFile::Write(const void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	const ssize_t put = ::write(Descriptor(), buffer, size);
	return put < 0 ? kit::StatusFromErrno(errno) : put;
}

off_t
BFile::Seek(off_t position, int mode)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	const off_t at = ::lseek(Descriptor(), position, mode);
	return at < 0 ? kit::StatusFromErrno(errno) : at;
}

status_t
BFile::GetSize(off_t* size) const
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (size == nullptr)
		return B_BAD_VALUE;
	struct stat info;
	if (::fstat(Descriptor(), &info) != 0)
		return kit::StatusFromErrno(errno);
	*size = info.st_size;
	return B_OK;
}

bool
BFile::IsReadable() const
{
	const uint32 access = m_openMode & kAccessMask;
	return InitCheck() == B_OK && (access == B_READ_ONLY || access == B_READ_WRITE);
}

bool
BFile::IsWritable() const
{
	const uint32 access = m_openMode & kAccessMask;
	return InitCheck() == B_OK && (access == B_WRITE_ONLY || access == B_READ_WRITE);
}
