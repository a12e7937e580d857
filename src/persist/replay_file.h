// Replay files: the format, the folder they are kept in, which are kept, and
// which replay belongs to which high-score entry.
//
// A replay file ("replays\<date>-<time>-<nn>-t<type>-s<score>.qvr"), all
// numbers little-endian:
//   "QVRP", u16 format version (1), u16 rules version, u64 time recorded
//   start: u8 game type, u8 from a save, u32 level, u32 score, u32 lives,
//          f32 AppTime, u32 random state, u64 mission checksum, u32 mission size
//   end:   u8 reason, u8 completed, u32 frames, u32 score, u32 level,
//          u32 lives, u64 state hash
//   (format 2 only) the save links: u32 check of the record of the save the
//          game was loaded from, i64 its time (0 0: none known); u32 count of
//          the saves made in the game (at most 1024), each: u32 record
//          check, i64 time, u32 events before its level start, u64 state
//          hash there, u8 game type, u32 level, u32 score, u32 lives
//   (format 3 only) the save links as in format 2, then the player's
//          campaign: u8 length (1..40), its id (formats/campaign_ini.h)
//   u32 event count, u32 stream bytes, the event stream, u64 FNV-1a of all
//   the bytes before it.
// A game of a player's campaign (game type 4) is written as format 3; one of
// a shipped campaign without save links as format 1 (as every earlier build
// wrote every game), with them as format 2. All three are read.
// Each event begins with a byte: kind in the top three bits, the movement
// keys (or flags) in the low five. Deltas are zigzag LEB128 varints.
//   0 frame; clock delta (ms); AppTime moved on by the same milliseconds
//   1 frame; clock delta; AppTime delta in milliseconds
//   2 frame; clock delta; AppTime as its 32 bits (a time not on a millisecond)
//   3 joystick message: message, wParam, lParam
//   4 pause
//   5 resume (low bit 1: AppTime as 32 bits, else its millisecond delta)
//   6 state check: u64 hash
// AppTime "in milliseconds" is float(ms / 1000.0), the frame loop's own
// formula; a typical frame takes two bytes.
//
// Kept: the newest 20 replays, and the replay of every high-score entry as
// long as it stands. The link of an entry to its replay is the file
// "replays\scores.idx" (scores.ini itself is left as it is): one line
// "<table> <score> <replay file> <name>" per entry named after a recorded
// game. An entry finds its line by table, score and name; among entries
// alike in all three, the higher one (the older) takes the older line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/replay.h"

constexpr uint16_t kReplayFormatVersion = 3;
constexpr size_t kReplayMaxFileBytes = size_t{64} << 20;
constexpr int kReplaysKept = 20;

// The bytes of a replay.
std::vector<uint8_t> EncodeReplay(const Replay& replay);
// Reads a replay from its bytes; false, with the reason in why (for the
// player), when they are not a whole, undamaged replay of this format.
bool DecodeReplay(const uint8_t* data, size_t size, Replay& out, std::string& why);

// A replay file by its game path; false with the reason.
bool ReadReplayFile(const char* gamePath, Replay& out, std::string& why);
bool WriteReplayFile(const char* gamePath, const Replay& replay);

// The folder replays are kept in, beside the other files the game writes
// (a game path relative to that folder, which is the current directory, so
// that no character of the folder's own name can be misread).
std::string ReplayFolder();
// Game path of a file in that folder.
std::string ReplayPath(const std::string& fileName);

// Writes a finished game's replay under a new name, then keeps what is kept
// (PruneReplays). Returns the file's name in the folder, "" when it could
// not be written (logged). The recorder's ReplayFinishedHook.
std::string SaveGameReplay(const Replay& replay);
void SaveFinishedReplay(const Replay& replay);
// The name of the replay saved last in this run ("" none).
const std::string& LastSavedReplay();

// Removes every replay that is neither among the newest kReplaysKept nor
// linked to a standing high-score entry (in the table in memory or in
// scores.ini) nor an earlier part of such an entry's game (ReadReplayChain),
// and the links of entries that no longer stand. `keep` is never removed.
void PruneReplays(const std::string& keep = "");

// The high-score screen: the score just offered entered `table` at `place`
// (after CScores::Insert), and later the name of an entry was confirmed;
// when it is the entry just offered, it is linked to the last saved replay.
void NoteScoreOffered(int table, int place, uint32_t score);
void NoteEntryNamed(int table, int place);

// The replay file (a game path) of a high-score entry of HighScores, "" when
// it has none (or its file is gone).
std::string ReplayOfEntry(int table, int place);

// The whole game a replay file ends: the replays of the games whose saves it
// was loaded from, found in the replays folder (SaveMarkOf), earliest first,
// then the file's own. startsAtLoad: the earliest part kept is itself a
// loaded game (the replay of the game that made its save is gone, or the
// save is not known). False with the reason when the file itself cannot be
// read; a part before it that cannot be read counts as gone.
struct ReplayChain {
    std::vector<Replay> parts;
    std::vector<std::string> files;  // the file names of the parts (in the folder; "" for one outside it)
    bool startsAtLoad = false;
};
bool ReadReplayChain(const char* gamePath, ReplayChain& out, std::string& why);

// Writes that failed since the last call: a game's replay that could not be
// kept, the link of a new high score to its replay, and why the last one
// failed (an errno, as plat::LastReplaceErrno gives it). The screens tell the
// player, as they do for a save.
struct ReplayWriteFailures {
    int replays = 0;
    int links = 0;
    int errnum = 0;
};
ReplayWriteFailures TakeReplayWriteFailures();
