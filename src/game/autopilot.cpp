#include "game/autopilot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <queue>
#include <utility>

#include "core/shell.h"
#include "core/utility.h"
#include "game/bridges.h"
#include "game/enemies.h"
#include "game/pickups.h"
#include "game/player.h"
#include "game/replay.h"
#include "game/session.h"
#include "game/state_hash.h"
#include "game/update.h"

namespace {

AutopilotCounters g_totals;

// ---- the sandbox -------------------------------------------------------------

// Everything the rules keep, taken out while a run plays and put back after.
struct SavedRules {
    std::array<LevelData, MAX_LEVELS> levels;
    uint32_t levelCount = 0, currentLevel = 0;
    int32_t gameType = 1;
    uint32_t score = 0, crystalsTotal = 0, crystalsLeft = 0;
    float timeLimit = 0, levelTime = 0, levelStartTime = 0, timeLeft = 0;
    int32_t timeoutWarnings = 0;
    float pauseStartTime = 0, respawn = 0;
    float deathPosition[3] = {}, spawnPosition[3] = {};
    uint8_t gameCompleted = 0;
    float endFade = 0, endFadeClock = 0, endScreenStart = 0, levelIntro = 0, levelOutro = 0;
    float sceneBrightness = 0, cameraLift = 0, levelCaptionAlpha = 0;
    LevelSnapshot snapshot;
    Actor player;
    float playerSpeed = 0;
    std::array<Actor, MAX_ENEMIES> enemies;
    uint32_t enemyCount = 0;
    float enemySpeed[5] = {};
    std::array<Pickup, MAX_PICKUPS> pickups;
    uint32_t pickupCount = 0;
    float shieldStart = 0;
    int32_t shieldDuration = 0;
    float freezeStart = 0;
    int32_t frozen = 0;
    int32_t foundBridge = 0;
    float clockNow = 0, clockPrev = 0, frameDelta = 0;
    std::array<const char*, kGameSampleLogSize> sampleLog{};
    uint32_t sampleCount = 0;
    uint32_t random = 0;
    float appTime = 0;
    ScreenId screen = SCREEN_MAIN_MENU, previousScreen = SCREEN_MAIN_MENU;
    int sound = 0;
    void (*levelStarted)(const LevelData&) = nullptr;
    void (*levelBonus)(uint32_t, uint32_t) = nullptr;
    CReplayRecorder recorder;
};

class Sandbox {
public:
    Sandbox() : s_(std::make_unique<SavedRules>()) {
        SavedRules& s = *s_;
        s.levels = Levels;
        s.levelCount = LevelCount;
        s.currentLevel = CurrentLevel;
        s.gameType = GameType;
        s.score = Score;
        s.crystalsTotal = CrystalsTotal;
        s.crystalsLeft = CrystalsLeft;
        s.timeLimit = TimeLimit;
        s.levelTime = LevelTime;
        s.levelStartTime = LevelStartTime;
        s.timeLeft = TimeLeft;
        s.timeoutWarnings = TimeoutWarnings;
        s.pauseStartTime = PauseStartTime;
        s.respawn = Respawn;
        std::memcpy(s.deathPosition, DeathPosition, sizeof DeathPosition);
        std::memcpy(s.spawnPosition, SpawnPosition, sizeof SpawnPosition);
        s.gameCompleted = GameCompleted;
        s.endFade = EndFade;
        s.endFadeClock = EndFadeClock;
        s.endScreenStart = EndScreenStart;
        s.levelIntro = LevelIntro;
        s.levelOutro = LevelOutro;
        s.sceneBrightness = SceneBrightness;
        s.cameraLift = CameraLift;
        s.levelCaptionAlpha = LevelCaptionAlpha;
        s.snapshot = LevelStartSnapshot;
        s.player = Player;
        s.playerSpeed = PlayerSpeed;
        s.enemies = Enemies;
        s.enemyCount = EnemyCount;
        std::memcpy(s.enemySpeed, EnemySpeed, sizeof EnemySpeed);
        s.pickups = Pickups;
        s.pickupCount = PickupCount;
        s.shieldStart = ShieldStart;
        s.shieldDuration = ShieldDuration;
        s.freezeStart = FreezeStart;
        s.frozen = Frozen;
        s.foundBridge = FoundBridge;
        s.clockNow = ClockNow;
        s.clockPrev = ClockPrev;
        s.frameDelta = FrameDelta;
        s.sampleLog = GameSampleLog;
        s.sampleCount = GameSampleCount;
        s.random = RandomState();
        s.appTime = AppTime;
        s.screen = CurrentScreen;
        s.previousScreen = PreviousScreen;
        s.sound = SoundEnabled;
        s.levelStarted = LevelStartedHook;
        s.levelBonus = LevelBonusHook;
        // a game being recorded keeps its recording; the runs here are not part of it
        std::swap(s.recorder, GameRecorder);
        LevelStartedHook = nullptr;
        LevelBonusHook = nullptr;
        SoundEnabled = 0;
    }
    ~Sandbox() {
        SavedRules& s = *s_;
        Levels = s.levels;
        LevelCount = s.levelCount;
        CurrentLevel = s.currentLevel;
        GameType = s.gameType;
        Score = s.score;
        CrystalsTotal = s.crystalsTotal;
        CrystalsLeft = s.crystalsLeft;
        TimeLimit = s.timeLimit;
        LevelTime = s.levelTime;
        LevelStartTime = s.levelStartTime;
        TimeLeft = s.timeLeft;
        TimeoutWarnings = s.timeoutWarnings;
        PauseStartTime = s.pauseStartTime;
        Respawn = s.respawn;
        std::memcpy(DeathPosition, s.deathPosition, sizeof DeathPosition);
        std::memcpy(SpawnPosition, s.spawnPosition, sizeof SpawnPosition);
        GameCompleted = s.gameCompleted;
        EndFade = s.endFade;
        EndFadeClock = s.endFadeClock;
        EndScreenStart = s.endScreenStart;
        LevelIntro = s.levelIntro;
        LevelOutro = s.levelOutro;
        SceneBrightness = s.sceneBrightness;
        CameraLift = s.cameraLift;
        LevelCaptionAlpha = s.levelCaptionAlpha;
        LevelStartSnapshot = s.snapshot;
        Player = s.player;
        PlayerSpeed = s.playerSpeed;
        Enemies = s.enemies;
        EnemyCount = s.enemyCount;
        std::memcpy(EnemySpeed, s.enemySpeed, sizeof EnemySpeed);
        Pickups = s.pickups;
        PickupCount = s.pickupCount;
        ShieldStart = s.shieldStart;
        ShieldDuration = s.shieldDuration;
        FreezeStart = s.freezeStart;
        Frozen = s.frozen;
        FoundBridge = s.foundBridge;
        ClockNow = s.clockNow;
        ClockPrev = s.clockPrev;
        FrameDelta = s.frameDelta;
        GameSampleLog = s.sampleLog;
        GameSampleCount = s.sampleCount;
        RandomSeed(s.random);
        AppTime = s.appTime;
        CurrentScreen = s.screen;
        PreviousScreen = s.previousScreen;
        SoundEnabled = s.sound;
        LevelStartedHook = s.levelStarted;
        LevelBonusHook = s.levelBonus;
        std::swap(s.recorder, GameRecorder);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

private:
    std::unique_ptr<SavedRules> s_;
};

// The level as a new game would start it (what NewGame and StartLevel do),
// as level 1 of a campaign of two, so finishing it starts the outro and no
// end screen.
void StartRun(const LevelData& level, uint32_t seed, uint32_t lives) {
    LevelData& L = Levels[1];
    L = level;
    const uint32_t bonuses = std::min<uint32_t>(L.bonusCount, MAX_LEVEL_ENTRIES);
    const uint32_t enemies = std::min<uint32_t>(L.enemyCount, MAX_LEVEL_ENTRIES);
    const uint32_t bridges = std::min<uint32_t>(L.bridgeCount, MAX_LEVEL_ENTRIES);
    for (uint32_t i = 0; i < bonuses; ++i) L.bonuses[i].spawned = 0;
    for (uint32_t i = 0; i < enemies; ++i) L.enemies[i].spawned = 0;
    for (uint32_t i = 0; i < bridges; ++i) L.bridges[i].lowered = L.bridges[i].hasButton ? 0 : 1;
    LevelCount = 2;
    GameType = 1;
    for (auto& e : Enemies) e = Actor{};
    for (int t = 0; t < 5; ++t) EnemySpeed[t] = EnemyBaseSpeed[t];
    for (float& d : DeathPosition) d = 0;
    EndScreenStart = 0;
    Player = Actor{};
    Player.lives = lives;
    Score = 0;
    CameraLift = 0;
    EndFade = 1;
    EndFadeClock = -100;
    GameCompleted = 0;
    TimeoutWarnings = 0;
    ClearGameSampleLog();
    AppTime = static_cast<float>(kAutopilotStartMs) * 0.001f;
    ClockNow = 0;
    ClockPrev = -100;
    FrameDelta = 0;
    StartLevel(1);
    CurrentScreen = PreviousScreen = SCREEN_PLAYING;
    RandomSeed(seed);
}

// ---- the board as the planner sees it ----------------------------------------

constexpr int N = GRID_SIZE;
constexpr int kCells = N * N;
constexpr float kPlayerSpeed = 0.18f;
constexpr float kCellTime = CellSize / kPlayerSpeed;  // 0.26 s from centre to centre
constexpr float kStep = kCellTime / 4;               // the planner's time step: a quarter cell
constexpr int kHorizon = 40;                          // steps looked ahead, 2.6 s
constexpr float kContact = CellSize / 1.5f;           // nearer than this, an enemy touches
// Contact between two samples of a quarter step: half of what both may move
// in a step, and a little for frames that do not fall on the samples.
constexpr float kReach = kContact + 0.5f * (kPlayerSpeed + 0.15f) * kStep + 0.003f;
constexpr float kFar = 1e9f;

constexpr int kDc[4] = {-1, 1, 0, 0};  // DIR_LEFT, DIR_RIGHT, DIR_UP (towards row 0), DIR_DOWN
constexpr int kDr[4] = {0, 0, -1, 1};

inline int At(int c, int r) { return c * N + r; }

// Where the player can be sampled: the cell centres, then three points on
// each edge between neighbours (a quarter, half and three quarters of the
// way), for the edges to the right (axis 0) and downwards (axis 1).
constexpr int kPlaces = kCells + kCells * 6;
inline int EdgePlace(int c, int r, int axis, int quarter) { return kCells + ((At(c, r) * 2 + axis) * 3) + quarter - 1; }

// The point a player moving from (c, r) in dir is at after quarter j (1..3).
inline int MovePlace(int c, int r, int dir, int j) {
    switch (dir) {
    case DIR_RIGHT: return EdgePlace(c, r, 0, j);
    case DIR_LEFT: return EdgePlace(c - 1, r, 0, 4 - j);
    case DIR_DOWN: return EdgePlace(c, r, 1, j);
    default: return EdgePlace(c, r - 1, 1, 4 - j);
    }
}

struct Board {
    std::array<bool, kCells> open{};
    bool Open(int c, int r) const { return c >= 0 && r >= 0 && c < N && r < N && open[At(c, r)]; }
    void Read() {
        for (int c = 0; c < N; ++c)
            for (int r = 0; r < N; ++r) open[At(c, r)] = IsPathCell(c, r) || FindLoweredBridge(c, r);
    }
};

// Grid coordinates: the centre of column c is at u = c, of row r at v = r.
inline float GridU(float x) { return (x - BoardMin) / CellSize - 0.5f; }
inline float GridV(float y) { return (BoardMax - y) / CellSize - 0.5f; }

// ---- where an enemy may be ---------------------------------------------------

// One place a grid enemy may be in: heading `dir` for the centre of (c, r),
// `left` cells from it; `cool` seconds before it may turn at a centre again.
struct Track {
    int8_t c = 0, r = 0;
    int8_t dir = DIR_NONE;
    float left = 0;
    float cool = 0;
    float p = 0;
};

constexpr int kMaxTracks = 96;
constexpr float kMinTrack = 0.002f;
constexpr float kWanderCool = 1.0f;     // a wanderer turns at most once a second
// A hunter turns on the spot when it sees the player along a row or a
// column; where the player will be is the plan's to choose, so at every
// centre a hunter is taken to turn back with this chance.
constexpr float kHunterReverse = 0.2f;

// The ways an enemy of `type` may go on at the centre of (c, r), arriving
// heading dir (DIR_NONE: standing there), by its kind's rules, with their
// chances.
struct Way {
    int dir;
    float p;
    float cool;
};
int Ways(const Board& b, int type, int c, int r, int dir, float cool, Way (&out)[8]) {
    int n = 0;
    int open[4], nOpen = 0;
    for (int d = 0; d < 4; ++d)
        if (b.Open(c + kDc[d], r + kDr[d])) open[nOpen++] = d;
    if (nOpen == 0) return 0;
    const bool ahead = dir != DIR_NONE && b.Open(c + kDc[dir], r + kDr[dir]);
    float rest = 1;
    if ((type == 2 || type == 5) && dir != DIR_NONE) {
        const bool across = dir == DIR_LEFT || dir == DIR_RIGHT;
        const int a = across ? DIR_UP : DIR_LEFT, bdir = across ? DIR_DOWN : DIR_RIGHT;
        float pa = 0, pb = 0;
        if (cool <= 0 && b.Open(c + kDc[a], r + kDr[a])) pa = 0.5f;
        if (cool <= 0 && b.Open(c + kDc[bdir], r + kDr[bdir])) pb = 0.5f * (1 - pa);
        if (pa > 0) out[n++] = Way{a, pa, kWanderCool};
        if (pb > 0) out[n++] = Way{bdir, pb, kWanderCool};
        rest -= pa + pb;
        const int back = OppositeDirection(dir);
        if (type == 5 && b.Open(c + kDc[back], r + kDr[back])) {
            out[n++] = Way{back, rest * kHunterReverse, cool};
            rest -= rest * kHunterReverse;
        }
    }
    if (ahead) {
        out[n++] = Way{dir, rest, cool};
    } else {
        // at a wall (or standing): a new way at random, tried until one is open
        for (int i = 0; i < nOpen; ++i) out[n++] = Way{open[i], rest / static_cast<float>(nOpen), cool};
    }
    return n;
}

// The position of a track on the board.
BoardPoint TrackPoint(const Track& t) {
    BoardPoint c = CellCentre(t.c, t.r);
    if (t.dir == DIR_NONE) return c;
    BoardPoint v = DirectionVector(t.dir, t.left * CellSize);
    return BoardPoint{c.x - v.x, c.y - v.y};
}

// Moves every track on by `cells` of way (at most a fraction of a cell) and
// `seconds` of time, branching at the centres it reaches.
void Advance(const Board& b, int type, std::vector<Track>& tracks, float cells, float seconds,
             std::vector<Track>& scratch) {
    scratch.clear();
    struct Item {
        Track t;
        float go;
    };
    Item stack[16];
    for (const Track& start : tracks) {
        int top = 0;
        Track first = start;
        first.cool -= seconds;
        stack[top++] = Item{first, cells};
        while (top > 0) {
            const Item it = stack[--top];
            Track t = it.t;
            if (cells <= 0 || (t.dir != DIR_NONE && it.go < t.left)) {
                if (t.dir != DIR_NONE) t.left -= it.go;
                scratch.push_back(t);
                continue;
            }
            // at the centre of (c, r): on by its kind's rules
            const float go = it.go - (t.dir != DIR_NONE ? t.left : 0.0f);
            Way ways[8];
            const int n = Ways(b, type, t.c, t.r, t.dir, t.cool, ways);
            if (n == 0) {
                t.dir = DIR_NONE;
                t.left = 0;
                scratch.push_back(t);
                continue;
            }
            for (int i = 0; i < n && top < 16; ++i) {
                Track nt;
                nt.dir = static_cast<int8_t>(ways[i].dir);
                nt.c = static_cast<int8_t>(t.c + kDc[ways[i].dir]);
                nt.r = static_cast<int8_t>(t.r + kDr[ways[i].dir]);
                nt.left = 1;
                nt.cool = ways[i].cool;
                nt.p = t.p * ways[i].p;
                if (nt.p < kMinTrack * 0.25f) continue;
                stack[top++] = Item{nt, go};
            }
        }
    }
    // the same place reached by different ways is one place
    std::sort(scratch.begin(), scratch.end(), [](const Track& a, const Track& b) {
        if (a.c != b.c) return a.c < b.c;
        if (a.r != b.r) return a.r < b.r;
        if (a.dir != b.dir) return a.dir < b.dir;
        return a.left < b.left;
    });
    tracks.clear();
    for (const Track& t : scratch) {
        if (!tracks.empty()) {
            Track& last = tracks.back();
            if (last.c == t.c && last.r == t.r && last.dir == t.dir && std::fabs(last.left - t.left) < 1.0f / 16 &&
                (last.cool > 0) == (t.cool > 0)) {
                last.p += t.p;
                last.cool = std::min(last.cool, t.cool);
                continue;
            }
        }
        tracks.push_back(t);
    }
    if (tracks.size() > static_cast<size_t>(kMaxTracks)) {
        std::partial_sort(tracks.begin(), tracks.begin() + kMaxTracks, tracks.end(),
                          [](const Track& a, const Track& b) { return a.p > b.p; });
        tracks.resize(kMaxTracks);
    }
    tracks.erase(std::remove_if(tracks.begin(), tracks.end(), [](const Track& t) { return t.p < kMinTrack; }),
                 tracks.end());
}

// The track of an enemy where it stands now, heading dir.
Track TrackOf(const Board& b, float x, float y, int dir) {
    Cell cell = CellOf(x, y);
    Track t;
    t.p = 1;
    t.c = static_cast<int8_t>(std::min(16, std::max(0, cell.column)));
    t.r = static_cast<int8_t>(std::min(16, std::max(0, cell.row)));
    if (dir < 0 || dir > 3) {
        t.dir = DIR_NONE;
        return t;
    }
    BoardPoint c = CellCentre(t.c, t.r);
    float along = 0;
    switch (dir) {
    case DIR_RIGHT: along = c.x - x; break;
    case DIR_LEFT: along = x - c.x; break;
    case DIR_UP: along = c.y - y; break;
    default: along = y - c.y; break;
    }
    t.dir = static_cast<int8_t>(dir);
    if (along >= 0) {
        t.left = along / CellSize;
    } else {
        const int nc = t.c + kDc[dir], nr = t.r + kDr[dir];
        if (!b.Open(nc, nr)) {
            t.left = 0;
            return t;
        }
        t.c = static_cast<int8_t>(nc);
        t.r = static_cast<int8_t>(nr);
        t.left = (CellSize + along) / CellSize;
    }
    return t;
}

// Adds p to every sample point within `radius` (board units) of (x, y).
void MarkDisc(float* risk, float x, float y, float radius, float p) {
    const float u = GridU(x), v = GridV(y), rho = radius / CellSize, rho2 = rho * rho;
    const int r0 = std::max(0, static_cast<int>(std::ceil(v - rho)));
    const int r1 = std::min(16, static_cast<int>(std::floor(v + rho)));
    for (int r = r0; r <= r1; ++r) {
        const float dy = static_cast<float>(r) - v, h2 = rho2 - dy * dy;
        if (h2 < 0) continue;
        const float hw = std::sqrt(h2);
        const int x0 = std::max(0, static_cast<int>(std::ceil((u - hw) * 4)));
        const int x1 = std::min(64, static_cast<int>(std::floor((u + hw) * 4)));
        for (int X = x0; X <= x1; ++X) {
            const int c = X >> 2, q = X & 3;
            risk[q == 0 ? At(c, r) : EdgePlace(c, r, 0, q)] += p;
        }
    }
    const int c0 = std::max(0, static_cast<int>(std::ceil(u - rho)));
    const int c1 = std::min(16, static_cast<int>(std::floor(u + rho)));
    for (int c = c0; c <= c1; ++c) {
        const float dx = static_cast<float>(c) - u, h2 = rho2 - dx * dx;
        if (h2 < 0) continue;
        const float hw = std::sqrt(h2);
        const int y0 = std::max(0, static_cast<int>(std::ceil((v - hw) * 4)));
        const int y1 = std::min(64, static_cast<int>(std::floor((v + hw) * 4)));
        for (int Y = y0; Y <= y1; ++Y) {
            const int r = Y >> 2, q = Y & 3;
            if (q != 0) risk[EdgePlace(c, r, 1, q)] += p;
        }
    }
}

// Above the floor and not on a bridge: dropping in.
bool Dropping(const Actor& a) {
    if (!(a.height > StandHeight)) return false;
    Cell c = CellOf(a.x, a.y);
    return !FindLoweredBridge(c.column, c.row);
}

// Does the hunter at e see the player along a row or a column, as its rule has it?
int HunterSight(const Actor& e) {
    Cell p = CellOf(Player.x, Player.y);
    Cell c = CellOf(e.x, e.y);
    int dir = DIR_NONE;
    if (e.y == Player.y) {
        bool clear = true;
        const int row = std::min(p.row, c.row);
        for (int k = std::min(p.column, c.column); k <= std::max(p.column, c.column) && clear; ++k)
            clear = IsPathCell(k, row);
        if (clear) dir = p.column < c.column ? DIR_LEFT : DIR_RIGHT;
    }
    if (e.x == Player.x) {
        bool clear = true;
        const int column = std::min(p.column, c.column);
        for (int k = std::min(p.row, c.row); k <= std::max(p.row, c.row) && clear; ++k)
            clear = IsPathCell(column, k);
        if (clear) dir = p.row < c.row ? DIR_UP : DIR_DOWN;
    }
    return dir;
}

// ---- the player ------------------------------------------------------------------

constexpr int kWait = 4;  // the planner's choice "stop at the centre and wait" (DIR_NONE)
// What a certain touch is worth, in seconds of the level's time, while the
// time left is enough for the walk left; less as the time runs short (a
// life lost to the clock is lost all the same).
constexpr float kLambda = 40;
constexpr float kSlackLow = 5;    // seconds of time beyond the walk where it starts to weigh less
constexpr float kSlackSpan = 10;  // and over how many seconds it falls to its least
constexpr float kLambdaLeast = 0.15f;
// The way to a target beyond the look ahead: a cell where an enemy is, or
// next to it, counts as this many cells more.
constexpr float kDangerCells = 6;
constexpr float kNearWeights[3] = {1.0f, 0.6f, 0.3f};  // on the cell, one and two cells away
constexpr float kFlyerReachCells = 3;                   // a flyer's, by the straight distance
// A flyer flies at the player; the farther it has flown, the farther it may
// be off its straight line, by this share of its flight.
constexpr float kFlyerSpread = 0.5f;
// Bonuses worth a detour, in cells; a time bonus is worth any detour when
// the walk left does not fit into the time left with this many seconds to spare.
constexpr float kNeedTime = 8;
constexpr float kTimeWorth = 12;
constexpr float kShieldWorth = 12;
constexpr float kFreezeWorth = 8;
constexpr float kLifeWorth = 4;
constexpr float kKillWorth = 8;       // an enemy the shield will reach
// The crystals by their place in the collecting tour: each later one counts
// as this many cells farther, so the player keeps to the tour unless an
// enemy makes another crystal the better next one.
constexpr float kTourSlope = 1;
constexpr float kReverseCost = 0.25f;  // seconds: turning back costs a little, so the player does not dither

class Pilot {
public:
    Pilot()
        : risk_(static_cast<size_t>(kHorizon + 1) * kPlaces), f_(static_cast<size_t>(kHorizon + 1) * kCells),
          q_(static_cast<size_t>(kHorizon + 1) * kCells) {}

    // The keys to hold in this frame (read at its end, acting in the next),
    // given the length of this frame and of the next in seconds.
    uint32_t Keys(float dtNow, float dtNext);
    uint64_t plans = 0;

private:
    int Plan(int c0, int r0, float t0, int heading);
    void Targets(int c0, int r0);
    void Forecast(float t0);
    void PlanTour(int c0, int r0);

    Board board_;
    std::vector<float> risk_;  // [step][place]
    std::vector<float> f_, q_;  // [step][cell]
    std::array<float, kCells> pull_{};  // cells from the next target (less: the target is worth a detour)
    std::array<int, kCells> dist_{};    // cells from the plan's first centre, -1 beyond the look ahead
    std::vector<Track> tracks_, scratch_;
    int waitFrames_ = 0;
    std::array<int, kCells> tourRank_{};  // a crystal's place in the tour, -1 for other cells
    int tourCells_ = -1;
    float tourAt_ = -100;
    uint32_t tourCrystals_ = 0;
    float lambda_ = kLambda;
};

// A short collecting tour from (c0, r0) over the crystals left: nearest
// first, then shortened by turning parts of it round where that saves way
// (2-opt). Sets every crystal's place in it and its length in cells.
void Pilot::PlanTour(int c0, int r0) {
    std::vector<int> cells;
    std::array<bool, kCells> seen{};
    for (uint32_t i = 0; i < PickupCount; ++i) {
        const Pickup& p = Pickups[i];
        if (p.kind != PICKUP_CRYSTAL || !board_.Open(p.column, p.row) || seen[At(p.column, p.row)]) continue;
        seen[At(p.column, p.row)] = true;
        cells.push_back(At(p.column, p.row));
    }
    tourRank_.fill(-1);
    tourCells_ = 0;
    // way between every two of them, the start first
    std::vector<int> points;
    points.push_back(At(c0, r0));
    points.insert(points.end(), cells.begin(), cells.end());
    const int n = static_cast<int>(points.size());
    std::vector<int> d(static_cast<size_t>(n) * n, -1);
    std::array<int, kCells> slot;
    slot.fill(-1);
    for (int i = 0; i < n; ++i)
        if (slot[points[i]] < 0) slot[points[i]] = i;
    std::array<int, kCells> dist;
    std::array<int, kCells> queue;
    for (int i = 0; i < n; ++i) {
        dist.fill(-1);
        int head = 0, tail = 0;
        dist[points[i]] = 0;
        queue[tail++] = points[i];
        while (head < tail) {
            const int k = queue[head++];
            const int c = k / N, r = k % N;
            for (int dir = 0; dir < 4; ++dir) {
                const int nc = c + kDc[dir], nr = r + kDr[dir];
                if (!board_.Open(nc, nr) || dist[At(nc, nr)] >= 0) continue;
                dist[At(nc, nr)] = dist[k] + 1;
                queue[tail++] = At(nc, nr);
            }
        }
        for (int j = 0; j < n; ++j) d[static_cast<size_t>(i) * n + j] = dist[points[j]];
    }
    auto D = [&](int i, int j) { return d[static_cast<size_t>(i) * n + j]; };
    // nearest first
    std::vector<int> order{0};
    std::vector<bool> used(static_cast<size_t>(n), false);
    used[0] = true;
    for (int step = 1; step < n; ++step) {
        const int from = order.back();
        int best = -1;
        for (int j = 1; j < n; ++j)
            if (!used[j] && D(from, j) >= 0 && (best < 0 || D(from, j) < D(from, best))) best = j;
        if (best < 0) break;
        used[best] = true;
        order.push_back(best);
    }
    // then shorter: reverse order[i..j] where it saves way (the tour ends anywhere)
    const int m = static_cast<int>(order.size());
    for (int pass = 0; pass < 4; ++pass) {
        bool better = false;
        for (int i = 1; i + 1 < m; ++i)
            for (int j = i + 1; j < m; ++j) {
                const int a = order[i - 1], b = order[i], c = order[j];
                const int before = D(a, b) + (j + 1 < m ? D(c, order[j + 1]) : 0);
                const int after = D(a, c) + (j + 1 < m ? D(b, order[j + 1]) : 0);
                if (after < before) {
                    std::reverse(order.begin() + i, order.begin() + j + 1);
                    better = true;
                }
            }
        if (!better) break;
    }
    for (int i = 1; i < m; ++i) {
        tourRank_[points[order[i]]] = i - 1;
        tourCells_ += D(order[i - 1], order[i]);
    }
}

// The pull of every cell: how many cells from the nearest thing worth
// walking to (a crystal, a bonus that helps now, an enemy the shield can
// reach), less what a bonus is worth.
void Pilot::Targets(int c0, int r0) {
    struct Source {
        int cell;
        float offset;
    };
    std::vector<Source> sources;
    sources.reserve(PickupCount + 8);
    bool anyCrystal = false;
    for (uint32_t i = 0; i < PickupCount; ++i)
        if (Pickups[i].kind == PICKUP_CRYSTAL && board_.Open(Pickups[i].column, Pickups[i].row)) {
            anyCrystal = true;
        }
    // crystals that cannot be reached yet: the buttons that lower a bridge
    if (!anyCrystal) {
        const LevelData& L = ActiveLevel();
        const uint32_t n = std::min<uint32_t>(L.bridgeCount, MAX_LEVEL_ENTRIES);
        for (uint32_t i = 0; i < n; ++i) {
            const BridgeDef& b = L.bridges[i];
            if (b.hasButton && !b.lowered && board_.Open(b.buttonColumn, b.buttonRow))
                sources.push_back(Source{At(b.buttonColumn, b.buttonRow), 0});
        }
    }
    int enemies = 0;
    for (uint32_t i = 0; i < EnemyCount; ++i)
        if (Enemies[i].presence == 1) ++enemies;
    // the tour again when crystals were taken or a second has passed; its
    // length is the walk left, against the clock
    if (LevelTime - tourAt_ > 1 || tourCells_ < 0 || CrystalsLeft != tourCrystals_) {
        PlanTour(c0, r0);
        tourAt_ = LevelTime;
        tourCrystals_ = CrystalsLeft;
    }
    // the crystals: the next of the tour pulls most, the later ones less
    for (int cell = 0; cell < kCells; ++cell)
        if (tourRank_[cell] >= 0) sources.push_back(Source{cell, kTourSlope * static_cast<float>(tourRank_[cell])});
    const float walk = static_cast<float>(tourCells_) * kCellTime;
    const float slack = TimeLeft - walk;
    const bool needTime = slack < kNeedTime;
    lambda_ = kLambda * std::min(1.0f, std::max(kLambdaLeast, (slack + kSlackLow) / kSlackSpan));
    for (uint32_t i = 0; i < PickupCount; ++i) {
        const Pickup& p = Pickups[i];
        if (p.kind == PICKUP_CRYSTAL || p.presence != 1 || !board_.Open(p.column, p.row)) continue;
        float worth = 0;
        switch (p.kind) {
        case PICKUP_TIME: worth = needTime ? 40.0f : kTimeWorth; break;
        case PICKUP_SHIELD: worth = enemies ? kShieldWorth : 0.0f; break;
        case PICKUP_FREEZE: worth = enemies ? kFreezeWorth : 0.0f; break;
        case PICKUP_LIVES: worth = kLifeWorth; break;
        default: break;
        }
        if (worth > 0) sources.push_back(Source{At(p.column, p.row), -worth});
    }
    // the shield is up: an enemy within reach before it ends is worth meeting
    const float shieldLeft = ShieldStart + static_cast<float>(ShieldDuration) - LevelTime;
    if (shieldLeft > 0.6f) {
        for (uint32_t i = 0; i < EnemyCount; ++i) {
            const Actor& e = Enemies[i];
            if (e.presence != 1 || (Dropping(e) && e.height > StandHeight + kContact)) continue;
            Cell c = CellOf(e.x, e.y);
            if (!board_.Open(c.column, c.row)) {
                // a flyer over a wall: the nearest open cell under it is good enough
                continue;
            }
            const int steps = std::abs(c.column - c0) + std::abs(c.row - r0);
            if (static_cast<float>(steps) * kCellTime * 0.7f < shieldLeft - 0.4f)
                sources.push_back(Source{At(c.column, c.row), -kKillWorth});
        }
    }
    // a cell near where an enemy is now counts as a longer way (what the
    // enemies do next, the look ahead weighs; this is for the ways beyond it)
    std::array<float, kCells> danger{};
    for (uint32_t i = 0; i < EnemyCount; ++i) {
        const Actor& e = Enemies[i];
        if (e.presence != 1) continue;
        const float u = GridU(e.x), v = GridV(e.y);
        const Cell at = CellOf(e.x, e.y);
        if (e.type == 3) {
            for (int c = std::max(0, at.column - 3); c <= std::min(16, at.column + 3); ++c)
                for (int r = std::max(0, at.row - 3); r <= std::min(16, at.row + 3); ++r) {
                    const float d = std::sqrt((c - u) * (c - u) + (r - v) * (r - v));
                    danger[At(c, r)] += std::max(0.0f, 1 - d / kFlyerReachCells);
                }
            continue;
        }
        if (!board_.Open(at.column, at.row)) continue;
        // grid enemies: by the way along the grid from their cell
        std::array<int, kCells> seen;
        seen.fill(-1);
        int queue[kCells], head = 0, tail = 0;
        seen[At(at.column, at.row)] = 0;
        queue[tail++] = At(at.column, at.row);
        while (head < tail) {
            const int k = queue[head++];
            danger[k] += kNearWeights[seen[k]];
            if (seen[k] >= 2) continue;
            const int c = k / N, r = k % N;
            for (int dir = 0; dir < 4; ++dir) {
                const int nc = c + kDc[dir], nr = r + kDr[dir];
                if (!board_.Open(nc, nr) || seen[At(nc, nr)] >= 0) continue;
                seen[At(nc, nr)] = seen[k] + 1;
                queue[tail++] = At(nc, nr);
            }
        }
    }
    for (float& d : danger) d = kDangerCells * std::min(1.0f, d);
    for (Source& s : sources) s.offset += danger[s.cell];
    pull_.fill(kFar);
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    for (const Source& s : sources)
        if (s.offset < pull_[s.cell]) {
            pull_[s.cell] = s.offset;
            open.push(Entry{s.offset, s.cell});
        }
    while (!open.empty()) {
        Entry e = open.top();
        open.pop();
        if (e.first > pull_[e.second]) continue;
        const int c = e.second / N, r = e.second % N;
        for (int dir = 0; dir < 4; ++dir) {
            const int nc = c + kDc[dir], nr = r + kDr[dir];
            if (!board_.Open(nc, nr)) continue;
            const float d = e.first + 1 + danger[At(nc, nr)];
            if (d < pull_[At(nc, nr)]) {
                pull_[At(nc, nr)] = d;
                open.push(Entry{d, At(nc, nr)});
            }
        }
    }
}

// Where every enemy on the board may be at each step (t0 + k steps from now),
// as a risk on every sample point.
void Pilot::Forecast(float t0) {
    std::fill(risk_.begin(), risk_.end(), 0.0f);
    const float shieldLeft = ShieldStart + static_cast<float>(ShieldDuration) - LevelTime;
    const float freezeLeft = FreezeStart + FREEZE_SECONDS - LevelTime;
    auto moving = [&](float from, float to) {  // seconds of movement between two times from now
        const float a = std::max(from, freezeLeft), b = std::max(to, freezeLeft);
        return std::max(0.0f, b - a);
    };
    auto shielded = [&](float t) { return t < shieldLeft - 0.15f; };
    for (uint32_t i = 0; i < EnemyCount; ++i) {
        const Actor& e = Enemies[i];
        if (e.presence != 1) continue;
        const int type = e.type;
        const float speed = type >= 1 && type <= 5 ? EnemyBaseSpeed[type - 1] : 0.0f;
        // an enemy still dropping touches no one until it is low enough (one
        // on a bridge's arch counts as on the floor)
        const float above = Dropping(e) ? e.height - StandHeight : 0.0f;
        const float landIn = above > 0 ? above / FALL_SPEED : 0.0f;
        const float harmlessFor = above > kContact ? (above - kContact) / FALL_SPEED : 0.0f;
        if (type == 3) {
            // a flyer homes in on the player: it flies towards where the
            // player is now, and bends after the player as the player
            // moves, so the farther it has flown the wider it may be off
            // its line; once there, it may be anywhere around it
            const float dx = Player.x - e.x, dy = Player.y - e.y;
            const float gap = std::sqrt(dx * dx + dy * dy);
            const float ux = gap > 0 ? dx / gap : 0.0f, uy = gap > 0 ? dy / gap : 0.0f;
            for (int k = 0; k <= kHorizon; ++k) {
                const float t = t0 + static_cast<float>(k) * kStep;
                if (t < harmlessFor || shielded(t)) continue;
                const float flown = speed * moving(0, t);
                const float along = std::min(flown, gap);
                const float radius = kReach + kFlyerSpread * flown;
                MarkDisc(&risk_[static_cast<size_t>(k) * kPlaces], e.x + ux * along, e.y + uy * along, radius, 1.0f);
            }
            continue;
        }
        tracks_.clear();
        int dir = e.dir;
        if (type == 5 && above <= 0) {
            const int sight = HunterSight(e);
            if (sight != DIR_NONE) dir = sight;
        }
        Track t = TrackOf(board_, e.x, e.y, dir);
        t.cool = std::max(0.0f, kWanderCool - (AppTime - e.decisionTime));
        tracks_.push_back(t);
        // on to each sample, in steps of at most a quarter cell: standing
        // while it drops or is frozen, then on its way
        float now = 0;
        auto advanceTo = [&](float to) {
            while (now < to - 1e-6f) {
                const float next = std::min(to, now + kStep);
                const float secs = next > landIn ? moving(std::max(now, landIn), next) : 0.0f;
                Advance(board_, type, tracks_, speed * secs / CellSize, next - now, scratch_);
                now = next;
            }
        };
        advanceTo(t0);
        for (int k = 0; k <= kHorizon; ++k) {
            const float at = t0 + static_cast<float>(k) * kStep;
            if (k > 0) advanceTo(at);
            if (at < harmlessFor || shielded(at)) continue;
            float* row = &risk_[static_cast<size_t>(k) * kPlaces];
            for (const Track& tr : tracks_) {
                BoardPoint pt = TrackPoint(tr);
                MarkDisc(row, pt.x, pt.y, kReach, tr.p);
            }
        }
    }
}

// The best first step from the centre of (c0, r0), reached t0 seconds from
// now: a direction, or kWait.
int Pilot::Plan(int c0, int r0, float t0, int heading) {
    ++plans;
    board_.Read();
    Forecast(t0);
    Targets(c0, r0);
    // how far each cell is from the first centre, in cells: a cell is in the
    // plan only from the step the player can be there
    dist_.fill(-1);
    {
        std::array<int, kCells> queue;
        int head = 0, tail = 0;
        dist_[At(c0, r0)] = 0;
        queue[tail++] = At(c0, r0);
        while (head < tail) {
            const int k = queue[head++];
            if (dist_[k] * 4 >= kHorizon) continue;
            const int c = k / N, r = k % N;
            for (int dir = 0; dir < 4; ++dir) {
                const int nc = c + kDc[dir], nr = r + kDr[dir];
                if (!board_.Open(nc, nr) || dist_[At(nc, nr)] >= 0) continue;
                dist_[At(nc, nr)] = dist_[k] + 1;
                queue[tail++] = At(nc, nr);
            }
        }
    }
    auto riskAt = [&](int k, int place) { return std::min(1.0f, risk_[static_cast<size_t>(k) * kPlaces + place]); };
    auto edgeRisk = [&](int c, int r, int dir, int k) {
        float s = 0;
        for (int j = 1; j <= 3 && k + j <= kHorizon; ++j) s += riskAt(k + j, MovePlace(c, r, dir, j));
        return s;
    };
    const float lambda = lambda_;
    for (int k = kHorizon; k >= 0; --k) {
        float* F = &f_[static_cast<size_t>(k) * kCells];
        float* Q = &q_[static_cast<size_t>(k) * kCells];
        for (int cell = 0; cell < kCells; ++cell) {
            const int d = dist_[cell];
            if (d < 0 || d * 4 > k) {
                F[cell] = Q[cell] = kFar;
                continue;
            }
            const int c = cell / N, r = cell % N;
            const float own = riskAt(k, cell);
            // the least risk from here to the end of the look ahead
            float future = k == kHorizon ? 0.0f : f_[static_cast<size_t>(k + 1) * kCells + cell];
            float best = k == kHorizon ? kFar : q_[static_cast<size_t>(k + 1) * kCells + cell];
            for (int dir = 0; dir < 4; ++dir) {
                const int nc = c + kDc[dir], nr = r + kDr[dir];
                if (!board_.Open(nc, nr)) continue;
                const float e = edgeRisk(c, r, dir, k);
                if (k + 4 <= kHorizon) {
                    const size_t next = static_cast<size_t>(k + 4) * kCells + At(nc, nr);
                    future = std::min(future, e + f_[next]);
                    best = std::min(best, lambda * e + q_[next]);
                } else {
                    future = std::min(future, e);
                }
            }
            F[cell] = own + future;
            const float here = lambda * future + static_cast<float>(k) * kStep + kCellTime * pull_[cell];
            Q[cell] = lambda * own + std::min(here, best);
        }
    }
    // the first step
    int choice = kWait;
    float value = kHorizon >= 1 ? q_[static_cast<size_t>(1) * kCells + At(c0, r0)] : kFar;
    value += 0.01f;  // standing still must be worth a little more than walking
    for (int pass = 0; pass < 2; ++pass)
        for (int dir = 0; dir < 4; ++dir) {
            // the way straight on first, so a tie keeps the player going
            if ((pass == 0) != (dir == heading)) continue;
            const int nc = c0 + kDc[dir], nr = r0 + kDr[dir];
            if (!board_.Open(nc, nr)) continue;
            float v = lambda * edgeRisk(c0, r0, dir, 0) + q_[static_cast<size_t>(4) * kCells + At(nc, nr)];
            if (heading != DIR_NONE && dir == OppositeDirection(heading)) v += kReverseCost;
            if (v < value) {
                value = v;
                choice = dir;
            }
        }
    return choice;
}

uint32_t Pilot::Keys(float dtNow, float dtNext) {
    if (Respawn != 1 || CrystalsLeft == 0 || LevelOutro != 1) return 0;
    const Cell cell = CellOf(Player.x, Player.y);
    if (cell.column > 16 || cell.row > 16) return 0;
    if (Dropping(Player)) {
        // dropping in: the keys count from the frame after the landing
        const float landIn = (Player.height - StandHeight) / FALL_SPEED;
        if (landIn > dtNow + 0.001f) return 0;
        const int choice = Plan(cell.column, cell.row, landIn, DIR_NONE);
        return choice == kWait ? 0u : (MOVE_LEFT << choice);
    }
    if (Player.dir == DIR_NONE) {
        // standing at a centre: think again every few frames
        if (waitFrames_ > 0) {
            --waitFrames_;
            return 0;
        }
        const int choice = Plan(cell.column, cell.row, 0, DIR_NONE);
        if (choice == kWait) {
            waitFrames_ = 3;
            return 0;
        }
        return MOVE_LEFT << choice;
    }
    waitFrames_ = 0;
    // moving: the centre ahead, and how far it is
    const int dir = Player.dir;
    BoardPoint centre = CellCentre(cell.column, cell.row);
    float along = 0;
    switch (dir) {
    case DIR_RIGHT: along = centre.x - Player.x; break;
    case DIR_LEFT: along = Player.x - centre.x; break;
    case DIR_UP: along = centre.y - Player.y; break;
    default: along = Player.y - centre.y; break;
    }
    int c0 = cell.column, r0 = cell.row;
    if (along < 0) {
        c0 += kDc[dir];
        r0 += kDr[dir];
        along += CellSize;
    }
    const float sNow = kPlayerSpeed * dtNow, sNext = kPlayerSpeed * dtNext;
    // passed in this frame: what to do there was decided a frame ago
    if (along <= sNow) return 0;
    // not the last frame to decide yet
    if (along > sNow + sNext) return 0;
    const int choice = Plan(c0, r0, along / kPlayerSpeed, dir);
    if (choice == kWait) return MOVE_STOP;
    if (choice == dir) return 0;
    return MOVE_LEFT << choice;
}

// How many times `name` was played since the log counted `since`.
uint32_t SamplesSince(uint32_t since, const char* name) {
    uint32_t n = 0;
    for (uint32_t i = since; i < GameSampleCount && GameSampleCount - i <= kGameSampleLogSize; ++i) {
        const char* s = GameSampleLog[i % kGameSampleLogSize];
        if (s && std::strcmp(s, name) == 0) ++n;
    }
    return n;
}

// The frame loop of a run: the autopilot's keys (or the given ones) into
// UpdateGameOn, until the level is finished or the last life lost.
AutopilotResult Run(const LevelData& level, uint32_t seed, uint32_t lives, const std::vector<uint8_t>* given,
                    const AutopilotSettings& settings) {
    std::vector<uint8_t>* keysOut = settings.keysOut;
    Sandbox sandbox;
    AutopilotResult result;
    result.seed = seed;
    StartRun(level, seed, lives);
    result.crystalsTotal = CrystalsTotal;
    std::unique_ptr<Pilot> pilot;
    if (!given) pilot = std::make_unique<Pilot>();
    uint32_t timeBonuses = 0;
    for (uint32_t i = 0; i < std::min<uint32_t>(level.bonusCount, MAX_LEVEL_ENTRIES); ++i)
        if (level.bonuses[i].kind == PICKUP_TIME) ++timeBonuses;
    // every run of the level ends by its clock at the latest; the flights between them
    const float longest = static_cast<float>(lives) * (60.0f + 30.0f * static_cast<float>(timeBonuses) + 8.0f) + 10;
    const uint32_t maxFrames = static_cast<uint32_t>(longest * 62);
    uint32_t clockMs = kAutopilotStartMs;
    uint32_t frame = 0;
    CrystalsLeft = CountCrystals();
    bool over = CrystalsLeft == 0;
    if (over) result.finished = result.clean = true;
    while (!over && frame < maxFrames) {
        const uint32_t ms = kAutopilotFrameMs[frame % 3];
        const uint32_t msNext = kAutopilotFrameMs[(frame + 1) % 3];
        uint32_t keys = 0;
        if (given) keys = frame < given->size() ? (*given)[frame] : 0;
        else keys = pilot->Keys(static_cast<float>(ms) * 0.001f, static_cast<float>(msNext) * 0.001f);
        if (keysOut) keysOut->push_back(static_cast<uint8_t>(keys));
        clockMs += ms;
        AppTime = static_cast<float>(clockMs) * 0.001f;
        const float wasRespawn = Respawn;
        const float limitBefore = TimeLimit, shieldBefore = ShieldStart, freezeBefore = FreezeStart;
        const uint32_t livesBefore = Player.lives, soundsBefore = GameSampleCount;
        UpdateGameOn(clockMs, keys);
        ++frame;
        // what happened in the frame: the rules' values, and the sounds they played
        const uint32_t bonusSounds = SamplesSince(soundsBefore, "getbonus.wav");
        if (bonusSounds) {
            if (TimeLimit > limitBefore) ++result.bonusesTaken[PICKUP_TIME];
            else if (ShieldStart != shieldBefore) ++result.bonusesTaken[PICKUP_SHIELD];
            else if (FreezeStart != freezeBefore) ++result.bonusesTaken[PICKUP_FREEZE];
            else if (Player.lives > livesBefore) ++result.bonusesTaken[PICKUP_LIVES];
            else ++result.bonusesTaken[PICKUP_POINTS];
        }
        result.enemiesDestroyed += SamplesSince(soundsBefore, "mondeath.wav");
        if (settings.onFrame) settings.onFrame(frame - 1, keys, settings.context);
        if (wasRespawn == 1 && Respawn != 1) {
            ++result.livesLost;
            if (TimeLeft == 0) {
                ++result.lostToTime;
            } else {
                // the enemy nearest to where the player was touched
                int type = 0;
                float best = kFar;
                for (uint32_t i = 0; i < EnemyCount; ++i) {
                    const Actor& e = Enemies[i];
                    const float d = Distance3(DeathPosition[0], DeathPosition[1], DeathPosition[2], e.x, e.y, e.height);
                    if (d < best) {
                        best = d;
                        type = e.type;
                    }
                }
                if (type >= 1 && type <= 5) ++result.lostToEnemy[type - 1];
            }
            if (Player.lives == 0) over = true;
        }
        if (CrystalsLeft == 0 && Respawn == 1) {
            result.finished = true;
            result.clean = result.livesLost == 0;
            over = true;
        }
    }
    result.crystalsLeft = CrystalsLeft;
    result.seconds = LevelTime;
    result.playedSeconds = static_cast<float>(clockMs - kAutopilotStartMs) * 0.001f;
    result.frames = frame;
    result.endHash = GameStateHash();
    ++g_totals.runs;
    g_totals.frames += frame;
    if (pilot) g_totals.plans += pilot->plans;
    return result;
}

}  // namespace

AutopilotResult PlayLevelByAutopilot(const LevelData& level, uint32_t seed, const AutopilotSettings& settings) {
    return Run(level, seed, settings.lives, nullptr, settings);
}

AutopilotResult PlayLevelKeys(const LevelData& level, uint32_t seed, const std::vector<uint8_t>& keys,
                              uint32_t lives) {
    AutopilotSettings settings;
    settings.lives = lives;
    return Run(level, seed, lives, &keys, settings);
}

const AutopilotCounters& AutopilotTotals() { return g_totals; }
