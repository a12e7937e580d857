/*
 * Sets the ambient grey and directional light 0 from one brightness level, replacing the previous
 * setting for everything drawn afterwards.
 */
#include "scene/scene_light.h"

#include "gfx/device.h"

void SetSceneLight(Device* device, float level) {
    // the grey's byte, kept within 0..255 for any brightness (1.0 gives 127)
    float grey = level * 255.0f * 0.5f;
    uint32_t b = !(grey > 0) ? 0u : grey >= 255.0f ? 255u : static_cast<uint32_t>(grey);
    device->SetRenderState(RenderState::Ambient, MakeArgb(b, b, b, b));
    Light light;
    light.type = Light::Directional;
    light.direction = {1, -3, 1};
    light.diffuse = {level, level, level, 1.0f};
    // Specular stays at full strength whatever the level; only ambient and diffuse dim.
    light.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    light.attenuation0 = 1.0f;
    light.range = 3.4028235e38f;  // the largest range
    device->SetLight(0, light);
    device->LightEnable(0, true);
}
