// Replays at the level of the rules: a game recorded as it is played (keys,
// clock, pauses, joystick, deaths, a level change) plays back to the same
// state at every frame, whatever an earlier game left behind; a replay that
// does not fit is refused or stopped, never played on into another game.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/utility.h"
#include "fixtures/game/level_builder.h"
#include "fixtures/game/replay_bot.h"
#include "fixtures/game/replay_check.h"
#include "game/replay.h"
#include "game/state_hash.h"
#include "platform/window.h"
#include "support/temp_dir.h"

namespace {

using namespace gametest;

Replay g_finished;
int g_finishedCount = 0;
void Capture(const Replay& r) {
    g_finished = r;
    ++g_finishedCount;
}

class ReplayTest : public qvtest::TempDirTest {
protected:
    void SetUp() override {
        qvtest::TempDirTest::SetUp();
        std::ifstream in(std::string(QV_FIXTURES) + "/game/replay_mission.dat", std::ios::binary);
        dir.Write("mission1.dat", std::string(std::istreambuf_iterator<char>(in), {}));
        ResetAll();
        ReplayFinishedHook = Capture;
        g_finished = Replay{};
        g_finishedCount = 0;
    }
    void TearDown() override {
        GameRecorder.Cancel();
        ReplayFinishedHook = nullptr;
        plat::script::Reset();
        qvtest::TempDirTest::TearDown();
    }

    // Plays a game of mission1.dat: the bot's keys, frames of 5 to 70 ms,
    // two pauses (a key and a lost focus), joystick moves, until the game
    // ends or `frames` frames have run. The state hash after every frame.
    std::vector<uint64_t> PlayAndRecord(int frames, uint32_t seed) {
        std::mt19937 rnd(seed);
        RandomSeed(seed);
        GameType = 1;
        EXPECT_EQ(NewGame(), 1);
        GameRecorder.Begin(0);
        std::vector<uint64_t> hashes;
        JoystickEnabled = JoystickPresent = 1;
        for (int i = 0; i < frames && CurrentScreen != SCREEN_GAME_END; ++i) {
            HoldDirection(BotStep());
            if (i == 300) PlayingScreenMessage(Msg::KeyDown, 'P', 0);  // the pause key
            if (i == 700) PauseGame();                                 // the window lost the focus
            if (CurrentScreen == SCREEN_PAUSE) {
                SetTime(NowMs + 2500);  // the pause menu stands a while, its frames run no game
                ResumeGame();
            }
            if (i % 97 == 50) {  // the stick: a move to the right, a button
                PlayingScreenMessage(Msg::Joy1Move, 0, static_cast<int32_t>(60000u | (32767u << 16)));
                PlayingScreenMessage(Msg::Joy1ButtonDown, 0x101, 0);
            }
            if (i % 131 == 7) PlayingScreenMessage(Msg::Joy1Move, 0, static_cast<int32_t>(32767u | (32767u << 16)));
            Frame(5 + rnd() % 66);
            hashes.push_back(GameStateHash());
        }
        HoldDirection(DIR_NONE);
        JoystickEnabled = JoystickPresent = 0;
        GameRecorder.Finish(REPLAY_END_QUIT);
        return hashes;
    }

    // What an earlier game may leave behind, which a replay must not depend on.
    static void Disturb() {
        ResetAll();
        SetTime(987654);
        RandomSeed(4242);
        for (auto& e : Enemies) e.decisionTime = 12345;
        for (float& s : EnemySpeed) s = 0;
        Levels[2].map[3][3] = 7;
        Levels[2].enemies[0].spawned = 1;
        Levels[5].bonuses[0].spawned = 1;  // a record mission1.dat does not have
        Score = 999;
        DeathPosition[0] = 4.5f;  // an earlier game's last death and end screen
        EndScreenStart = 321;
        JoystickEnabled = JoystickPresent = 0;
        plat::script::SetKeyHeld(Vk::Left, true);  // a key held during the playback changes nothing
    }
};

TEST_F(ReplayTest, PlaybackMatchesTheRecordedGameAtEveryFrame) {
    const std::vector<uint64_t> hashes = PlayAndRecord(6000, 7);
    ASSERT_EQ(g_finishedCount, 1);
    const Replay recorded = g_finished;
    EXPECT_EQ(recorded.end.frames, hashes.size());
    EXPECT_EQ(recorded.start.gameType, 1);
    EXPECT_EQ(recorded.start.fromSave, 0);
    int pauses = 0, resumes = 0, sticks = 0, checks = 0;
    for (const ReplayEvent& e : recorded.events) {
        pauses += e.kind == REPLAY_PAUSE;
        resumes += e.kind == REPLAY_RESUME;
        sticks += e.kind == REPLAY_STICK;
        checks += e.kind == REPLAY_CHECK;
    }
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(resumes, 2);
    EXPECT_GT(sticks, 0);  // the centred stick steers nothing and is not recorded
    EXPECT_EQ(checks, static_cast<int>(hashes.size() / kReplayCheckFrames));
    EXPECT_GT(recorded.end.score, 0u);

    Disturb();
    ExpectPlaybackMatches(recorded, hashes);
    EXPECT_EQ(Score, recorded.end.score);
}

TEST_F(ReplayTest, AGameToItsEndIsRecordedWithHowItEnded) {
    // the bot minds no enemy: it loses its lives (or finishes both levels)
    PlayAndRecord(60000, 11);
    ASSERT_EQ(g_finishedCount, 1);
    const Replay recorded = g_finished;
    ASSERT_TRUE(recorded.end.reason == REPLAY_END_OVER || recorded.end.reason == REPLAY_END_COMPLETED)
        << int(recorded.end.reason);
    EXPECT_EQ(recorded.end.completed, recorded.end.reason == REPLAY_END_COMPLETED ? 1 : 0);
    EXPECT_FALSE(GameRecorder.Active());

    Disturb();
    CReplayPlayback playback;
    std::string why;
    ASSERT_TRUE(playback.Begin(recorded, why)) << why;
    while (!playback.Done()) ASSERT_TRUE(playback.Step(why)) << why;
    EXPECT_EQ(CurrentScreen, SCREEN_GAME_END);
    EXPECT_TRUE(playback.Reproduced(why)) << why;
    // the end screen's fade starts from the recorded frame's clock, not from
    // a clock read outside the frame
    EXPECT_EQ(EndFadeClock, ClockNow);
}

TEST_F(ReplayTest, ASavedGameLoadedIsReplayedFromItsLevelScoreAndLives) {
    GameType = 1;
    ASSERT_EQ(NewGame(), 1);
    StartLevel(1);  // as the slot screen loads a save
    Score = 321;
    Player.lives = 40;  // enough for the bot to finish the level and go on to the next
    LevelStartSnapshot.score = 321;
    LevelStartSnapshot.lives = 40;
    GameRecorder.Begin(1);
    std::vector<uint64_t> hashes;
    int onLevel2 = 0;
    for (int i = 0; i < 40000 && onLevel2 < 300 && CurrentScreen == SCREEN_PLAYING; ++i) {
        HoldDirection(BotStep());
        Frame(16 + i % 3);
        hashes.push_back(GameStateHash());
        if (CurrentLevel == 2) ++onLevel2;
    }
    ASSERT_EQ(onLevel2, 300);
    GameRecorder.Finish(REPLAY_END_CLOSED);
    const Replay recorded = g_finished;
    EXPECT_EQ(recorded.start.fromSave, 1);
    EXPECT_EQ(recorded.start.level, 1u);
    EXPECT_EQ(recorded.start.score, 321u);
    EXPECT_EQ(recorded.start.lives, 40u);
    EXPECT_EQ(recorded.end.level, 2u);
    EXPECT_EQ(recorded.end.reason, REPLAY_END_CLOSED);

    Disturb();
    ExpectPlaybackMatches(recorded, hashes);
}

TEST_F(ReplayTest, ReplaysThatDoNotFitAreRefusedBeforeAnythingChanges) {
    PlayAndRecord(200, 3);
    const Replay recorded = g_finished;
    struct Case {
        const char* what;
        void (*change)(Replay&, qvtest::TempDir&);
        ReplayRefusal refusal;
    } cases[] = {
        {"another mission file",
         [](Replay&, qvtest::TempDir& d) {
             std::string text = d.Read("mission1.dat");
             text[text.find("PLAYER (1, 1)") + 8] = '2';
             d.Write("mission1.dat", text);
         },
         REPLAY_REFUSED_MISSION},
        {"no mission file", [](Replay&, qvtest::TempDir& d) { std::remove(d.File("mission1.dat").c_str()); },
         REPLAY_REFUSED_MISSION},
        {"other rules", [](Replay& r, qvtest::TempDir&) { r.rulesVersion = kReplayRulesVersion + 1; },
         REPLAY_REFUSED_VERSION},
        {"a game type that does not exist", [](Replay& r, qvtest::TempDir&) { r.start.gameType = 4; },
         REPLAY_REFUSED_START},
        {"a new game with a score", [](Replay& r, qvtest::TempDir&) { r.start.score = 5; }, REPLAY_REFUSED_START},
        {"a save beyond the campaign",
         [](Replay& r, qvtest::TempDir&) {
             r.start.fromSave = 1;
             r.start.level = 3;
         },
         REPLAY_REFUSED_START},
    };
    const std::string original = dir.Read("mission1.dat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("mission1.dat", original);
        Replay r = recorded;
        c.change(r, dir);
        ResetAll();
        GameType = 2;
        Score = 77;
        CReplayPlayback playback;
        std::string why;
        EXPECT_FALSE(playback.Begin(r, why));
        EXPECT_EQ(playback.Refusal(), c.refusal);
        EXPECT_FALSE(why.empty());
        EXPECT_TRUE(playback.Done());
        EXPECT_EQ(GameType, 2);  // nothing of the game changed
        EXPECT_EQ(Score, 77u);
        EXPECT_EQ(CurrentScreen, SCREEN_MAIN_MENU);
    }
}

TEST_F(ReplayTest, AReplayThatGoesAnotherWayIsStoppedWhereItShows) {
    PlayAndRecord(1200, 5);
    const Replay recorded = g_finished;
    struct Case {
        const char* what;
        void (*change)(Replay&);
        bool stepFails;  // else it plays to the end and differs there
    } cases[] = {
        {"other keys from frame 200 on",
         [](Replay& r) {
             int frame = 0;
             for (ReplayEvent& e : r.events)
                 if (e.kind == REPLAY_FRAME && ++frame > 200) {
                     const uint8_t k = e.keys;
                     const uint32_t swapped = ((k & MOVE_LEFT) ? uint32_t{MOVE_RIGHT} : 0u) |
                                              ((k & MOVE_RIGHT) ? uint32_t{MOVE_LEFT} : 0u) |
                                              ((k & MOVE_UP) ? uint32_t{MOVE_DOWN} : 0u) |
                                              ((k & MOVE_DOWN) ? uint32_t{MOVE_UP} : 0u);
                     e.keys = static_cast<uint8_t>(swapped);
                 }
         },
         true},
        {"a frame while paused",
         [](Replay& r) {
             for (size_t i = 0; i < r.events.size(); ++i)
                 if (r.events[i].kind == REPLAY_RESUME) {
                     r.events[i].kind = REPLAY_FRAME;
                     r.events[i].clockMs = r.events[i - 1].clockMs;
                     break;
                 }
         },
         true},
        {"a resume while playing",
         [](Replay& r) { r.events.insert(r.events.begin() + 3, ReplayEvent{REPLAY_RESUME}); }, true},
        {"an event of no kind", [](Replay& r) { r.events[5].kind = 9; }, true},
        {"another end", [](Replay& r) { r.end.stateHash ^= 1; }, false},
        {"another score at the end", [](Replay& r) { r.end.score += 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Replay r = recorded;
        c.change(r);
        ResetAll();
        CReplayPlayback playback;
        std::string why;
        ASSERT_TRUE(playback.Begin(r, why)) << why;
        bool failed = false;
        while (!playback.Done())
            if (!playback.Step(why)) {
                failed = true;
                break;
            }
        EXPECT_EQ(failed, c.stepFails) << why;
        EXPECT_TRUE(playback.Done());
        if (!failed) {
            EXPECT_FALSE(playback.Reproduced(why));
        }
        EXPECT_FALSE(why.empty());
    }
}

TEST_F(ReplayTest, RecordingFollowsTheGameAndOnlyIt) {
    GameType = 1;
    ASSERT_EQ(NewGame(), 1);
    // not recording: the rules run as before and note nothing
    Frames(3, 16);
    EXPECT_FALSE(GameRecorder.Active());
    EXPECT_EQ(g_finishedCount, 0);

    GameRecorder.Begin(0);
    ASSERT_TRUE(GameRecorder.Active());
    EXPECT_EQ(GameRecorder.Current().start.randomState, RandomState());
    Frames(2, 16);
    // the stick steers only when enabled and present; a centred stick steers nothing
    PlayingScreenMessage(Msg::Joy1Move, 0, static_cast<int32_t>(60000u | (32767u << 16)));
    JoystickEnabled = JoystickPresent = 1;
    PlayingScreenMessage(Msg::Joy1Move, 0, static_cast<int32_t>(32767u | (32767u << 16)));
    PlayingScreenMessage(Msg::Joy1Move, 0, static_cast<int32_t>(60000u | (32767u << 16)));
    PlayingScreenMessage(Msg::KeyDown, 'A', 0);  // no key of the playing screen
    const std::vector<ReplayEvent>& ev = GameRecorder.Current().events;
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].kind, REPLAY_FRAME);
    EXPECT_EQ(ev[2].kind, REPLAY_STICK);
    EXPECT_EQ(ev[2].lParam, static_cast<int32_t>(60000u | (32767u << 16)));
    // the frame records the clock and keys the rules read
    plat::script::SetKeyHeld(Vk::Numpad0 + 8, true);
    plat::script::SetKeyHeld(Vk::Clear, true);
    Frame(23);
    EXPECT_EQ(ev.back().kind, REPLAY_FRAME);
    EXPECT_EQ(ev.back().clockMs, NowMs);
    EXPECT_EQ(ev.back().appTime, AppTime);
    EXPECT_EQ(ev.back().keys, MOVE_UP | MOVE_STOP);
    EXPECT_EQ(Player.wantDir, DIR_UP);

    // a game loaded over it ends it; the new one records from its own start
    GameRecorder.Begin(1);
    EXPECT_EQ(g_finishedCount, 1);
    EXPECT_EQ(g_finished.end.reason, REPLAY_END_LOADED);
    EXPECT_EQ(g_finished.end.frames, 3u);
    EXPECT_TRUE(GameRecorder.Active());
    EXPECT_TRUE(GameRecorder.Current().events.empty());
    GameRecorder.Finish(REPLAY_END_QUIT);
    GameRecorder.Finish(REPLAY_END_QUIT);  // once only
    EXPECT_EQ(g_finishedCount, 2);
}

TEST_F(ReplayTest, ANewGameStartsFromNothingAnEarlierGameLeft) {
    GameType = 1;
    ASSERT_EQ(NewGame(), 1);
    for (auto& e : Enemies) e.decisionTime = 55;
    EnemySpeed[1] = 0;
    Levels[7].enemyCount = 3;  // a record the file does not have
    KillPlayer();              // a death, then the end screen
    EndScreenStart = 30;
    ASSERT_EQ(NewGame(), 1);
    for (const auto& e : Enemies) ASSERT_EQ(e.decisionTime, 0.0f);
    for (float d : DeathPosition) EXPECT_EQ(d, 0.0f);
    EXPECT_EQ(EndScreenStart, 0.0f);
    for (int t = 0; t < 5; ++t) EXPECT_EQ(EnemySpeed[t], EnemyBaseSpeed[t]);
    EXPECT_EQ(Levels[7].enemyCount, 0u);
    EXPECT_EQ(LevelCount, 2u);

    // a file giving no level leaves every record as it was
    Levels[2].enemyCount = 4;
    dir.Write("mission1.dat", "no levels here\n");
    EXPECT_EQ(NewGame(), 0);
    EXPECT_EQ(Levels[2].enemyCount, 4u);
    EXPECT_EQ(LevelCount, 2u);
}

// A game played after another one that lost every life goes, frame by frame,
// exactly as the same game played first in the run: what a replay recorded
// in one run gives in any other.
TEST_F(ReplayTest, AGameAfterALostOneGoesAsTheFirstGameOfTheRun) {
    SetTime(10000);
    const std::vector<uint64_t> first = PlayAndRecord(900, 11);
    ASSERT_FALSE(first.empty());

    GameType = 1;
    ASSERT_EQ(NewGame(), 1);
    Land();
    for (int i = 0; i < 20000 && CurrentScreen != SCREEN_GAME_END; ++i) {
        if (Respawn == 1 && LevelIntro == 1 && Player.lives > 0) KillPlayer();
        Frame(20);
    }
    ASSERT_EQ(CurrentScreen, SCREEN_GAME_END);

    SetTime(10000);
    const std::vector<uint64_t> again = PlayAndRecord(900, 11);
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(again[i], first[i]) << "frame " << i;
}

TEST_F(ReplayTest, TheStateHashSeesEveryPartOfTheGame) {
    auto play = [] {
        ResetAll();
        GameType = 1;
        ASSERT_EQ(NewGame(), 1);
        RandomSeed(9);
        Frames(400, 20);
    };
    play();
    ASSERT_GT(EnemyCount, 0u);
    ASSERT_GT(PickupCount, 0u);
    const uint64_t base = GameStateHash();
    EXPECT_EQ(GameStateHash(), base);
    struct Case {
        const char* what;
        void (*change)();
    } cases[] = {
        {"player x", [] { Player.x += 1e-6f; }},
        {"wish", [] { Player.wantDir = Player.wantDir == DIR_UP ? DIR_DOWN : DIR_UP; }},
        {"score", [] { ++Score; }},
        {"lives", [] { ++Player.lives; }},
        {"crystals left", [] { ++CrystalsLeft; }},
        {"time left", [] { TimeLeft += 0.5f; }},
        {"level start", [] { LevelStartTime -= 1; }},
        {"enemy heading", [] { Enemies[0].angle += 0.01f; }},
        {"decision time of a free slot", [] { Enemies[EnemyCount].decisionTime = 3; }},
        {"pickup", [] { Pickups[0].presence = 0.5f; }},
        {"bonus spawned", [] { Levels[1].bonuses[5].spawned ^= 1; }},
        {"bridge", [] { Levels[1].bridges[0].lowered ^= 1; }},
        {"shield", [] { ShieldStart = LevelTime; }},
        {"random", [] { RandomNext(); }},
        {"clock", [] { ClockPrev += 0.001f; }},
        {"screen", [] { CurrentScreen = SCREEN_PAUSE; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play();
        ASSERT_EQ(GameStateHash(), base);  // the same game is the same state
        c.change();
        EXPECT_NE(GameStateHash(), base);
    }
}

// A game over saves and loads is recorded in parts; joined, they play the
// whole game: the first part up to where its saved level began (its state
// checked there), then each loaded game from its save. A part that does not
// lead to the save the next one loaded is refused or stopped.
TEST_F(ReplayTest, ThePartsOfAGamePlayedOverItsSavesAndLoadsPlayJoined) {
    std::vector<Replay> parts;
    ReplayFinishedHook = [](const Replay& r) { Capture(r); };
    // the slot screen's load: the level of the save restarted with its score and lives
    auto load = [](const LevelSnapshot& save, uint32_t record, int64_t savedAt) {
        GameRecorder.Finish(REPLAY_END_LOADED);
        GameType = save.gameType;
        ASSERT_EQ(NewGame(), 1);
        StartLevel(static_cast<uint32_t>(save.level));
        Score = static_cast<uint32_t>(save.score);
        Player.lives = static_cast<uint32_t>(save.lives);
        LevelStartSnapshot.score = save.score;
        LevelStartSnapshot.lives = save.lives;
        GameRecorder.Begin(1, record, savedAt);
    };
    // part 1: a game (loaded with lives enough for the bot) that reaches level 2
    GameType = 1;
    ASSERT_EQ(NewGame(), 1);
    StartLevel(1);
    Score = 321;
    Player.lives = 40;
    LevelStartSnapshot.score = 321;
    LevelStartSnapshot.lives = 40;
    GameRecorder.Begin(1);
    std::vector<uint64_t> whole;  // the state after each frame of the game as a player sees it
    size_t framesToLevel2 = 0;
    for (int i = 0; i < 40000 && CurrentLevel < 2; ++i) {
        HoldDirection(BotStep());
        Frame(16 + i % 3);
        whole.push_back(GameStateHash());
    }
    ASSERT_EQ(CurrentLevel, 2u);
    framesToLevel2 = whole.size();
    Frames(40, 17);  // the saved level has begun a while ago
    const LevelSnapshot save1 = LevelStartSnapshot;
    GameRecorder.NoteSave(0x5A5A0001u, 1767225600, save1);
    LevelSnapshot notThisGame = save1;
    notThisGame.score += 1;
    GameRecorder.NoteSave(0x5A5A0002u, 1767225601, notThisGame);  // not a level start of this game: no mark
    Frames(300, 16);  // played on after the save, which the joined game leaves out
    // part 2: that save loaded; saved again at once (at its start), and loaded again
    load(save1, 0x5A5A0001u, 1767225600);
    ASSERT_EQ(g_finishedCount, 1);
    parts.push_back(g_finished);
    ASSERT_EQ(parts[0].saves.size(), 1u);
    EXPECT_EQ(parts[0].saves[0].level, 2u);
    const LevelSnapshot save2 = LevelStartSnapshot;
    GameRecorder.NoteSave(0x5A5A0003u, 1767225700, save2);
    load(save2, 0x5A5A0003u, 1767225700);
    parts.push_back(g_finished);
    EXPECT_EQ(parts[1].end.frames, 0u);
    ASSERT_EQ(parts[1].saves.size(), 1u);
    EXPECT_EQ(parts[1].saves[0].events, 0u);  // saved at its very start
    // part 3 plays on to where the window closed
    for (int i = 0; i < 500 && CurrentScreen == SCREEN_PLAYING; ++i) {
        HoldDirection(BotStep());
        Frame(15 + i % 4);
        whole.push_back(GameStateHash());
    }
    HoldDirection(DIR_NONE);
    GameRecorder.Finish(REPLAY_END_CLOSED);
    parts.push_back(g_finished);
    ASSERT_NE(SaveMarkOf(parts[0], parts[1]), nullptr);
    ASSERT_NE(SaveMarkOf(parts[1], parts[2]), nullptr);
    EXPECT_EQ(SaveMarkOf(parts[0], parts[2]), nullptr);

    // joined: part 1's frames to its level 2 start, then part 3's; the state at every frame
    Disturb();
    CReplayPlayback playback;
    std::string why;
    ASSERT_TRUE(playback.BeginJoined(parts, why)) << why;
    EXPECT_EQ(playback.PartCount(), 3u);
    EXPECT_EQ(Score, 321u);  // from the start of the first part
    size_t frame = 0;
    int joins = 0;
    while (!playback.Done()) {
        const uint8_t kind = playback.Peek()->kind;
        ASSERT_TRUE(playback.Step(why)) << why << " at frame " << frame;
        if (kind == REPLAY_JOIN) {
            ++joins;
            EXPECT_EQ(frame, framesToLevel2);  // both joins come at the level 2 start
            EXPECT_EQ(CurrentLevel, 2u);
            EXPECT_EQ(Score, static_cast<uint32_t>(save1.score));
        }
        if (kind != REPLAY_FRAME) continue;
        ASSERT_LT(frame, whole.size());
        ASSERT_EQ(GameStateHash(), whole[frame]) << "frame " << frame;
        ++frame;
    }
    EXPECT_EQ(joins, 2);
    EXPECT_EQ(frame, whole.size());
    EXPECT_EQ(playback.Frames(), whole.size());
    EXPECT_TRUE(playback.Reproduced(why)) << why;

    // parts that do not join are refused; a part that does not reach its save stops there
    struct Case {
        const char* what;
        void (*change)(std::vector<Replay>&);
        bool refused;
    } cases[] = {
        {"another save's time", [](std::vector<Replay>& p) { p[2].start.savedAt += 1; }, true},
        {"the save's level start elsewhere", [](std::vector<Replay>& p) { p[0].saves[0].score += 5; }, true},
        {"not in the order played", [](std::vector<Replay>& p) { std::swap(p[0], p[1]); }, true},
        {"another state where the saved level began", [](std::vector<Replay>& p) { p[0].saves[0].stateHash ^= 1; },
         false},
        {"the saved level begun one frame late", [](std::vector<Replay>& p) { p[0].saves[0].events += 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Replay> p = parts;
        c.change(p);
        ResetAll();
        CReplayPlayback bad;
        why.clear();
        if (c.refused) {
            EXPECT_FALSE(bad.BeginJoined(p, why));
            EXPECT_EQ(bad.Refusal(), REPLAY_REFUSED_START);
            EXPECT_FALSE(why.empty());
            continue;
        }
        ASSERT_TRUE(bad.BeginJoined(p, why)) << why;
        bool stopped = false;
        while (!bad.Done())
            if (!bad.Step(why)) {
                stopped = true;
                break;
            }
        EXPECT_TRUE(stopped);
        EXPECT_NE(why.find("does not reach the saved game"), std::string::npos) << why;
        EXPECT_EQ(bad.Part(), 0u);
    }
}

}  // namespace
