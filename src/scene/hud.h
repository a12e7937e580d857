// The head-up display over the game, the level caption and the end screen.
#pragma once
#include <array>

#include "core/fixed_text.h"
#include "gfx/device.h"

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
    std::array<HudText, 20> items{};
    int count = 0;
};
// The values, the freeze and shield read-outs and the level caption, at the
// text anchors of the in-game menu; then the event captions below.
void CollectHudTexts(HudTexts& out);

// Event captions, in the look of the level caption, read from the game's
// state and the notes below (they change nothing in the game):
//  - while the player flies back after losing a life: "Time up!" when the
//    clock has run out, else "Life lost!", and the lives left;
//  - during the next level's intro: the level bonus and what made it;
//  - on the end screen: the final score (and the last level's bonus).
// The level bonus as AddLevelBonus reckons it (the session's hook).
void NoteLevelBonus(uint32_t lives, uint32_t seconds);
// A short notice ("Game saved") shown for kHudNoticeSeconds of AppTime.
constexpr float kHudNoticeSeconds = 2.5f;
void ShowHudNotice(const char* text);
// Forgets the bonus and the notice (a game started or loaded anew).
void ClearHudCaptions();
void CollectHudNotice(HudTexts& out);
// The notice, over whatever the screen has drawn (the pause menu too).
void DrawHudNotice();

// The in-game menu, then the texts above.
void DrawHud(Device* device);
// The widest the end text may be (a fraction of the window's width).
constexpr float kEndTextRoom = 0.94f;
// "Game Over" or "Game Complete" at the size of the current fade, made
// smaller where it would be wider than kEndTextRoom.
void CollectEndText(HudText& out);
// That text, then the final score and, after the last level, its bonus,
// fading in over the last part of the fade.
void CollectEndTexts(HudTexts& out);
// The game scene, one step of the end fade, then the end text.
void DrawEndScreen(Device* device);
