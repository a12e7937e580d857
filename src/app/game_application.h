// The game's application object: the framework's hooks, dispatching to the
// screen flow, gameplay, scene, menus, scores and audio.
#pragma once
#include "base/types.h"
#include "core/framework.h"
#include "scene/scene_light.h"

class Device;

class Game_Application : public CD3DApplication {
public:
    Game_Application();

    HResult OnInit() override;
    HResult OnCreateDeviceObjects() override;
    HResult OnReleaseDeviceObjects() override;
    HResult OnRender() override;
    HResult OnUpdate(float time) override;
    HResult OnCleanup() override;
    int HandleMessage(WindowHandle window, uint32_t message, uint32_t p1, int32_t p2) override;
};

// Shows an image file stretched over (x, y, width, height) of the window; 1 or 0.
int DrawBitmapFile(WindowHandle window, const char* path, int x, int y, int width, int height);
// The music rotation: the least-played track next.
void PlayNextTrack();
// Offers the score of the game just ended to its table: the high scores when
// it enters, otherwise the main menu.
void OfferScore();
