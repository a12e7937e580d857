/*
 * Advances the game by one frame: UpdateGame reads the clock, then runs spawning, the player, the
 * enemies, contacts, timers and fades in a fixed order, passing results on through the game's
 * globals. Sound effects played by name are also noted in a ring.
 */
#include "game/update.h"

#include "audio/wave_bank.h"
#include "core/shell.h"
#include "game/bridges.h"
#include "game/enemies.h"
#include "game/pickups.h"
#include "game/player.h"
#include "game/replay.h"
#include "game/session.h"

float ClockNow = 0;
float ClockPrev = -100;
float FrameDelta = 0;
std::array<const char*, kGameSampleLogSize> GameSampleLog{};
uint32_t GameSampleCount = 0;

void PlayGameSample(const char* name) {
    // The slot wraps with the count: sound number 64 overwrites slot 0. The pointer is stored, not
    // the text, so the name must outlive the log.
    GameSampleLog[GameSampleCount % kGameSampleLogSize] = name;
    ++GameSampleCount;
    PlaySample(FindSample(name), 0);
}

void ClearGameSampleLog() {
    GameSampleLog.fill(nullptr);
    GameSampleCount = 0;
}

void UpdateGame() {
    // 1. clocks
    ClockNow = static_cast<float>(RuleClockMs()) * 0.001f;
    // On the first frame the -100 is replaced, giving a FrameDelta of 0; a clock of 5 would
    // otherwise give 105 seconds.
    if (ClockPrev < 0) ClockPrev = ClockNow;
    FrameDelta = ClockNow - ClockPrev;
    ClockPrev = ClockNow;
    LevelTime = AppTime - LevelStartTime;
    Frozen = LevelTime - FreezeStart < FREEZE_SECONDS ? 1 : 0;
    // 2-5. appearances and dropping
    SpawnBonuses();
    DropPickups();
    SpawnEnemies();
    EnemyHeights();
    // 6-9. the player
    Cell before = CellOf(Player.x, Player.y);
    PlayerHeightStep();
    PlayerSpeed = 0.18f;
    MovePlayer();
    // Takes the cell from before MovePlayer, which Player's position no longer tells.
    PressButtons(before.column, before.row);
    PlayerHeadingStep();
    // 10-12. the enemies
    EnemyDecisions();
    UpdateEnemySpeeds();
    if (Respawn == 1) MoveEnemies();
    // 13-15. contacts
    SmashBonuses();
    CollectPickups();
    TouchEnemies();
    // 16-19. time, death, completion, fades
    UpdateTimeLeft();
    if (Respawn != 1) RespawnStep();
    CheckCompletion();
    if (LevelIntro != 1) LevelIntroStep();
    if (LevelOutro != 1) LevelOutroStep();
    // 20. keys act in the next frame
    ReadMoveKeys();
    // what this frame read, for the replay of the game
    GameRecorder.NoteFrame();
}
