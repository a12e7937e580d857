/*
 * Sets the device's ambient light and its light 0, a white directional one, from a single
 * brightness level.
 */
#include "app/scene_light.h"

#include "platform/gfx.h"

void SetSceneLight(Device* device, float level) {
    // Ambient gets half the level: 1.0 gives 127.5, cut to 127.
    uint32_t b = static_cast<uint32_t>(level * 255.0f * 0.5f) & 255u;
    device->SetRenderState(RenderState::Ambient, MakeArgb(b, b, b, b));
    Light light;
    light.type = Light::Directional;
    light.direction = {1, -3, 1};
    light.diffuse = {level, level, level, 1.0f};
    light.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    light.attenuation0 = 1.0f;
    light.range = 3.4028235e38f;  // the largest range
    device->SetLight(0, light);
    device->LightEnable(0, true);
}
