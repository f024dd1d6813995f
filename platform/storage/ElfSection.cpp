#include "ElfSection.h"

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace kit {

namespace {

// pread of exactly `size` bytes at `offset` within a file of `fileSize` bytes.
status_t
ReadExactly(int fd, uint64_t fileSize, uint64_t offset, void* buffer, uint64_t size)
{
	if (offset > fileSize || size > fileSize - offset)
		return B_BAD_VALUE;
	uint8_t* at = static_cast<uint8_t*>(buffer);
	while (size > 0) {
		const ssize_t got = ::pread(fd, at, size, off_t(offset));
		if (got <= 0)
			return B_IO_ERROR;
		at += got;
		offset += uint64_t(got);
		size -= uint64_t(got);
	}
	return B_OK;
}

template <typename Ehdr, typename Shdr>
status_t
ReadSection(int fd, uint64_t fileSize, const char* name, std::vector<uint8_t>* bytes)
{
	Ehdr header;
	if (status_t status = ReadExactly(fd, fileSize, 0, &header, sizeof header); status != B_OK) {
		return status == B_BAD_VALUE ? B_ENTRY_NOT_FOUND : status;
	}
	if (header.e_shoff == 0 || header.e_shnum == 0)
		return B_ENTRY_NOT_FOUND;
	if (header.e_shentsize != sizeof(Shdr) || header.e_shstrndx >= header.e_shnum)
		return B_BAD_VALUE;

	std::vector<Shdr> sections(header.e_shnum);
	if (status_t status = ReadExactly(
			fd, fileSize, header.e_shoff, sections.data(), uint64_t(sections.size()) * sizeof(Shdr));
		status != B_OK) {
		return status;
	}

	const Shdr& names = sections[header.e_shstrndx];
	if (names.sh_size > kMaxSectionBytes)
		return B_BAD_VALUE;
	std::string nameTable(names.sh_size, '\0');
	if (status_t status = ReadExactly(fd, fileSize, names.sh_offset, nameTable.data(), names.sh_size);
		status != B_OK) {
		return status;
	}

	const size_t wantedLength = std::strlen(name);
	for (const Shdr& section : sections) {
		if (section.sh_name >= nameTable.size())
			continue;
		// Names are NUL-terminated within the table; an unterminated last one
		// cannot match.
		const size_t end = nameTable.find('\0', section.sh_name);
		if (end == std::string::npos || end - section.sh_name != wantedLength ||
			nameTable.compare(section.sh_name, wantedLength, name) != 0) {
			continue;
		}
		if (section.sh_type == SHT_NOBITS)
			return B_ENTRY_NOT_FOUND;
		if (section.sh_size > kMaxSectionBytes)
			return B_BAD_VALUE;
		bytes->resize(section.sh_size);
		return ReadExactly(fd, fileSize, section.sh_offset, bytes->data(), section.sh_size);
	}
	return B_ENTRY_NOT_FOUND;
}

}  // namespace

status_t
ReadElfSection(int fd, const char* name, std::vector<uint8_t>* bytes)
{
	struct stat info;
	if (fd < 0 || ::fstat(fd, &info) != 0)
		return B_BAD_VALUE;
	const uint64_t fileSize = uint64_t(info.st_size);

	unsigned char ident[EI_NIDENT];
	if (fileSize < EI_NIDENT || ReadExactly(fd, fileSize, 0, ident, EI_NIDENT) != B_OK ||
		std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
		return B_ENTRY_NOT_FOUND;
	}
	// The kits read their own files, built for this machine: little-endian.
	if (ident[EI_DATA] != ELFDATA2LSB)
		return B_ENTRY_NOT_FOUND;
	switch (ident[EI_CLASS]) {
		case ELFCLASS64:
			return ReadSection<Elf64_Ehdr, Elf64_Shdr>(fd, fileSize, name, bytes);
		case ELFCLASS32:
			return ReadSection<Elf32_Ehdr, Elf32_Shdr>(fd, fileSize, name, bytes);
		default:
			return B_ENTRY_NOT_FOUND;
	}
}

}  // namespace kit
