/*
 * Records a game as a list of events and feeds those events back through the same rules. Clock and
 * key readings pass through RuleClockMs and RuleMoveKeys, which take live values unless g_playing
 * points to an event, and keep the last reading for the recorder. The recorder is begun once a
 * game has started, collects events through its Note methods and hands the result over in Finish.
 * Playback checks its parts before starting the first, then Step applies one event per call and
 * changes parts at a join. Both work on the game's globals, so a running recording is finished
 * before playback takes them over.
 */
#include "game/replay.h"

#include <cstdio>
#include <ctime>

#include "core/fixed_text.h"
#include "core/log.h"
#include "core/shell.h"
#include "core/utility.h"
#include "game/campaign.h"
#include "game/level_data.h"
#include "game/player.h"
#include "game/session.h"
#include "game/state_hash.h"
#include "game/update.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/window.h"

CReplayRecorder GameRecorder;
void (*ReplayFinishedHook)(const Replay& replay) = nullptr;

namespace {

// The event whose readings the frame running now takes (a playback), or null.
const ReplayEvent* g_playing = nullptr;
// The readings RuleClockMs and RuleMoveKeys last gave out. NoteFrame stores these instead of
// reading again, since a second reading could differ from the one the frame was played with.
uint32_t g_lastClockMs = 0;
uint32_t g_lastKeys = 0;

// Two or three keys with the same effect; c = -1 means there is no third key.
bool Held(int a, int b, int c = -1) {
    return plat::IsKeyDown(a) || plat::IsKeyDown(b) || (c >= 0 && plat::IsKeyDown(c));
}

// Opposite directions held together set both bits; nothing is resolved here, so a recording keeps
// exactly what was held.
uint32_t KeyboardMoveKeys() {
    uint32_t keys = 0;
    if (Held(Vk::Space, Vk::Numpad0 + 5, Vk::Clear)) keys |= MOVE_STOP;
    if (Held(Vk::Left, Vk::Numpad0 + 4)) keys |= MOVE_LEFT;
    if (Held(Vk::Right, Vk::Numpad0 + 6)) keys |= MOVE_RIGHT;
    if (Held(Vk::Up, Vk::Numpad0 + 8)) keys |= MOVE_UP;
    if (Held(Vk::Down, Vk::Numpad0 + 2)) keys |= MOVE_DOWN;
    return keys;
}

// Where the game stands, as the end of a replay records it.
ReplayEnd EndNow(uint8_t reason, uint32_t frames) {
    ReplayEnd end;
    end.reason = reason;
    end.completed = GameCompleted;
    end.frames = frames;
    end.score = Score;
    end.level = CurrentLevel;
    end.lives = Player.lives;
    end.stateHash = GameStateHash();
    return end;
}

bool SameStart(const LevelSnapshot& a, const LevelSnapshot& b) {
    return a.gameType == b.gameType && a.level == b.level && a.score == b.score && a.lives == b.lives;
}

// The record check and time name the save; the other four fields make sure that the start loaded
// from it is the one the mark describes.
bool MarkFits(const ReplaySaveMark& m, const ReplayStart& s) {
    return m.record == s.savedRecord && m.savedAt == s.savedAt && m.gameType == s.gameType && m.level == s.level &&
           m.score == s.score && m.lives == s.lives;
}

}  // namespace

// Returns the first mark that fits. The pointer leads into earlier.saves, so it holds only as long
// as that vector is left alone; BeginJoined copies the mark.
const ReplaySaveMark* SaveMarkOf(const Replay& earlier, const Replay& later) {
    const ReplayStart& s = later.start;
    // Without a known save time there is nothing to match a mark by, so such a game cannot be
    // joined to an earlier one.
    if (!s.fromSave || s.savedAt <= 0) return nullptr;
    const ReplayStart& e = earlier.start;
    if (e.campaignId != s.campaignId) return nullptr;  // a save of another player's campaign
    for (const ReplaySaveMark& m : earlier.saves) {
        // The mark's event count becomes the playback's limit_, so it may equal the number of
        // events but not pass it: with 1000 events a mark at 1000 is usable, one at 1001 would
        // read past the end.
        if (!MarkFits(m, s) || m.events > earlier.events.size()) continue;
        // saved before the earlier game's first frame: its own start is the save
        if (m.events == 0 && (e.gameType != m.gameType || e.level != m.level || e.score != m.score ||
                              e.lives != m.lives))
            continue;
        return &m;
    }
    return nullptr;
}

uint32_t RuleClockMs() {
    g_lastClockMs = g_playing ? g_playing->clockMs : plat::Milliseconds();
    return g_lastClockMs;
}

uint32_t RuleMoveKeys() {
    // The mask drops bits of a stored event that stand for no movement key; the live keys have
    // none.
    g_lastKeys = g_playing ? (g_playing->keys & MOVE_ALL) : KeyboardMoveKeys();
    return g_lastKeys;
}

// g_playing points to a local event while the frame runs, so it must be put back before returning.
// Keeping the outer value instead of setting null lets this be called while another event is being
// played.
void UpdateGameOn(uint32_t clockMs, uint32_t keys) {
    ReplayEvent e;
    e.kind = REPLAY_FRAME;
    e.appTime = AppTime;
    e.clockMs = clockMs;
    e.keys = static_cast<uint8_t>(keys & MOVE_ALL);
    const ReplayEvent* outer = g_playing;
    g_playing = &e;
    UpdateGame();
    g_playing = outer;
}

// Both results are zeroed first, so a missing name or an unreadable file leaves 0 and 0 along with
// false.
bool MissionFileChecksum(int gameType, uint64_t& checksum, uint32_t& size) {
    const std::string name = MissionFilePath(gameType);
    std::vector<uint8_t> bytes;
    checksum = 0;
    size = 0;
    if (name.empty() || !plat::ReadWholeFile(name.c_str(), bytes)) return false;
    checksum = Fnv1a64(bytes.data(), bytes.size());
    size = static_cast<uint32_t>(bytes.size());
    return true;
}

// ---- recording ---------------------------------------------------------------

void CReplayRecorder::Begin(int fromSave, uint32_t savedRecord, int64_t savedAt) {
    if (active_) Finish(REPLAY_END_LOADED);
    replay_ = Replay{};
    ReplayStart& s = replay_.start;
    s.gameType = GameType;
    s.fromSave = fromSave ? 1 : 0;
    s.level = CurrentLevel;
    s.score = Score;
    s.lives = Player.lives;
    s.appTime = AppTime;
    // Taken after the game has started. StartPart seeds with it at the same point, after its own
    // start, so numbers drawn while starting do not matter.
    s.randomState = RandomState();
    MissionFileChecksum(GameType, s.missionChecksum, s.missionSize);
    if (GameType == kCampaignGameType) s.campaignId = CurrentCampaign.ini.id;
    if (fromSave && savedAt > 0) {
        s.savedRecord = savedRecord;
        s.savedAt = savedAt;
    }
    replay_.events.reserve(4096);
    active_ = true;
    // The game's first level began before any event: its start is the
    // recording's own (what an earlier game of the run left in values the
    // first frame sets is in the state hash, so none is taken here).
    NoteLevelStart();
    // NoteLevelStart has just stored a real hash; it is replaced by 0 here. Join does not compare
    // the hash of a mark with 0 events, only the level start.
    levelStartHash_ = 0;
}

// The level being played began here (a save made during it holds this start).
void CReplayRecorder::NoteLevelStart() {
    // NoteFrame calls this after pushing the frame that began the level, so the count includes
    // that frame. If frame 256 of a recording with no other events starts a level, the mark is 256
    // and the state check pushed next, at index 256, lies beyond it.
    levelStart_ = LevelStartSnapshot;
    levelStartEvents_ = static_cast<uint32_t>(replay_.events.size());
    levelStartHash_ = GameStateHash();
}

void CReplayRecorder::NoteSave(uint32_t record, int64_t savedAt, const LevelSnapshot& saved) {
    // A mark without a time could not be found again by SaveMarkOf, so it is not kept. Once the
    // list is full, later saves go unnoted but the recording goes on.
    if (!active_ || savedAt <= 0 || replay_.saves.size() >= kReplayMaxSaves) return;
    if (!SameStart(saved, levelStart_)) return;  // not a level start of this game
    ReplaySaveMark m;
    m.record = record;
    m.savedAt = savedAt;
    // The count at the level's start, not at the moment of saving: if the level began after 3000
    // events and the save came after 4500, the mark says 3000.
    m.events = levelStartEvents_;
    m.stateHash = levelStartHash_;
    m.gameType = saved.gameType;
    m.level = static_cast<uint32_t>(saved.level);
    m.score = static_cast<uint32_t>(saved.score);
    m.lives = static_cast<uint32_t>(saved.lives);
    replay_.saves.push_back(m);
}

// At the limit this cancels the recording instead of adding the event, so a caller that goes on
// afterwards has to test active_ again.
void CReplayRecorder::Push(const ReplayEvent& e) {
    if (replay_.events.size() >= kReplayMaxEvents) {
        LogMessage("WARNING: the game has run too long to be recorded; its replay is dropped");
        Cancel();
        return;
    }
    replay_.events.push_back(e);
}

void CReplayRecorder::NoteFrame() {
    if (!active_) return;
    ReplayEvent e;
    e.kind = REPLAY_FRAME;
    e.appTime = AppTime;
    // Along with the keys below, the reading this frame was played with, not a new one.
    e.clockMs = g_lastClockMs;
    e.keys = static_cast<uint8_t>(g_lastKeys);
    Push(e);
    // Push may have cancelled the recording; going on would count a frame and note a level start
    // for events that are gone.
    if (!active_) return;
    ++replay_.end.frames;
    // the frame started the next level (its start is what a save keeps)
    if (!SameStart(LevelStartSnapshot, levelStart_)) NoteLevelStart();
    // Falls after frames 256, 512 and so on. A playback that first goes astray in frame 300 is
    // therefore caught by the check after frame 512, if its state still differs then.
    if (replay_.end.frames % kReplayCheckFrames == 0) {
        ReplayEvent c;
        c.kind = REPLAY_CHECK;
        c.hash = GameStateHash();
        Push(c);
    }
    // Tested after the frame has been pushed and counted, so the frame that ended the game is part
    // of the recording. active_ is tested again because pushing the check may have cancelled it.
    if (active_ && CurrentScreen == SCREEN_GAME_END)
        Finish(GameCompleted ? REPLAY_END_COMPLETED : REPLAY_END_OVER);
}

void CReplayRecorder::NoteStick(uint32_t message, uint32_t wParam, int32_t lParam) {
    if (!active_) return;
    ReplayEvent e;
    e.kind = REPLAY_STICK;
    e.message = message;
    e.wParam = wParam;
    e.lParam = lParam;
    Push(e);
}

// No time is stored: a playback pauses at the AppTime left by the events before, or by the start.
void CReplayRecorder::NotePause() {
    if (!active_) return;
    ReplayEvent e;
    e.kind = REPLAY_PAUSE;
    Push(e);
}

void CReplayRecorder::NoteResume() {
    if (!active_) return;
    ReplayEvent e;
    e.kind = REPLAY_RESUME;
    // AppTime may have moved on during the pause, so Step sets this value before it resumes the
    // game.
    e.appTime = AppTime;
    Push(e);
}

// active_ is cleared before the hook runs, so a Finish called from inside the hook does nothing.
// The hook gets a reference whose events and saves are emptied right after it returns; it must
// copy whatever it wants to keep.
void CReplayRecorder::Finish(uint8_t reason) {
    if (!active_) return;
    active_ = false;
    replay_.end = EndNow(reason, replay_.end.frames);
    replay_.recordedAt = static_cast<uint64_t>(std::time(nullptr));
    if (ReplayFinishedHook) ReplayFinishedHook(replay_);
    replay_.events.clear();
    // clear alone keeps the capacity, which can be large after a long game; this asks for the
    // memory back.
    replay_.events.shrink_to_fit();
    replay_.saves.clear();
}

void CReplayRecorder::Cancel() {
    active_ = false;
    replay_.events.clear();
    replay_.events.shrink_to_fit();
    replay_.saves.clear();
}

// ---- playback ----------------------------------------------------------------

bool CReplayPlayback::Refuse(ReplayRefusal kind, std::string& why, const std::string& text) {
    refusal_ = kind;
    why = text;
    return false;
}

// Whether a replay can be played here: its rules, its campaign's mission
// file, a start a game can have.
bool CReplayPlayback::Playable(const Replay& replay, std::string& why) {
    // Reads the game but does not change it; only refusal_ and why are written. The game type is
    // range-checked before it is used to find a mission file.
    const ReplayStart& s = replay.start;
    if (replay.rulesVersion != kReplayRulesVersion)
        return Refuse(REPLAY_REFUSED_VERSION, why, "the replay was recorded by another version of the game's rules");
    // The last test refuses two mismatches at once: a campaign type without an id (true == true)
    // and another type that carries an id (false == false).
    if (s.gameType < 1 || s.gameType > kCampaignGameType || (s.gameType == kCampaignGameType) == s.campaignId.empty())
        return Refuse(REPLAY_REFUSED_START, why, "the replay names a game type that does not exist");
    // a player's campaign: the one being played must be the replay's
    if (s.gameType == kCampaignGameType && (!CampaignEntered() || CurrentCampaign.ini.id != s.campaignId))
        return Refuse(REPLAY_REFUSED_CAMPAIGN, why,
                      "the replay was recorded in the campaign '" + s.campaignId + "', which is not installed");
    uint64_t checksum = 0;
    uint32_t size = 0;
    const std::string name =
        s.gameType == kCampaignGameType ? "of the campaign '" + s.campaignId + "'" : MissionFilePath(s.gameType);
    if (!MissionFileChecksum(s.gameType, checksum, size))
        return Refuse(REPLAY_REFUSED_MISSION, why, std::string("the mission file ") + name + " cannot be read");
    if (checksum != s.missionChecksum || size != s.missionSize)
        return Refuse(REPLAY_REFUSED_MISSION, why,
                      std::string("the replay was recorded with another mission file ") + name +
                          " (its levels differ from the ones here)");
    // StartPart applies level, score and lives only to a saved game, so other values in a new game
    // would be silently ignored; they are refused here instead.
    if (!s.fromSave && (s.level != 1 || s.score != 0 || s.lives != 3))
        return Refuse(REPLAY_REFUSED_START, why, "the replay's start does not fit a new game");
    // The level must exist in the mission file as it is here: level 12 is refused when the file
    // has 10 levels. 0 lives are refused too, but the score may be anything.
    if (s.fromSave &&
        (s.level < 1 || s.level > 50 || s.lives < 1 || s.level > MissionLevelCount(s.gameType)))
        return Refuse(REPLAY_REFUSED_START, why, "the replay starts from a saved level its campaign does not have");
    return true;
}

// Starts the game of a part as it was started.
bool CReplayPlayback::StartPart(size_t part, std::string& why) {
    const ReplayStart& s = parts_[part].start;
    // NewGame loads the file of the current GameType, and placing the player takes AppTime as the
    // level's start time, so both are set before it. The old values are kept because NewGame can
    // fail, and then the game on screen goes on.
    const int32_t previousType = GameType;
    const float previousTime = AppTime;
    GameType = s.gameType;
    AppTime = s.appTime;
    if (NewGame() != 1) {
        GameType = previousType;
        AppTime = previousTime;
        return Refuse(REPLAY_REFUSED_MISSION, why,
                      std::string("the mission file ") + MissionFilePath(s.gameType) + " holds no level");
    }
    if (s.fromSave) {  // as the slot screen loads a saved game
        // StartLevel takes its snapshot from the new game's score 0 and 3 lives. For a save with
        // score 1200 and 2 lives, both the live values and the snapshot have to be corrected
        // afterwards, or a later comparison of level starts would fail.
        StartLevel(s.level);
        Score = s.score;
        Player.lives = s.lives;
        LevelStartSnapshot.score = static_cast<int32_t>(s.score);
        LevelStartSnapshot.lives = static_cast<int32_t>(s.lives);
    }
    // Must follow NewGame and StartLevel, so that nothing drawn there shifts the numbers the first
    // frame gets.
    RandomSeed(s.randomState);
    part_ = part;
    next_ = 0;
    frames_ = 0;
    const bool last = part + 1 >= parts_.size();
    // The last part plays all its events, an earlier one only those before its mark: with 5000
    // events and a mark at 3200, indices 0 to 3199 are played and the rest is left out.
    limit_ = last ? parts_[part].events.size() : joins_[part].events;
    if (!last) {
        join_ = ReplayEvent{};
        join_.kind = REPLAY_JOIN;
        join_.appTime = parts_[part + 1].start.appTime;
    }
    return true;
}

bool CReplayPlayback::Begin(const Replay& replay, std::string& why) {
    return BeginJoined(std::vector<Replay>{replay}, why);
}

bool CReplayPlayback::BeginJoined(std::vector<Replay> parts, std::string& why) {
    // The parts and their joins are checked before anything is touched, so a refusal up to the end
    // of the loop leaves both the game and a running recording as they were.
    refusal_ = REPLAY_REFUSED_NONE;
    if (parts.empty()) return Refuse(REPLAY_REFUSED_START, why, "the replay has no part");
    std::vector<ReplaySaveMark> joins;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!Playable(parts[i], why)) return false;
        if (i + 1 < parts.size()) {
            const ReplaySaveMark* m = SaveMarkOf(parts[i], parts[i + 1]);
            if (!m) return Refuse(REPLAY_REFUSED_START, why, "the parts of the replay do not join");
            joins.push_back(*m);
        }
    }
    // a recording left running would get the replay's game as its own
    GameRecorder.Finish(REPLAY_END_QUIT);
    const std::vector<Replay> previous = std::move(parts_);
    parts_ = std::move(parts);
    joins_ = std::move(joins);
    if (!StartPart(0, why)) {
        // StartPart changes part_ only once NewGame has succeeded, so part_ still fits the parts
        // put back here and Current stays within them.
        parts_ = previous;
        stopped_ = true;
        return false;
    }
    totalFrames_ = 0;
    stopped_ = false;
    return true;
}

// The part played so far has reached the level start its save holds: the
// game must stand as it stood then; the next part goes on from the save.
bool CReplayPlayback::Join(std::string& why) {
    const ReplaySaveMark& m = joins_[part_];
    // The mark's values in snapshot form, so that SameStart can compare them with the level start
    // the game has reached.
    LevelSnapshot want;
    want.gameType = m.gameType;
    want.level = static_cast<int32_t>(m.level);
    want.score = static_cast<int32_t>(m.score);
    want.lives = static_cast<int32_t>(m.lives);
    // (a save made before the part's first frame holds the part's own start)
    if ((m.events > 0 && GameStateHash() != m.stateHash) || !SameStart(LevelStartSnapshot, want)) {
        FixedText<160> problem;
        problem.format("part %u of the game does not reach the saved game part %u was loaded from",
                       static_cast<unsigned>(part_ + 1), static_cast<unsigned>(part_ + 2));
        why = problem.c_str();
        stopped_ = true;
        return false;
    }
    if (!StartPart(part_ + 1, why)) {
        stopped_ = true;
        return false;
    }
    return true;
}

// The pointer leads into this object's own data and is good until the next Step or Begin.
const ReplayEvent* CReplayPlayback::Peek() const {
    if (Done()) return nullptr;
    return next_ >= limit_ ? &join_ : &parts_[part_].events[next_];
}

bool CReplayPlayback::Step(std::string& why) {
    // With nothing left to play the answer is also false, but why stays untouched; a failure fills
    // it in.
    if (Done()) return false;
    // A join counts as a step of its own and plays no frame.
    if (next_ >= limit_) return Join(why);
    const ReplayEvent& e = parts_[part_].events[next_];
    FixedText<160> problem;
    switch (e.kind) {
    case REPLAY_FRAME:
        if (CurrentScreen != SCREEN_PLAYING) {
            problem.format("a frame of play comes while the game is not being played (after frame %u)", frames_);
            break;
        }
        AppTime = e.appTime;
        // Set only around UpdateGame, so that clock and key readings outside a played frame are
        // live again.
        g_playing = &e;
        UpdateGame();
        g_playing = nullptr;
        ++frames_;
        ++totalFrames_;
        break;
    case REPLAY_STICK: {
        if (CurrentScreen != SCREEN_PLAYING) {
            problem.format("the joystick steers while the game is not being played (after frame %u)", frames_);
            break;
        }
        // The message was recorded because it steered, so the joystick is switched on for this one
        // call, whatever this machine has, and the player's own settings are put back after it.
        const int enabled = JoystickEnabled, present = JoystickPresent;
        JoystickEnabled = JoystickPresent = 1;
        PlayingScreenMessage(e.message, e.wParam, e.lParam);
        JoystickEnabled = enabled;
        JoystickPresent = present;
        break;
    }
    case REPLAY_PAUSE:
        if (CurrentScreen != SCREEN_PLAYING) {
            problem.format("the game pauses while it is not being played (after frame %u)", frames_);
            break;
        }
        PauseGame();
        break;
    case REPLAY_RESUME:
        if (CurrentScreen != SCREEN_PAUSE) {
            problem.format("the game resumes while it is not paused (after frame %u)", frames_);
            break;
        }
        AppTime = e.appTime;
        ResumeGame();
        break;
    case REPLAY_CHECK:
        // A check only compares and leaves the game as it is. frames_ counts the frames already
        // played in this part, which tells where the two games parted.
        if (GameStateHash() != e.hash)
            problem.format("the game went another way than recorded, before frame %u", frames_);
        break;
    // A stored REPLAY_JOIN ends up here as well: joins come from limit_, not from the event list.
    default:
        problem.format("an event of unknown kind %u", static_cast<unsigned>(e.kind));
        break;
    }
    // Moves on after a failed event too; stopped_ is what keeps a failed playback from continuing.
    ++next_;
    if (!problem.empty()) {
        why = problem.c_str();
        stopped_ = true;
        return false;
    }
    return true;
}

// Compares the live game, so it has to be called before anything else changes it. Only the first
// difference is reported, and the state hash comes last: it is named only when all the plainer
// values agree.
bool CReplayPlayback::Reproduced(std::string& why) const {
    if (parts_.empty() || part_ + 1 < parts_.size()) {
        why = "the replay was not played to its last part";
        return false;
    }
    const ReplayEnd& want = parts_[part_].end;
    // The recorded reason is passed in and not compared. frames_ covers the last part alone, as
    // does the count in that part's recording.
    const ReplayEnd got = EndNow(want.reason, frames_);
    FixedText<200> text;
    if (got.frames != want.frames)
        text.format("%u frames played, %u recorded", got.frames, want.frames);
    else if (got.score != want.score)
        text.format("score %u, %u recorded", got.score, want.score);
    else if (got.level != want.level)
        text.format("level %u, %u recorded", got.level, want.level);
    else if (got.lives != want.lives)
        text.format("%u lives, %u recorded", got.lives, want.lives);
    else if (got.completed != want.completed)
        text = got.completed ? "the game was completed, the recording was not" : "the game was not completed";
    else if (got.stateHash != want.stateHash)
        text.format("state %016llx, %016llx recorded", static_cast<unsigned long long>(got.stateHash),
                    static_cast<unsigned long long>(want.stateHash));
    if (text.empty()) return true;
    why = text.c_str();
    return false;
}
