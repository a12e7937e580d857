#include "scene/hud.h"

#include <cstdio>
#include <cstring>

#include "app/fixed_text.h"
#include "game/level_data.h"
#include "game/pickups.h"
#include "game/player.h"
#include "game/session.h"
#include "scene/camera.h"
#include "ui/menus.h"
#include "ui/sprite_manager.h"

namespace {
void DrawAt(const char* element, Color colour, const char* text) {
    Sprites.DrawString(MenuInGame.GetTextX(element), MenuInGame.GetTextY(element), MenuInGame.GetTextSize(element),
                       colour, TEXT_CENTRE, text);
}

uint32_t ByteOf(float f) {
    if (!(f > 0)) return 0;
    if (f > 255) return 255;
    return static_cast<uint32_t>(f);
}
}  // namespace

void FormatHudTime(float timeLeft, char* out, unsigned capacity) {
    if (!out || capacity == 0) return;
    if (!(timeLeft > 0)) timeLeft = 0;
    int m = static_cast<int>(timeLeft) / 60;
    float s = timeLeft - 60 * m;
    // The seconds as printed; a value that rounds up to 60.0 carries into
    // the minutes, and one that rounds up to 10.0 loses its leading zero.
    char sec[32];
    std::snprintf(sec, sizeof sec, "%3.01f", s);
    if (std::strcmp(sec, "60.0") == 0) {
        ++m;
        std::snprintf(sec, sizeof sec, "0.0");
    }
    if (std::strlen(sec) < 4)
        std::snprintf(out, capacity, "%d:0%s", m, sec);
    else
        std::snprintf(out, capacity, "%d:%s", m, sec);
}

float EndTextSize(float e) {
    if (e <= 0.5f) return 0.3f * e / 0.5f;
    if (e <= 0.75f) return 0.3f - 0.1f * (e - 0.5f) / 0.25f;
    return 0.2f;
}

void DrawHud(Device* device) {
    MenuInGame.Draw();
    FixedText<64> text;
    text.format("%d", static_cast<int>(CurrentLevel));
    DrawAt("txtLevelNum", HudWhite, text.c_str());
    text.format("%d/%d", static_cast<int>(CrystalsTotal - CrystalsLeft), static_cast<int>(CrystalsTotal));
    DrawAt("txtCrystalsNum", HudWhite, text.c_str());
    text.format("%d", static_cast<int>(Player.lives));
    DrawAt("txtLivesNum", HudWhite, text.c_str());
    text.format("%d", static_cast<int>(Score));
    DrawAt("txtScoreNum", HudWhite, text.c_str());

    FormatHudTime(TimeLeft, text.data(), text.capacity());
    DrawAt("txtTimeNum", TimeLeft < 10 ? HudWarningRed : HudWhite, text.c_str());

    const float freeze = LevelTime - FreezeStart;
    if (freeze < FREEZE_SECONDS) {
        text.format("%3.01f", FREEZE_SECONDS - freeze);
        DrawAt("txtFreeze", HudYellow, "Freeze");
        DrawAt("txtFreezeNum", HudWhite, text.c_str());
    }
    const float shield = LevelTime - ShieldStart;
    if (shield < static_cast<float>(ShieldDuration)) {
        text.format("%3.01f", static_cast<float>(ShieldDuration) - shield);
        DrawAt("txtShield", HudYellow, "Shield");
        DrawAt("txtShieldNum", HudWhite, text.c_str());
    }

    if (LevelOutro != 1) {
        const uint32_t a = ByteOf(255 * LevelCaptionAlpha);
        const Color colour = MakeArgb(a, a, a, 0);
        Sprites.DrawString(0.5f, 0.45f, 0.13f, colour, TEXT_CENTRE, "Level_N");
        text.format("%d", static_cast<int>(CurrentLevel + 1));
        Sprites.DrawString(0.5f, 0.55f, 0.11f, colour, TEXT_CENTRE, text.c_str());
    }
}

void DrawEndScreen(Device* device) {
    DrawGameScreen(device);
    if (EndFade != 1) EndFadeStep();
    const float size = EndTextSize(EndFade);
    Sprites.DrawString(0.5f, 0.5f, size, HudWhite, TEXT_CENTRE, GameCompleted ? "Game Complete" : "Game Over");
}
