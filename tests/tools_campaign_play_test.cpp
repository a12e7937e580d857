// Every level of the three shipped campaigns, played by the game's own rules:
// a small bot steers the player (by the same wish a held key gives) to the
// nearest crystal, or to a button when no crystal can be reached, and must
// take every crystal within the level's own 60 seconds. Enemies and bonuses
// are left out, and so are the time bonuses: a creature may smash them, so a
// level must be fair without them. This proves each level can be finished,
// the mission checker's estimate aside.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "fixtures/game/level_builder.h"
#include "support/temp_dir.h"

namespace {

using namespace gametest;

bool Open(int c, int r) { return IsPathCell(c, r) || FindLoweredBridge(c, r); }

// The first step (a direction) from the player's cell towards the nearest
// crystal, else the nearest button of a raised bridge; DIR_NONE when neither.
int NextStep() {
    Cell start = CellOf(Player.x, Player.y);
    if (start.column > 16 || start.row > 16) return DIR_NONE;
    std::array<int, 289> first;
    first.fill(-1);
    std::array<bool, 289> target{};
    bool anyCrystal = false;
    for (uint32_t i = 0; i < PickupCount; ++i)
        if (Pickups[i].kind == PICKUP_CRYSTAL) {
            target[Pickups[i].column * 17 + Pickups[i].row] = true;
            anyCrystal = true;
        }
    std::array<bool, 289> button{};
    const LevelData& L = Levels[CurrentLevel];
    for (uint32_t i = 0; i < L.bridgeCount; ++i)
        if (L.bridges[i].hasButton && !L.bridges[i].lowered)
            button[L.bridges[i].buttonColumn * 17 + L.bridges[i].buttonRow] = true;
    // a crystal in the player's own cell: keep on to the cell's centre (on the
    // end of a bridge it can be taken only there, on the floor)
    if (target[start.column * 17 + start.row]) return Player.dir;
    const int dc[4] = {-1, 1, 0, 0}, dr[4] = {0, 0, -1, 1};  // DIR_LEFT, DIR_RIGHT, DIR_UP, DIR_DOWN
    for (int pass = 0; pass < 2; ++pass) {
        const std::array<bool, 289>& goal = pass == 0 ? target : button;
        if (pass == 0 && !anyCrystal) continue;
        first.fill(-1);
        std::deque<int> q;
        int s = int(start.column) * 17 + int(start.row);
        first[s] = DIR_NONE;
        q.push_back(s);
        while (!q.empty()) {
            int cur = q.front();
            q.pop_front();
            if (cur != s && goal[cur]) return first[cur];
            for (int d = 0; d < 4; ++d) {
                int c = cur / 17 + dc[d], r = cur % 17 + dr[d];
                if (c < 0 || r < 0 || c > 16 || r > 16 || first[c * 17 + r] != -1 || !Open(c, r)) continue;
                first[c * 17 + r] = cur == s ? d : first[cur];
                q.push_back(c * 17 + r);
            }
        }
    }
    return DIR_NONE;
}

struct Result {
    bool finished = false;
    float seconds = 0, limit = 0;
    uint32_t left = 0;
};

Result PlayLevel(const std::string& file, uint32_t level) {
    ResetAll();
    LoadMissionFileFrom(file.c_str());
    LevelData& L = Levels[level];
    L.enemyCount = 0;
    L.bonusCount = 0;
    LevelCount = MAX_LEVELS - 1;  // the level ends with its outro, not the game's end
    Player.lives = 3;
    EndFade = 1;
    StartLevel(level);
    SwitchScreen(SCREEN_PLAYING);
    Result r;
    r.limit = TimeLimit;
    for (int frame = 0; frame < 20000; ++frame) {
        Player.wantDir = NextStep();
        Frame(20);
        if (CrystalsLeft == 0 && PickupCount == 0) break;
        if (Respawn != 1.0f || CurrentLevel != level) break;
    }
    r.left = CrystalsLeft;
    r.finished = CrystalsLeft == 0 && Respawn == 1.0f;
    r.seconds = LevelTime;
    return r;
}

class CampaignPlay : public ::testing::TestWithParam<int> {
protected:
    qvtest::TempDir dir_;  // the game's log goes here
};

TEST_P(CampaignPlay, EveryLevelCanBeFinishedInTime) {
    const std::string file = std::string(QV_GAME_DIR) + "/mission" + std::to_string(GetParam()) + ".dat";
    ResetAll();
    ASSERT_EQ(LoadMissionFileFrom(file.c_str()), 1) << file;
    const uint32_t count = LevelCount;
    ASSERT_GE(count, 10u);
    for (uint32_t level = 1; level <= count; ++level) {
        Result r = PlayLevel(file, level);
        EXPECT_TRUE(r.finished) << file << " level " << level << ": " << r.left << " crystals left after "
                                << r.seconds << " s";
        EXPECT_LE(r.seconds, r.limit) << file << " level " << level;
        if (std::getenv("QV_SHOW_TIMES"))
            std::printf("mission %d level %u: %.1f s of %.0f s\n", GetParam(), level, r.seconds, r.limit);
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, CampaignPlay, ::testing::Values(1, 2, 3));

}  // namespace
