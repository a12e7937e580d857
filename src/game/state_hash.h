// A hash of everything the rules keep and read, to see that two runs of a
// game stand exactly alike (a replay and the game it recorded).
#pragma once
#include <cstdint>

// FNV-1a over 32-bit words (floats by their bits): the screen (playing,
// paused, ended), the session's values, clocks and timers, the random
// generator, the player, every enemy and pickup on the board (their debris
// while it flies), the enemy slots' decision times, and the spawned and
// lowered flags of every level record. Not FoundBridge: a scratch value set
// by each bridge lookup and read only right after it.
uint64_t GameStateHash();
