// The scene's light: ambient grey and one directional light, at a brightness.
#pragma once

class Device;

// level 1.0 is normal brightness.
void SetSceneLight(Device* device, float level);
