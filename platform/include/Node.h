// A node: an open file system entry. Closed when destroyed or Unset.
#ifndef _NODE_H
#define _NODE_H

#include <StorageDefs.h>

class BNode {
public:
	BNode();
	BNode(const char* path);
	virtual ~BNode();

	status_t SetTo(const char* path);
	void Unset();
	status_t InitCheck() const;
	int Descriptor() const;  // the kit's own use: the open file descriptor, or -1

protected:
	status_t Open(const char* path, int flags);

private:
	BNode(const BNode&) = delete;
	BNode& operator=(const BNode&) = delete;

	int m_fd;
	status_t m_status;
};

#endif  // _NODE_H
