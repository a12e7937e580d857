#include "scene/hud.h"

#include <cstdio>
#include <cstring>

#include "core/fixed_text.h"
#include "game/level_data.h"
#include "game/pickups.h"
#include "game/player.h"
#include "game/session.h"
#include "scene/camera.h"
#include "ui/menus.h"
#include "ui/sprite_manager.h"

namespace {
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

void CollectHudTexts(HudTexts& out) {
    out.count = 0;
    auto add = [&out](float x, float y, float size, Color colour, const char* text) {
        if (out.count >= static_cast<int>(out.items.size())) return;
        HudText& t = out.items[out.count++];
        t.text.assign(text);
        t.x = x;
        t.y = y;
        t.size = size;
        t.colour = colour;
    };
    auto at = [&add](const char* element, Color colour, const char* text) {
        add(MenuInGame.GetTextX(element), MenuInGame.GetTextY(element), MenuInGame.GetTextSize(element), colour,
            text);
    };

    FixedText<64> text;
    text.format("%d", static_cast<int>(CurrentLevel));
    at("txtLevelNum", HudWhite, text.c_str());
    text.format("%d/%d", static_cast<int>(CrystalsTotal - CrystalsLeft), static_cast<int>(CrystalsTotal));
    at("txtCrystalsNum", HudWhite, text.c_str());
    text.format("%d", static_cast<int>(Player.lives));
    at("txtLivesNum", HudWhite, text.c_str());
    text.format("%d", static_cast<int>(Score));
    at("txtScoreNum", HudWhite, text.c_str());

    FormatHudTime(TimeLeft, text.data(), text.capacity());
    at("txtTimeNum", TimeLeft < 10 ? HudWarningRed : HudWhite, text.c_str());

    const float freeze = LevelTime - FreezeStart;
    if (freeze < FREEZE_SECONDS) {
        text.format("%3.01f", FREEZE_SECONDS - freeze);
        at("txtFreeze", HudYellow, "Freeze");
        at("txtFreezeNum", HudWhite, text.c_str());
    }
    const float shield = LevelTime - ShieldStart;
    if (shield < static_cast<float>(ShieldDuration)) {
        text.format("%3.01f", static_cast<float>(ShieldDuration) - shield);
        at("txtShield", HudYellow, "Shield");
        at("txtShieldNum", HudWhite, text.c_str());
    }

    if (LevelOutro != 1) {
        const uint32_t a = ByteOf(255 * LevelCaptionAlpha);
        const Color colour = MakeArgb(a, a, a, 0);
        add(0.5f, 0.45f, 0.13f, colour, "Level_N");
        text.format("%d", static_cast<int>(CurrentLevel + 1));
        add(0.5f, 0.55f, 0.11f, colour, text.c_str());
    }
}

void DrawHud(Device* device) {
    MenuInGame.Draw();
    HudTexts texts;
    CollectHudTexts(texts);
    for (int i = 0; i < texts.count; ++i) {
        const HudText& t = texts.items[i];
        Sprites.DrawString(t.x, t.y, t.size, t.colour, TEXT_CENTRE, t.text.c_str());
    }
}

void CollectEndText(HudText& out) {
    out.text.assign(GameCompleted ? "Game Complete" : "Game Over");
    out.x = 0.5f;
    out.y = 0.5f;
    out.size = EndTextSize(EndFade);
    out.colour = HudWhite;
}

void DrawEndScreen(Device* device) {
    DrawGameScreen(device);
    if (EndFade != 1) EndFadeStep();
    HudText t;
    CollectEndText(t);
    Sprites.DrawString(t.x, t.y, t.size, t.colour, TEXT_CENTRE, t.text.c_str());
}
