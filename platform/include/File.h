#ifndef _FILE_H
#define _FILE_H

#include <Node.h>

#include <sys/types.h>

class BFile : public BNode {
public:
	BFile();
	BFile(const char* path, uint32 openMode);
	virtual ~BFile();

	status_t SetTo(const char* path, uint32 openMode);
	ssize_t Read(void* buffer, size_t size);
	ssize_t ReadAt(off_t position, void* buffer, size_t size);
	ssize_t Write(const void* buffer, size_t size);
	off_t Seek(off_t position, int mode);
	status_t GetSize(off_t* size) const;
	bool IsReadable() const;
	bool IsWritable() const;

private:
	uint32 m_openMode;
};

#endif  // _FILE_H
