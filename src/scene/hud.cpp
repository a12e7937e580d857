/*
 * Turns the game's state into lists of positioned, coloured texts and draws them over the picture.
 * The Collect functions fill a HudTexts or HudText without drawing, and the Draw functions pass
 * the result to Sprites. Two notes are kept between frames, the last level bonus and a short
 * notice. The bonus is compared with the current game before it is shown, so an outdated note
 * stays hidden.
 */
#include "scene/hud.h"

#include <cstdio>
#include <cstring>

#include "core/fixed_text.h"
#include "core/shell.h"
#include "game/level_data.h"
#include "game/pickups.h"
#include "game/player.h"
#include "game/session.h"
#include "scene/camera.h"
#include "ui/menus.h"
#include "ui/sprite_manager.h"
#include "ui/texts.h"

namespace {
uint32_t ByteOf(float f) {
    if (!(f > 0)) return 0;
    if (f > 255) return 255;
    return static_cast<uint32_t>(f);
}

// The caption colour of the level caption: yellow at alpha a (0..1).
Color CaptionColour(float a) {
    // Callers pass values outside 0 to 1 and rely on ByteOf to clamp them. Red and green are
    // scaled together with the alpha.
    const uint32_t b = ByteOf(255 * a);
    return MakeArgb(b, b, b, 0);
}

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Besides the numbers to show, it holds what ties them to one game: its type, the level and the
// resulting score.
struct BonusNote {
    bool valid = false;
    int32_t gameType = 0;
    uint32_t level = 0;       // the level it was earned on
    uint32_t lives = 0, seconds = 0;
    uint32_t scoreAfter = 0;  // the score once it is added
};
BonusNote g_bonus;

struct Notice {
    FixedText<64> text;
    float start = 0;
};
// An empty text means there is no notice.
Notice g_notice;

// A text that finds the list full is dropped silently. The fullest HUD frame needs 15 of the 20
// places: five values, two each for freeze, shield and level caption, and four event captions.
void Add(HudTexts& out, float x, float y, float size, Color colour, const char* text) {
    if (out.count >= static_cast<int>(out.items.size())) return;
    HudText& t = out.items[out.count++];
    t.text.assign(text);
    t.x = x;
    t.y = y;
    t.size = size;
    t.colour = colour;
}

// 3 lives and 42 seconds give 72. NoteLevelBonus uses the same sum for scoreAfter, so the two must
// change together.
uint32_t BonusPoints(const BonusNote& b) { return b.lives * 10 + b.seconds; }

ComposedText BonusMakeUp(const BonusNote& b) {
    return ComposeText("%1 lives x 10 + %2 seconds left", {NumberText(b.lives).c_str(), NumberText(b.seconds).c_str()});
}

// Appends to what is already in the list, so the caller must have reset the count.
void CollectEventCaptions(HudTexts& out) {
    if (Respawn < 1) {
        // Full while Respawn is at most 0.75, then fading to nothing at 1; at 0.9 the alpha is
        // 0.4.
        const Color c = CaptionColour((1 - Respawn) * 4);
        Add(out, 0.5f, 0.42f, 0.1f, c, TimeLeft == 0 ? "Time up!" : "Life lost!");
        if (Player.lives == 0)
            Add(out, 0.5f, 0.52f, 0.06f, c, "No lives left");
        else
            Add(out, 0.5f, 0.52f, 0.06f, c, ComposeText("Lives left: %1", {NumberText(Player.lives).c_str()}).c_str());
    }
    const BonusNote& b = g_bonus;
    // Shown only if this level really follows the noted one. A bonus of 72 earned on level 4 with
    // a score of 500 needs level 5 begun with exactly 572; a different score or game type hides
    // it.
    if (b.valid && LevelIntro != 1 && !GameCompleted && b.gameType == GameType && CurrentLevel == b.level + 1 &&
        LevelStartSnapshot.score == static_cast<int32_t>(b.scoreAfter)) {
        const Color c = CaptionColour(LevelCaptionAlpha);
        Add(out, 0.5f, 0.45f, 0.08f, c, ComposeText("Level bonus: %1", {NumberText(BonusPoints(b)).c_str()}).c_str());
        Add(out, 0.5f, 0.535f, 0.045f, c, BonusMakeUp(b).c_str());
    }
}
}  // namespace

// Must be called before the bonus is added to Score and before CurrentLevel moves on, since both
// are read here as they stood at the end of the level.
void NoteLevelBonus(uint32_t lives, uint32_t seconds) {
    g_bonus.valid = true;
    g_bonus.gameType = GameType;
    g_bonus.level = CurrentLevel;
    g_bonus.lives = lives;
    g_bonus.seconds = seconds;
    g_bonus.scoreAfter = Score + lives * 10 + seconds;
}

void ShowHudNotice(const char* text) {
    g_notice.text.assign(text);
    g_notice.start = AppTime;
}

void ClearHudCaptions() {
    g_bonus = BonusNote{};
    g_notice = Notice{};
}

void CollectHudNotice(HudTexts& out) {
    out.count = 0;
    if (g_notice.text.empty()) return;
    const float age = AppTime - g_notice.start;
    // The age is negative if AppTime has gone back since the notice was set; it is then hidden
    // instead of lingering.
    if (age < 0 || age >= kHudNoticeSeconds) return;
    // full for all but the last half second, then fading out
    Add(out, 0.5f, 0.9f, 0.06f, CaptionColour(Clamp01((kHudNoticeSeconds - age) * 2)), g_notice.text.c_str());
}

void DrawHudNotice() {
    HudTexts texts;
    CollectHudNotice(texts);
    for (int i = 0; i < texts.count; ++i) {
        const HudText& t = texts.items[i];
        Sprites.DrawString(t.x, t.y, t.size, t.colour, TEXT_CENTRE, t.text.c_str());
    }
}

void FormatHudTime(float timeLeft, char* out, unsigned capacity) {
    if (!out || capacity == 0) return;
    // Negative times and NaN are shown as 0:00.0.
    if (!(timeLeft > 0)) timeLeft = 0;
    int m = static_cast<int>(timeLeft) / 60;
    float s = timeLeft - 60 * m;
    // The seconds as printed; a value that rounds up to 60.0 carries into
    // the minutes, and one that rounds up to 10.0 loses its leading zero.
    char sec[32];
    // 125.5 leaves 5.5 seconds and prints as 2:05.5, while 59.97 rounds to 60.0 and becomes
    // 1:00.0.
    std::snprintf(sec, sizeof sec, "%3.01f", s);
    if (std::strcmp(sec, "60.0") == 0) {
        ++m;
        std::snprintf(sec, sizeof sec, "0.0");
    }
    // Fewer than four characters means a single digit before the point, which needs the leading
    // zero.
    if (std::strlen(sec) < 4)
        std::snprintf(out, capacity, "%d:0%s", m, sec);
    else
        std::snprintf(out, capacity, "%d:%s", m, sec);
}

// Grows from 0 to 0.3 at half the fade, shrinks to 0.2 at three quarters and stays there. The
// pieces meet at their ends, so the size never jumps; at 0.625 it is 0.25.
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
    // Position and size come from the in-game menu's element of that name, so renaming an element
    // there needs the same change here.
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

    // Time since the freeze began, on the level's clock; the read-out shows what remains. The
    // shield below works the same way.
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

    // During the outro the caption already names the level to come: on level 4 it shows 5.
    if (LevelOutro != 1) {
        const uint32_t a = ByteOf(255 * LevelCaptionAlpha);
        const Color colour = MakeArgb(a, a, a, 0);
        add(0.5f, 0.45f, 0.13f, colour, "Level_N");
        text.format("%d", static_cast<int>(CurrentLevel + 1));
        add(0.5f, 0.55f, 0.11f, colour, text.c_str());
    }
    CollectEventCaptions(out);
}

// The menu goes first so that the values lie on top of it.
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
    // the zoom stops where the text would grow wider than the window (a
    // long word or its translation at the zoom's peak)
    float size = EndTextSize(EndFade);
    const float width = TextWidth(out.text.c_str(), size);
    // Assumes width grows in proportion to size: a width of 1.175 at size 0.3 is scaled by 0.8, to
    // size 0.24.
    if (width > kEndTextRoom) size *= kEndTextRoom / width;
    out.size = size;
    out.colour = HudWhite;
}

void CollectEndTexts(HudTexts& out) {
    out.count = 0;
    HudText main;
    CollectEndText(main);
    Add(out, main.x, main.y, main.size, main.colour, main.text.c_str());
    // in once the big text has nearly settled (from 0.625 of the fade), below it
    const Color c = CaptionColour((EndFade - 0.625f) * 8);
    Add(out, 0.5f, 0.68f, 0.065f, c, ComposeText("Final score: %1", {NumberText(Score).c_str()}).c_str());
    const BonusNote& b = g_bonus;
    // After the last level CurrentLevel has not moved on, so the note must match that same level,
    // and the score is compared with Score itself, not with the level's starting snapshot.
    if (GameCompleted && b.valid && b.gameType == GameType && b.level == CurrentLevel && b.scoreAfter == Score) {
        FixedText<256> line;
        line.assign(ComposeText("Level bonus: %1", {NumberText(BonusPoints(b)).c_str()}).c_str());
        line.append(" (");
        line.append(BonusMakeUp(b).c_str());
        line.append(")");
        Add(out, 0.5f, 0.755f, 0.04f, c, line.c_str());
    }
}

void DrawEndScreen(Device* device) {
    DrawGameScreen(device);
    // Stepped once per drawn frame until it reaches 1, and before the texts are collected, so that
    // they use the new value.
    if (EndFade != 1) EndFadeStep();
    HudTexts texts;
    CollectEndTexts(texts);
    for (int i = 0; i < texts.count; ++i) {
        const HudText& t = texts.items[i];
        Sprites.DrawString(t.x, t.y, t.size, t.colour, TEXT_CENTRE, t.text.c_str());
    }
}
