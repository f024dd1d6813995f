// What the commands that load the module share: the --module, --type and
// --interval rows of their option tables, the module named by --module, and
// the --type and --interval values.
#pragma once

#include <SupportDefs.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "run/ModuleLoader.h"

namespace host {

// How a command describes the three options in its help: the commands that
// run the saver take any value for this one run; config takes only what the
// settings panel offers, to be stored.
enum class SaverOptionsFor { Running, Configuring };

// The --module, --type and --interval rows, followed by the command's own
// `rows`. `daemonSpelling` says whether --type and --interval are also
// accepted with a single dash, as screen saver daemons write them.
std::vector<OptionDefinition> WithSaverOptions(
	SaverOptionsFor use, SingleDash daemonSpelling, std::vector<OptionDefinition> rows = {});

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

// --type as given: a number, which needs no module, or one of the labels of
// the module's crash type menu; UsageError if it is neither. nullopt when the
// option is not given, and when a label is given for a module that cannot be
// loaded: the command's Get reports the module then, once its other options
// have been checked.
std::optional<int32> TypeOption(const ParsedOptions& options, ModuleOption& module);
// --interval as given (UsageError if malformed).
std::optional<int32> IntervalOption(const ParsedOptions& options);

}  // namespace host
