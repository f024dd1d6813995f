#ifndef _MIME_H
#define _MIME_H

#include <SupportDefs.h>

typedef enum { B_MINI_ICON = 16, B_LARGE_ICON = 32 } icon_size;

#endif  // _MIME_H
