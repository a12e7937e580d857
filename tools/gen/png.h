// PNG writer for the icon generator: 8-bit RGBA, zlib-compressed.
#pragma once
#include <string>

#include "gen/image.h"

namespace gen {

bool WritePng(const std::string& path, const Image& img);

}  // namespace gen
