// Basic integer types, status codes and type codes shared by every kit.
#ifndef _SUPPORT_DEFS_H
#define _SUPPORT_DEFS_H

#include <cstddef>
#include <cstdint>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef int64 bigtime_t;  // microseconds
typedef uint32 type_code;

#include "Errors.h"

// Four-character type codes of message fields.
enum {
	B_ANY_TYPE = 'ANYT',
	B_BOOL_TYPE = 'BOOL',
	B_INT32_TYPE = 'LONG',
	B_INT64_TYPE = 'LLNG',
	B_FLOAT_TYPE = 'FLOT',
	B_POINTER_TYPE = 'PNTR',
	B_STRING_TYPE = 'CSTR',
	B_POINT_TYPE = 'BPNT'
};

#ifndef NULL
#define NULL 0
#endif

#endif  // _SUPPORT_DEFS_H
