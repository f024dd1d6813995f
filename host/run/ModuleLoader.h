// Loading a screen saver module: the shared object opened with dlopen, its
// image registered with the kits so that get_image_info can name its file, and
// the saver object built through its exported instantiate_screen_saver.
#pragma once

#include <Message.h>
#include <ScreenSaver.h>
#include <image.h>

#include <memory>
#include <string>

namespace host {

// Deletes a saver through its virtual destructor. Savers made by a module must
// be gone before that module is closed: the destructor's code lives in it.
struct SaverDeleter {
	void operator()(BScreenSaver* saver) const { delete saver; }
};
using SaverPtr = std::unique_ptr<BScreenSaver, SaverDeleter>;

class LoadedModule {
public:
	// Opens the module with RTLD_NOW | RTLD_LOCAL. On failure returns nullptr and
	// sets `error` to one line naming the path and what is wrong: not found,
	// unreadable, a directory, not an ELF shared object, the loader's own message
	// (a missing library or symbol), or no instantiate_screen_saver entry point.
	static std::unique_ptr<LoadedModule> Load(const std::string& path, std::string& error);

	~LoadedModule();  // unregisters the image and closes the module
	LoadedModule(const LoadedModule&) = delete;
	LoadedModule& operator=(const LoadedModule&) = delete;

	// Calls instantiate_screen_saver with the settings message (which may be
	// nullptr) and this module's image id. The saver must be destroyed before
	// this LoadedModule. nullptr if the module returned none.
	SaverPtr Instantiate(BMessage* settings) const;

	image_id Image() const { return m_image; }
	const std::string& Path() const { return m_path; }

private:
	LoadedModule(std::string path, void* handle, instantiate_screen_saver_func entry, image_id image);

	std::string m_path;
	void* m_handle;  // from dlopen, closed by the destructor
	instantiate_screen_saver_func m_entry;
	image_id m_image;
};

// The R5 build, "Crashmime for BeOS R5", beside the running program: in the
// build tree <exe dir>/../modules/, once installed <exe dir>/../lib/crashmime/modules/.
// The installed location is preferred when both exist; when neither exists the
// build-tree path is returned so that the load error names it.
std::string DefaultModulePath();

// The folder of the running executable (from /proc/self/exe).
std::string ExecutableDirectory();

}  // namespace host
