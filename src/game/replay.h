// Replays: what the rules read from outside while a game is played, recorded
// as it happens, and played back through the same rules.
//
// The rules read four things that do not follow from the game itself: the
// millisecond clock at the start of a frame (UpdateGame), the frame loop's
// AppTime, the movement keys (ReadMoveKeys) and the messages of the playing
// screen (the pause keys and the joystick), besides the random generator,
// whose state is kept when the game starts. Every one of them is taken
// through this module, so a recording holds all of it and a playback feeds
// the very same values back; the game then goes exactly the same way.
//
// A recording runs from the game's start (a new game, or a saved game
// loaded) to its end (the end screen, the end action of the pause menu,
// another game loaded, the window closed) and is handed to
// ReplayFinishedHook, which the application sets to write it to a file.
//
// A game played over saves and loads is recorded in parts. A save made
// during a recording is noted in it (ReplaySaveMark: the saved record's
// check and time, and how far into the events the saved level had begun,
// with the state hash there); a game loaded from a save records which save
// it was (ReplayStart::savedRecord, savedAt). A playback can join the parts:
// the earlier one up to where its saved level began (its state hash checked
// there), then the game loaded from that save.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/session.h"

// The movement keys as ReadMoveKeys reads them, one bit per effect.
enum : uint32_t {
    MOVE_STOP = 1,  // Space, keypad 5, Clear
    MOVE_LEFT = 2,
    MOVE_RIGHT = 4,
    MOVE_UP = 8,
    MOVE_DOWN = 16,
    MOVE_ALL = 31,
};

// The frame's clock in milliseconds (UpdateGame) and the movement keys held
// (ReadMoveKeys): the live clock and keyboard, or a playback's recorded values.
uint32_t RuleClockMs();
uint32_t RuleMoveKeys();

// One UpdateGame on the given readings (the clock in milliseconds, the
// MOVE_* keys held) instead of the live clock and keyboard, as a playback
// feeds a recorded frame; AppTime is the caller's to set. For programs that
// play the rules themselves (the autopilot of game/autopilot.h).
void UpdateGameOn(uint32_t clockMs, uint32_t keys);

// Bumped whenever a change of the rules would make older replays go another
// way; a replay of another version is refused.
constexpr uint16_t kReplayRulesVersion = 1;

enum ReplayEventKind : uint8_t {
    REPLAY_FRAME = 0,   // UpdateGame ran: appTime, clockMs, keys
    REPLAY_STICK = 1,   // a joystick message steered on the playing screen: message, wParam, lParam
    REPLAY_PAUSE = 2,   // the game paused (PauseGame, whatever the cause)
    REPLAY_RESUME = 3,  // the game went on from the pause menu (ResumeGame): appTime
    REPLAY_CHECK = 4,   // the game's state hash at this point: hash
    // (never in a file) a joined playback goes on with the next part here,
    // a loaded game; appTime is the next part's start
    REPLAY_JOIN = 5,
};

struct ReplayEvent {
    uint8_t kind = REPLAY_FRAME;
    uint8_t keys = 0;  // MOVE_* bits
    float appTime = 0;
    uint32_t clockMs = 0;
    uint32_t message = 0;
    uint32_t wParam = 0;
    int32_t lParam = 0;
    uint64_t hash = 0;
};

enum ReplayEndReason : uint8_t {
    REPLAY_END_NONE = 0,       // still recording
    REPLAY_END_OVER = 1,       // the last life was lost
    REPLAY_END_COMPLETED = 2,  // the last level was finished
    REPLAY_END_QUIT = 3,       // ended from the pause menu (or any screen outside the game)
    REPLAY_END_LOADED = 4,     // another game was loaded over it
    REPLAY_END_CLOSED = 5,     // the window was closed during the game
    REPLAY_END_LAST = 5,
};

// How the game started: a new game of gameType (level 1, score 0, 3 lives),
// or a saved game loaded (fromSave 1: level, score and lives as saved).
struct ReplayStart {
    int32_t gameType = 1;
    uint8_t fromSave = 0;
    uint32_t level = 1;
    uint32_t score = 0;
    uint32_t lives = 3;
    float appTime = 0;         // AppTime when the game started
    uint32_t randomState = 0;  // the random generator right after the start
    uint64_t missionChecksum = 0;  // of the mission file's bytes (MissionFileChecksum)
    uint32_t missionSize = 0;
    // The save it was loaded from (fromSave): the check of its record and
    // when it was saved (games.ini); 0 and 0 when not known.
    uint32_t savedRecord = 0;
    int64_t savedAt = 0;
    // A player's campaign (gameType kCampaignGameType): its id; "" for the
    // shipped ones. With the mission checksum it names the campaign played.
    std::string campaignId;
};

// A save made during the recorded game: which (the record's check and the
// time, as games.ini has them), and the level start it holds: the events
// played until that level had begun, the state hash there (0 when that is
// the recording's own start, before any event), and the level, score and
// lives it began with.
struct ReplaySaveMark {
    uint32_t record = 0;
    int64_t savedAt = 0;
    uint32_t events = 0;
    uint64_t stateHash = 0;
    int32_t gameType = 1;
    uint32_t level = 1;
    uint32_t score = 0;
    uint32_t lives = 3;
};

// Where the game stood when the recording ended.
struct ReplayEnd {
    uint8_t reason = REPLAY_END_NONE;
    uint8_t completed = 0;  // GameCompleted
    uint32_t frames = 0;
    uint32_t score = 0;
    uint32_t level = 0;
    uint32_t lives = 0;
    uint64_t stateHash = 0;  // GameStateHash
};

struct Replay {
    uint16_t rulesVersion = kReplayRulesVersion;
    uint64_t recordedAt = 0;  // seconds since 1970 (UTC) when it ended; 0 unknown
    ReplayStart start;
    std::vector<ReplayEvent> events;
    ReplayEnd end;
    std::vector<ReplaySaveMark> saves;
};

// At most this many saves are noted in one recording.
constexpr size_t kReplayMaxSaves = 1024;

// Whether `later` was loaded from a save `earlier` noted (the same record
// and time, the same level start); the mark, or null.
const ReplaySaveMark* SaveMarkOf(const Replay& earlier, const Replay& later);

// A state check every this many frames (REPLAY_CHECK), so a playback that
// goes another way is caught near where it happens.
constexpr uint32_t kReplayCheckFrames = 256;
// A game longer than this many events (about 19 hours at 60 frames a
// second) is no longer recorded.
constexpr size_t kReplayMaxEvents = size_t{1} << 22;

// FNV-1a (64 bits) of a mission file's bytes; false when it cannot be read.
bool MissionFileChecksum(int gameType, uint64_t& checksum, uint32_t& size);

class CReplayRecorder {
public:
    // Starts recording the game that has just started (after NewGame; for a
    // loaded save after its level, score and lives are set, with the save's
    // record check and time when known). A recording still running is
    // finished first (REPLAY_END_LOADED).
    void Begin(int fromSave, uint32_t savedRecord = 0, int64_t savedAt = 0);
    // Ends the recording and hands it to ReplayFinishedHook; nothing when not
    // recording.
    void Finish(uint8_t reason);
    // Drops the recording without handing it on.
    void Cancel();
    bool Active() const { return active_; }
    const Replay& Current() const { return replay_; }

    // Called by the rules: the end of each UpdateGame (which also ends the
    // recording when the end screen has come), a joystick message that
    // steered, a pause, a resume.
    void NoteFrame();
    void NoteStick(uint32_t message, uint32_t wParam, int32_t lParam);
    void NotePause();
    void NoteResume();
    // A save of the game was written (the slot screen): its record's check,
    // its time, and the level start it holds (nothing is noted when that is
    // not the level start of this game).
    void NoteSave(uint32_t record, int64_t savedAt, const LevelSnapshot& saved);

private:
    void Push(const ReplayEvent& e);
    void NoteLevelStart();
    bool active_ = false;
    Replay replay_;
    // where the level being played began: after this many events, in this state
    LevelSnapshot levelStart_;
    uint32_t levelStartEvents_ = 0;
    uint64_t levelStartHash_ = 0;
};
extern CReplayRecorder GameRecorder;

// Receives every finished recording (the application writes it to a file).
// Null: recordings are dropped.
extern void (*ReplayFinishedHook)(const Replay& replay);

// Why a playback could not begin.
enum ReplayRefusal {
    REPLAY_REFUSED_NONE = 0,
    REPLAY_REFUSED_VERSION,  // recorded by other rules (another version of the game)
    REPLAY_REFUSED_MISSION,  // another mission file (or none) for its game type
    REPLAY_REFUSED_START,    // a start no game can have
    REPLAY_REFUSED_CAMPAIGN, // a player's campaign that is not the one being played (not installed)
};

// Plays a replay through the rules, one event at a time. The caller sets
// nothing else: AppTime, the clock and the keys come from the events, the
// random generator from the start.
class CReplayPlayback {
public:
    // Checks the replay against the game (its rules version, the mission
    // file's checksum) and starts its game as it was started. false, with
    // the reason in why, when it cannot be played here; nothing has changed then.
    bool Begin(const Replay& replay, std::string& why);
    // The parts of one game, earliest first: each later part was loaded from
    // a save the one before noted (SaveMarkOf). Each part plays up to the
    // level start its save holds, where the game's state hash must be the
    // noted one (else playing stops), then the next part starts as it was
    // started; the last part plays to its end. Refused like Begin, and when
    // the parts do not join.
    bool BeginJoined(std::vector<Replay> parts, std::string& why);
    // The next event, or null when all are played (or playing stopped).
    const ReplayEvent* Peek() const;
    // Applies the next event. false, with the reason in why, when the game
    // does not stand as the event needs (the replay was made by another
    // build, or edited): playing stops there.
    bool Step(std::string& why);
    bool Done() const { return stopped_ || (part_ + 1 >= parts_.size() && next_ >= limit_); }
    // Frames played, over every part.
    uint32_t Frames() const { return totalFrames_; }
    // The part playing now (the last one once all are played).
    const Replay& Current() const { return parts_.empty() ? empty_ : parts_[part_]; }
    size_t Part() const { return part_; }
    size_t PartCount() const { return parts_.size(); }
    // After the last event: does the game stand as the replay says it ended?
    // false with what differs in why.
    bool Reproduced(std::string& why) const;
    // Why the last Begin failed.
    ReplayRefusal Refusal() const { return refusal_; }

private:
    bool Refuse(ReplayRefusal kind, std::string& why, const std::string& text);
    bool Playable(const Replay& replay, std::string& why);
    bool StartPart(size_t part, std::string& why);
    bool Join(std::string& why);
    ReplayRefusal refusal_ = REPLAY_REFUSED_NONE;
    std::vector<Replay> parts_;
    std::vector<ReplaySaveMark> joins_;  // joins_[i]: where part i hands over to part i + 1
    Replay empty_;
    size_t part_ = 0;
    size_t next_ = 0;
    size_t limit_ = 0;  // the events of this part to play
    uint32_t frames_ = 0;  // of this part
    uint32_t totalFrames_ = 0;
    ReplayEvent join_;  // what Peek shows at a join
    bool stopped_ = true;
};
