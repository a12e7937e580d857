// Saved games: five named slots in "games.dat", and the slot screen.
#pragma once
#include <cstdint>

// What a save stores: the state when the current level began.
struct LevelSnapshot {
    int32_t gameType = 0;
    int32_t level = 0;
    int32_t score = 0;
    int32_t lives = 0;
};
extern LevelSnapshot LevelStartSnapshot;
