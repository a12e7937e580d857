/*
 * Turns a recorded game into a compact, checksummed byte stream and back, and keeps in a text
 * index which replay file belongs to which high-score entry. A game is saved first; offering its
 * score then notes that file as pending, and naming the entry writes the link, so the calls must
 * come in this order. Each save also prunes the folder, sparing the newest files, those linked to
 * standing entries and the earlier parts of their games. Those parts are found by walking back
 * from a replay to the one that made the save it was loaded from.
 */
#include "persist/replay_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "core/fixed_text.h"
#include "core/log.h"
#include "core/utility.h"
#include "formats/campaign_ini.h"
#include "game/campaign.h"
#include "persist/campaign_scores.h"
#include "persist/scores.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace {

constexpr char kMagic[4] = {'Q', 'V', 'R', 'P'};
// the header of format 1; format 2 has the save links between its end
// section and the event count
constexpr size_t kHeaderBytes = 4 + 2 + 2 + 8 + (1 + 1 + 4 + 4 + 4 + 4 + 4 + 8 + 4) + (1 + 1 + 4 + 4 + 4 + 4 + 8) + 4 + 4;
// One save mark as EncodeReplay writes it, 37 bytes; DecodeReplay multiplies this by the mark
// count to see whether the file can hold them.
constexpr size_t kSaveMarkBytes = 4 + 8 + 4 + 8 + 1 + 4 + 4 + 4;
constexpr uint16_t kFormatWithoutLinks = 1;
constexpr uint16_t kFormatWithLinks = 2;
// The 64-bit checksum at the end, taken over all bytes before it.
constexpr size_t kTrailerBytes = 8;
const char* const kIndexName = "scores.idx";

// The top three bits of an event's first byte; the low five hold a frame's keys or a flag. The
// numbers are stored in files, so changing one would misread replays already written.
enum Tag : uint8_t {
    TAG_FRAME_SAME = 0,
    TAG_FRAME_MS = 1,
    TAG_FRAME_RAW = 2,
    TAG_STICK = 3,
    TAG_PAUSE = 4,
    TAG_RESUME = 5,
    TAG_CHECK = 6,
};

// Copies the bits, so comparing two results is stricter than ==: 0.0 and -0.0 differ here.
uint32_t FloatBits(float f) {
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}
float BitsFloat(uint32_t w) {
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}

// AppTime as the frame loop makes it from whole milliseconds.
float MsToApp(int64_t ms) { return static_cast<float>(static_cast<double>(ms) / 1000.0); }

// Times written as milliseconds lie within 0 .. 10^12 ms (31 years).
constexpr int64_t kMaxAppMs = 1000000000000ll;

// The milliseconds an AppTime stands for, when it is exactly such a value.
bool AppToMs(float t, int64_t& ms) {
    // Must come before the rounding, as llround has no defined result for a NaN or a value too
    // large for it.
    if (!std::isfinite(t) || t < 0 || t > 1.0e9f) return false;
    const int64_t k = static_cast<int64_t>(std::llround(static_cast<double>(t) * 1000.0));
    // The value must come back bit for bit, or playback would run on a slightly different time.
    // 5.016f gives 5016 and passes; 0.0001f rounds to 0 and fails, so the caller stores its raw
    // bits.
    if (k > kMaxAppMs || FloatBits(MsToApp(k)) != FloatBits(t)) return false;
    ms = k;
    return true;
}

// Moves the sign into the lowest bit so that small steps either way stay small for Var: 0, -1, 1,
// -2 become 0, 1, 2, 3. Unfolded, a step of -1 would take ten bytes.
uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t UnZigZag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

// Appends values low byte first, whatever the machine's own order, as Reader expects them.
struct Writer {
    std::vector<uint8_t> b;
    void U8(uint8_t v) { b.push_back(v); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void F32(float f) { U32(FloatBits(f)); }
    // Seven bits a byte, the low ones first, the top bit set while more follow: 300 goes out as
    // 0xAC 0x02, a value below 128 as one byte.
    void Var(uint64_t v) {
        while (v >= 0x80) {
            U8(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        U8(static_cast<uint8_t>(v));
    }
};

// Reads bytes it does not own, which must outlive it. Once a read fails, ok stays false and later
// reads give 0 without moving, so a run of fields can be read first and ok checked once after it.
struct Reader {
    const uint8_t* p;
    size_t n;
    size_t at = 0;
    bool ok = true;
    bool Need(size_t k) {
        // at never passes n, so the subtraction cannot wrap.
        if (!ok || n - at < k) ok = false;
        return ok;
    }
    uint8_t U8() { return Need(1) ? p[at++] : 0; }
    uint16_t U16() {
        if (!Need(2)) return 0;
        uint16_t v = static_cast<uint16_t>(p[at] | (p[at + 1] << 8));
        at += 2;
        return v;
    }
    uint32_t U32() {
        if (!Need(4)) return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[at + i]) << (8 * i);
        at += 4;
        return v;
    }
    uint64_t U64() {
        if (!Need(8)) return 0;
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[at + i]) << (8 * i);
        at += 8;
        return v;
    }
    float F32() { return BitsFloat(U32()); }
    // at most ten bytes, no bits beyond 64
    uint64_t Var() {
        uint64_t v = 0;
        for (int i = 0; i < 10; ++i) {
            if (!Need(1)) return 0;
            const uint8_t byte = p[at++];
            // Nine bytes bring 63 bits, so the tenth may only be 0 or 1; a larger one leaves the
            // loop and fails below it.
            if (i == 9 && byte > 1) break;
            v |= static_cast<uint64_t>(byte & 0x7F) << (7 * i);
            if (!(byte & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
};

// A file name without its folder. While it is empty, NoteScoreOffered has nothing to link.
std::string g_lastSaved;
// The counts add up until TakeReplayWriteFailures collects them; errnum is that of the latest
// failure.
ReplayWriteFailures g_writeFailures;

// A score that has its place but not yet its name. A link needs the name, so the rest waits here
// from NoteScoreOffered to NoteEntryNamed.
struct PendingEntry {
    bool set = false;
    int table = 0;
    std::string campaign;
    int place = 0;
    uint32_t score = 0;
    std::string file;
};
PendingEntry g_pending;

// One line of the index. It knows its entry by table, score and name and holds no place, since
// places shift when a better score comes in.
struct Link {
    int table = 0;  // kCampaignTable: the table of the player's campaign `campaign`
    std::string campaign;
    uint32_t score = 0;
    std::string file;
    std::string name;
};

// The length is bounded, so a name field without a closing zero is not read past its end.
std::string EntryName(const ScoreEntry& e) { return std::string(e.name, strnlen(e.name, kScoreNameBytes)); }

// Lets through no separator, colon or leading dot, so a name from the index cannot lead out of the
// replay folder. Blanks are refused too, because the index splits its lines at them.
bool SafeFileName(const std::string& name) {
    if (name.empty() || name.size() > 120 || name[0] == '.') return false;
    for (char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' ||
              c == '.'))
            return false;
    return true;
}

// Keeps the order of the lines, which LinkOfEntries relies on for entries that are alike. An index
// that does not read or is over 1 MiB counts as having no links; a line that does not parse is
// passed over alone.
std::vector<Link> ReadLinks() {
    std::vector<Link> links;
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(ReplayPath(kIndexName).c_str(), bytes)) return links;
    if (bytes.size() > (size_t{1} << 20)) return links;
    std::string text(bytes.begin(), bytes.end());
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // "<table> <score> <file> <name>", the table of a player's campaign
        // as "c:<id>"
        unsigned table = 0;
        unsigned long score = 0;
        char file[128] = {};
        // %n stores how far the scan came, the blank after the file name included, and what is
        // left is the name: "0 1500 a.qvr TOP ACE" gives 13 and "TOP ACE". sscanf does not count
        // %n among its results, hence the tests against 3.
        int used = 0;
        Link l;
        if (line.compare(0, 2, "c:") == 0) {
            char id[64] = {};
            if (std::sscanf(line.c_str(), "c:%63s %lu %127s %n", id, &score, file, &used) < 3 || used <= 0 ||
                !formats::ValidCampaignId(id))
                continue;
            l.campaign = id;
            table = kCampaignTable;
        } else if (std::sscanf(line.c_str(), "%u %lu %127s %n", &table, &score, file, &used) < 3 || used <= 0 ||
                   table >= static_cast<unsigned>(kScoreTables)) {
            continue;
        }
        l.table = static_cast<int>(table);
        l.score = static_cast<uint32_t>(score);
        l.file = file;
        l.name = line.substr(static_cast<size_t>(used));
        // unsigned long can be wider than 32 bits; a score that l.score would have cut short drops
        // the line.
        if (score > 0xFFFFFFFFul || !SafeFileName(l.file) ||
            l.name.empty() || l.name.size() >= static_cast<size_t>(kScoreNameBytes))
            continue;
        links.push_back(l);
    }
    return links;
}

// Replaces the whole index with the links given, in their order, so a caller has to start from
// ReadLinks or lose the rest.
bool WriteLinks(const std::vector<Link>& links) {
    std::string text = "# Quorvale: the replays of high-score entries (table score file name)\n";
    for (const Link& l : links) {
        FixedText<96> head;
        if (l.table == kCampaignTable)
            head.format("c:%s %u ", l.campaign.c_str(), l.score);
        else
            head.format("%d %u ", l.table, l.score);
        text += head.c_str();
        text += l.file;
        text += ' ';
        text += l.name;
        text += '\n';
    }
    if (!plat::MakeFolder(ReplayFolder().c_str())) {
        plat::NoteReplaceRefused(errno);  // why, for the player's notice
        return false;
    }
    return plat::ReplaceFile(ReplayPath(kIndexName).c_str(), text.data(), text.size());
}

// For each entry of `tables` with a link: the index of its link in `links`.
// Entries alike in table, score and name take the links alike in the same
// order (the higher entry is the older one, and so is the earlier line).
std::vector<int> LinkOfEntries(const std::vector<Link>& links, const std::array<ScoreEntry, kScoreEntries>& entries,
                               int table, const std::string& campaign) {
    std::vector<int> result(kScoreEntries, -1);
    // A link serves one entry. With two entries of 500 under one name and lines for a.qvr, then
    // b.qvr, the higher place takes a.qvr and the lower b.qvr; without this both would get a.qvr.
    std::vector<bool> taken(links.size(), false);
    for (int place = 0; place < kScoreEntries; ++place) {
        const ScoreEntry& e = entries[place];
        // A score of 0 is an empty place.
        if (e.score == 0) continue;
        const std::string name = EntryName(e);
        for (size_t i = 0; i < links.size(); ++i) {
            if (taken[i]) continue;
            const Link& l = links[i];
            if (l.table == table && l.campaign == campaign && l.score == e.score && l.name == name) {
                taken[i] = true;
                result[place] = static_cast<int>(i);
                break;
            }
        }
    }
    return result;
}

// The links that belong to a standing entry of either table set.
std::vector<int> LinkOfEntries(const std::vector<Link>& links, const CScores& scores, int table) {
    if (table == kCampaignTable) return LinkOfEntries(links, scores.campaign, table, scores.campaignId);
    // Links of these tables carry an empty campaign, so an empty one must be passed to match them.
    return LinkOfEntries(links, scores.tables[table], table, std::string());
}

// The links that belong to a standing entry of either table set, or of a
// player's campaign's table (in memory, or in its file when onDisk).
std::vector<bool> StandingLinks(const std::vector<Link>& links, const CScores& a, const CScores* b, bool onDisk) {
    std::vector<bool> standing(links.size(), false);
    auto mark = [&](const std::vector<int>& of) {
        for (int i : of)
            if (i >= 0) standing[static_cast<size_t>(i)] = true;
    };
    // Each table set is matched on its own and the marks are joined, so an entry found in only one
    // of them still holds its link.
    for (int t = 0; t < kScoreTables; ++t) {
        mark(LinkOfEntries(links, a, t));
        if (b) mark(LinkOfEntries(links, *b, t));
    }
    // Gathered from the links themselves, so a campaign's file is read at most once here, and not
    // at all when no link names it.
    std::set<std::string> campaigns;
    for (const Link& l : links)
        if (l.table == kCampaignTable) campaigns.insert(l.campaign);
    for (const std::string& id : campaigns) {
        if (a.campaignId == id) mark(LinkOfEntries(links, a.campaign, kCampaignTable, id));
        CampaignTable t;
        if (onDisk && ReadCampaignTable(id, t)) mark(LinkOfEntries(links, t.entries, kCampaignTable, id));
    }
    return standing;
}

// The length test comes first because the checks after it index up to position 18. SaveGameReplay
// relies on positions 16 and 17 being digits once this has passed.
bool StampedName(const std::string& name) {
    // "YYYYMMDD-HHMMSS-nn-..." ending in ".qvr"
    if (name.size() < 22 || name.compare(name.size() - 4, 4, ".qvr") != 0) return false;
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 16, 17})
        if (name[static_cast<size_t>(i)] < '0' || name[static_cast<size_t>(i)] > '9') return false;
    return name[8] == '-' && name[15] == '-' && name[18] == '-';
}

// The replays of the folder, read once each when first asked for.
class FolderReplays {
public:
    FolderReplays() {
        for (const std::string& f : plat::ListFiles((ReplayFolder() + "\\*.qvr").c_str()))
            if (SafeFileName(f)) names_.push_back(f);
        // A fixed order, so if several files could have made a save the search takes the first by
        // name each time.
        std::sort(names_.begin(), names_.end());
        read_.assign(names_.size(), 0);
        // Sized once and never grown, so the pointers MakerOf gives out stay good as long as this
        // object lives.
        replays_.resize(names_.size());
    }
    // The replay that made the save `later` was loaded from, or null; its
    // file name in `file`. `skip`: files already in the chain.
    const Replay* MakerOf(const Replay& later, const std::set<std::string>& skip, std::string& file) {
        // Without a known save time there is nothing to look for in the other replays, and the
        // chain ends here.
        if (!later.start.fromSave || later.start.savedAt <= 0) return nullptr;
        for (size_t i = 0; i < names_.size(); ++i) {
            if (skip.count(names_[i]) || !Read(i)) continue;
            if (SaveMarkOf(replays_[i], later)) {
                file = names_[i];
                return &replays_[i];
            }
        }
        return nullptr;
    }

private:
    bool Read(size_t i) {
        // Failures are remembered as well as successes, since each step of a chain goes through
        // the list again.
        if (read_[i] == 0) {
            std::string why;
            read_[i] = ReadReplayFile(ReplayPath(names_[i]).c_str(), replays_[i], why) ? 1 : 2;
        }
        return read_[i] == 1;
    }
    std::vector<std::string> names_;
    std::vector<char> read_;  // 0 not yet, 1 read, 2 not a replay that reads
    std::vector<Replay> replays_;
};

// A game played over saves and loads has at most this many parts joined.
constexpr size_t kMostParts = 64;

// The chain of `last` (the replay of file `name` in the folder) back to its
// earliest part kept.
void ChainBack(FolderReplays& folder, const Replay& last, const std::string& name, ReplayChain& out) {
    // parts and files grow together at the front, so one index means the same part in both and the
    // given replay stays last. Each round seeks the maker of the earliest part so far, until a
    // game begun afresh, a save whose maker is not found, or kMostParts.
    out.parts.assign(1, last);
    out.files.assign(1, name);
    out.startsAtLoad = false;
    std::set<std::string> used;
    // Names already used are skipped, so the walk cannot go round in a circle.
    if (!name.empty()) used.insert(name);
    while (out.parts.size() < kMostParts) {
        // The insert below makes this reference invalid, so it is taken anew in each round and not
        // used after the insert.
        const Replay& first = out.parts.front();
        if (!first.start.fromSave) return;
        std::string file;
        const Replay* maker = folder.MakerOf(first, used, file);
        if (!maker) break;
        used.insert(file);
        out.parts.insert(out.parts.begin(), *maker);
        out.files.insert(out.files.begin(), file);
    }
    // True when even the earliest part found began from a save, so the chain lacks the game's
    // beginning.
    out.startsAtLoad = out.parts.front().start.fromSave != 0;
}

}  // namespace

// DecodeReplay reads the same fields in the same order, so the two must change together, along
// with kHeaderBytes and kSaveMarkBytes. What varies in length (save marks, campaign id) stands
// between the fixed header and the event count.
std::vector<uint8_t> EncodeReplay(const Replay& r) {
    Writer w;
    // a game without saves and not loaded from a known one is written as
    // format 1, as before (every build since replays reads it)
    const bool campaign = !r.start.campaignId.empty();
    const bool links = campaign || r.start.savedAt > 0 || !r.saves.empty();
    w.b.reserve(kHeaderBytes + kTrailerBytes + r.events.size() * 3 + (links ? 16 + r.saves.size() * kSaveMarkBytes : 0) +
                64);
    for (char c : kMagic) w.U8(static_cast<uint8_t>(c));
    // Picks the lowest format that can hold the game. A campaign game also gets the links section,
    // even with nothing in it, because the reader expects one in every format but 1.
    w.U16(campaign ? kReplayFormatVersion : links ? kFormatWithLinks : kFormatWithoutLinks);
    w.U16(r.rulesVersion);
    w.U64(r.recordedAt);
    const ReplayStart& s = r.start;
    w.U8(static_cast<uint8_t>(s.gameType));
    w.U8(s.fromSave);
    w.U32(s.level);
    w.U32(s.score);
    w.U32(s.lives);
    w.F32(s.appTime);
    w.U32(s.randomState);
    w.U64(s.missionChecksum);
    w.U32(s.missionSize);
    const ReplayEnd& e = r.end;
    w.U8(e.reason);
    w.U8(e.completed);
    w.U32(e.frames);
    w.U32(e.score);
    w.U32(e.level);
    w.U32(e.lives);
    w.U64(e.stateHash);
    if (links) {
        w.U32(s.savedRecord);
        w.U64(static_cast<uint64_t>(s.savedAt));
        w.U32(static_cast<uint32_t>(r.saves.size()));
        for (const ReplaySaveMark& m : r.saves) {
            w.U32(m.record);
            w.U64(static_cast<uint64_t>(m.savedAt));
            w.U32(m.events);
            w.U64(m.stateHash);
            w.U8(static_cast<uint8_t>(m.gameType));
            w.U32(m.level);
            w.U32(m.score);
            w.U32(m.lives);
        }
    }
    if (campaign) {
        const std::string& id = r.start.campaignId;
        w.U8(static_cast<uint8_t>(std::min<size_t>(id.size(), formats::kMaxCampaignIdBytes)));
        for (size_t i = 0; i < id.size() && i < formats::kMaxCampaignIdBytes; ++i) w.U8(static_cast<uint8_t>(id[i]));
    }
    w.U32(static_cast<uint32_t>(r.events.size()));
    const size_t sizeAt = w.b.size();
    w.U32(0);  // stream bytes, filled in below

    const size_t streamAt = w.b.size();
    // Events are stored as steps from these two values. Both sides start them at 0, so the first
    // frame's steps are its whole readings, and both must update them at the same events.
    uint32_t clock = 0;
    int64_t appMs = 0;
    for (const ReplayEvent& ev : r.events) {
        switch (ev.kind) {
        case REPLAY_FRAME: {
            // Taken in 64 bits because the clock can step back: from 0xFFFFFFFF to 0 is a step of
            // -4294967295, which 32 bits could not hold.
            const int64_t dClock = static_cast<int64_t>(ev.clockMs) - static_cast<int64_t>(clock);
            clock = ev.clockMs;
            // Only the movement bits are stored; they have to fit in the five bits below the tag.
            const uint8_t keys = static_cast<uint8_t>(ev.keys & MOVE_ALL);
            int64_t ms = 0;
            if (AppToMs(ev.appTime, ms)) {
                const int64_t dApp = ms - appMs;
                appMs = ms;
                // One step serves for both when clock and game time advance alike: 16 ms on each
                // with no keys held is the two bytes 0x00 0x20, as ZigZag turns 16 into 32.
                if (dApp == dClock) {
                    w.U8(static_cast<uint8_t>(TAG_FRAME_SAME << 5 | keys));
                    w.Var(ZigZag(dClock));
                } else {
                    w.U8(static_cast<uint8_t>(TAG_FRAME_MS << 5 | keys));
                    w.Var(ZigZag(dClock));
                    w.Var(ZigZag(dApp));
                }
            } else {
                // Not a whole millisecond, so the float's bits are stored. appMs is left alone
                // here and in the reader, and the next millisecond time counts from the last one
                // that was.
                w.U8(static_cast<uint8_t>(TAG_FRAME_RAW << 5 | keys));
                w.Var(ZigZag(dClock));
                w.F32(ev.appTime);
            }
            break;
        }
        case REPLAY_STICK:
            w.U8(TAG_STICK << 5);
            w.Var(ev.message);
            w.Var(ev.wParam);
            // Goes through uint32_t so that a negative lParam takes five bytes; widened with its
            // sign it would take ten, and the reader refuses values above 32 bits.
            w.Var(static_cast<uint32_t>(ev.lParam));
            break;
        case REPLAY_PAUSE: w.U8(TAG_PAUSE << 5); break;
        case REPLAY_RESUME: {
            int64_t ms = 0;
            // The low bit of the tag byte tells the two forms apart: 0 for a step in milliseconds,
            // 1 for the raw float.
            if (AppToMs(ev.appTime, ms)) {
                w.U8(TAG_RESUME << 5);
                w.Var(ZigZag(ms - appMs));
                appMs = ms;
            } else {
                w.U8(TAG_RESUME << 5 | 1);
                w.F32(ev.appTime);
            }
            break;
        }
        case REPLAY_CHECK:
            w.U8(TAG_CHECK << 5);
            w.U64(ev.hash);
            break;
        default: break;  // the recorder makes no other kind
        }
    }
    const uint32_t streamBytes = static_cast<uint32_t>(w.b.size() - streamAt);
    // The length is known only now and goes into the four bytes held free for it. This has to come
    // before the checksum, which covers them.
    for (int i = 0; i < 4; ++i) w.b[sizeAt + static_cast<size_t>(i)] = static_cast<uint8_t>(streamBytes >> (8 * i));
    w.U64(Fnv1a64(w.b.data(), w.b.size()));
    return w.b;
}

// Lengths and counts are checked before they are used, then the checksum, then the header's
// values, then each event. out is emptied at once and filled only on success; why is set on every
// failure.
bool DecodeReplay(const uint8_t* data, size_t size, Replay& out, std::string& why) {
    out = Replay{};
    if (!data || size < 4 || std::memcmp(data, kMagic, 4) != 0) {
        why = "the file is not a replay";
        return false;
    }
    if (size < kHeaderBytes + kTrailerBytes) {
        why = "the replay is cut short";
        return false;
    }
    if (size > kReplayMaxFileBytes) {
        why = "the replay is too large";
        return false;
    }
    Reader r{data, size};
    r.at = 4;
    const uint16_t format = r.U16();
    // Tested before any other field is read, as a newer format may lay them out differently.
    if (format != kReplayFormatVersion && format != kFormatWithLinks && format != kFormatWithoutLinks) {
        why = format > kReplayFormatVersion ? "the replay was written by a newer version of the game"
                                            : "the replay's format is not known";
        return false;
    }
    Replay rp;
    rp.rulesVersion = r.U16();
    rp.recordedAt = r.U64();
    ReplayStart& s = rp.start;
    s.gameType = r.U8();
    s.fromSave = r.U8();
    s.level = r.U32();
    s.score = r.U32();
    s.lives = r.U32();
    s.appTime = r.F32();
    s.randomState = r.U32();
    s.missionChecksum = r.U64();
    s.missionSize = r.U32();
    ReplayEnd& e = rp.end;
    e.reason = r.U8();
    e.completed = r.U8();
    e.frames = r.U32();
    e.score = r.U32();
    e.level = r.U32();
    e.lives = r.U32();
    e.stateHash = r.U64();
    // Held back until the checksum has been compared, so this detail is given only when the bytes
    // are as they were written.
    const char* badLink = nullptr;
    if (format != kFormatWithoutLinks) {
        s.savedRecord = r.U32();
        s.savedAt = static_cast<int64_t>(r.U64());
        const uint32_t marks = r.U32();
        // Comes before the resize, so that a count the remaining bytes cannot hold never makes
        // room for itself.
        if (!r.ok || marks > kReplayMaxSaves || size - r.at < static_cast<uint64_t>(marks) * kSaveMarkBytes) {
            why = "the replay is cut short";
            return false;
        }
        rp.saves.resize(marks);
        for (ReplaySaveMark& m : rp.saves) {
            m.record = r.U32();
            m.savedAt = static_cast<int64_t>(r.U64());
            m.events = r.U32();
            m.stateHash = r.U64();
            m.gameType = r.U8();
            m.level = r.U32();
            m.score = r.U32();
            m.lives = r.U32();
            if (m.savedAt <= 0 || m.gameType != s.gameType || m.level < 1 || m.level > 50 || m.lives < 1)
                badLink = "a save that no game can have";
        }
        // A loaded game may lack a known save time (fromSave set, savedAt 0). A save time without
        // a load, or a record number without a time, contradicts itself.
        if (s.savedAt < 0 || (s.savedAt > 0 && !s.fromSave) || (s.savedAt == 0 && s.savedRecord != 0))
            badLink = "a save loaded that no game can have";
    }
    if (format == kReplayFormatVersion) {
        const uint8_t length = r.U8();
        if (!r.ok || size - r.at < length) {
            why = "the replay is cut short";
            return false;
        }
        s.campaignId.assign(reinterpret_cast<const char*>(data + r.at), length);
        r.at += length;
        if (!formats::ValidCampaignId(s.campaignId)) badLink = "a campaign that no campaign.ini can name";
    }
    const uint32_t count = r.U32();
    const uint32_t streamBytes = r.U32();
    const size_t headerBytes = r.at;
    // Format 1 has no part of varying length, so its header must end at exactly kHeaderBytes.
    if (!r.ok || (format == kFormatWithoutLinks && headerBytes != kHeaderBytes)) {
        why = "the replay is cut short";
        return false;
    }
    // The three parts must fill the file exactly. The sum is made in 64 bits so that a huge
    // streamBytes cannot wrap round to a fitting size.
    if (static_cast<uint64_t>(streamBytes) + headerBytes + kTrailerBytes != size) {
        why = size < static_cast<uint64_t>(streamBytes) + headerBytes + kTrailerBytes ? "the replay is cut short"
                                                                                       : "the replay is damaged";
        return false;
    }
    uint64_t stored = 0;
    for (int i = 0; i < 8; ++i) stored |= static_cast<uint64_t>(data[size - 8 + static_cast<size_t>(i)]) << (8 * i);
    if (stored != Fnv1a64(data, size - kTrailerBytes)) {
        why = "the replay is damaged";
        return false;
    }
    // Campaign id, campaign game type and the campaign format come all together or not at all. An
    // event takes at least one byte, so count cannot exceed streamBytes; this also bounds the
    // reserve below.
    if (s.gameType < 1 || s.gameType > kCampaignGameType || (s.gameType == kCampaignGameType) != !s.campaignId.empty() ||
        (format == kReplayFormatVersion) != !s.campaignId.empty() || s.fromSave > 1 || e.reason < 1 || e.reason > REPLAY_END_LAST ||
        e.completed > 1 || !std::isfinite(s.appTime) || count > streamBytes) {
        why = "the replay is damaged";
        return false;
    }
    for (const ReplaySaveMark& m : rp.saves)
        if (m.events > count) badLink = "a save beyond the last event";
    if (badLink) {
        why = std::string("the replay is damaged (") + badLink + ")";
        return false;
    }

    // A reader that ends where the stream does, so an event cut short cannot take checksum bytes
    // for its own.
    Reader st{data + headerBytes, streamBytes};
    rp.events.reserve(count);
    uint32_t clock = 0;
    int64_t appMs = 0;
    uint32_t frames = 0;
    const char* bad = nullptr;
    for (uint32_t i = 0; i < count && !bad; ++i) {
        const uint8_t tag = st.U8();
        const uint8_t kind = static_cast<uint8_t>(tag >> 5), low = static_cast<uint8_t>(tag & 31);
        ReplayEvent ev;
        switch (kind) {
        case TAG_FRAME_SAME:
        case TAG_FRAME_MS:
        case TAG_FRAME_RAW: {
            ev.kind = REPLAY_FRAME;
            ev.keys = low;
            const int64_t dClock = UnZigZag(st.Var());
            // Compares the step with the room left instead of adding first, since a damaged step
            // can be of any size. With the clock at 1000, -1000 is the lowest step allowed.
            if (dClock < -static_cast<int64_t>(clock) || dClock > 0xFFFFFFFFll - static_cast<int64_t>(clock)) {
                // break leaves only the switch; with bad set the event is not kept and the loop
                // ends.
                bad = "a clock reading out of range";
                break;
            }
            clock = static_cast<uint32_t>(static_cast<int64_t>(clock) + dClock);
            ev.clockMs = clock;
            if (kind == TAG_FRAME_RAW) {
                ev.appTime = st.F32();
            } else {
                const int64_t d = kind == TAG_FRAME_SAME ? dClock : UnZigZag(st.Var());
                // appMs stays within 0 .. kMaxAppMs, so neither bound can overflow.
                if (d < -appMs || d > kMaxAppMs - appMs) {
                    bad = "a time out of range";
                    break;
                }
                appMs += d;
                ev.appTime = MsToApp(appMs);
            }
            ++frames;
            break;
        }
        case TAG_STICK:
            ev.kind = REPLAY_STICK;
            if (low) bad = "an unknown flag";
            else {
                const uint64_t m = st.Var(), wp = st.Var(), lp = st.Var();
                if (m > 0xFFFFFFFFu || wp > 0xFFFFFFFFu || lp > 0xFFFFFFFFu) bad = "a message out of range";
                ev.message = static_cast<uint32_t>(m);
                ev.wParam = static_cast<uint32_t>(wp);
                ev.lParam = static_cast<int32_t>(static_cast<uint32_t>(lp));
            }
            break;
        case TAG_PAUSE:
            ev.kind = REPLAY_PAUSE;
            if (low) bad = "an unknown flag";
            break;
        case TAG_RESUME:
            ev.kind = REPLAY_RESUME;
            if (low > 1) {
                bad = "an unknown flag";
            } else if (low == 1) {
                ev.appTime = st.F32();
            } else {
                const int64_t d = UnZigZag(st.Var());
                if (d < -appMs || d > kMaxAppMs - appMs) {
                    bad = "a time out of range";
                    break;
                }
                appMs += d;
                ev.appTime = MsToApp(appMs);
            }
            break;
        case TAG_CHECK:
            ev.kind = REPLAY_CHECK;
            if (low) bad = "an unknown flag";
            ev.hash = st.U64();
            break;
        default: bad = "an event of unknown kind"; break;
        }
        // Reads beyond the end gave zeros, which can pass for good values, so the reader's flag
        // has to be asked.
        if (!bad && !st.ok) bad = "an event cut short";
        if (!bad && !std::isfinite(ev.appTime)) bad = "a time that is not a number";
        if (!bad) rp.events.push_back(ev);
    }
    // The events must use up the stream, and their frames must agree with the count in the end
    // section.
    if (!bad && st.at != streamBytes) bad = "bytes after the last event";
    if (!bad && frames != e.frames) bad = "a frame count that does not match";
    if (bad) {
        why = std::string("the replay is damaged (") + bad + ")";
        return false;
    }
    out = std::move(rp);
    return true;
}

bool ReadReplayFile(const char* gamePath, Replay& out, std::string& why) {
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(gamePath, bytes)) {
        why = std::string("the replay ") + gamePath + " cannot be read (" + plat::LastReadError() + ")";
        return false;
    }
    return DecodeReplay(bytes.data(), bytes.size(), out, why);
}

bool WriteReplayFile(const char* gamePath, const Replay& replay) {
    const std::vector<uint8_t> bytes = EncodeReplay(replay);
    return plat::ReplaceFile(gamePath, bytes.data(), bytes.size());
}

// Beside config.ini and the other written files: the current folder when
// portable, the player's own folder when installed (never the data folder).
std::string ReplayFolder() { return "replays"; }

std::string ReplayPath(const std::string& fileName) { return ReplayFolder() + "\\" + fileName; }

// Gives the file name without its folder, or "" after a failure, which is logged and counted for
// TakeReplayWriteFailures.
std::string SaveGameReplay(const Replay& replay) {
    if (!plat::MakeFolder(ReplayFolder().c_str())) {
        // Taken before LogMessage, which may change errno.
        const int err = errno;
        LogMessage("WARNING: the folder for replays cannot be made; the game's replay is not kept");
        ++g_writeFailures.replays;
        g_writeFailures.errnum = err != 0 ? err : EIO;
        return "";
    }
    const std::string stamp = plat::LocalTimeStamp();
    // the next number within this second, after every one there is: the
    // names sort in the order the games ended
    int next = 0;
    // Takes the highest number plus one, not the first gap: with 00 and 02 there the next is 03,
    // which still sorts last.
    for (const std::string& f : plat::ListFiles(ReplayPath(stamp + "-*.qvr").c_str()))
        if (StampedName(f) && f.compare(0, stamp.size(), stamp) == 0)
            next = std::max(next, (f[16] - '0') * 10 + (f[17] - '0') + 1);
    std::string name;
    // A number above 99 would need a third digit, which StampedName does not accept, so the name
    // stays empty and the save fails with EEXIST.
    if (next < 100) {
        FixedText<96> text;
        text.format("%s-%02d-t%d-s%u.qvr", stamp.c_str(), next, replay.start.gameType, replay.end.score);
        name = text.c_str();
    }
    if (name.empty() || !WriteReplayFile(ReplayPath(name).c_str(), replay)) {
        FixedText<512> line;
        line.format("WARNING: the game's replay could not be written: %s",
                    name.empty() ? "a hundred replays this second" : plat::LastReplaceError().c_str());
        LogMessage(line.c_str());
        ++g_writeFailures.replays;
        g_writeFailures.errnum = name.empty() ? EEXIST : plat::LastReplaceErrno();
        return "";
    }
    g_lastSaved = name;
    PruneReplays(name);
    return name;
}

void SaveFinishedReplay(const Replay& replay) { SaveGameReplay(replay); }

const std::string& LastSavedReplay() { return g_lastSaved; }

// Collects the names to keep, then removes the stamped files not among them. Names begin with the
// time, so after sorting the newest kReplaysKept are the last ones.
void PruneReplays(const std::string& keep) {
    std::vector<std::string> files = plat::ListFiles((ReplayFolder() + "\\*.qvr").c_str());
    std::vector<std::string> stamped;
    for (const std::string& f : files)
        if (StampedName(f)) stamped.push_back(f);
    std::sort(stamped.begin(), stamped.end());
    std::set<std::string> kept;
    for (size_t i = stamped.size() > static_cast<size_t>(kReplaysKept) ? stamped.size() - kReplaysKept : 0;
         i < stamped.size(); ++i)
        kept.insert(stamped[i]);
    // Kept by name, as its stamp can sort among the old ones when the clock was set back.
    if (!keep.empty()) kept.insert(keep);

    std::vector<Link> links = ReadLinks();
    // Looked at beside the tables in memory, so an entry that stands in only one of the two keeps
    // its replay.
    CScores onDisk;
    onDisk.Load();  // what reads of it (all zero when there is none)
    const std::vector<bool> standing = StandingLinks(links, HighScores, &onDisk, true);
    const std::set<std::string> present(files.begin(), files.end());
    std::vector<Link> still;
    FolderReplays folder;
    for (size_t i = 0; i < links.size(); ++i) {
        // Links left out here vanish from the index, which is rewritten below only if there were
        // some.
        if (!standing[i] || !present.count(links[i].file)) continue;
        kept.insert(links[i].file);
        still.push_back(links[i]);
        // and the earlier parts of that entry's game
        Replay last;
        std::string why;
        // A linked file that does not read is still kept with its link; only its earlier parts
        // cannot be found.
        if (!ReadReplayFile(ReplayPath(links[i].file).c_str(), last, why) || !last.start.fromSave) continue;
        ReplayChain chain;
        ChainBack(folder, last, links[i].file, chain);
        kept.insert(chain.files.begin(), chain.files.end());
    }
    if (still.size() != links.size()) WriteLinks(still);
    // only files of our own naming are ever removed
    for (const std::string& f : stamped)
        if (!kept.count(f)) plat::RemoveFile(ReplayPath(f).c_str());
}

void NoteScoreOffered(int table, int place, uint32_t score) {
    // Cleared even when the offer is refused below, so a later name cannot be tied to an older
    // score.
    g_pending = PendingEntry{};
    if (g_lastSaved.empty() || table < 0 || table > kCampaignTable || place < 0 || place >= kScoreEntries) return;
    if (table == kCampaignTable && HighScores.campaignId.empty()) return;
    g_pending.set = true;
    g_pending.table = table;
    g_pending.campaign = table == kCampaignTable ? HighScores.campaignId : std::string();
    g_pending.place = place;
    g_pending.score = score;
    g_pending.file = g_lastSaved;
}

void NoteEntryNamed(int table, int place) {
    // A name for another place leaves the pending entry waiting.
    if (!g_pending.set || g_pending.table != table || g_pending.place != place) return;
    const PendingEntry p = g_pending;
    // Cleared before the checks that follow, so one offer makes at most one link.
    g_pending = PendingEntry{};
    if (table == kCampaignTable && HighScores.campaignId != p.campaign) return;
    const ScoreEntry& e = HighScores.Entry(table, place);
    const std::string name = EntryName(e);
    // If the place now holds another score, the link would show the wrong game. A link without a
    // name would be refused by ReadLinks.
    if (e.score != p.score || name.empty()) return;
    std::vector<Link> links = ReadLinks();
    Link l;
    l.table = table;
    l.campaign = p.campaign;
    l.score = p.score;
    l.file = p.file;
    l.name = name;
    // Goes to the end, since among entries that are alike an earlier line stands for the older
    // one.
    links.push_back(l);
    // drop the links of entries that fell out of the table meanwhile
    const std::vector<bool> standing = StandingLinks(links, HighScores, nullptr, false);
    std::vector<Link> still;
    for (size_t i = 0; i < links.size(); ++i)
        if (standing[i]) still.push_back(links[i]);
    if (!WriteLinks(still)) {
        // Also holds the cause when the folder could not be made, because WriteLinks passes that
        // errno on.
        const int err = plat::LastReplaceErrno();
        FixedText<512> line;
        line.format("WARNING: the replay of the new high score could not be linked to it: %s", std::strerror(err));
        LogMessage(line.c_str());
        ++g_writeFailures.links;
        g_writeFailures.errnum = err;
    }
}

// Hands over the counts and starts again from none, so a failure is reported once.
ReplayWriteFailures TakeReplayWriteFailures() {
    const ReplayWriteFailures f = g_writeFailures;
    g_writeFailures = ReplayWriteFailures{};
    return f;
}

// False only when the replay itself does not read. If an earlier part is not found the result is
// still true, with startsAtLoad set.
bool ReadReplayChain(const char* gamePath, ReplayChain& out, std::string& why) {
    out = ReplayChain{};
    Replay last;
    if (!ReadReplayFile(gamePath, last, why)) return false;
    // its own name, when it lies in the folder (so it is not its own maker)
    std::string path = gamePath, name;
    const std::string folder = ReplayFolder() + "\\";
    // Cut down to the form the folder listing gives, so it can be skipped there. A file from
    // elsewhere keeps an empty name, and files holds "" for it.
    if (path.compare(0, folder.size(), folder) == 0) name = path.substr(folder.size());
    FolderReplays replays;
    ChainBack(replays, last, name, out);
    return true;
}

// The replay's game path, or "" when the place does not exist, has no link, or its file is gone.
std::string ReplayOfEntry(int table, int place) {
    if (table < 0 || table > kCampaignTable || place < 0 || place >= kScoreEntries) return "";
    if (table == kCampaignTable && HighScores.campaignId.empty()) return "";
    const std::vector<Link> links = ReadLinks();
    if (links.empty()) return "";
    // The whole table is matched even for one place, because a like entry higher up takes the
    // earlier link.
    const std::vector<int> of = LinkOfEntries(links, HighScores, table);
    if (of[static_cast<size_t>(place)] < 0) return "";
    const std::string path = ReplayPath(links[static_cast<size_t>(of[static_cast<size_t>(place)])].file);
    return plat::FileExists(path.c_str()) ? path : "";
}
