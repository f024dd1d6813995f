// Reading one named section of an ELF file through an open descriptor.
#pragma once

#include <SupportDefs.h>

#include <cstdint>
#include <vector>

namespace kit {

// Sections larger than this are not read: nothing the kits embed comes near it.
inline constexpr uint64_t kMaxSectionBytes = 1 << 20;

// B_OK with the section's bytes; B_ENTRY_NOT_FOUND when the file is not ELF or
// has no such section; B_BAD_VALUE when its headers point outside the file or
// the section is too large; B_IO_ERROR when reading fails.
status_t ReadElfSection(int fd, const char* name, std::vector<uint8_t>* bytes);

}  // namespace kit
