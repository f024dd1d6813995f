// The crash types' short names: the command line's own words for them, taken
// by --type beside the numbers and the menu labels, in any case.
#pragma once

#include <SupportDefs.h>

#include <optional>
#include <string>
#include <vector>

#include "run/RunSettings.h"

namespace host {

struct CrashTypeName {
	const char* name;   // "sco"
	const char* alias;  // another word for it, or nullptr
	const char* note;   // what the help adds to the menu's label, or nullptr
};

// By crash type: row N names crash type N, in the order of the settings menu.
extern const CrashTypeName kCrashTypeNames[kCrashTypeChoices];

// The crash type that `text` names (a name or an alias, in any case).
std::optional<int32> CrashTypeOfName(const std::string& text);

}  // namespace host
