// Status codes returned by the kits.
#ifndef _ERRORS_H
#define _ERRORS_H

#include <climits>

enum {
	B_OK = 0,
	B_ERROR = -1,
	B_NO_MEMORY = INT_MIN,
	B_BAD_VALUE = INT_MIN + 1,
	B_BAD_TYPE = INT_MIN + 2,
	B_BAD_INDEX = INT_MIN + 3,
	B_NAME_NOT_FOUND = INT_MIN + 4,
	B_NO_INIT = INT_MIN + 5,
	B_ENTRY_NOT_FOUND = INT_MIN + 6,
	B_PERMISSION_DENIED = INT_MIN + 7,
	B_IO_ERROR = INT_MIN + 8,
	B_NOT_ALLOWED = INT_MIN + 9,
	B_BAD_IMAGE_ID = INT_MIN + 10
};

#endif  // _ERRORS_H
