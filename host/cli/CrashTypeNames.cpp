#include "cli/CrashTypeNames.h"

#include <strings.h>

namespace host {

const CrashTypeName kCrashTypeNames[kCrashTypeChoices] = {
	{"win9x", nullptr, nullptr},
	{"nt", nullptr, nullptr},
	{"sco", nullptr, nullptr},
	{"sparc", nullptr, nullptr},
	{"amiga", nullptr, nullptr},
	{"atari", nullptr, nullptr},
	{"sadmac", nullptr, nullptr},
	{"macsbug", "macdebugger", nullptr},
	{"random", nullptr, "one of the eight, picked anew for each run"},
	{"cycle", nullptr, "a new random screen every --interval seconds"},
};

std::optional<int32>
CrashTypeOfName(const std::string& text)
{
	for (int32 type = 0; type < kCrashTypeChoices; ++type) {
		const CrashTypeName& row = kCrashTypeNames[type];
		if (strcasecmp(text.c_str(), row.name) == 0 ||
			(row.alias != nullptr && strcasecmp(text.c_str(), row.alias) == 0))
			return type;
	}
	return std::nullopt;
}

}  // namespace host
