// Stand-ins for the commands still being written, so that the program links.
// Delete this file when ConfigCommand.cpp and RunCommand.cpp land.
#include <cstdio>

#include "CommandLine.h"
#include "Commands.h"

namespace host {

int RunConfigCommand(const Args&) {
    std::fputs("crashmime config: not built yet\n", stderr);
    return kExitRuntimeError;
}

int RunRunCommand(const Args&) {
    std::fputs("crashmime run: not built yet\n", stderr);
    return kExitRuntimeError;
}

}  // namespace host
