// The host registers the files it loads, so that get_image_info can name them.
#pragma once

#include <image.h>

#include <string>

namespace kit {

// Returns the new image's id (> 0).
image_id RegisterImage(const std::string& path, image_type type = B_ADD_ON_IMAGE);
void UnregisterImage(image_id image);

}  // namespace kit
