// What the commands that load the module share: the --type, --interval and
// --module rows of their option tables and the crash types' help, the module
// named by --module, and the --type and --interval values; and the --aspect of
// the commands that show a screen.
#pragma once

#include <SupportDefs.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "common/Stage.h"
#include "run/ModuleLoader.h"

namespace host {

// How a command describes --type and --interval in its help: for the one run
// it starts, or to be stored (config).
enum class SaverOptionsFor { Running, Configuring };

// The --type and --interval rows, followed by the command's own `rows`, then
// --module.
std::vector<OptionDefinition> WithSaverOptions(SaverOptionsFor use, std::vector<OptionDefinition> rows = {});

// The end of the help of the commands above: the crash types by number, name
// and menu label (read from the module that --module names, when it loads).
std::string CrashTypeHelp(const ParsedOptions& options);

// The module named by --module, else the R5 build beside crashmime; loaded when
// it is first needed, and then kept (it must outlive every saver it made).
class ModuleOption {
public:
	explicit ModuleOption(const ParsedOptions& options);
	explicit ModuleOption(std::string path);
	ModuleOption(const ModuleOption&) = delete;
	ModuleOption& operator=(const ModuleOption&) = delete;

	// Loads the module unless that has been tried; false when it cannot be
	// loaded (Get then reports why).
	bool TryLoad();
	// The loaded module; RuntimeError with the loader's message.
	const LoadedModule& Get();
	// The labels of the crash type menu in the module's settings panel, by
	// crash type. Read once, from a saver and panel made for that alone.
	// RuntimeError as Get, or when the module makes no saver or no such menu.
	std::vector<std::string> CrashTypeLabels();

private:
	std::string m_path;
	bool m_tried = false;
	std::string m_error;  // why the load failed
	std::unique_ptr<LoadedModule> m_module;
	std::optional<std::vector<std::string>> m_labels;
};

// --type as given: a number from 0 to 9, a name (CrashTypeNames.h) or a label
// of the module's crash type menu, in any case; a UsageError that says what is
// allowed, with the closest names, for anything else. nullopt when the option
// is not given, and when a word that is no number or name is given for a
// module that cannot be loaded: the command's Get reports the module then,
// once its other options have been checked.
std::optional<int32> TypeOption(const ParsedOptions& options, ModuleOption& module);
// --interval as given: whole seconds, 10 to 300 in steps of 10, as the
// settings' slider offers; a UsageError for anything else.
std::optional<int32> IntervalOption(const ParsedOptions& options);

// The --aspect row of the commands that show a screen.
OptionDefinition AspectRow();
// --aspect as given: "4:3" (the default when it is not given) or "fill", in
// any case; UsageError for anything else.
Aspect AspectOption(const ParsedOptions& options);

}  // namespace host
