// The program's own command line: the command named by the first word, or the
// list of commands.
#include <cstdio>
#include <string>

#include "cli/Commands.h"

namespace host {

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

int
RunProgram(const Args& words)
{
	if (words.empty()) {
		std::fputs(kUsage, stderr);
		return kExitUsageError;
	}
	const std::string& command = words.front();
	const Args args(words.begin() + 1, words.end());
	if (command == "--help" || command == "-h" || command == "help") {
		std::fputs(kUsage, stdout);
		return kExitSuccess;
	}
	if (command == "render")
		return RunRenderCommand(args);
	if (command == "preview")
		return RunPreviewCommand(args);
	if (command == "config")
		return RunConfigCommand(args);
	if (command == "run")
		return RunRunCommand(args);
	std::fprintf(stderr, "crashmime: unknown command '%s' (try 'crashmime --help')\n", command.c_str());
	return kExitUsageError;
}

}  // namespace host
