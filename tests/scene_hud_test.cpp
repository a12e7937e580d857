// The HUD texts, their anchors and colours, the level caption and the end text.
#include <gtest/gtest.h>

#include "core/shell.h"
#include "fixtures/scene/scene_test_support.h"
#include "game/pickups.h"
#include "game/player.h"
#include "game/session.h"
#include "game/update.h"
#include "scene/hud.h"
#include "scene/level_geometry.h"
#include "ui/menus.h"
#include "support/data_set.h"
#include "support/temp_dir.h"
#include "ui/sprite_manager.h"
#include "ui/texts.h"

#include <algorithm>

using namespace scenetest;

namespace {

// The nine anchors differ in place, and their sizes differ from one to the next (0.04, 0.041 and
// so on), so a text that took its place or size from the wrong entry shows up in the comparison.
const char* const kInGameMenu = R"(<Screen>
  <Text name="txtLevelNum" xc="0.1" yc="0.05" size="0.04"/>
  <Text name="txtCrystalsNum" xc="0.3" yc="0.05" size="0.041"/>
  <Text name="txtLivesNum" xc="0.5" yc="0.05" size="0.042"/>
  <Text name="txtScoreNum" xc="0.7" yc="0.05" size="0.043"/>
  <Text name="txtTimeNum" xc="0.9" yc="0.05" size="0.044"/>
  <Text name="txtFreeze" xc="0.1" yc="0.9" size="0.03"/>
  <Text name="txtFreezeNum" xc="0.2" yc="0.9" size="0.031"/>
  <Text name="txtShield" xc="0.8" yc="0.9" size="0.032"/>
  <Text name="txtShieldNum" xc="0.9" yc="0.9" size="0.033"/>
</Screen>
)";

// Gives a test a fresh game session and the menu above as the in-game menu. A test sets the game's
// globals, calls Collect, then looks the result up in texts by place with At or by words with
// Find.
class HudTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameSession();
        WriteText("menu-ingame.xml", kInGameMenu);
        ASSERT_TRUE(MenuInGame.Load("menu-ingame.xml"));
    }
    void TearDown() override {
        // MenuInGame is a global, so it is emptied here; otherwise the anchors would carry over
        // into the tests that follow.
        MenuInGame = CMenu();
        ResetGameSession();
    }
    // The collected text drawn at an anchor (x, y), or nullptr.
    const HudText* At(float x, float y) {
        // Takes the first text whose place matches within Near's tolerance. The pointer goes into
        // texts, so it has to be looked up again after another Collect.
        for (int i = 0; i < texts.count; ++i)
            if (Near(texts.items[i].x, x) && Near(texts.items[i].y, y)) return &texts.items[i];
        return nullptr;
    }
    // Searches by exact words, wherever the text is drawn, for tests that check the place
    // afterwards or want to know that a text is gone.
    const HudText* Find(const char* text) {
        for (int i = 0; i < texts.count; ++i)
            if (texts.items[i].text == text) return &texts.items[i];
        return nullptr;
    }
    // Fills the same list on each call. Tests collect repeatedly and expect texts of the earlier
    // call to be gone, so CollectHudTexts must start the list over and not append to it.
    void Collect() { CollectHudTexts(texts); }
    TempCwd cwd;
    HudTexts texts;
};

TEST_F(HudTest, ValuesAtTheirAnchorsInWhite) {
    CurrentLevel = 12;
    CrystalsTotal = 40;
    // The HUD shows crystals collected, not crystals left: 40 in total with 3 left reads "37/40".
    CrystalsLeft = 3;
    Player.lives = 2;
    Score = 31415;
    TimeLeft = 42;
    Collect();
    struct {
        float x, y, size;
        const char* text;
    } expected[] = {{0.1f, 0.05f, 0.04f, "12"},
                    {0.3f, 0.05f, 0.041f, "37/40"},
                    {0.5f, 0.05f, 0.042f, "2"},
                    {0.7f, 0.05f, 0.043f, "31415"},
                    {0.9f, 0.05f, 0.044f, "0:42.0"}};
    for (auto& e : expected) {
        const HudText* t = At(e.x, e.y);
        ASSERT_NE(t, nullptr) << e.text;
        EXPECT_STREQ(t->text.c_str(), e.text);
        EXPECT_FLOAT_EQ(t->size, e.size);
        EXPECT_EQ(t->colour, HudWhite) << e.text;
    }
    EXPECT_EQ(texts.count, 5);  // no freeze, shield or caption
}

// The text follows the rounded time but the colour follows the exact one. 9.97 seconds prints as
// "0:10.0" and is still red, because it is below ten, while exactly 10.0 is white.
TEST_F(HudTest, TimeTextAndWarningColour) {
    struct {
        float timeLeft;
        const char* text;
        Color colour;
    } cases[] = {
        {0, "0:00.0", HudWarningRed},     {9.5f, "0:09.5", HudWarningRed},   {10.0f, "0:10.0", HudWhite},
        {125.0f, "2:05.0", HudWhite},     {63.0f, "1:03.0", HudWhite},       {60.0f, "1:00.0", HudWhite},
        {0.04f, "0:00.0", HudWarningRed},
        // seconds that print as 10.0 or 60.0 keep the clock readable
        {9.97f, "0:10.0", HudWarningRed}, {59.97f, "1:00.0", HudWhite},      {119.96f, "2:00.0", HudWhite},
    };
    for (auto& c : cases) {
        TimeLeft = c.timeLeft;
        Collect();
        const HudText* t = At(0.9f, 0.05f);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->text.c_str(), c.text) << c.timeLeft;
        EXPECT_EQ(t->colour, c.colour) << c.timeLeft;
    }
}

// A freeze lasts five seconds of level time. Started at 18.5 and read at 20 it has run for 1.5, so
// 3.5 are left.
TEST_F(HudTest, FreezeReadOutWhileItRuns) {
    LevelTime = 20;
    FreezeStart = 18.5f;
    Collect();
    const HudText* word = Find("Freeze");
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->colour, HudYellow);
    EXPECT_FLOAT_EQ(word->x, 0.1f);
    EXPECT_FLOAT_EQ(word->y, 0.9f);
    const HudText* num = At(0.2f, 0.9f);
    ASSERT_NE(num, nullptr);
    EXPECT_STREQ(num->text.c_str(), "3.5");
    EXPECT_EQ(num->colour, HudWhite);

    FreezeStart = 15;  // five seconds ago: over
    Collect();
    EXPECT_EQ(Find("Freeze"), nullptr);
    EXPECT_EQ(At(0.2f, 0.9f), nullptr);
}

TEST_F(HudTest, ShieldReadOutWhileItRuns) {
    LevelTime = 30;
    ShieldStart = 28;
    ShieldDuration = 5;
    Collect();
    const HudText* word = Find("Shield");
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->colour, HudYellow);
    const HudText* num = At(0.9f, 0.9f);
    ASSERT_NE(num, nullptr);
    EXPECT_STREQ(num->text.c_str(), "3.0");
    EXPECT_EQ(num->colour, HudWhite);
    // 25 + 5 is exactly the level time of 30. With nothing left the read-out is gone, so it does
    // not stay for a frame showing 0.0.
    ShieldStart = 25;
    Collect();
    EXPECT_EQ(Find("Shield"), nullptr);
}

TEST_F(HudTest, CaptionAnnouncesTheNextLevelDuringTheTransition) {
    CurrentLevel = 3;
    // An outro below 1 means the transition is running. The caption then names the level to come,
    // so the number expected below is 4 while CurrentLevel is still 3.
    LevelOutro = 0.5f;
    LevelCaptionAlpha = 0.5f;
    Collect();
    const HudText* word = Find("Level_N");
    ASSERT_NE(word, nullptr);
    EXPECT_FLOAT_EQ(word->x, 0.5f);
    EXPECT_FLOAT_EQ(word->y, 0.45f);
    EXPECT_FLOAT_EQ(word->size, 0.13f);
    // An alpha of 0.5 gives 127.5, cut to 127 or 0x7F, in the upper three bytes. The fade is in
    // the colour itself and the lowest byte stays 0.
    EXPECT_EQ(word->colour, 0x7F7F7F00u);
    const HudText* number = At(0.5f, 0.55f);
    ASSERT_NE(number, nullptr);
    EXPECT_STREQ(number->text.c_str(), "4");
    EXPECT_FLOAT_EQ(number->size, 0.11f);
    EXPECT_EQ(number->colour, 0x7F7F7F00u);

    // The caption goes because the outro has ended, not because it faded out: LevelCaptionAlpha is
    // still 0.5 here.
    LevelOutro = 1;
    Collect();
    EXPECT_EQ(Find("Level_N"), nullptr);
}

// An anchor the menu lacks does not drop its text. The text is still collected, with place and
// size all zero, so code that reads the list must cope with a size of 0.
TEST_F(HudTest, MissingAnchorsDrawAtTheOrigin) {
    MenuInGame = CMenu();
    CurrentLevel = 5;
    Collect();
    const HudText* t = Find("5");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->x, 0.0f);
    EXPECT_EQ(t->y, 0.0f);
    EXPECT_EQ(t->size, 0.0f);
}

// The size climbs from 0 to 0.3 over the first half of the fade, falls to 0.2 by three quarters
// and then rests. At 0.625, halfway down the fall, it is 0.25.
TEST(EndScreen, TextSizeGrowsShrinksAndStays) {
    struct {
        float fade, size;
    } cases[] = {{0, 0}, {0.25f, 0.15f}, {0.5f, 0.3f}, {0.625f, 0.25f}, {0.75f, 0.2f}, {1.0f, 0.2f}};
    for (auto& c : cases) EXPECT_NEAR(EndTextSize(c.fade), c.size, 1e-6) << c.fade;
}

TEST(EndScreen, TextSaysHowTheGameEnded) {
    ResetGameSession();
    HudText t;
    EndFade = 0.25f;
    CollectEndText(t);
    EXPECT_STREQ(t.text.c_str(), "Game Over");
    EXPECT_NEAR(t.size, 0.15f, 1e-6);
    EXPECT_EQ(t.colour, HudWhite);
    EXPECT_EQ(t.x, 0.5f);
    EXPECT_EQ(t.y, 0.5f);
    // Only the flag changes, and the same HudText is filled again, so the old words must be
    // replaced.
    GameCompleted = 1;
    CollectEndText(t);
    EXPECT_STREQ(t.text.c_str(), "Game Complete");
    ResetGameSession();
}

// The zoom never makes the end text wider than the window, in any language;
// where the text fits, its sizes are the zoom's own.
TEST(EndScreen, TheTextStaysInsideTheWindowAtEveryStepOfItsZoom) {
    qvtest::TempDir dir;
    ASSERT_TRUE(qvtest::LayOutDataSet(dir.Path(), true));  // the font sheet and its widths
    // The font sheet becomes a texture, so the sprite manager needs a device before LoadFont is
    // called.
    RecordingDevice device(800, 600);
    Sprites.SetDevice(nullptr, &device);
    ResetGameSession();
    float widest = 0;
    // The font is loaded again after each change of language, so that the widths measured below
    // belong to the language being tested.
    for (const char* language : {"ENGLISH", "DEUTSCH"}) {
        LanguageName = language;
        Sprites.LoadFont("Graphics\\font01.tga");
        for (int completed = 0; completed < 2; ++completed) {
            GameCompleted = static_cast<uint8_t>(completed);
            // 201 steps of 0.005 take in both ends of the fade and also step 100, where the zoom
            // peaks at 0.3 and the text is widest.
            for (int step = 0; step <= 200; ++step) {
                EndFade = step / 200.0f;
                HudText t;
                CollectEndText(t);
                const float w = TextWidth(t.text.c_str(), t.size);
                widest = std::max(widest, w);
                ASSERT_LE(w, kEndTextRoom + 1e-4f) << language << " " << t.text.c_str() << " at " << EndFade;
                // never bigger than the zoom's own size
                ASSERT_LE(t.size, EndTextSize(EndFade) + 1e-6f);
            }
        }
    }
    // Guards the loop itself: if the font gave no widths, all the texts would measure next to
    // nothing and the checks above would pass without testing the cap.
    EXPECT_GT(widest, 0.9f);  // the cap was reached
    LanguageName = "ENGLISH";
    GameCompleted = 0;
    EndFade = 1.0f;  // "Game Over" at rest fits: the zoom's size as it is
    HudText t;
    CollectEndText(t);
    EXPECT_NEAR(t.size, 0.2f, 1e-6);
    EndFade = 0.25f;
    CollectEndText(t);
    EXPECT_NEAR(t.size, 0.15f, 1e-6);
    ResetGameSession();
    // The textures go while the device that made them is still set. The device is a local of this
    // test, so the sprite manager must then let go of it before the test returns.
    Sprites.DeleteAllTextures();
    Sprites.SetDevice(nullptr, nullptr);
}

// Adds what DrawEndScreen needs to draw a whole frame: a recording device for the sprites and a
// small level as the scene behind the text.
class EndScreenDraw : public HudTest {
protected:
    void SetUp() override {
        // The resets come first, so that they cannot undo the level and screen set below.
        HudTest::SetUp();
        ResetShellGlobals();
        Sprites.SetDevice(nullptr, &device);
        Levels[1] = MakeLevel(CELL_PATH);
        CurrentLevel = 1;
        LevelCount = 1;
        CurrentScreen = SCREEN_GAME_END;
    }
    // Undoes SetUp from the end backwards: what was built on the device is released while it is
    // still set, and the base class, which clears the session, comes last.
    void TearDown() override {
        ReleaseLevelGeometry();
        Sprites.DeleteAllTextures();
        Sprites.SetDevice(nullptr, nullptr);
        Levels[1] = LevelData{};
        ResetShellGlobals();
        HudTest::TearDown();
    }
    RecordingDevice device;
};

// The fade moves by half the frame time, so 0.1 seconds add 0.05 and the whole fade takes two
// seconds. A second advance within one frame would show as 0.1 after the first call.
TEST_F(EndScreenDraw, EachFrameAdvancesTheFadeOnce) {
    EndFade = 0;
    FrameDelta = 0.1f;
    DrawEndScreen(&device);
    EXPECT_NEAR(EndFade, 0.05f, 1e-6);
    DrawEndScreen(&device);
    EXPECT_NEAR(EndFade, 0.1f, 1e-6);
    EXPECT_FALSE(device.draws.empty());  // the game scene stays behind the text
    // A finished fade stays at exactly 1; another frame must not carry it past the end.
    EndFade = 1;
    DrawEndScreen(&device);
    EXPECT_EQ(EndFade, 1.0f);
}

}  // namespace
