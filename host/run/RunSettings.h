// The settings message of a run: the stored settings with the command line's
// --type/--interval put over them. The stored file is changed only by config.
#pragma once

#include <Message.h>

#include <optional>
#include <string>

namespace host {

// Sets `name` to an int32 value, whatever type the field had before.
void PutInt32Over(BMessage& message, const char* name, int32 value);

// The settings stored at `path`; warnings about the file go to stderr.
BMessage StoredSettings(const std::string& path);

// The stored settings with "type" and "interval" put over them when given.
// The stored file is not changed.
BMessage RunSettingsMessage(std::optional<int32> type, std::optional<int32> interval);

}  // namespace host
