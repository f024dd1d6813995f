#include "run/RunSettings.h"

#include <cstdio>
#include <vector>

#include "run/SettingsStore.h"

namespace host {

void PutInt32Over(BMessage& message, const char* name, int32 value) {
    if (message.ReplaceInt32(name, value) == B_OK) return;
    message.RemoveName(name);
    message.AddInt32(name, value);
}

BMessage RunSettingsMessage(std::optional<int32> type, std::optional<int32> interval) {
    std::vector<std::string> warnings;
    BMessage settings = LoadSettings(DefaultSettingsPath(), warnings);
    for (const std::string& warning : warnings) std::fprintf(stderr, "%s\n", warning.c_str());
    if (type) PutInt32Over(settings, "type", *type);
    if (interval) PutInt32Over(settings, "interval", *interval);
    return settings;
}

std::optional<int32> TypeOption(const ParsedOptions& options) {
    if (const auto value = options.Get("type")) return ParseCrashType(*value, "--type");
    return std::nullopt;
}

std::optional<int32> IntervalOption(const ParsedOptions& options) {
    if (const auto value = options.Get("interval")) return ParseInt32(*value, "--interval");
    return std::nullopt;
}

std::unique_ptr<LoadedModule> LoadModuleOption(const ParsedOptions& options) {
    const std::string path = options.Get("module").value_or(DefaultModulePath());
    std::string error;
    std::unique_ptr<LoadedModule> module = LoadedModule::Load(path, error);
    if (module == nullptr) throw RuntimeError(error);
    return module;
}

}  // namespace host
