#include "run/ModuleLoader.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <kit/Images.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

constexpr const char* kEntryPoint = "instantiate_screen_saver";
constexpr const char* kR5ModuleName = "Crashmime for BeOS R5";

bool
IsFile(const std::string& path)
{
	struct stat info {};
	return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The loader maps each loadable segment from the file without checking that the
// file holds it: a truncated module would fault (SIGBUS) inside dlopen when the
// missing pages are touched. The program header table and every segment's file
// bytes must lie within the file. Other ELF classes are left to dlopen to refuse.
std::string
CheckSegmentsInFile(int fd, const Elf64_Ehdr& header, off_t fileSize)
{
	const auto size = uint64_t(fileSize);
	const auto within = [size](uint64_t offset, uint64_t length) {
		return offset <= size && length <= size - offset;
	};
	const std::string truncated =
		"cannot be loaded: truncated or damaged (a segment lies past the end of the file)";
	// No segments at all: nothing would be mapped, and dlopen says what is wrong.
	if (header.e_phnum == 0)
		return {};
	if (header.e_phentsize != sizeof(Elf64_Phdr) ||
		!within(header.e_phoff, uint64_t(header.e_phnum) * sizeof(Elf64_Phdr)))
		return truncated;
	for (uint16_t i = 0; i < header.e_phnum; ++i) {
		Elf64_Phdr segment{};
		const off_t at = off_t(header.e_phoff + uint64_t(i) * sizeof segment);
		ssize_t got;
		do {
			got = ::pread(fd, &segment, sizeof segment, at);
		} while (got < 0 && errno == EINTR);
		if (got != ssize_t(sizeof segment))
			return truncated;
		if (segment.p_type == PT_LOAD && !within(segment.p_offset, segment.p_filesz))
			return truncated;
	}
	return {};
}

// Checks what dlopen would report less clearly: that the path names a readable
// ELF shared object. Returns an empty string or the problem.
std::string
CheckModuleFile(const std::string& path)
{
	struct stat info {};
	if (::stat(path.c_str(), &info) != 0) {
		if (errno == ENOENT || errno == ENOTDIR)
			return "no such file";
		return std::string("cannot be read: ") + std::strerror(errno);
	}
	if (S_ISDIR(info.st_mode))
		return "is a folder, not a module";
	if (!S_ISREG(info.st_mode))
		return "is not a regular file";
	// O_NONBLOCK in case the file is swapped for a fifo between stat and open.
	const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
	if (fd < 0)
		return std::string("cannot be read: ") + std::strerror(errno);
	Elf64_Ehdr header{};
	ssize_t got;
	do {
		got = ::read(fd, &header, sizeof header);
	} while (got < 0 && errno == EINTR);
	const int readError = errno;
	if (got < 0) {
		::close(fd);
		return std::string("cannot be read: ") + std::strerror(readError);
	}
	const bool elf = size_t(got) >= EI_NIDENT && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0;
	if (!elf || size_t(got) < sizeof(Elf32_Ehdr) || header.e_type != ET_DYN) {
		::close(fd);
		return "is not an ELF shared object";
	}
	const std::string cut = header.e_ident[EI_CLASS] == ELFCLASS64 && size_t(got) == sizeof header
								? CheckSegmentsInFile(fd, header, info.st_size)
								: std::string();
	::close(fd);
	return cut;
}

}  // namespace

std::unique_ptr<LoadedModule>
LoadedModule::Load(const std::string& path, std::string& error)
{
	if (path.empty()) {
		error = "no module given";
		return nullptr;
	}
	if (const std::string problem = CheckModuleFile(path); !problem.empty()) {
		error = "module " + path + ": " + problem;
		return nullptr;
	}
	// A path without a slash would make dlopen search the library path instead
	// of opening the file named.
	const std::string openPath = path.find('/') == std::string::npos ? "./" + path : path;
	::dlerror();
	void* handle = ::dlopen(openPath.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (handle == nullptr) {
		const char* message = ::dlerror();
		error = "module " + path + " cannot be loaded: " + (message != nullptr ? message : "unknown error");
		return nullptr;
	}
	::dlerror();
	void* symbol = ::dlsym(handle, kEntryPoint);
	if (symbol == nullptr) {
		::dlclose(handle);
		error = "module " + path + " has no " + kEntryPoint + " entry point: not a screen saver module";
		return nullptr;
	}
	// get_image_info reports the image's file by an absolute path, as the platform does.
	char resolved[PATH_MAX];
	const std::string imagePath =
		::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
	const image_id image = kit::RegisterImage(imagePath, B_ADD_ON_IMAGE);
	auto entry = reinterpret_cast<instantiate_screen_saver_func>(symbol);
	return std::unique_ptr<LoadedModule>(new LoadedModule(path, handle, entry, image));
}

LoadedModule::LoadedModule(
	std::string path, void* handle, instantiate_screen_saver_func entry, image_id image)
	: m_path(std::move(path)), m_handle(handle), m_entry(entry), m_image(image)
{}

LoadedModule::~LoadedModule()
{
	kit::UnregisterImage(m_image);
	::dlclose(m_handle);
}

SaverPtr
LoadedModule::Instantiate(BMessage* settings) const
{
	return SaverPtr(m_entry(settings, m_image));
}

std::string
ExecutableDirectory()
{
	char buffer[PATH_MAX];
	const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
	if (length <= 0)
		return ".";
	std::string path(buffer, size_t(length));
	const size_t slash = path.find_last_of('/');
	return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string
DefaultModulePath()
{
	const std::string dir = ExecutableDirectory();
	const std::string installed = dir + "/../lib/crashmime/modules/" + kR5ModuleName;
	const std::string buildTree = dir + "/../modules/" + kR5ModuleName;
	if (IsFile(installed))
		return installed;
	return buildTree;
}

}  // namespace host
