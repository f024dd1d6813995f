// The storage kit's mapping of system errors to the kits' status codes.
#pragma once

#include <SupportDefs.h>

namespace kit {

status_t StatusFromErrno(int error);

}  // namespace kit
