// The two kinds of failure every part of the host reports, and the exit codes
// they map to: a mistake in the command line (2) and a failure while doing what
// it asked (1). Each message is one line, without the "crashmime <command>: "
// prefix that the command line puts before it.
#pragma once

#include <stdexcept>
#include <string>

namespace host {

// A mistake in the command line. Exit code 2.
class UsageError : public std::runtime_error {
public:
	explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// A failure while doing what the command line asked (a module that does not
// load, a file that cannot be written). Exit code 1.
class RuntimeError : public std::runtime_error {
public:
	explicit RuntimeError(const std::string& message) : std::runtime_error(message) {}
};

constexpr int kExitSuccess = 0;
constexpr int kExitRuntimeError = 1;
constexpr int kExitUsageError = 2;

}  // namespace host
