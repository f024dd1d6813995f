#include "run/RunSettings.h"

#include <cstdio>
#include <vector>

#include "run/SettingsStore.h"

namespace host {

void
PutInt32Over(BMessage& message, const char* name, int32 value)
{
	if (message.ReplaceInt32(name, value) == B_OK)
		return;
	message.RemoveName(name);
	message.AddInt32(name, value);
}

BMessage
StoredSettings(const std::string& path)
{
	std::vector<std::string> warnings;
	BMessage settings = LoadSettings(path, warnings);
	for (const std::string& warning : warnings)
		std::fprintf(stderr, "%s\n", warning.c_str());
	return settings;
}

BMessage
RunSettingsMessage(std::optional<int32> type, std::optional<int32> interval)
{
	BMessage settings = StoredSettings(DefaultSettingsPath());
	if (type)
		PutInt32Over(settings, "type", *type);
	if (interval)
		PutInt32Over(settings, "interval", *interval);
	return settings;
}

}  // namespace host
