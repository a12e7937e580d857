/*
 * Folds the state of the game into one 64-bit number, so that two moments can be compared without
 * storing either. GameStateHash feeds globals, actors, pickups and per-level flags to a Hasher in
 * a fixed order. Adding, removing or moving a field changes the result, and the hashes in existing
 * replays then no longer match.
 */
#include "game/state_hash.h"

#include <cstring>

#include "core/shell.h"
#include "core/utility.h"
#include "game/enemies.h"
#include "game/level_data.h"
#include "game/pickups.h"
#include "game/player.h"
#include "game/session.h"
#include "game/update.h"

namespace {

// Uses the FNV-1a steps, but on 32 bits at a time instead of single bytes, so results differ from
// the standard hash of the same data. The multiplication wraps modulo 2^64 and makes the order of
// the words count.
struct Hasher {
    uint64_t h = 14695981039346656037ull;
    void Word(uint32_t w) {
        h ^= w;
        h *= 1099511628211ull;
    }
    void Int(int32_t v) { Word(static_cast<uint32_t>(v)); }
    // Hashes the bit pattern, so the smallest rounding difference shows, and 0.0 and -0.0 count as
    // different although they compare equal.
    void Float(float f) {
        uint32_t w;
        std::memcpy(&w, &f, sizeof w);
        Word(w);
    }
    template <size_t N>
    void Debris(const std::array<std::array<float, 3>, N>& a) {
        for (const auto& p : a)
            for (float f : p) Float(f);
    }
};

// The slot screen opens only from the pause menu during a game, so it counts
// as paused; the menus outside a game count as "ended".
uint32_t ScreenClass() {
    // A playback has no event for opening the slot screen and stays on the pause screen, so the
    // two must give the same number.
    switch (CurrentScreen) {
    case SCREEN_PLAYING: return 0;
    case SCREEN_PAUSE:
    case SCREEN_SLOTS: return 1;
    case SCREEN_GAME_END: return 2;
    default: return 3;
    }
}

}  // namespace

uint64_t GameStateHash() {
    Hasher s;
    s.Word(ScreenClass());
    s.Int(GameType);
    s.Word(CurrentLevel);
    s.Word(LevelCount);
    s.Word(Score);
    s.Word(CrystalsTotal);
    s.Word(CrystalsLeft);
    s.Float(TimeLimit);
    s.Float(LevelTime);
    s.Float(LevelStartTime);
    s.Float(TimeLeft);
    s.Int(TimeoutWarnings);
    s.Float(PauseStartTime);
    s.Float(Respawn);
    for (float f : DeathPosition) s.Float(f);
    for (float f : SpawnPosition) s.Float(f);
    s.Word(GameCompleted);
    s.Float(EndFade);
    s.Float(EndFadeClock);
    s.Float(EndScreenStart);
    s.Float(LevelIntro);
    s.Float(LevelOutro);
    s.Float(SceneBrightness);
    s.Float(CameraLift);
    s.Float(LevelCaptionAlpha);
    s.Int(LevelStartSnapshot.gameType);
    s.Int(LevelStartSnapshot.level);
    s.Int(LevelStartSnapshot.score);
    s.Int(LevelStartSnapshot.lives);
    s.Float(ShieldStart);
    s.Int(ShieldDuration);
    s.Float(FreezeStart);
    s.Int(Frozen);
    for (float f : EnemySpeed) s.Float(f);
    s.Float(PlayerSpeed);
    s.Float(ClockNow);
    s.Float(ClockPrev);
    s.Float(FrameDelta);
    // Shows one random draw too many or too few even before it affects anything on the board.
    s.Word(RandomState());

    const Actor& p = Player;
    s.Float(p.x);
    s.Float(p.y);
    s.Float(p.height);
    s.Word(p.lives);
    s.Int(p.dir);
    s.Int(p.wantDir);
    s.Word(p.stopRequested);
    s.Float(p.angle);
    s.Float(p.targetAngle);

    s.Word(EnemyCount);
    // The count is hashed as it stands, while the second bound keeps the loop inside the array.
    for (uint32_t i = 0; i < EnemyCount && i < static_cast<uint32_t>(MAX_ENEMIES); ++i) {
        const Actor& e = Enemies[i];
        s.Float(e.x);
        s.Float(e.y);
        s.Float(e.height);
        s.Int(e.dir);
        s.Float(e.angle);
        s.Float(e.targetAngle);
        s.Int(e.type);
        s.Float(e.presence);
        // At a presence of exactly 1 the debris is left out, so leftover values in the slot cannot
        // cause a mismatch.
        if (e.presence != 1) {
            s.Debris(e.debrisPos);
            s.Debris(e.debrisVel);
        }
    }
    // a new enemy keeps the decision time its slot held
    for (const Actor& e : Enemies) s.Float(e.decisionTime);

    s.Word(PickupCount);
    for (uint32_t i = 0; i < PickupCount && i < static_cast<uint32_t>(MAX_PICKUPS); ++i) {
        const Pickup& k = Pickups[i];
        s.Int(k.column);
        s.Int(k.row);
        s.Float(k.height);
        s.Int(k.kind);
        s.Float(k.presence);
        if (k.presence != 1) {
            s.Debris(k.debrisPos);
            s.Debris(k.debrisVel);
        }
    }

    // Goes through all level records, not just the active one, and takes only the flags for spawns
    // and lowered bridges; the maps are left out.
    for (const LevelData& L : Levels) {
        for (const SpawnEntry& e : L.bonuses) s.Int(e.spawned);
        for (const SpawnEntry& e : L.enemies) s.Int(e.spawned);
        for (const BridgeDef& b : L.bridges) s.Int(b.lowered);
    }
    return s.h;
}
