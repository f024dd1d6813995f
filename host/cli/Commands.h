// The subcommands of `crashmime`. Each takes the arguments after its name and
// returns the process exit code: 0 success, 1 runtime error, 2 usage error.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/Errors.h"

namespace host {

struct CommandDefinition;

using Args = std::vector<std::string>;

// The whole command line after the program's name: the command named by its
// first word, or the list of commands.
int RunProgram(const Args& words);

int RunRenderCommand(const Args& args);
int RunPreviewCommand(const Args& args);
int RunConfigCommand(const Args& args);
int RunRunCommand(const Args& args);

// The options `run` takes: what a daemon's command line for crashmime is parsed against.
const CommandDefinition& RunCommandDefinition();

// The window a screen saver daemon or locker made for its saver, as it names
// it in $XSCREENSAVER_WINDOW; nullopt when that is unset or empty.
std::optional<std::string> DaemonWindow();

}  // namespace host
