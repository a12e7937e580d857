// The OpenGL 3.3 device.
#include "platform/gfx.h"

std::unique_ptr<Device> CreateGlDevice(bool depthBuffer, std::string* error) {
    if (error) *error = "OpenGL device not available";
    return nullptr;
}
