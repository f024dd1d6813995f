// Stand-ins for the commands still being written, so that the program links.
// Delete this file when RunCommand.cpp lands.
#include <cstdio>

#include "CommandLine.h"
#include "Commands.h"

namespace host {

int RunRunCommand(const Args&) {
    std::fputs("crashmime run: not built yet\n", stderr);
    return kExitRuntimeError;
}

}  // namespace host
