// The game's application object: the framework's hooks, dispatching to the
// screen flow, gameplay, scene, menus, scores and audio.
#pragma once
#include <string>

#include "base/types.h"
#include "core/framework.h"
#include "scene/scene_light.h"

class Device;

class Game_Application : public CD3DApplication {
public:
    Game_Application();
    ~Game_Application() override;

    // Ends the start at once when a menu the game needs could not be read
    // (the message names the file); a start that fails later waits for the
    // loading's workers before it returns.
    HResult CreateWindowAndDevice(void* instance = nullptr, const char* commandLine = "") override;
    // Waits for the meshes and images still being read and drops them.
    void StopLoading();

    HResult OnInit() override;
    HResult OnCreateDeviceObjects() override;
    HResult OnReleaseDeviceObjects() override;
    HResult OnRender() override;
    HResult OnUpdate(float time) override;
    HResult OnCleanup() override;
    int HandleMessage(WindowHandle window, uint32_t message, uint32_t p1, int32_t p2) override;

    // Why the menus cannot be shown ("" when they all loaded).
    std::string MenuFailure;
};

// The menu files the game loads at start (LoadAllMenus).
constexpr int kMenuFiles = 11;

// Shows an image file stretched over (x, y, width, height) of the window; 1 or 0.
int DrawBitmapFile(WindowHandle window, const char* path, int x, int y, int width, int height);
// The music rotation: the least-played track next.
void PlayNextTrack();
// Offers the score of the game just ended to its table: the high scores when
// it enters, otherwise the main menu.
void OfferScore();
