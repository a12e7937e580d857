// The event captions: what they say and when, and that reading the game for
// them changes nothing in it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/shell.h"
#include "core/utility.h"
#include "game/session.h"
#include "scene/hud.h"
#include "ui/menus.h"

namespace {

// What the rules keep between frames, as bytes, and the next random draws.
struct GameState {
    uint32_t score, lives, crystals;
    float timeLeft, respawn, intro, outro, endFade, brightness, lift, captionAlpha;
    int32_t level, gameType;
    uint8_t completed;
    int draws[4];
};

GameState Snapshot() {
    GameState s;
    std::memset(&s, 0, sizeof s);  // padding too: compared as bytes
    s.score = Score;
    s.lives = Player.lives;
    s.crystals = CrystalsLeft;
    s.timeLeft = TimeLeft;
    s.respawn = Respawn;
    s.intro = LevelIntro;
    s.outro = LevelOutro;
    s.endFade = EndFade;
    s.brightness = SceneBrightness;
    s.lift = CameraLift;
    s.captionAlpha = LevelCaptionAlpha;
    s.level = static_cast<int32_t>(CurrentLevel);
    s.gameType = GameType;
    s.completed = GameCompleted;
    return s;
}

bool Has(const HudTexts& t, const std::string& text) {
    for (int i = 0; i < t.count; ++i)
        if (t.items[i].text.c_str() == text) return true;
    return false;
}

class CaptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameSession();
        ClearHudCaptions();
        LanguageName = "ENGLISH";  // no language file here: the keys are the texts
        AppTime = 10;
    }
    void TearDown() override {
        ClearHudCaptions();
        LevelBonusHook = nullptr;
    }
    HudTexts Hud() {
        HudTexts t;
        CollectHudTexts(t);
        return t;
    }
};

TEST_F(CaptionsTest, ALifeLostSaysWhyAndWhatIsLeft) {
    struct Case {
        float timeLeft;
        uint32_t lives;
        const char* first;
        const char* second;
    } cases[] = {{0, 2, "Time up!", "Lives left: 2"},
                 {12.5f, 1, "Life lost!", "Lives left: 1"},
                 {0, 0, "Time up!", "No lives left"},
                 {30, 0, "Life lost!", "No lives left"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        TimeLeft = c.timeLeft;
        Player.lives = c.lives;
        Respawn = 0.2f;
        HudTexts t = Hud();
        EXPECT_TRUE(Has(t, c.first));
        EXPECT_TRUE(Has(t, c.second));
        Respawn = 1;  // on the board again: gone
        t = Hud();
        EXPECT_FALSE(Has(t, c.first));
        EXPECT_EQ(t.count, 5);
    }
}

TEST_F(CaptionsTest, TheLevelBonusShowsDuringTheNextIntroAndOnTheEndScreen) {
    LevelBonusHook = NoteLevelBonus;
    GameType = 2;
    CurrentLevel = 4;
    Player.lives = 3;
    TimeLeft = 42.7f;
    Score = 100;
    AddLevelBonus();  // as the end of the level's outro does
    ASSERT_EQ(Score, 172u);
    // the next level begins (StartLevel's snapshot) and fades in
    CurrentLevel = 5;
    LevelStartSnapshot.score = static_cast<int32_t>(Score);
    LevelIntro = 0.25f;
    LevelCaptionAlpha = 0.75f;
    HudTexts t = Hud();
    EXPECT_TRUE(Has(t, "Level bonus: 72"));
    EXPECT_TRUE(Has(t, "3 lives x 10 + 42 seconds left"));
    for (int i = 0; i < t.count; ++i) {
        if (t.items[i].text == "Level bonus: 72") {
            EXPECT_EQ(t.items[i].colour, 0xBFBFBF00u);  // the caption's fade
        }
    }
    LevelIntro = 1;
    EXPECT_FALSE(Has(Hud(), "Level bonus: 72"));
    // a game loaded at that level is another game: no bonus of the old one
    LevelIntro = 0.25f;
    LevelStartSnapshot.score = 999;
    EXPECT_FALSE(Has(Hud(), "Level bonus: 72"));
    GameType = 1;
    LevelStartSnapshot.score = static_cast<int32_t>(Score);
    EXPECT_FALSE(Has(Hud(), "Level bonus: 72"));

    // the last level: its bonus under the final score
    GameType = 2;
    CurrentLevel = 9;
    Score = 1000;
    TimeLeft = 5.9f;
    Player.lives = 1;
    AddLevelBonus();
    GameCompleted = 1;
    EndFade = 1;
    HudTexts end;
    CollectEndTexts(end);
    EXPECT_EQ(end.items[0].text, "Game Complete");
    EXPECT_TRUE(Has(end, "Final score: 1015"));
    EXPECT_TRUE(Has(end, "Level bonus: 15 (1 lives x 10 + 5 seconds left)"));
    // game over: the score alone, fading in over the second half of the fade
    GameCompleted = 0;
    EndFade = 0.5f;
    CollectEndTexts(end);
    EXPECT_EQ(end.items[0].text, "Game Over");
    ASSERT_EQ(end.count, 2);
    EXPECT_EQ(end.items[1].text, "Final score: 1015");
    EXPECT_EQ(end.items[1].colour >> 24, 0u);
    EndFade = 1;
    CollectEndTexts(end);
    EXPECT_EQ(end.items[1].colour, 0xFFFFFF00u);
}

TEST_F(CaptionsTest, ANoticeForAMoment) {
    ShowHudNotice("Game saved");
    HudTexts t;
    CollectHudNotice(t);
    ASSERT_EQ(t.count, 1);
    EXPECT_EQ(t.items[0].text, "Game saved");
    EXPECT_EQ(t.items[0].colour, 0xFFFFFF00u);
    AppTime = 10 + kHudNoticeSeconds - 0.25f;  // fading out
    CollectHudNotice(t);
    ASSERT_EQ(t.count, 1);
    EXPECT_LT(t.items[0].colour >> 24, 255u);
    AppTime = 10 + kHudNoticeSeconds;
    CollectHudNotice(t);
    EXPECT_EQ(t.count, 0);
    ShowHudNotice("Game saved");
    ClearHudCaptions();
    CollectHudNotice(t);
    EXPECT_EQ(t.count, 0);
}

TEST_F(CaptionsTest, ReadingTheGameForThemChangesNothing) {
    LevelBonusHook = NoteLevelBonus;
    GameType = 1;
    CurrentLevel = 2;
    Player.lives = 2;
    TimeLeft = 0;
    Respawn = 0.4f;
    Score = 55;
    LevelIntro = 0.5f;
    LevelOutro = 0.3f;
    EndFade = 0.6f;
    GameCompleted = 1;
    ShowHudNotice("Game saved");

    RandomSeed(777);
    GameState before = Snapshot();
    for (int i = 0; i < 4; ++i) before.draws[i] = RandomInt(0, 1000000);

    RandomSeed(777);
    NoteLevelBonus(2, 7);
    HudTexts t;
    for (int frame = 0; frame < 3; ++frame) {
        CollectHudTexts(t);
        CollectEndTexts(t);
        CollectHudNotice(t);
    }
    GameState after = Snapshot();
    for (int i = 0; i < 4; ++i) after.draws[i] = RandomInt(0, 1000000);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

}  // namespace
