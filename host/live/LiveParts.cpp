// Loading the live parts from the kits' folder: the one the program's RUNPATH
// found the kits in (lib/crashmime installed, lib/ in the build tree), asked
// of the loader rather than searched again. A bare name would be searched
// with the RUNPATH of dlopen's caller, which is the sanitizers' runtime when
// they intercept dlopen, not the program.
#include "live/LiveParts.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "common/Errors.h"

namespace host {

namespace {

// dlerror() once, or a stand-in when the loader gave no reason.
std::string
LoaderError()
{
	const char* reason = dlerror();
	return reason != nullptr ? reason : "no reason given";
}

// The interface kit, which the program links: its folder is the kits'.
constexpr const char* kKitFile = "libbe.so";

std::string
KitFolder()
{
	char origin[PATH_MAX] = {};
	void* kit = dlopen(kKitFile, RTLD_LAZY | RTLD_NOLOAD);
	const bool found = kit != nullptr && dlinfo(kit, RTLD_DI_ORIGIN, origin) == 0;
	const std::string reason = found ? "" : LoaderError();
	if (kit != nullptr)
		dlclose(kit);  // the reference this lookup took; the kit stays loaded
	if (!found)
		throw RuntimeError(std::string("cannot find the folder ") + kKitFile + " was loaded from: " + reason);
	// The folder as a user would write it (no "bin/.."), for the messages.
	char resolved[PATH_MAX] = {};
	return ::realpath(origin, resolved) != nullptr ? resolved : origin;
}

// A part, loaded once and kept: SDL and Xlib stay loaded until the process
// ends. Bound at once, so that a missing symbol fails here in one line and
// not in the middle of a run.
void*
LoadPart(const char* file)
{
	const std::string path = KitFolder() + "/" + file;
	void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (handle == nullptr)
		throw RuntimeError("cannot load the part of crashmime that draws on the display: " + LoaderError());
	return handle;
}

// A failed load throws out of the initialisation, so the next call tries again.
void*
SdlPart()
{
	static void* const handle = LoadPart(kSdlPartFile);
	return handle;
}

void*
X11Part()
{
	static void* const handle = LoadPart(kX11PartFile);
	return handle;
}

template <typename Entry>
Entry*
Resolve(void* part, const char* file, const char* name)
{
	void* entry = dlsym(part, name);
	if (entry == nullptr) {
		throw RuntimeError(
			std::string(file) + " has no " + name + ": it is not the one this crashmime was built with");
	}
	return reinterpret_cast<Entry*>(entry);
}

}  // namespace

int
LiveParts::RunInSdlWindows(const LoadedModule& module, const BMessage& settings, const SdlRequest& request,
	const StopSignals& signals)
{
	const auto entry = Resolve<RunInSdlWindowsEntry>(SdlPart(), kSdlPartFile, kRunInSdlWindowsEntry);
	return entry(module, settings, request, signals);
}

BMessage
LiveParts::RunPreferencesWindow(SettingsPanel& panel)
{
	const auto entry =
		Resolve<RunPreferencesWindowEntry>(SdlPart(), kSdlPartFile, kRunPreferencesWindowEntry);
	BMessage settings;
	entry(panel, settings);
	return settings;
}

int
LiveParts::RunEmbedded(const LoadedModule& module, const BMessage& settings, const EmbedRequest& request,
	const StopSignals& signals)
{
	const auto entry = Resolve<RunEmbeddedEntry>(X11Part(), kX11PartFile, kRunEmbeddedEntry);
	return entry(module, settings, request, signals);
}

}  // namespace host
