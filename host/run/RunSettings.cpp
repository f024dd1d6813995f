#include "run/RunSettings.h"

#include <cstdio>

#include "run/SettingsStore.h"

namespace host {

namespace {

void
PrintWarnings(const std::vector<std::string>& warnings)
{
	for (const std::string& warning : warnings)
		std::fprintf(stderr, "%s\n", warning.c_str());
}

struct Unoffered {
	std::string name;     // "interval"
	int32 value;          // 5
	std::string choices;  // "10 to 300 seconds, in steps of 10"
};

// Removes the int32 field `name` when it holds a value that `offered` refuses,
// and adds it to `found`.
void
LeaveOutField(BMessage& settings, const char* name, bool (*offered)(int32), const char* choices,
	std::vector<Unoffered>& found)
{
	int32 value = 0;
	if (settings.FindInt32(name, &value) != B_OK || offered(value))
		return;
	settings.RemoveName(name);
	found.push_back({name, value, choices});
}

}  // namespace

bool
IsOfferedType(int32 type)
{
	return type >= 0 && type < kCrashTypeChoices;
}

bool
IsOfferedInterval(int32 seconds)
{
	return seconds >= kMinInterval && seconds <= kMaxInterval && seconds % kIntervalStep == 0;
}

std::string
LeaveOutUnoffered(BMessage& settings, const std::string& path)
{
	// One line for the file, however many of its values are left out.
	std::vector<Unoffered> found;
	LeaveOutField(settings, "type", IsOfferedType, "0 to 9", found);
	LeaveOutField(settings, "interval", IsOfferedInterval, "10 to 300 seconds, in steps of 10", found);
	const auto value = [](const Unoffered& field) { return field.name + " " + std::to_string(field.value); };
	if (found.size() == 1) {
		return "crashmime: " + path + ": " + value(found[0]) + " is not among the settings' choices (" +
			   found[0].choices + "); using the default";
	}
	if (found.size() == 2) {
		return "crashmime: " + path + ": " + value(found[0]) + " and " + value(found[1]) +
			   " are not among the settings' choices (" + found[0].name + " " + found[0].choices + "; " +
			   found[1].name + " " + found[1].choices + "); using the defaults";
	}
	return "";
}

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
	PrintWarnings(warnings);
	return settings;
}

BMessage
RunSettingsMessage(const std::string& path, std::optional<int32> type, std::optional<int32> interval,
	StoredValues stored, std::vector<std::string>& warnings)
{
	BMessage settings = LoadSettings(path, warnings);
	if (type)
		PutInt32Over(settings, "type", *type);
	if (interval)
		PutInt32Over(settings, "interval", *interval);
	if (stored == StoredValues::OnlyOffered) {
		const std::string warning = LeaveOutUnoffered(settings, path);
		if (!warning.empty())
			warnings.push_back(warning);
	}
	return settings;
}

BMessage
RunSettingsMessage(std::optional<int32> type, std::optional<int32> interval, StoredValues stored)
{
	std::vector<std::string> warnings;
	BMessage settings = RunSettingsMessage(DefaultSettingsPath(), type, interval, stored, warnings);
	PrintWarnings(warnings);
	return settings;
}

}  // namespace host
