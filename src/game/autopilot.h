// The autopilot: a careful player of one level, on the game's own rules.
//
// It plays a level record through UpdateGame with nothing but the movement
// keys a player has (UpdateGameOn in game/replay.h gives each frame its clock
// and keys, as a playback does), at about 60 frames a second, from the drop
// at the start to the last crystal or the last life. What it knows is what a
// player sees on the board: the crystals and bonuses lying there, and every
// enemy that has appeared (dropping ones too), with its kind, its way and
// when it last turned. It does not know the level's schedule, and it never
// reads the random generator.
//
// How it plays (docs/decisions/game.md has the details): one frame before
// the player passes a cell centre (or every few frames while it stands), it
// looks 2.6 s ahead. Each enemy is followed forward by its kind's own
// movement rules as a spread of places it may be in, with how likely each
// is (a roamer goes straight on and picks a new way only at a wall, a
// wanderer may turn at a centre, a hunter may also turn back, a flyer flies
// at the player and bends after it). Then it weighs every way the player can
// go cell by cell, stopping at centres to wait, by how soon it reaches the
// next crystal of a collecting tour (or a bonus worth the detour) against
// the risk of being touched on the way and of being caught after it. The first step of the
// best way is taken. So it steps into side branches to let an enemy pass,
// waits, turns away, fetches shields, freezes and time bonuses when they
// help, walks into enemies while its shield lasts, and takes more risk as
// the level's clock runs down.
//
// A run is played inside a sandbox: every value the rules keep (the level
// records, the session, the actors, the pickups, the clocks, the random
// generator, the screen, the hooks, the recorder, the sound switch) is kept
// before and put back after, so it can run in the middle of a game and
// leaves nothing behind. A run depends only on the level and the seed.
#pragma once
#include <cstdint>
#include <vector>

#include "game/level_data.h"

// The frames the autopilot plays, in milliseconds, one after another.
constexpr uint32_t kAutopilotFrameMs[3] = {17, 17, 16};
// The frame loop's clock when a run starts (AppTime 10 s).
constexpr uint32_t kAutopilotStartMs = 10000;

struct AutopilotSettings {
    uint32_t lives = 3;  // lives at the level's start
    // When set, receives the MOVE_* keys of every frame played (for a
    // playback that shows the run used nothing else).
    std::vector<uint8_t>* keysOut = nullptr;
    // When set, called after every frame with the frame's number and keys,
    // while the run's values stand in the rules' globals (to watch a run).
    void (*onFrame)(uint32_t frame, uint32_t keys, void* context) = nullptr;
    void* context = nullptr;
};

struct AutopilotResult {
    uint32_t seed = 0;
    bool finished = false;  // every crystal taken before the last life was lost
    bool clean = false;     // finished without losing a life
    uint32_t livesLost = 0;
    uint32_t lostToTime = 0;      // of livesLost: the time ran out
    uint32_t lostToEnemy[5] = {};  // of livesLost: touched by an enemy of type 1..5
    uint32_t crystalsTotal = 0;
    uint32_t crystalsLeft = 0;     // when the run ended
    float seconds = 0;        // level time of the last run of the level (the finishing one)
    float playedSeconds = 0;  // every run and return flight together
    uint32_t frames = 0;
    uint32_t enemiesDestroyed = 0;  // walked into with the shield up
    uint32_t bonusesTaken[7] = {};  // by pickup kind (2..6)
    uint64_t endHash = 0;           // GameStateHash when the run ended
};

// Plays `level` once with the rules' random generator seeded with `seed`.
AutopilotResult PlayLevelByAutopilot(const LevelData& level, uint32_t seed, const AutopilotSettings& settings = {});

// Plays the same start with the given keys, one entry a frame, and no
// thinking: the result of a run played back from its keysOut.
AutopilotResult PlayLevelKeys(const LevelData& level, uint32_t seed, const std::vector<uint8_t>& keys,
                              uint32_t lives = 3);

// What the autopilot has done since the program started: runs played,
// frames played in them, and plans made (its thinking); for the benchmark.
struct AutopilotCounters {
    uint64_t runs = 0;
    uint64_t frames = 0;
    uint64_t plans = 0;
};
const AutopilotCounters& AutopilotTotals();
