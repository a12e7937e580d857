/*
 * Keeps crystals and bonuses in one packed table whose first PickupCount slots are live. Timed
 * level entries become pickups at DropHeight and fall to StandHeight; only there can an enemy
 * smash them or the player take them. Smashing spares crystals and runs a debris flight, tracked
 * by presence, before the slot is freed. Taking frees the slot at once and changes the score,
 * lives, time limit or a timer start.
 */
#include "game/pickups.h"

#include <cmath>

#include "audio/wave_bank.h"
#include "core/utility.h"
#include "game/enemies.h"
#include "game/level_data.h"
#include "game/player.h"
#include "game/session.h"
#include "game/update.h"

std::array<Pickup, MAX_PICKUPS> Pickups;
uint32_t PickupCount = 0;
// At level time 0 a start of -100 gives 100 elapsed seconds, far past the 5 second duration.
float ShieldStart = -100;
int32_t ShieldDuration = 5;
float FreezeStart = -100;
int32_t Frozen = 0;

namespace {
constexpr int kMaxCellDraws = 1000000;  // a random cell is found long before this

// Any cell that a random bonus could take.
bool AnyFreePathCell() {
    // Checked before drawing at random, since a board with no free cell would use up all
    // kMaxCellDraws draws for nothing.
    for (int c = 0; c < GRID_SIZE; ++c)
        for (int r = 0; r < GRID_SIZE; ++r)
            if (IsPathCell(c, r) && IsCellFreeOfBonus(c, r)) return true;
    return false;
}
}  // namespace

bool AddPickup(int32_t column, int32_t row, float height, int32_t kind) {
    if (PickupCount >= static_cast<uint32_t>(MAX_PICKUPS)) return false;
    Pickup& p = Pickups[PickupCount];
    p.column = column;
    p.row = row;
    p.height = height;
    p.kind = kind;
    p.presence = 1;
    ++PickupCount;
    return true;
}

bool IsCellFreeOfBonus(int column, int row) {
    // The unsigned cast turns negative coordinates into huge values, so one comparison per axis
    // rejects both sides of the board.
    if (static_cast<unsigned>(column) > 16u || static_cast<unsigned>(row) > 16u) return false;
    for (uint32_t i = 0; i < PickupCount; ++i) {
        const Pickup& p = Pickups[i];
        // Crystals do not block a cell, so a bonus may share one with a crystal.
        if (p.column == column && p.row == row && p.kind != PICKUP_CRYSTAL) return false;
    }
    return true;
}

void SpawnBonuses() {
    LevelData& level = ActiveLevel();
    const uint32_t n = level.bonusCount < MAX_LEVEL_ENTRIES ? level.bonusCount : MAX_LEVEL_ENTRIES;
    for (uint32_t i = 0; i < n; ++i) {
        SpawnEntry& e = level.bonuses[i];
        if (!(e.time < LevelTime) || e.spawned != 0) continue;
        // Marked before a cell is sought: an entry that finds no place is dropped, not retried
        // next frame.
        e.spawned = 1;
        // A random free path cell, drawn for every entry; none free: no bonus.
        if (!AnyFreePathCell()) continue;
        int column = 0, row = 0;
        bool found = false;
        for (int draws = 0; draws < kMaxCellDraws; ++draws) {
            column = RandomInt(0, 16);
            row = RandomInt(0, 16);
            if (IsPathCell(column, row) && IsCellFreeOfBonus(column, row)) {
                found = true;
                break;
            }
        }
        if (!found) continue;
        // A fixed entry replaces the drawn cell with its own, which is then tested only for board
        // range and other bonuses.
        if (e.randomPlace == 0) {
            column = e.column;
            row = e.row;
        }
        if (IsCellFreeOfBonus(column, row)) AddPickup(column, row, DropHeight, e.kind);
    }
}

void DropPickups() {
    for (uint32_t i = 0; i < PickupCount; ++i)
        if (Pickups[i].height > StandHeight) Pickups[i].height = FallStep(Pickups[i].height);
}

void SmashBonuses() {
    for (uint32_t i = 0; i < PickupCount; ++i) {
        Pickup& p = Pickups[i];
        if (p.kind == PICKUP_CRYSTAL) continue;
        for (uint32_t j = 0; j < EnemyCount; ++j) {
            const Actor& e = Enemies[j];
            Cell c = CellOf(e.x, e.y);
            // The presence test stops a second enemy on the same cell from restarting the debris.
            if (c.column == p.column && c.row == p.row && p.height == StandHeight && e.height == StandHeight &&
                p.presence == 1) {
                p.presence = 0;
                PlayGameSample("killbonus.wav");
                for (auto& v : p.debrisVel) {
                    // Sideways speeds are centred on zero: a draw of 0 gives -0.2, 20 gives 0 and
                    // 40 gives 0.2. The upward speed below is never negative.
                    v[0] = static_cast<float>(RandomInt(0, 40)) * 0.01f - 0.2f;
                    v[1] = static_cast<float>(RandomInt(0, 40)) * 0.01f;
                    v[2] = static_cast<float>(RandomInt(0, 40)) * 0.01f - 0.2f;
                }
            }
        }
        if (p.presence != 1) PickupDebrisStep(i);
    }
}

void PickupDebrisStep(uint32_t index) {
    if (index >= PickupCount) return;
    Pickup& p = Pickups[index];
    p.presence += 0.5f * FrameDelta;
    if (p.presence >= 1) {
        p.presence = 1;
        RemovePickup(index);
        return;
    }
    const float t = p.presence;
    BoardPoint c = CellCentre(p.column, p.row);
    for (int k = 0; k < PICKUP_DEBRIS; ++k) {
        p.debrisPos[k][0] = c.x + p.debrisVel[k][0] * t;
        // The sine makes an arc: zero at t = 0, the full debrisVel height at t = 0.5, and back to
        // the start height at t = 1.
        p.debrisPos[k][1] = p.height + std::sin(kPi * t) * p.debrisVel[k][1];
        p.debrisPos[k][2] = c.y + p.debrisVel[k][2] * t;
    }
}

void CollectPickups() {
    Cell pc = CellOf(Player.x, Player.y);
    for (uint32_t i = 0; i < PickupCount; ++i) {
        const Pickup& p = Pickups[i];
        if (p.column != pc.column || p.row != pc.row || p.height != StandHeight || Player.height != StandHeight ||
            Respawn != 1 || p.presence != 1)
            continue;
        const char* sample = "getbonus.wav";
        switch (p.kind) {
        case PICKUP_CRYSTAL: Score += 1; sample = "collect.wav"; break;
        case PICKUP_POINTS: Score += 50; break;
        case PICKUP_LIVES: Player.lives += 1; break;
        case PICKUP_TIME: TimeLimit += 30; break;
        case PICKUP_SHIELD: ShieldStart = LevelTime; break;
        case PICKUP_FREEZE: FreezeStart = LevelTime; break;
        // This continues the pickup loop, skipping the sound and the removal.
        default: continue;  // unknown kinds are never taken
        }
        PlayGameSample(sample);
        RemovePickup(i);
        // One pickup is taken per call; after the removal, slot i already holds the next one.
        break;
    }
    CrystalsLeft = CountCrystals();
}

void RemovePickup(uint32_t index) {
    if (index >= PickupCount) return;
    // Shifting down keeps the order and leaves no gap, but changes the index of every later
    // pickup.
    for (uint32_t i = index; i + 1 < PickupCount; ++i) Pickups[i] = Pickups[i + 1];
    --PickupCount;
}

uint32_t CountCrystals() {
    uint32_t n = 0;
    for (uint32_t i = 0; i < PickupCount; ++i)
        if (Pickups[i].kind == PICKUP_CRYSTAL) ++n;
    return n;
}
