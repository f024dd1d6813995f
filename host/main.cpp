// crashmime: runs the screen saver module on Linux.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/Commands.h"

namespace {

constexpr const char* kUsage =
    "usage: crashmime <command> [options]\n"
    "\n"
    "commands:\n"
    "  run      run the saver in a real window: full screen, --windowed WxH, or inside a\n"
    "           screen saver daemon's window (--window-id ID, --root)\n"
    "  preview  the preferences panel's preview, in a small window or to --out FILE.png\n"
    "  render   a headless run on simulated time, to PNG frames and/or an animated GIF\n"
    "  config   the preferences window, or --type/--interval to change the settings\n"
    "\n"
    "'crashmime <command> --help' describes a command's options.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = argv[1];
    const host::Args args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "render") return host::RunRenderCommand(args);
    if (command == "preview") return host::RunPreviewCommand(args);
    if (command == "config") return host::RunConfigCommand(args);
    if (command == "run") return host::RunRunCommand(args);
    std::fprintf(stderr, "crashmime: unknown command '%s' (try 'crashmime --help')\n", command.c_str());
    return 2;
}
