// The program's own command line: the command named by the first word, the
// help of one command, the list of commands, or the version. Screen saver
// daemons and lockers start a saver as `NAME -root`, or with no arguments at
// all in the window they made: both mean `run`.
#include <cstdio>
#include <string>

#include "cli/CommandLine.h"
#include "cli/Commands.h"

namespace host {

namespace {

constexpr const char* kUsage =
	"usage: crashmime <command> [options]\n"
	"\n"
	"commands:\n"
	"  run      run the saver: full screen, in a window (--windowed WxH), or inside\n"
	"           a screen saver daemon's window (--root, --window-id ID)\n"
	"  preview  the preferences panel's preview, in a small window or to a PNG file\n"
	"  render   draw without a display, to PNG files and/or an animated GIF\n"
	"  config   the preferences window, or --type and --interval to change the\n"
	"           stored settings\n"
	"  version  print crashmime's version (also --version)\n"
	"\n"
	"'crashmime help <command>' or 'crashmime <command> --help' describes a\n"
	"command and its options. Options with no command before them are run's\n"
	"('crashmime -root'), as screen saver daemons start their savers.\n";

const CommandDefinition kVersionCommand{"version", "Print crashmime's version.", {}};

int
RunVersionCommand(const Args& args)
{
	return RunWithOptions(kVersionCommand, args, [](const ParsedOptions&) {
		std::printf("crashmime %s\n", CRASHMIME_VERSION);
		return kExitSuccess;
	});
}

struct Command {
	const char* name;
	int (*run)(const Args& args);
};

constexpr Command kCommands[] = {
	{"run", RunRunCommand},
	{"preview", RunPreviewCommand},
	{"render", RunRenderCommand},
	{"config", RunConfigCommand},
	{"version", RunVersionCommand},
};

const Command*
FindCommand(const std::string& name)
{
	for (const Command& command : kCommands) {
		if (name == command.name)
			return &command;
	}
	return nullptr;
}

int
UnknownCommand(const std::string& name)
{
	std::vector<std::string> names{"help"};
	for (const Command& command : kCommands)
		names.push_back(command.name);
	const std::string suggestion = DidYouMean(Closest(name, names));
	std::fprintf(stderr, "crashmime: unknown command '%s'%s%s (see 'crashmime --help')\n", name.c_str(),
		suggestion.empty() ? "" : "; ", suggestion.c_str());
	return kExitUsageError;
}

}  // namespace

int
RunProgram(const Args& words)
{
	if (words.empty()) {
		// A locker given the program's path alone runs it so in the window it made.
		if (DaemonWindow())
			return RunRunCommand(words);
		std::fputs(kUsage, stderr);
		return kExitUsageError;
	}
	const std::string& word = words.front();
	const Args args(words.begin() + 1, words.end());
	if (word == "--help" || word == "-help" || word == "-h" || word == "help") {
		// `crashmime help run` is `crashmime run --help`.
		if (word == "help" && !args.empty()) {
			const Command* command = FindCommand(args.front());
			return command != nullptr ? command->run({"--help"}) : UnknownCommand(args.front());
		}
		std::fputs(kUsage, stdout);
		return kExitSuccess;
	}
	if (word == "--version" || word == "-version")
		return RunVersionCommand(args);
	if (word.size() > 1 && word[0] == '-')
		return RunRunCommand(words);
	if (const Command* command = FindCommand(word))
		return command->run(args);
	return UnknownCommand(word);
}

}  // namespace host
