// Replay files: the format reads back what was written, a damaged or cut
// file is refused with a reason (never read wrongly), the folder keeps the
// newest 20 games and the replay of every standing high-score entry, and an
// entry finds its own replay.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/utility.h"
#include "persist/replay_file.h"
#include "persist/scores.h"
#include "platform/window.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The tests below patch the header by offset: format at 4, game type at 16, from-save flag at 17,
// end reason at 50, completed flag at 51, frame count at 52, event count at 76 and stream length
// at 80. A field added ahead of these moves them.
constexpr size_t kHeader = 84;  // bytes before the event stream

// Divides in double and rounds to float once, so a whole number of milliseconds has one exact bit
// pattern; the tests compare times bit by bit.
float MsTime(int64_t ms) { return static_cast<float>(static_cast<double>(ms) / 1000.0); }

ReplayEvent FrameAt(int64_t appMs, uint32_t clock, uint8_t keys = 0) {
    ReplayEvent e;
    e.kind = REPLAY_FRAME;
    e.appTime = MsTime(appMs);
    e.clockMs = clock;
    e.keys = keys;
    return e;
}

// A replay with every kind of event and every way of writing a time.
Replay Sample() {
    Replay r;
    r.recordedAt = 1767225600;
    r.start.gameType = 2;
    r.start.fromSave = 1;
    r.start.level = 4;
    r.start.score = 1234;
    r.start.lives = 2;
    r.start.appTime = MsTime(41000);
    r.start.randomState = 0xDEADBEEF;
    r.start.missionChecksum = 0x0123456789ABCDEFull;
    r.start.missionSize = 5120;
    int64_t app = 41016;
    uint32_t clock = 52000;
    for (int i = 0; i < 40; ++i) {
        r.events.push_back(FrameAt(app, clock, static_cast<uint8_t>(i % 32)));
        // Both steps are 16 or 17 ms, but at i = 0, 5, 10 and so on the clock gains one more, so
        // the loop holds frames where time and clock step alike and frames where they differ.
        app += 16 + i % 2;
        clock += 16 + i % 2 + (i % 5 == 0 ? 1 : 0);  // now and then the clock runs a millisecond ahead
    }
    ReplayEvent raw = FrameAt(0, clock + 3, MOVE_ALL);
    raw.appTime = 41.7000122f;  // not a whole millisecond as the frame loop makes them
    r.events.push_back(raw);
    r.events.push_back(FrameAt(app, clock - 5));  // a clock that went back
    ReplayEvent stick;
    stick.kind = REPLAY_STICK;
    stick.message = Msg::Joy1Move;
    stick.wParam = 3;
    stick.lParam = -123456789;
    r.events.push_back(stick);
    r.events.push_back(ReplayEvent{REPLAY_PAUSE});
    ReplayEvent resume;
    resume.kind = REPLAY_RESUME;
    resume.appTime = MsTime(app + 90000);
    r.events.push_back(resume);
    ReplayEvent rawResume;
    rawResume.kind = REPLAY_PAUSE;
    r.events.push_back(rawResume);
    rawResume.kind = REPLAY_RESUME;
    rawResume.appTime = 200.0001f;
    r.events.push_back(rawResume);
    ReplayEvent check;
    check.kind = REPLAY_CHECK;
    check.hash = 0xFEDCBA9876543210ull;
    r.events.push_back(check);
    r.events.push_back(FrameAt(app + 90016, clock + 20, MOVE_LEFT));
    r.end.reason = REPLAY_END_COMPLETED;
    r.end.completed = 1;
    // Must equal the frame events above: 40 from the loop, the raw one, the one whose clock went
    // back and the last. The reader refuses a count that does not match the stream.
    r.end.frames = 43;
    r.end.score = 4321;
    r.end.level = 6;
    r.end.lives = 1;
    r.end.stateHash = 0x1122334455667788ull;
    return r;
}

// The bytes with a new trailing checksum, so a change reaches the reader.
std::vector<uint8_t> Resealed(std::vector<uint8_t> b) {
    // The last eight bytes hold the hash of everything before them, low byte first. The vector
    // needs at least those eight bytes, or the subtraction wraps round.
    const uint64_t h = Fnv1a64(b.data(), b.size() - 8);
    for (int i = 0; i < 8; ++i) b[b.size() - 8 + static_cast<size_t>(i)] = static_cast<uint8_t>(h >> (8 * i));
    return b;
}

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// The stream replaced by other bytes, with counts and checksum to fit.
std::vector<uint8_t> WithStream(const std::vector<uint8_t>& stream, uint32_t events, uint32_t frames) {
    // The rest of the header comes from Sample and stays valid, so a refusal can only come from
    // the stream or from the two counts passed in.
    Replay r = Sample();
    r.events.clear();
    std::vector<uint8_t> b = EncodeReplay(r);
    // Cuts off the checksum of the empty replay, whose stream has no bytes. The eight bytes added
    // at the end only make room for the new one.
    b.resize(kHeader);
    PutU32(b, 52, frames);
    PutU32(b, 76, events);
    PutU32(b, 80, static_cast<uint32_t>(stream.size()));
    b.insert(b.end(), stream.begin(), stream.end());
    b.resize(b.size() + 8);
    return Resealed(b);
}

// Compares only the fields that an event's kind uses. Times are compared as bits, because == would
// take 0.0 and -0.0 for equal. A wrong event count leaves this helper at ASSERT_EQ, before an
// index can run past the shorter list, but the calling test goes on.
void ExpectSame(const Replay& a, const Replay& b) {
    EXPECT_EQ(a.rulesVersion, b.rulesVersion);
    EXPECT_EQ(a.recordedAt, b.recordedAt);
    EXPECT_EQ(a.start.gameType, b.start.gameType);
    EXPECT_EQ(a.start.fromSave, b.start.fromSave);
    EXPECT_EQ(a.start.level, b.start.level);
    EXPECT_EQ(a.start.score, b.start.score);
    EXPECT_EQ(a.start.lives, b.start.lives);
    EXPECT_EQ(std::memcmp(&a.start.appTime, &b.start.appTime, 4), 0);
    EXPECT_EQ(a.start.randomState, b.start.randomState);
    EXPECT_EQ(a.start.missionChecksum, b.start.missionChecksum);
    EXPECT_EQ(a.start.missionSize, b.start.missionSize);
    EXPECT_EQ(a.end.reason, b.end.reason);
    EXPECT_EQ(a.end.completed, b.end.completed);
    EXPECT_EQ(a.end.frames, b.end.frames);
    EXPECT_EQ(a.end.score, b.end.score);
    EXPECT_EQ(a.end.level, b.end.level);
    EXPECT_EQ(a.end.lives, b.end.lives);
    EXPECT_EQ(a.end.stateHash, b.end.stateHash);
    ASSERT_EQ(a.events.size(), b.events.size());
    for (size_t i = 0; i < a.events.size(); ++i) {
        const ReplayEvent &x = a.events[i], &y = b.events[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(x.kind, y.kind);
        if (x.kind == REPLAY_FRAME) {
            EXPECT_EQ(x.keys, y.keys);
            EXPECT_EQ(x.clockMs, y.clockMs);
        }
        if (x.kind == REPLAY_FRAME || x.kind == REPLAY_RESUME) {
            EXPECT_EQ(std::memcmp(&x.appTime, &y.appTime, 4), 0) << x.appTime << " " << y.appTime;
        }
        if (x.kind == REPLAY_STICK) {
            EXPECT_EQ(x.message, y.message);
            EXPECT_EQ(x.wParam, y.wParam);
            EXPECT_EQ(x.lParam, y.lParam);
        }
        if (x.kind == REPLAY_CHECK) {
            EXPECT_EQ(x.hash, y.hash);
        }
    }
}

TEST(ReplayFormat, ReadsBackEveryEventToTheBit) {
    const Replay r = Sample();
    const std::vector<uint8_t> bytes = EncodeReplay(r);
    ASSERT_EQ(std::memcmp(bytes.data(), "QVRP", 4), 0);
    Replay back;
    std::string why;
    ASSERT_TRUE(DecodeReplay(bytes.data(), bytes.size(), back, why)) << why;
    ExpectSame(r, back);
    // written again, the same bytes
    EXPECT_EQ(EncodeReplay(back), bytes);
}

// A game with saves (or loaded from one) carries the save links: format 2.
// One without is written as format 1 byte for byte as before, and format 1
// files read as they always did.
TEST(ReplayFormat, SaveLinksAreFormatTwoAndAGameWithoutThemStaysFormatOne) {
    const Replay plain = Sample();
    const std::vector<uint8_t> one = EncodeReplay(plain);
    EXPECT_EQ(one[4], 1);
    Replay linked = Sample();
    linked.start.savedRecord = 0x89ABCDEFu;
    linked.start.savedAt = 1767225600;
    for (uint32_t i = 0; i < 3; ++i) {
        ReplaySaveMark m;
        m.record = 0x1000u + i;
        m.savedAt = 1767225700 + i;
        m.events = 5 + 10 * i;
        m.stateHash = 0xABCDEF0123456789ull ^ i;
        m.gameType = 2;
        m.level = 4 + i;
        m.score = 1234 + 100 * i;
        m.lives = 2;
        linked.saves.push_back(m);
    }
    const std::vector<uint8_t> two = EncodeReplay(linked);
    EXPECT_EQ(two[4], 2);
    EXPECT_EQ(two.size(), one.size() + 16 + 3 * 37);
    Replay back;
    std::string why;
    ASSERT_TRUE(DecodeReplay(two.data(), two.size(), back, why)) << why;
    ExpectSame(linked, back);
    EXPECT_EQ(back.start.savedRecord, 0x89ABCDEFu);
    EXPECT_EQ(back.start.savedAt, 1767225600);
    ASSERT_EQ(back.saves.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const ReplaySaveMark &a = linked.saves[i], &b = back.saves[i];
        EXPECT_EQ(a.record, b.record);
        EXPECT_EQ(a.savedAt, b.savedAt);
        EXPECT_EQ(a.events, b.events);
        EXPECT_EQ(a.stateHash, b.stateHash);
        EXPECT_EQ(a.gameType, b.gameType);
        EXPECT_EQ(a.level, b.level);
        EXPECT_EQ(a.score, b.score);
        EXPECT_EQ(a.lives, b.lives);
    }
    EXPECT_EQ(EncodeReplay(back), two);
    // every cut and every flipped bit of the links is refused too
    for (size_t n = 0; n < two.size(); ++n) {
        Replay out;
        ASSERT_FALSE(DecodeReplay(two.data(), n, out, why)) << "cut at " << n;
    }
    for (size_t i = kHeader - 8; i < kHeader - 8 + 16 + 3 * 37; ++i) {
        std::vector<uint8_t> b = two;
        b[i] ^= 0x40;
        Replay out;
        ASSERT_FALSE(DecodeReplay(b.data(), b.size(), out, why)) << "byte " << i;
    }
    // links no game can make, behind a sound checksum
    struct Case {
        const char* what;
        void (*change)(Replay&);
    } cases[] = {
        {"a save of another game type", [](Replay& r) { r.saves[1].gameType = 3; }},
        {"a save without a time", [](Replay& r) { r.saves[0].savedAt = 0; }},
        {"a save of level 0", [](Replay& r) { r.saves[2].level = 0; }},
        {"a save without lives", [](Replay& r) { r.saves[2].lives = 0; }},
        {"a save beyond the events", [](Replay& r) { r.saves[2].events = static_cast<uint32_t>(r.events.size()) + 1; }},
        {"a new game loaded from a save", [](Replay& r) { r.start.fromSave = 0; }},
        {"a save loaded without its time", [](Replay& r) { r.start.savedAt = -5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Replay r = linked;
        c.change(r);
        const std::vector<uint8_t> b = EncodeReplay(r);
        Replay out;
        EXPECT_FALSE(DecodeReplay(b.data(), b.size(), out, why));
        EXPECT_NE(why.find("damaged"), std::string::npos) << why;
    }
}

TEST(ReplayFormat, AFrameOfPlayTakesTwoBytes) {
    Replay r = Sample();
    r.events.clear();
    int64_t app = 5000;
    uint32_t clock = 5003;
    for (int i = 0; i < 3600; ++i) {  // a minute at 60 frames a second
        r.events.push_back(FrameAt(app, clock, static_cast<uint8_t>(i / 100 % 32)));
        // Time and clock move by the same 16 or 17 ms, so a frame needs one byte for kind and keys
        // and one for the shared step.
        const int step = 16 + (i % 3 == 0);
        app += step;
        clock += step;
    }
    r.end.frames = 3600;
    const std::vector<uint8_t> bytes = EncodeReplay(r);
    // The 4 spare bytes are for the first frame, which has to step from zero to 5000 and 5003 and
    // cannot use the two-byte form. The limit is 84 + 8 + 7200 + 4 = 7296.
    EXPECT_LE(bytes.size(), kHeader + 8 + 2 * 3600 + 4);
    Replay back;
    std::string why;
    ASSERT_TRUE(DecodeReplay(bytes.data(), bytes.size(), back, why)) << why;
    ExpectSame(r, back);
}

TEST(ReplayFormat, ACutOrChangedFileIsRefusedWithAReason) {
    const std::vector<uint8_t> bytes = EncodeReplay(Sample());
    // Tries each length from no bytes to one short of the file. The output must also stay without
    // events, so that a caller cannot go on with part of a game.
    for (size_t n = 0; n < bytes.size(); ++n) {
        Replay out;
        std::string why;
        ASSERT_FALSE(DecodeReplay(bytes.data(), n, out, why)) << "cut at " << n;
        EXPECT_FALSE(why.empty());
        EXPECT_TRUE(out.events.empty());
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}}) {
            std::vector<uint8_t> b = bytes;
            b[i] ^= flip;
            Replay out;
            std::string why;
            ASSERT_FALSE(DecodeReplay(b.data(), b.size(), out, why)) << "byte " << i;
            EXPECT_FALSE(why.empty());
        }
    }
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    Replay out;
    std::string why;
    EXPECT_FALSE(DecodeReplay(longer.data(), longer.size(), out, why));
    EXPECT_FALSE(DecodeReplay(nullptr, 0, out, why));
    const char text[] = "[HIGH SCORES]\r\nData=00\r\n";
    EXPECT_FALSE(DecodeReplay(reinterpret_cast<const uint8_t*>(text), sizeof text, out, why));
    EXPECT_EQ(why, "the file is not a replay");
}

TEST(ReplayFormat, WhatASoundChecksumCannotMakeRightIsRefusedToo) {
    const Replay good = Sample();
    const std::vector<uint8_t> bytes = EncodeReplay(good);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    auto patched = [&](size_t at, uint8_t v) {
        std::vector<uint8_t> b = bytes;
        b[at] = v;
        return Resealed(b);
    };
    std::vector<Case> cases = {
        {"a newer format", patched(4, kReplayFormatVersion + 1)},
        {"game type 0", patched(16, 0)},
        {"game type 4", patched(16, 4)},
        {"from a save 2", patched(17, 2)},
        {"no end reason", patched(50, 0)},
        {"an unknown end reason", patched(50, 6)},
        {"completed 2", patched(51, 2)},
        {"more frames than the stream has", patched(52, 44)},
        {"more events than bytes", [&] {
             std::vector<uint8_t> b = bytes;
             PutU32(b, 76, 100000);
             return Resealed(b);
         }()},
        {"a stream longer than the file", [&] {
             std::vector<uint8_t> b = bytes;
             PutU32(b, 80, static_cast<uint32_t>(bytes.size()));
             return Resealed(b);
         }()},
        {"an event of kind 7", WithStream({7 << 5}, 1, 0)},
        {"a pause with flags", WithStream({4 << 5 | 1}, 1, 0)},
        {"a stick with flags", WithStream({3 << 5 | 2, 0, 0, 0}, 1, 0)},
        {"a resume with flags", WithStream({5 << 5 | 2, 0}, 1, 0)},
        {"a check with flags", WithStream({6 << 5 | 1, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0)},
        {"an event cut short", WithStream({0 << 5, 0x80}, 1, 1)},
        {"a varint of eleven bytes",
         WithStream({0 << 5, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 1, 1)},
        {"a clock before zero", WithStream({0 << 5, 0x03}, 1, 1)},
        {"a time before zero", WithStream({1 << 5, 0x02, 0x03}, 1, 1)},
        {"a time that is not a number", WithStream({2 << 5, 0x00, 0x00, 0x00, 0xC0, 0x7F}, 1, 1)},
        {"an endless time", WithStream({5 << 5 | 1, 0x00, 0x00, 0x80, 0x7F}, 1, 0)},
        {"a message beyond 32 bits", WithStream({3 << 5, 0x80, 0x80, 0x80, 0x80, 0x10, 0, 0}, 1, 0)},
        {"bytes after the last event", WithStream({4 << 5, 4 << 5}, 1, 0)},
        {"fewer frames than counted", WithStream({4 << 5}, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Replay out;
        std::string why;
        EXPECT_FALSE(DecodeReplay(c.bytes.data(), c.bytes.size(), out, why));
        EXPECT_FALSE(why.empty());
    }
    // the checks themselves let a sound stream through
    const std::vector<uint8_t> one = WithStream({4 << 5, 5 << 5, 0x02, 0 << 5 | 3, 0x20}, 3, 1);
    Replay out;
    std::string why;
    ASSERT_TRUE(DecodeReplay(one.data(), one.size(), out, why)) << why;
    ASSERT_EQ(out.events.size(), 3u);
    EXPECT_EQ(out.events[1].appTime, 0.001f);
    EXPECT_EQ(out.events[2].keys, 3);
    EXPECT_EQ(out.events[2].clockMs, 16u);
    EXPECT_EQ(out.events[2].appTime, 0.017f);
}

// ---- the folder ----------------------------------------------------------------

Replay Finished(int type, uint32_t score) {
    Replay r;
    r.start.gameType = type;
    r.end.reason = REPLAY_END_OVER;
    r.end.score = score;
    r.events.push_back(FrameAt(1000, 1000));
    r.end.frames = 1;
    return r;
}

// HighScores and the hook are globals that outlive a test, so SetUp puts them in a known state and
// TearDown takes the hook out again. Without the hook a confirmed name would not be linked to its
// replay.
class ReplayFolderTest : public qvtest::TempDirTest {
protected:
    void SetUp() override {
        HighScores.Clear();
        HighScores.SetTable(0);
        HighScores.nameEntry = 0;
        NameConfirmedHook = NoteEntryNamed;
    }
    void TearDown() override {
        NameConfirmedHook = nullptr;
        HighScores.Clear();
    }
    // A game of `score` ends and its score is offered; the name is typed and
    // confirmed as on the high-score screen. The replay's file name.
    std::string Play(uint32_t score, const char* name, int type = 1) {
        // The replay is saved before the score is offered, because NoteScoreOffered is given no
        // file name and has to go by the replay saved last.
        const std::string file = SaveGameReplay(Finished(type, score));
        EXPECT_FALSE(file.empty());
        // Game types count from 1, tables from 0. Score 0 does not enter, so such a game leaves a
        // replay and no link. A score that enters needs a name that is not empty, as Enter on an
        // empty one keeps the entry open.
        HighScores.SetTable(static_cast<unsigned>(type - 1));
        if (HighScores.Insert(score)) {
            NoteScoreOffered(type - 1, HighScores.insertPos, score);
            for (const char* p = name; *p; ++p)
                HighScores.HandleMessage(nullptr, Msg::Char, static_cast<unsigned char>(*p), 0, 0, 0, 0);
            HighScores.HandleMessage(nullptr, Msg::KeyDown, 13, 0, 0, 0, 0);
        }
        return file;
    }
    // Sorted for the binary searches in the tests. The index, scores.idx, is not listed. Iterating
    // a folder that is not there would throw, hence the early return.
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        if (!fs::is_directory("replays")) return names;
        for (const auto& e : fs::directory_iterator("replays"))
            if (e.path().extension() == ".qvr") names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ReplayFolderTest, AGamesReplayIsWrittenThereAndReadsBack) {
    const std::string file = SaveGameReplay(Finished(3, 777));
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.substr(file.size() - 12), "-t3-s777.qvr");
    EXPECT_EQ(LastSavedReplay(), file);
    Replay back;
    std::string why;
    ASSERT_TRUE(ReadReplayFile(ReplayPath(file).c_str(), back, why)) << why;
    EXPECT_EQ(back.end.score, 777u);
    EXPECT_EQ(back.start.gameType, 3);
    // a second one in the same second gets a name of its own
    const std::string second = SaveGameReplay(Finished(3, 777));
    EXPECT_NE(second, file);
    EXPECT_EQ(Files().size(), 2u);
    EXPECT_FALSE(ReadReplayFile("replays\\none.qvr", back, why));
    EXPECT_FALSE(why.empty());
}

TEST_F(ReplayFolderTest, TheNewestTwentyAndEveryStandingEntrysReplayAreKept) {
    const std::string best = Play(500, "Ann");
    const std::string second = Play(300, "Bob");
    std::vector<std::string> later;
    for (int i = 0; i < 25; ++i) later.push_back(Play(0, ""));  // no score: no entry
    const std::vector<std::string> files = Files();
    // 27 games were saved. The newest 20 are later[5] to later[24], and the replays of the two
    // entries stay on top of that, which makes 22.
    EXPECT_EQ(files.size(), 22u);
    EXPECT_TRUE(std::binary_search(files.begin(), files.end(), best));
    EXPECT_TRUE(std::binary_search(files.begin(), files.end(), second));
    for (int i = 5; i < 25; ++i) EXPECT_TRUE(std::binary_search(files.begin(), files.end(), later[i])) << i;
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(std::binary_search(files.begin(), files.end(), later[i])) << i;
    EXPECT_EQ(ReplayOfEntry(0, 0), ReplayPath(best));
    EXPECT_EQ(ReplayOfEntry(0, 1), ReplayPath(second));
    EXPECT_EQ(ReplayOfEntry(0, 2), "");

    // the entries are cleared: their replays go with the next game's
    HighScores.Clear();
    Play(0, "");
    // The new replay and later[6] to later[24] make 20; best and second have lost their entries,
    // so nothing holds them any more.
    EXPECT_EQ(Files().size(), 20u);
    EXPECT_FALSE(fs::exists("replays/" + best));
    EXPECT_EQ(ReplayOfEntry(0, 0), "");
}

// Equal scores go below one another, so the two rows of Kim with 100 agree in table, score and
// name, and only their order tells which replay belongs to which.
TEST_F(ReplayFolderTest, EntriesAlikeFindTheirOwnReplaysInOrder) {
    const std::string first = Play(100, "Kim");
    const std::string other = Play(100, "Lee");
    const std::string second = Play(100, "Kim");
    const std::string better = Play(200, "Kim", 2);  // another table
    // table 0: Kim 100 (first), Lee 100, Kim 100 (second)
    EXPECT_EQ(ReplayOfEntry(0, 0), ReplayPath(first));
    EXPECT_EQ(ReplayOfEntry(0, 1), ReplayPath(other));
    EXPECT_EQ(ReplayOfEntry(0, 2), ReplayPath(second));
    EXPECT_EQ(ReplayOfEntry(1, 0), ReplayPath(better));
    // a score offered but given up (Esc) links nothing
    const std::string dropped = SaveGameReplay(Finished(1, 150));
    HighScores.SetTable(0);
    ASSERT_TRUE(HighScores.Insert(150));
    NoteScoreOffered(0, HighScores.insertPos, 150);
    // 27 is Esc. It reloads the tables from scores.ini, so the 150 in row 0 goes and the first Kim
    // is back there; the replay offered for that row must not stay behind on it.
    HighScores.HandleMessage(nullptr, Msg::KeyDown, 27, 0, 0, 0, 0);
    EXPECT_EQ(ReplayOfEntry(0, 0), ReplayPath(first));
    EXPECT_EQ(HighScores.tables[0][0].score, 100u);
    // the replay file of an entry gone from the folder: no replay
    fs::remove("replays/" + other);
    EXPECT_EQ(ReplayOfEntry(0, 1), "");
    (void)dropped;
}

TEST_F(ReplayFolderTest, OnlyTheGamesOwnFilesAreEverRemoved) {
    fs::create_directory("replays");
    {
        std::FILE* f = std::fopen("replays/my-best-run.qvr", "wb");
        std::fputs("kept", f);
        std::fclose(f);
    }
    // 25 replays from the future (a clock set back since): the new one is kept all the same
    for (int i = 0; i < 25; ++i) {
        char name[64];
        // The files are empty, so their names alone mark them as the game's. Dated 2999, they sort
        // after the new replay, which would fall outside the newest 20 if it were not spared.
        std::snprintf(name, sizeof name, "replays/29990101-0000%02d-00-t1-s0.qvr", i);
        std::FILE* f = std::fopen(name, "wb");
        std::fclose(f);
    }
    // an index naming files outside the folder, or in other tables, is not followed
    {
        std::FILE* f = std::fopen("replays/scores.idx", "wb");
        // A row is table, score, file and name. These four have a path out of the folder, a table
        // past the last one, a score that is not a number, and no name.
        std::fputs("0 100 ../../scores.ini Kim\n12 100 a.qvr Kim\n0 x a.qvr Kim\n0 100 a.qvr\n", f);
        std::fclose(f);
    }
    std::FILE* f = std::fopen("scores.ini", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const std::string file = SaveGameReplay(Finished(1, 5));
    ASSERT_FALSE(file.empty());
    const std::vector<std::string> files = Files();
    EXPECT_TRUE(std::binary_search(files.begin(), files.end(), file));
    EXPECT_TRUE(std::binary_search(files.begin(), files.end(), "my-best-run.qvr"));
    // 20 of the 25 future files, the new replay and my-best-run.qvr.
    EXPECT_EQ(files.size(), 2u + kReplaysKept);
    EXPECT_TRUE(fs::exists("scores.ini"));
}

// A game over saves and loads: each part found back from the one after it,
// the earliest part kept first; the earlier parts of a high-score entry's
// game are kept with its replay.
class ReplayChainTest : public ReplayFolderTest {
protected:
    // A part of game type 1: a new game, or loaded from the save `from` (made by an earlier part).
    static Replay Part(const ReplaySaveMark* from, uint32_t score, int64_t saveAt) {
        Replay r = Finished(1, score);
        if (from) {
            r.start.fromSave = 1;
            r.start.level = from->level;
            r.start.score = from->score;
            r.start.lives = from->lives;
            r.start.savedRecord = from->record;
            r.start.savedAt = from->savedAt;
        }
        if (saveAt) {
            ReplaySaveMark m;
            m.record = static_cast<uint32_t>(saveAt * 7);
            m.savedAt = saveAt;
            m.events = 1;
            m.level = 2 + static_cast<uint32_t>(saveAt % 5);
            m.score = score;
            m.lives = 2;
            r.saves.push_back(m);
        }
        return r;
    }
};

TEST_F(ReplayChainTest, AGameIsFoundBackThroughItsLoadsToItsEarliestPartKept) {
    const Replay a = Part(nullptr, 40, 1767225601);
    const Replay b = Part(&a.saves[0], 90, 1767225702);
    const Replay c = Part(&b.saves[0], 150, 0);
    const std::string fa = SaveGameReplay(a), other = SaveGameReplay(Part(nullptr, 10, 1767225999));
    const std::string fb = SaveGameReplay(b), fc = SaveGameReplay(c);
    ReplayChain chain;
    std::string why;
    ASSERT_TRUE(ReadReplayChain(ReplayPath(fc).c_str(), chain, why)) << why;
    ASSERT_EQ(chain.parts.size(), 3u);
    EXPECT_EQ(chain.files, (std::vector<std::string>{fa, fb, fc}));
    EXPECT_EQ(chain.parts[0].end.score, 40u);
    EXPECT_EQ(chain.parts[2].end.score, 150u);
    EXPECT_FALSE(chain.startsAtLoad);
    // a part's own replay has no earlier part
    ASSERT_TRUE(ReadReplayChain(ReplayPath(fa).c_str(), chain, why));
    EXPECT_EQ(chain.parts.size(), 1u);
    EXPECT_FALSE(chain.startsAtLoad);

    // the first part gone (or damaged): the game starts at the load, and says so
    fs::remove("replays/" + fa);
    ASSERT_TRUE(ReadReplayChain(ReplayPath(fc).c_str(), chain, why));
    EXPECT_EQ(chain.files, (std::vector<std::string>{fb, fc}));
    EXPECT_TRUE(chain.startsAtLoad);
    {
        std::FILE* f = std::fopen(("replays/" + fb).c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fseek(f, 30, SEEK_SET);
        std::fputc(0x5A, f);
        std::fclose(f);
    }
    ASSERT_TRUE(ReadReplayChain(ReplayPath(fc).c_str(), chain, why));
    EXPECT_EQ(chain.files, (std::vector<std::string>{fc}));
    EXPECT_TRUE(chain.startsAtLoad);
    // a save whose time is not known cannot be found back
    Replay unknown = Part(&b.saves[0], 70, 0);
    unknown.start.savedAt = 0;
    unknown.start.savedRecord = 0;
    const std::string fu = SaveGameReplay(unknown);
    ASSERT_TRUE(ReadReplayChain(ReplayPath(fu).c_str(), chain, why));
    EXPECT_EQ(chain.parts.size(), 1u);
    EXPECT_TRUE(chain.startsAtLoad);
    // the file itself unreadable: no chain
    EXPECT_FALSE(ReadReplayChain(ReplayPath("none.qvr").c_str(), chain, why));
    (void)other;
}

TEST_F(ReplayChainTest, TheEarlierPartsOfAnEntrysGameAreKeptWithIt) {
    const Replay a = Part(nullptr, 40, 1767225601);
    const std::string fa = SaveGameReplay(a);
    const Replay b = Part(&a.saves[0], 90, 1767225702);
    const std::string fb = SaveGameReplay(b);
    // the last part makes a high score
    const std::string fc = SaveGameReplay(Part(&b.saves[0], 900, 0));
    HighScores.SetTable(0);
    ASSERT_TRUE(HighScores.Insert(900));
    NoteScoreOffered(0, HighScores.insertPos, 900);
    for (const char* p = "Ann"; *p; ++p)
        HighScores.HandleMessage(nullptr, Msg::Char, static_cast<unsigned char>(*p), 0, 0, 0, 0);
    HighScores.HandleMessage(nullptr, Msg::KeyDown, 13, 0, 0, 0, 0);
    ASSERT_EQ(ReplayOfEntry(0, 0), ReplayPath(fc));
    for (int i = 0; i < 30; ++i) Play(0, "");  // many games later
    const std::vector<std::string> files = Files();
    EXPECT_EQ(files.size(), 23u);
    for (const std::string& f : {fa, fb, fc}) EXPECT_TRUE(std::binary_search(files.begin(), files.end(), f)) << f;
    // the entry cleared: its parts go with the next game's
    HighScores.Clear();
    Play(0, "");
    for (const std::string& f : {fa, fb, fc}) EXPECT_FALSE(fs::exists("replays/" + f)) << f;
}

// A player's folder whose name holds a backslash ("bs\\x", a name Linux
// allows): replays, their links and their entries work there as saves and
// scores do (before, the backslash of the folder's own name was read as a
// separator and every replay was lost: "the folder for replays cannot be
// made").
TEST_F(ReplayFolderTest, AFolderWhoseNameHoldsABackslashKeepsItsReplays) {
    ASSERT_EQ(::mkdir("bs\\x", 0755), 0);
    ASSERT_EQ(::chdir("bs\\x"), 0);
    const std::string file = Play(500, "Bo");
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(fs::is_regular_file("replays/" + file));
    EXPECT_TRUE(fs::is_regular_file("replays/scores.idx"));
    EXPECT_EQ(ReplayOfEntry(0, 0), ReplayPath(file));
    Replay back;
    std::string why;
    EXPECT_TRUE(ReadReplayFile(ReplayOfEntry(0, 0).c_str(), back, why)) << why;
    EXPECT_TRUE(fs::is_regular_file("scores.ini"));
    EXPECT_FALSE(fs::exists("../bs"));  // nothing went to a folder "bs"
    ASSERT_EQ(::chdir(".."), 0);
}

TEST_F(ReplayFolderTest, AFolderThatCannotBeMadeLosesOnlyTheReplay) {
    {
        std::FILE* f = std::fopen("replays", "wb");  // a file where the folder goes
        std::fclose(f);
    }
    // No folder can be made over a file of that name, so the save returns an empty name instead of
    // a file name.
    EXPECT_EQ(SaveGameReplay(Finished(1, 50)), "");
    EXPECT_EQ(ReplayOfEntry(0, 0), "");
    EXPECT_TRUE(fs::is_regular_file("replays"));
}

}  // namespace
