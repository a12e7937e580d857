// The head-up display over the game, the level caption and the end screen.
#pragma once
#include <array>

#include "core/fixed_text.h"
#include "platform/gfx.h"

constexpr Color HudWhite = 0xFFFFFFFFu;
constexpr Color HudWarningRed = 0xFFFF2222u;
constexpr Color HudYellow = 0xFFFFFF00u;

// Time left as "m:ss.s".
void FormatHudTime(float timeLeft, char* out, unsigned capacity);
// Text size of the end screen for a fade value.
float EndTextSize(float endFade);

// The texts of one HUD frame, in drawing order (all centred on x).
struct HudText {
    FixedText<64> text;
    float x = 0, y = 0, size = 0;
    Color colour = 0;
};
struct HudTexts {
    std::array<HudText, 12> items{};
    int count = 0;
};
// The values, the freeze and shield read-outs and the level caption, at the
// text anchors of the in-game menu.
void CollectHudTexts(HudTexts& out);

// The in-game menu, then the texts above.
void DrawHud(Device* device);
// "Game Over" or "Game Complete" at the size of the current fade.
void CollectEndText(HudText& out);
// The game scene, one step of the end fade, then the end text.
void DrawEndScreen(Device* device);
