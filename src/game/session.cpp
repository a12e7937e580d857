#include "game/session.h"

#include "audio/wave_bank.h"
#include "core/fixed_text.h"
#include "core/log.h"
#include "core/shell.h"
#include "game/enemies.h"
#include "game/pickups.h"
#include "game/update.h"
#include "platform/clock.h"
#include "platform/window.h"

int32_t GameType = 1;
uint32_t Score = 0;
uint32_t CrystalsTotal = 0;
uint32_t CrystalsLeft = 0;
float TimeLimit = 60;
float LevelTime = 0;
float LevelStartTime = 0;
float TimeLeft = 60;
int32_t TimeoutWarnings = 0;
float PauseStartTime = -100;
float Respawn = 1;
float DeathPosition[3] = {};
float SpawnPosition[3] = {};
uint8_t GameCompleted = 0;
float EndFade = 1;
float EndScreenStart = 0;
float LevelIntro = 1;
float LevelOutro = 1;
float SceneBrightness = 1;
float CameraLift = 0;
float LevelCaptionAlpha = 0;
float EndFadeClock = -100;
LevelSnapshot LevelStartSnapshot;
void (*LevelStartedHook)(const LevelData& level) = nullptr;
void (*LevelBonusHook)(uint32_t lives, uint32_t seconds) = nullptr;

namespace {
void Play(const char* name) { PlayGameSample(name); }

float ClockSeconds() { return static_cast<float>(plat::Milliseconds()) * 0.001f; }

// The end screen begins: the fade starts from 0 and from this frame's clock
// reading (the game ends inside UpdateGame, whose reading a replay records;
// reading the clock again here would put an unrecorded value into the game).
void BeginEndScreen() {
    EndFade = 0;
    EndFadeClock = ClockNow;
}
}  // namespace

void ResetGameState() {
    // Nothing of an earlier game may reach this one: the enemy slots keep
    // their decision time for the next enemy that takes them, and the
    // decisions of a frame use the speeds of the frame before.
    for (auto& e : Enemies) e = Actor{};
    for (int t = 0; t < 5; ++t) EnemySpeed[t] = EnemyBaseSpeed[t];
    // Where the last life was lost and when the end screen came are the
    // earlier game's; a game that has had neither holds them at zero.
    for (float& d : DeathPosition) d = 0;
    EndScreenStart = 0;
    Player.lives = 3;
    Score = 0;
    CameraLift = 0;
    EndFade = 1;
    EndFadeClock = -100;
    GameCompleted = 0;
}

int NewGame() {
    // The records start empty, so a level number the file leaves out (a file
    // with gaps) is an empty board, not whatever an earlier load of another
    // file left there: the game depends on its own file alone, and a replay
    // of it plays the same in any run. A load that counts no level puts back
    // the records and LevelCount, so a game paused behind the load screen
    // goes on as it was.
    static std::array<LevelData, MAX_LEVELS> kept;
    kept = Levels;
    const uint32_t keptCount = LevelCount;
    for (auto& L : Levels) L = LevelData{};
    LoadMissionFile();
    if (LevelCount == 0) {
        // Nothing to play: stay on the current screen rather than start a
        // game on whatever an earlier load left in the records.
        Levels = kept;
        LevelCount = keptCount;
        FixedText<256> msg;
        msg.format("FAIL: mission file %s holds no level, the game does not start", MissionFilePath(GameType).c_str());
        LogMessage(msg.c_str());
        return 0;
    }
    ResetGameState();
    StartLevel(1);
    SwitchScreen(SCREEN_PLAYING);
    return 1;
}

void StartLevel(uint32_t level) {
    CurrentLevel = level;
    PickupCount = 0;
    EnemyCount = 0;
    PlacePlayer();
    const LevelData& L = ActiveLevel();
    for (int r = 0; r < GRID_SIZE; ++r)
        for (int c = 0; c < GRID_SIZE; ++c)
            if (L.map[c][r] == CELL_PATH) AddPickup(c, r, StandHeight, PICKUP_CRYSTAL);
    CrystalsTotal = PickupCount;
    LevelIntro = 0;
    LevelOutro = 1;
    ShieldDuration = 5;
    LevelStartSnapshot.gameType = GameType;
    LevelStartSnapshot.level = static_cast<int32_t>(CurrentLevel);
    LevelStartSnapshot.score = static_cast<int32_t>(Score);
    LevelStartSnapshot.lives = static_cast<int32_t>(Player.lives);
    if (LevelStartedHook) LevelStartedHook(L);
}

void PlacePlayer() {
    LevelStartTime = AppTime;
    LevelTime = 0;
    const LevelData& L = ActiveLevel();
    BoardPoint c = CellCentre(L.playerColumn, L.playerRow);
    SpawnPosition[0] = c.x;
    SpawnPosition[1] = c.y;
    SpawnPosition[2] = DropHeight;
    Player.x = SpawnPosition[0];
    Player.y = SpawnPosition[1];
    Player.height = SpawnPosition[2];
    Player.dir = Player.wantDir = DIR_NONE;
    Player.stopRequested = 0;
    Player.angle = Player.targetAngle = kHeadingDown;
    TimeLimit = 60;
    ShieldStart = FreezeStart = PauseStartTime = ClockPrev = -100;
    Respawn = 1;
    TimeoutWarnings = 0;
    if (EndFade == 1) Play("arrive.wav");
}

void KillPlayer() {
    DeathPosition[0] = Player.x;
    DeathPosition[1] = Player.y;
    DeathPosition[2] = Player.height;
    Respawn = 0;
    Play("death.wav");
    Player.lives -= 1;
}

void RespawnStep() {
    Respawn += 0.3f * FrameDelta;
    if (Respawn < 1) {
        Player.x = Respawn * SpawnPosition[0] + (1 - Respawn) * DeathPosition[0];
        Player.y = Respawn * SpawnPosition[1] + (1 - Respawn) * DeathPosition[1];
        Player.height = Respawn * SpawnPosition[2] + (1 - Respawn) * DeathPosition[2];
        return;
    }
    if (Player.lives == 0) {
        BeginEndScreen();
        Play("gameover.wav");
        SwitchScreen(SCREEN_GAME_END);
        EndScreenStart = AppTime;
    }
    PlacePlayer();
    EnemyCount = 0;
    LevelData& L = ActiveLevel();
    for (auto& e : L.enemies) e.spawned = 0;
    for (auto& b : L.bonuses) b.spawned = 0;
}

void AddLevelBonus() {
    if (LevelBonusHook) LevelBonusHook(Player.lives, static_cast<uint32_t>(TimeLeft));
    Score += Player.lives * 10;
    Score += static_cast<uint32_t>(TimeLeft);
}

void LevelIntroStep() {
    LevelIntro += 0.5f * FrameDelta;
    if (LevelIntro >= 1) {
        LevelIntro = 1;
        return;
    }
    const float p = LevelIntro;
    SceneBrightness = p;
    CameraLift = (1 - p) / 2;
    LevelCaptionAlpha = 1 - p;
}

void LevelOutroStep() {
    LevelOutro += 0.5f * FrameDelta;
    if (LevelOutro >= 1) {
        LevelOutro = 1;
        AddLevelBonus();
        StartLevel(CurrentLevel + 1);
        return;
    }
    const float p = LevelOutro;
    SceneBrightness = 1 - p;
    CameraLift = p / 2;
    LevelCaptionAlpha = p;
    Player.height = StandHeight + p / 4;
}

void EndFadeStep() {
    // No game frame runs on the end screen, so FrameDelta holds the last game
    // frame's delta; the fade measures the time between its own steps instead.
    float delta = FrameDelta;
    if (EndFadeClock >= 0) {
        const float now = ClockSeconds();
        delta = now > EndFadeClock ? now - EndFadeClock : 0;
        EndFadeClock = now;
    }
    EndFade += 0.5f * delta;
    if (EndFade >= 1) {
        EndFade = 1;
        EndFadeClock = -100;
        return;
    }
    CameraLift = EndFade / 2;
    SceneBrightness = 1 - EndFade / 2;
}

void UpdateTimeLeft() {
    TimeLeft = TimeLimit - LevelTime;
    if (TimeLeft < 0) TimeLeft = 0;
    if (TimeLeft < static_cast<float>(10 - TimeoutWarnings) && Respawn == 1) {
        Play("timeout.wav");
        ++TimeoutWarnings;
    }
    if (TimeLeft == 0 && Player.lives > 0 && Respawn == 1 && LevelOutro == 1) KillPlayer();
}

void CheckCompletion() {
    if (CrystalsLeft == 0 && CurrentLevel == LevelCount && EndFade == 1) {
        GameCompleted = 1;
        BeginEndScreen();
        AddLevelBonus();
        Play("gamecomp.wav");
        SwitchScreen(SCREEN_GAME_END);
        EndScreenStart = AppTime;
    }
    if (CrystalsLeft == 0 && CurrentLevel < LevelCount && LevelOutro == 1) {
        LevelOutro = 0;
        Play("level.wav");
    }
}

void EndScreenMessage(uint32_t message, uint32_t wParam, int32_t lParam) {
    int key = 0;
    if (message == Msg::LButtonDown || message == Msg::RButtonDown) key = Vk::Return;
    if (message == Msg::KeyDown) key = static_cast<int>(wParam);
    if (key == Vk::Return || key == Vk::Space || key == Vk::Escape) {
        Play("choose.wav");
        SceneBrightness = 1;
    }
}

void ResetGameSession() {
    GameType = 1;
    Score = 0;
    CrystalsTotal = CrystalsLeft = 0;
    TimeLimit = 60;
    LevelTime = LevelStartTime = 0;
    TimeLeft = 60;
    TimeoutWarnings = 0;
    PauseStartTime = -100;
    Respawn = 1;
    for (int i = 0; i < 3; ++i) DeathPosition[i] = SpawnPosition[i] = 0;
    GameCompleted = 0;
    EndFade = 1;
    EndFadeClock = -100;
    EndScreenStart = 0;
    LevelIntro = LevelOutro = 1;
    SceneBrightness = 1;
    CameraLift = 0;
    LevelCaptionAlpha = 0;
    Player = Actor{};
    PlayerSpeed = 0.18f;
    PickupCount = 0;
    EnemyCount = 0;
    for (auto& e : Enemies) e = Actor{};
    ShieldStart = FreezeStart = -100;
    ShieldDuration = 5;
    Frozen = 0;
    for (int t = 0; t < 5; ++t) EnemySpeed[t] = EnemyBaseSpeed[t];
    ClockNow = 0;
    ClockPrev = -100;
    FrameDelta = 0;
    LevelCount = 0;
    CurrentLevel = 0;
}
