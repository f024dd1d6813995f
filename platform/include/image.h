// Loaded images (the program and its add-ons) and their information.
#ifndef _IMAGE_H
#define _IMAGE_H

#include <SupportDefs.h>

#ifndef MAXPATHLEN
#define MAXPATHLEN 1024
#endif

typedef int32 image_id;

typedef enum { B_APP_IMAGE = 1, B_LIBRARY_IMAGE, B_ADD_ON_IMAGE, B_SYSTEM_IMAGE } image_type;

typedef struct {
	image_id id;
	image_type type;
	int32 sequence;
	int32 init_order;
	char name[MAXPATHLEN];  // path of the image's file
	void* text;
	void* data;
	int32 text_size;
	int32 data_size;
} image_info;

extern "C" status_t _get_image_info(image_id image, image_info* info, size_t size);

#define get_image_info(image, info) _get_image_info((image), (info), sizeof(*(info)))

#endif  // _IMAGE_H
