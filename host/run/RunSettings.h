// The settings message of a run: the stored settings with the command line's
// --type/--interval put over them. The stored file is changed only by config.
// And the choices the settings panel offers, which are all that the command
// line takes and all that a live run is given: a screen that changes on every
// tick would flash far faster than is safe to look at.
#pragma once

#include <Message.h>

#include <optional>
#include <string>
#include <vector>

namespace host {

constexpr int32 kCrashTypeChoices = 10;  // crash types 0 to 9
constexpr int32 kIntervalStep = 10;      // seconds, one step of the slider
constexpr int32 kMinInterval = 10;       // seconds
constexpr int32 kMaxInterval = 300;      // seconds

bool IsOfferedType(int32 type);
bool IsOfferedInterval(int32 seconds);

// What a run does with stored values that the settings panel does not offer
// (a hand-edited file): hand them to the module as they are (renders, which
// show what the module makes of any message), or leave them out, so that the
// module's default is used, with one warning (live runs).
enum class StoredValues { AsStored, OnlyOffered };

// Leaves "type" and "interval" out of `settings` where they hold values the
// settings do not offer. Returns the one warning line that says so, naming the
// file at `path` they came from, or "" when there was nothing to leave out.
std::string LeaveOutUnoffered(BMessage& settings, const std::string& path);

// Sets `name` to an int32 value, whatever type the field had before.
void PutInt32Over(BMessage& message, const char* name, int32 value);

// The settings stored at `path`; warnings about the file go to stderr.
BMessage StoredSettings(const std::string& path);

// The settings stored at `path` with "type" and "interval" put over them when
// given, the stored values checked as `stored` says; a warning about the file
// or its values is added to `warnings`. The stored file is not changed.
BMessage RunSettingsMessage(const std::string& path, std::optional<int32> type, std::optional<int32> interval,
	StoredValues stored, std::vector<std::string>& warnings);
// The same from the settings file in its usual place, warnings to stderr.
BMessage RunSettingsMessage(
	std::optional<int32> type, std::optional<int32> interval, StoredValues stored = StoredValues::AsStored);

}  // namespace host
