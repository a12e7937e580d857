// The game as a whole: score, lives, crystals, the level clock and time limit,
// death and the return flight, the fades between levels and the game's end.
#pragma once
#include <cstdint>

#include "game/level_data.h"
#include "game/player.h"

extern int32_t GameType;  // 1..3
extern uint32_t Score;
extern uint32_t CrystalsTotal;
extern uint32_t CrystalsLeft;
extern float TimeLimit;
extern float LevelTime;       // AppTime - LevelStartTime
extern float LevelStartTime;
extern float TimeLeft;
extern int32_t TimeoutWarnings;
extern float PauseStartTime;  // -100 when not paused
extern float Respawn;         // exactly 1 while alive
extern float DeathPosition[3];  // x, y, height
extern float SpawnPosition[3];
extern uint8_t GameCompleted;
extern float EndFade;
// Clock reading (seconds) of the last end fade step, from the frame that ended
// the game; -100 when the fade is not running.
extern float EndFadeClock;
extern float EndScreenStart;
extern float LevelIntro;
extern float LevelOutro;
extern float SceneBrightness;
extern float CameraLift;
extern float LevelCaptionAlpha;

// What a save stores: the state when the current level began.
struct LevelSnapshot {
    int32_t gameType = 0;
    int32_t level = 0;
    int32_t score = 0;
    int32_t lives = 0;
};
extern LevelSnapshot LevelStartSnapshot;

// Called last in StartLevel, once the level's records and values are set: the
// layers above build what they keep per level there (the board geometry, the
// shield particles' phases). Null: nothing more to do.
extern void (*LevelStartedHook)(const LevelData& level);
// Called by AddLevelBonus just before the bonus is added, with what it is
// made of: the lives (10 points each) and the whole seconds left (a point
// each). For the captions; it must change nothing. Null: no one listens.
extern void (*LevelBonusHook)(uint32_t lives, uint32_t seconds);

// Loads the mission file of GameType and starts its level 1 on the playing
// screen; returns 1. When the file gives no level (missing, unreadable, no
// header) nothing changes (the level records and LevelCount are kept as they
// were, the screen stays) and it returns 0.
int NewGame();
// What a new game starts from: no enemy, speed, death or end screen of an
// earlier one, three lives, no score (NewGame and the editor's test play).
void ResetGameState();
void StartLevel(uint32_t level);
void PlacePlayer();
void KillPlayer();
void RespawnStep();
void AddLevelBonus();
void LevelIntroStep();
void LevelOutroStep();
// One drawn frame of the end screen: EndFade rises at 0.5 per second of the
// millisecond clock since the previous step (since the game ended, at first).
void EndFadeStep();
// Time left, the warning sounds of the last ten seconds, the time-out death.
void UpdateTimeLeft();
// The game-complete test, then the level-complete test.
void CheckCompletion();
// Input on the end screen: a click, Enter, Space or Escape.
void EndScreenMessage(uint32_t message, uint32_t wParam, int32_t lParam);

// Back to the values at program start (for tests and tools).
void ResetGameSession();
