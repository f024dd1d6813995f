// The registry of loaded images behind get_image_info. The host registers each
// file it loads (the program, the module) and the module asks for its own path.
#include <image.h>
#include <kit/Images.h>

#include <cstring>
#include <map>
#include <mutex>

namespace {

struct Entry {
	std::string path;
	image_type type;
	int32 sequence;
};

struct Registry {
	std::mutex mutex;
	std::map<image_id, Entry> entries;
	image_id nextId = 1;
	int32 nextSequence = 0;
};

Registry&
TheRegistry()
{
	static Registry registry;
	return registry;
}

}  // namespace

namespace kit {

image_id
RegisterImage(const std::string& path, image_type type)
{
	Registry& registry = TheRegistry();
	std::lock_guard<std::mutex> guard(registry.mutex);
	// Ids are never reused, so a stale id of an unloaded image stays unknown.
	const image_id id = registry.nextId++;
	registry.entries.emplace(id, Entry{path, type, registry.nextSequence++});
	return id;
}

void
UnregisterImage(image_id image)
{
	Registry& registry = TheRegistry();
	std::lock_guard<std::mutex> guard(registry.mutex);
	registry.entries.erase(image);
}

}  // namespace kit

extern "C" status_t
_get_image_info(image_id image, image_info* info, size_t size)
{
	if (info == nullptr || size < sizeof(image_info))
		return B_BAD_VALUE;
	Registry& registry = TheRegistry();
	std::lock_guard<std::mutex> guard(registry.mutex);
	const auto found = registry.entries.find(image);
	if (found == registry.entries.end())
		return B_BAD_IMAGE_ID;
	const Entry& entry = found->second;
	// A path that does not fit the fixed name buffer would name another file if
	// cut short, so it is refused rather than truncated.
	if (entry.path.size() >= sizeof(info->name))
		return B_BAD_VALUE;

	*info = image_info{};
	info->id = image;
	info->type = entry.type;
	info->sequence = entry.sequence;
	info->init_order = entry.sequence;
	std::memcpy(info->name, entry.path.c_str(), entry.path.size() + 1);
	return B_OK;
}
