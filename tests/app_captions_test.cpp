// The event captions in a real game (a short mission of our own): the level
// bonus they show is the one added, each life lost is told with its cause,
// and drawing them changes no rule of play (the same input gives the same
// game with or without drawing).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/utility.h"
#include "fixtures/app/app_driver.h"
#include "game/enemies.h"
#include "game/pickups.h"
#include "game/update.h"
#include "scene/hud.h"
#include "support/temp_dir.h"
#include "ui/menus.h"

namespace {

using apptest::Driver;

struct Moment {
    uint32_t score, lives, level, crystals, enemies;
    float timeLeft, x, y, height, respawn, outro, intro;
    int32_t screen;
    int draw;
};

class Captions : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::CopyDataSet(dir.Path());
        std::filesystem::copy_file(QV_FIXTURES "/app/mission_captions.dat", dir.File("mission1.dat"),
                                   std::filesystem::copy_options::overwrite_existing);
        dir.Write("config.ini", "[LANGUAGE]\r\nName=ENGLISH\r\n[OPTIONS]\r\nbtnSound=1\r\nbtnMusic=0\r\n");
    }
    // Starts "Baby Trip" (the mission above) and plays `frames` frames of 40 ms,
    // drawing each or not; one moment per frame. The Right key is held until
    // the first life is lost: level 1 is done at once, then the player waits at
    // the end of level 2's row, where a beetle drops in at 52 s; afterwards he
    // waits at the start, and the clock runs out before the beetle gets there.
    std::vector<Moment> Play(bool draw, int frames, std::vector<HudTexts>* huds = nullptr) {
        Driver game;
        game.Start();
        CurrentScreen = SCREEN_SELECT_GAME;
        game.Click(MenuSelectGame, "procStart1");
        EXPECT_EQ(CurrentScreen, SCREEN_PLAYING);
        EXPECT_EQ(CurrentLevel, 1u);
        if (!draw) LevelBonusHook = nullptr;  // and no one told of the bonus
        RandomSeed(4242);
        plat::script::SetKeyHeld(Vk::Right, true);
        std::vector<Moment> out;
        float t = 1;
        for (int i = 0; i < frames; ++i, t += 0.04f) {
            if (Respawn < 1) plat::script::SetKeyHeld(Vk::Right, false);
            plat::script::SetClock(static_cast<uint32_t>(t * 1000));
            game.app->OnUpdate(t);
            if (draw) {
                game.app->OnRender();
                static_cast<RecordingDevice*>(game.app->GetDevice())->ClearLog();  // keep no frame
            }
            Moment m{Score, Player.lives, CurrentLevel, CrystalsLeft, EnemyCount, TimeLeft, Player.x, Player.y,
                     Player.height, Respawn, LevelOutro, LevelIntro, CurrentScreen, 0};
            if (CurrentLevel == 2 && !out.empty() && out.back().level == 1) {
                // where the random numbers stand once the bonus was told (and
                // then on from the same place in every run)
                m.draw = RandomInt(0, 1000000);
                RandomSeed(99);
            }
            out.push_back(m);
            if (huds) {
                HudTexts h;
                CollectHudTexts(h);
                huds->push_back(h);
            }
        }
        plat::script::SetKeyHeld(Vk::Right, false);
        LevelBonusHook = NoteLevelBonus;
        return out;
    }
    static bool Has(const HudTexts& t, const std::string& text) {
        for (int i = 0; i < t.count; ++i)
            if (t.items[i].text.c_str() == text) return true;
        return false;
    }

    qvtest::TempDir dir;
};

TEST_F(Captions, DrawingThemChangesNothingInThePlay) {
    // level 1 done, level 2 with its creature, lives lost, time running out
    const int frames = 5000;  // three minutes and more: the whole game
    std::vector<Moment> drawn = Play(true, frames);
    std::vector<Moment> blind = Play(false, frames);
    ASSERT_EQ(drawn.size(), blind.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        const Moment &a = drawn[i], &b = blind[i];
        // until the end screen, whose fade is advanced by its drawing
        if (a.screen == SCREEN_GAME_END || b.screen == SCREEN_GAME_END) {
            EXPECT_EQ(a.screen, b.screen) << i;
            break;
        }
        ASSERT_EQ(a.score, b.score) << i;
        ASSERT_EQ(a.lives, b.lives) << i;
        ASSERT_EQ(a.level, b.level) << i;
        ASSERT_EQ(a.crystals, b.crystals) << i;
        ASSERT_EQ(a.enemies, b.enemies) << i;
        ASSERT_EQ(a.timeLeft, b.timeLeft) << i;
        ASSERT_EQ(a.x, b.x) << i;
        ASSERT_EQ(a.y, b.y) << i;
        ASSERT_EQ(a.height, b.height) << i;
        ASSERT_EQ(a.respawn, b.respawn) << i;
        ASSERT_EQ(a.outro, b.outro) << i;
        ASSERT_EQ(a.intro, b.intro) << i;
        ASSERT_EQ(a.draw, b.draw) << i;
    }
    EXPECT_GE(drawn.back().level, 2u);
}

TEST_F(Captions, TheBonusShownIsTheBonusAddedAndEveryLossIsTold) {
    std::vector<HudTexts> huds;
    std::vector<Moment> m = Play(true, 5000, &huds);
    // the frame level 2 begins: the score jumps by the bonus the caption then shows
    size_t start = 0;
    while (start < m.size() && m[start].level < 2) ++start;
    ASSERT_LT(start, m.size());
    const uint32_t bonus = m[start].score - m[start - 1].score;
    EXPECT_GT(bonus, 30u);  // three lives and most of the minute
    EXPECT_TRUE(Has(huds[start], "Level bonus: " + std::to_string(bonus))) << start;
    const uint32_t seconds = bonus - 30;
    EXPECT_TRUE(Has(huds[start], "3 lives x 10 + " + std::to_string(seconds) + " seconds left"));
    // shown while the level fades in, not after
    size_t settled = start;
    while (settled < m.size() && m[settled].intro != 1) ++settled;
    ASSERT_LT(settled, m.size());
    EXPECT_TRUE(Has(huds[settled - 1], "Level bonus: " + std::to_string(bonus)));
    EXPECT_FALSE(Has(huds[settled], "Level bonus: " + std::to_string(bonus)));

    // every life lost is told while the player flies back, with what is left
    int told = 0, timeUps = 0;
    for (size_t i = 1; i < m.size(); ++i) {
        if (m[i].screen != SCREEN_PLAYING || !(m[i].respawn < 1) || m[i - 1].respawn < 1) continue;
        ++told;
        const bool timeUp = m[i].timeLeft == 0;
        timeUps += timeUp;
        EXPECT_TRUE(Has(huds[i], timeUp ? "Time up!" : "Life lost!")) << i;
        EXPECT_TRUE(Has(huds[i], m[i].lives ? "Lives left: " + std::to_string(m[i].lives) : "No lives left")) << i;
    }
    EXPECT_EQ(told, 3);
    EXPECT_EQ(timeUps, 2);
    EXPECT_EQ(m.back().screen, SCREEN_HIGH_SCORES);  // the game ended, its score offered
}

}  // namespace
