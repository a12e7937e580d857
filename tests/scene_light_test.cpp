/*
 * Checks SetSceneLight on a recording device: one brightness level sets a grey ambient colour and
 * the diffuse part of a directional light, which is then switched on as the last call.
 */
#include <gtest/gtest.h>

#include "gfx/device_record.h"
#include "scene/scene_light.h"

namespace {

TEST(SceneLight, AmbientGreyAndTheDirectionalLight) {
    // The grey is cut down and held within 0 to 255: 0.9 gives 114, 2.5 gives 255 and -1 gives 0.
    // The diffuse value keeps the level as it is.
    struct Case {
        float level;
        uint32_t grey;
    } cases[] = {{1.0f, 127}, {0.9f, 114}, {0.0f, 0}, {2.5f, 255}, {-1.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        RecordingDevice device;
        SetSceneLight(&device, c.level);
        EXPECT_EQ(device.State(RenderState::Ambient), MakeArgb(c.grey, c.grey, c.grey, c.grey));
        Light light;
        ASSERT_FALSE(device.calls.empty());
        for (const RecordedCall& call : device.calls)
            if (call.kind == RecordedCall::SetLight) light = call.light;
        EXPECT_EQ(light.type, Light::Directional);
        EXPECT_FLOAT_EQ(light.direction.x, 1);
        EXPECT_FLOAT_EQ(light.direction.y, -3);
        EXPECT_FLOAT_EQ(light.direction.z, 1);
        EXPECT_FLOAT_EQ(light.diffuse.r, c.level);
        EXPECT_FLOAT_EQ(light.specular.g, 1.0f);
        EXPECT_EQ(device.calls.back().kind, RecordedCall::LightEnable);
        EXPECT_EQ(device.calls.back().c, 1u);  // enabled
    }
}

}  // namespace
