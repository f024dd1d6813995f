// What the commands that run the saver share: the settings message of a run
// (the stored settings with the command line's --type/--interval put over them)
// and loading the module named by --module.
#pragma once

#include <Message.h>

#include <memory>
#include <optional>
#include <string>

#include "cli/CommandLine.h"
#include "run/ModuleLoader.h"

namespace host {

// Sets `name` to an int32 value, whatever type the field had before.
void PutInt32Over(BMessage& message, const char* name, int32 value);

// The stored settings (warnings about the file go to stderr) with "type" and
// "interval" put over them when given. The stored file is not changed.
BMessage RunSettingsMessage(std::optional<int32> type, std::optional<int32> interval);

// The --type and --interval options as given (UsageError if malformed).
std::optional<int32> TypeOption(const ParsedOptions& options);
std::optional<int32> IntervalOption(const ParsedOptions& options);

// Loads --module, or the default module; RuntimeError with the loader's message.
std::unique_ptr<LoadedModule> LoadModuleOption(const ParsedOptions& options);

}  // namespace host
