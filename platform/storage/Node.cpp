// BNode: an open file system entry, held as a file descriptor.
#include <Node.h>

#include <cerrno>
#include <unistd.h>

#include "StatusFromErrno.h"

namespace kit {

status_t StatusFromErrno(int error) {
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

BNode::BNode() : m_fd(-1), m_status(B_NO_INIT) {}

BNode::BNode(const char* path) : m_fd(-1), m_status(B_NO_INIT) { SetTo(path); }

BNode::~BNode() { Unset(); }

status_t BNode::SetTo(const char* path) { return Open(path, O_RDONLY); }

void BNode::Unset() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_status = B_NO_INIT;
}

status_t BNode::InitCheck() const { return m_status; }

int BNode::Descriptor() const { return m_fd; }

status_t BNode::Open(const char* path, int flags) {
    Unset();
    if (path == nullptr || path[0] == '\0') {
        m_status = path == nullptr ? B_BAD_VALUE : B_ENTRY_NOT_FOUND;
        return m_status;
    }
    const int fd = ::open(path, flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        m_status = kit::StatusFromErrno(errno);
        return m_status;
    }
    m_fd = fd;
    m_status = B_OK;
    return m_status;
}
