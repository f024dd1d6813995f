// BNode: an open file system entry, held as a file descriptor.
#include <Node.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "StatusFromErrno.h"

namespace kit {

status_t
StatusFromErrno(int error)
{
	switch (error) {
		case ENOENT:
		case ENOTDIR:
		case ELOOP:
		case ENAMETOOLONG:
			return B_ENTRY_NOT_FOUND;
		case EACCES:
		case EPERM:
		case EROFS:
			return B_PERMISSION_DENIED;
		case ENOMEM:
			return B_NO_MEMORY;
		case EIO:
			return B_IO_ERROR;
		case EINVAL:
		case EISDIR:
		case EBADF:
			return B_BAD_VALUE;
		default:
			return B_ERROR;
	}
}

}  // namespace kit

namespace {

enum class Folders { Allowed, Refused };

// Opens `path` for a node: B_OK with the descriptor in `fd`, or the status.
status_t
OpenPath(const char* path, int flags, Folders folders, int* fd)
{
	*fd = -1;
	if (path == nullptr)
		return B_BAD_VALUE;
	if (path[0] == '\0')
		return B_ENTRY_NOT_FOUND;
	const int opened = ::open(path, flags | O_CLOEXEC, 0644);
	if (opened < 0)
		return kit::StatusFromErrno(errno);
	if (folders == Folders::Refused) {
		// A folder opens read-only like any node, but has no data to read.
		struct stat info;
		if (::fstat(opened, &info) != 0 || S_ISDIR(info.st_mode)) {
			::close(opened);
			return B_BAD_VALUE;
		}
	}
	*fd = opened;
	return B_OK;
}

}  // namespace

BNode::BNode() : m_fd(-1), m_status(B_NO_INIT) {}

BNode::BNode(const char* path) : m_fd(-1), m_status(B_NO_INIT)
{
	SetTo(path);
}

BNode::~BNode()
{
	Unset();
}

status_t
BNode::SetTo(const char* path)
{
	Unset();
	m_status = OpenPath(path, O_RDONLY, Folders::Allowed, &m_fd);
	return m_status;
}

void
BNode::Unset()
{
	if (m_fd >= 0)
		::close(m_fd);
	m_fd = -1;
	m_status = B_NO_INIT;
}

status_t
BNode::InitCheck() const
{
	return m_status;
}

int
BNode::Descriptor() const
{
	return m_fd;
}

// The way in for files: only entries with data to read or write.
status_t
BNode::Open(const char* path, int flags)
{
	Unset();
	m_status = OpenPath(path, flags, Folders::Refused, &m_fd);
	return m_status;
}
