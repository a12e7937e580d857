// The music's soundfont: the presets the five tracks play, cut from the
// system's General MIDI soundfont (the one the game would load otherwise),
// with their instruments and samples as they are in it, so that the tracks
// sound sample for sample the same from far less memory. The cut keeps the
// source's INFO chunk (name, copyright, comments) and goes with a text
// naming the source and its licence. No soundfont on the building machine:
// nothing is written (the game then loads the system's at run time).
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "formats/soundfont.h"
#include "gen/gen.h"
#include "gen/image.h"

namespace gen {
namespace {

using Bytes = std::vector<uint8_t>;

// Replaces `out` with the whole file. False means it could not be opened; an empty file gives an
// empty vector and true.
bool ReadAll(const std::string& path, Bytes& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), {});
    return true;
}

uint32_t Le(const uint8_t* p, int n) { return formats::LittleEndian(p, n); }
// Appends the low `n` bytes of `v`, lowest first, and drops the higher ones: 0x1234 with n = 2
// gives 34 12.
void PutLe(Bytes& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The presets (bank, program) a standard MIDI file selects: its program
// changes with the bank its channel has then (controller 0; channel 10 plays
// from the drum bank 128), and the ones every channel starts on.
void PresetsOf(const Bytes& d, std::set<std::pair<int, int>>& out) {
    out.insert({0, 0});
    out.insert({128, 0});
    // Outlives the chunk loop, so a bank chosen in one track still holds in the tracks read after
    // it.
    int bank[16] = {};
    size_t at = 0;
    // Variable-length number: seven bits a byte, highest first, with the top bit set on all but
    // the last. 81 48 gives 1 << 7 | 0x48 = 200. False when `end` or a fifth byte would be needed.
    auto vlq = [&](size_t end, uint32_t& v) {
        v = 0;
        for (int i = 0; i < 4 && at < end; ++i) {
            const uint8_t b = d[at++];
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    };
    // Walks the chunks by their big-endian lengths; those other than MTrk, the file header among
    // them, are stepped over by the same arithmetic.
    while (at + 8 <= d.size()) {
        const bool track = std::memcmp(&d[at], "MTrk", 4) == 0;
        const size_t len = static_cast<size_t>(d[at + 4]) << 24 | d[at + 5] << 16 | d[at + 6] << 8 | d[at + 7];
        at += 8;
        // Compared with what is left, not as `at + len`, which could wrap. A chunk running past
        // the file ends the scan, and the presets found so far stay in `out`.
        if (len > d.size() - at) break;
        const size_t end = at + len;
        uint8_t status = 0;
        while (track && at < end) {
            uint32_t v = 0;
            if (!vlq(end, v) || at >= end) break;
            // Running status: a byte below 0x80 is already data and belongs to the previous
            // status, so `at` must not move here.
            if (d[at] & 0x80) status = d[at++];
            // Meta and sysex events carry their own length and are jumped over whole; a meta event
            // has a type byte before that length.
            if (status == 0xFF || status == 0xF0 || status == 0xF7) {
                if (status == 0xFF) ++at;
                if (!vlq(end, v) || v > end - at) break;
                at += v;
                continue;
            }
            // Data before the first status byte of a track: its length cannot be known, so the
            // rest of the track is given up.
            if (status < 0x80) break;
            const int type = status & 0xF0, channel = status & 0x0F;
            // Program change and channel pressure have one data byte, the others two. The check
            // that follows makes `d[at + 1]` valid for the controller case.
            const size_t n = type == 0xC0 || type == 0xD0 ? 1 : 2;
            if (n > end - at) break;
            if (type == 0xB0 && d[at] == 0) bank[channel] = d[at + 1] & 0x7F;
            if (type == 0xC0) out.insert({channel == 9 ? 128 : bank[channel], d[at] & 0x7F});
            at += n;
        }
        at = end;
    }
}

// The size field leaves out the padding byte that keeps chunks at even offsets: a 3-byte body
// takes 4 + 4 + 3 + 1 = 12 bytes and states 3.
void PutChunk(Bytes& b, const char* id, const Bytes& body) {
    b.insert(b.end(), id, id + 4);
    PutLe(b, static_cast<uint32_t>(body.size()), 4);
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
}

// Cuts `sf2` to the presets in `keep`; false when it is not a soundfont
// this reads.
bool Cut(const Bytes& sf2, const std::set<std::pair<int, int>>& keep, Bytes& out, int& presetsKept) {
    // Works in two passes: first it follows presets to instruments to samples and collects the old
    // indices, then it writes the nine tables with every cross-reference renumbered. `out` and
    // `presetsKept` are set only on success.
    formats::SoundfontLayout sf;
    if (!formats::ReadSoundfontLayout(sf2, sf)) return false;
    if (sf.samples24) return false;  // 24-bit samples: not cut
    const formats::RiffChunk infoBody = sf.info;
    const formats::RiffChunk* smpl = &sf.samples;
    auto rec = [&](int table, size_t i) { return sf.Record(table, i); };
    auto count = [&](int table) { return sf.Records(table); };
    const size_t points = smpl->size / 2;
    auto in = [](size_t i, size_t n) { return i < n; };

    std::vector<size_t> presets;
    // Stops before the last record, the terminal one: a preset's zones end where the next record's
    // begin. A wanted preset the source lacks is simply left out.
    for (size_t i = 0; i + 1 < count(0); ++i)
        if (keep.count({static_cast<int>(Le(rec(0, i) + 22, 2)), static_cast<int>(Le(rec(0, i) + 20, 2))}))
            presets.push_back(i);
    // the instruments those presets use, the samples those use (and their stereo partners)
    std::vector<size_t> insts, samples;
    // A zone record holds only where its generators and modulators start; the ends come from the
    // record after it, so callers must have checked that `b + 1` exists.
    auto bagGens = [&](int bagTable, size_t b, size_t& g0, size_t& g1, size_t& m0, size_t& m1) {
        g0 = Le(rec(bagTable, b), 2), m0 = Le(rec(bagTable, b) + 2, 2);
        g1 = Le(rec(bagTable, b + 1), 2), m1 = Le(rec(bagTable, b + 1) + 2, 2);
    };
    for (size_t p : presets) {
        const size_t b0 = Le(rec(0, p) + 24, 2), b1 = Le(rec(0, p + 1) + 24, 2);
        for (size_t b = b0; b < b1 && in(b + 1, count(1)); ++b) {
            size_t g0, g1, m0, m1;
            bagGens(1, b, g0, g1, m0, m1);
            // Generator 41 names the instrument a preset zone plays.
            for (size_t g = g0; g < g1 && in(g, count(3)); ++g)
                if (Le(rec(3, g), 2) == 41) {
                    const size_t inst = Le(rec(3, g) + 2, 2);
                    // The instrument's zones end at the next record's start, so an index without a
                    // successor makes the whole cut fail.
                    if (!in(inst + 1, count(4))) return false;
                    if (std::find(insts.begin(), insts.end(), inst) == insts.end()) insts.push_back(inst);
                }
        }
    }
    // Fixes the order the instruments are written in; `instIndex` takes a position in this list as
    // the new index, so the list must not change after this.
    std::sort(insts.begin(), insts.end());
    for (size_t k : insts) {
        const size_t b0 = Le(rec(4, k) + 20, 2), b1 = Le(rec(4, k + 1) + 20, 2);
        for (size_t b = b0; b < b1 && in(b + 1, count(5)); ++b) {
            size_t g0, g1, m0, m1;
            bagGens(5, b, g0, g1, m0, m1);
            // Generator 53 names the sample an instrument zone plays.
            for (size_t g = g0; g < g1 && in(g, count(7)); ++g)
                if (Le(rec(7, g), 2) == 53) {
                    const size_t s = Le(rec(7, g) + 2, 2);
                    if (!in(s + 1, count(8))) return false;
                    if (std::find(samples.begin(), samples.end(), s) == samples.end()) samples.push_back(s);
                }
        }
    }
    // The list grows while it is walked, so a partner's own link is followed too; hence an index,
    // as push_back would invalidate iterators.
    for (size_t i = 0; i < samples.size(); ++i) {
        const uint8_t* s = rec(8, samples[i]);
        const size_t link = Le(s + 42, 2);
        // Type bits 2 and 4 mark right and left samples; only for those is the link followed.
        if ((Le(s + 44, 2) & 6) && in(link + 1, count(8)) &&
            std::find(samples.begin(), samples.end(), link) == samples.end())
            samples.push_back(link);
    }
    std::sort(samples.begin(), samples.end());

    // Sample points: each kept sample's, through its loop and the 46 points
    // that follow a sample, so every point the synthesizer reads is there.
    Bytes data, shdr;
    std::vector<std::pair<size_t, size_t>> newIndex;  // old sample, new index
    for (size_t s : samples) {
        const uint8_t* r = rec(8, s);
        const uint32_t start = Le(r + 20, 4), end = Le(r + 24, 4), loopStart = Le(r + 28, 4), loopEnd = Le(r + 32, 4);
        if (start > end || end > points) return false;
        // Counted in sample points, and cut short where the source ends. With end 1000 and loopEnd
        // 990, points up to 1046 are copied.
        const size_t upto = std::min<size_t>(points, std::max(end, loopEnd) + 46);
        const uint32_t base = static_cast<uint32_t>(data.size() / 2);
        data.insert(data.end(), smpl->data + 2 * start, smpl->data + 2 * upto);
        newIndex.push_back({s, newIndex.size()});
        shdr.insert(shdr.end(), r, r + 20);
        // Moves the four positions from the source's sample data to the new one: with start 5000
        // and base 300, a loop start of 5200 becomes 500.
        for (uint32_t v : {start, end, loopStart, loopEnd}) PutLe(shdr, v - start + base, 4);
        shdr.insert(shdr.end(), r + 36, r + 46);
    }
    // Old sample index to new; 0 for one that was not kept, as a stereo link outside the table
    // would be.
    auto mapped = [&](size_t old) {
        for (const auto& m : newIndex)
            if (m.first == old) return m.second;
        return size_t{0};
    };
    // A pass of its own, because a link may point to a later sample, whose new index is known only
    // once all are placed.
    for (size_t i = 0; i < samples.size(); ++i) {
        uint8_t* r = &shdr[46 * i];
        if (Le(r + 44, 2) & 6) {
            const size_t link = mapped(Le(r + 42, 2));
            r[42] = static_cast<uint8_t>(link), r[43] = static_cast<uint8_t>(link >> 8);
        }
    }
    shdr.insert(shdr.end(), rec(8, count(8) - 1), rec(8, count(8) - 1) + 46);  // the terminal record

    // Instruments and presets, their zones renumbered.
    auto copyZones = [&](int bagTable, int modTable, int genTable, size_t b0, size_t b1, uint16_t refOp,
                         auto remap, Bytes& bags, Bytes& mods, Bytes& gens) {
        for (size_t b = b0; b < b1 && in(b + 1, count(bagTable)); ++b) {
            size_t g0, g1, m0, m1;
            bagGens(bagTable, b, g0, g1, m0, m1);
            // The counts so far are this zone's starts, so they must be written before its
            // generators and modulators are appended.
            PutLe(bags, static_cast<uint32_t>(gens.size() / 4), 2);
            PutLe(bags, static_cast<uint32_t>(mods.size() / 10), 2);
            for (size_t g = g0; g < g1 && in(g, count(genTable)); ++g) {
                const uint32_t op = Le(rec(genTable, g), 2);
                uint32_t amount = Le(rec(genTable, g) + 2, 2);
                // Only the generator that refers to another table is renumbered; all other amounts
                // are copied unchanged.
                if (op == refOp) amount = static_cast<uint32_t>(remap(amount));
                PutLe(gens, op, 2);
                PutLe(gens, amount, 2);
            }
            for (size_t m = m0; m < m1 && in(m, count(modTable)); ++m)
                mods.insert(mods.end(), rec(modTable, m), rec(modTable, m) + 10);
        }
    };
    Bytes inst, ibag, imod, igen;
    for (size_t k : insts) {
        inst.insert(inst.end(), rec(4, k), rec(4, k) + 20);
        // Taken before `copyZones` appends to `ibag`, so it is the index of this instrument's
        // first zone.
        PutLe(inst, static_cast<uint32_t>(ibag.size() / 4), 2);
        copyZones(5, 6, 7, Le(rec(4, k) + 20, 2), Le(rec(4, k + 1) + 20, 2), 53, mapped, ibag, imod, igen);
    }
    const char eoi[20] = "EOI";
    inst.insert(inst.end(), eoi, eoi + 20);
    PutLe(inst, static_cast<uint32_t>(ibag.size() / 4), 2);
    // The closing zone gives the last real one its end. It has to be written before the two
    // resizes, so that it points at the empty closing records and not past them.
    PutLe(ibag, static_cast<uint32_t>(igen.size() / 4), 2);
    PutLe(ibag, static_cast<uint32_t>(imod.size() / 10), 2);
    imod.resize(imod.size() + 10, 0);
    igen.resize(igen.size() + 4, 0);
    // The search cannot miss: the first pass collected instruments from these same zones under the
    // same bounds.
    auto instIndex = [&](size_t old) {
        return static_cast<size_t>(std::find(insts.begin(), insts.end(), old) - insts.begin());
    };
    Bytes phdr, pbag, pmod, pgen;
    for (size_t p : presets) {
        phdr.insert(phdr.end(), rec(0, p), rec(0, p) + 24);
        PutLe(phdr, static_cast<uint32_t>(pbag.size() / 4), 2);
        // Skips the two old zone-index bytes at 24 and takes over the remaining 12 bytes of the
        // 38-byte record.
        phdr.insert(phdr.end(), rec(0, p) + 26, rec(0, p) + 38);
        copyZones(1, 2, 3, Le(rec(0, p) + 24, 2), Le(rec(0, p + 1) + 24, 2), 41, instIndex, pbag, pmod, pgen);
    }
    const char eop[20] = "EOP";
    phdr.insert(phdr.end(), eop, eop + 20);
    // Program and bank, both zero; with the name, zone index and three zero fields the closing
    // record comes to 20 + 4 + 2 + 12 = 38 bytes.
    PutLe(phdr, 0, 4);
    PutLe(phdr, static_cast<uint32_t>(pbag.size() / 4), 2);
    PutLe(phdr, 0, 4), PutLe(phdr, 0, 4), PutLe(phdr, 0, 4);
    PutLe(pbag, static_cast<uint32_t>(pgen.size() / 4), 2);
    PutLe(pbag, static_cast<uint32_t>(pmod.size() / 10), 2);
    pmod.resize(pmod.size() + 10, 0);
    pgen.resize(pgen.size() + 4, 0);

    Bytes infoList = {'I', 'N', 'F', 'O'}, sdtaList = {'s', 'd', 't', 'a'}, pdtaList = {'p', 'd', 't', 'a'};
    infoList.insert(infoList.end(), infoBody.data, infoBody.data + infoBody.size);
    PutChunk(sdtaList, "smpl", data);
    // The order must match `kSoundfontTableIds`, and is the table numbering that `rec` and `count`
    // use above.
    const Bytes* tables[9] = {&phdr, &pbag, &pmod, &pgen, &inst, &ibag, &imod, &igen, &shdr};
    for (int i = 0; i < 9; ++i) PutChunk(pdtaList, formats::kSoundfontTableIds[i], *tables[i]);
    Bytes body = {'s', 'f', 'b', 'k'};
    PutChunk(body, "LIST", infoList);
    PutChunk(body, "LIST", sdtaList);
    PutChunk(body, "LIST", pdtaList);
    out.clear();
    PutChunk(out, "RIFF", body);
    presetsKept = static_cast<int>(presets.size());
    return true;
}

// Tests for a regular file, links followed; whether it can be opened shows only in `ReadAll`.
bool Readable(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// Needs the five music tracks already written under `p.out`. Having no usable source still counts
// as success; false means missing tracks or a failed write.
bool MakeSoundfont(const Paths& p) {
    const std::string out = p.out + "/Sound/music.sf2", note = p.out + "/Sound/music.sf2.txt";
    // Removed first, so that the early returns below do not leave a cut from an earlier run
    // behind.
    std::remove(out.c_str());
    std::remove(note.c_str());
    // the system's soundfont, as the game would find it without this one
    static const char* const kPlaces[] = {
        "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/soundfonts/default.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/soundfonts/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/share/soundfonts/TimGM6mb.sf2",
    };
    std::string source;
    for (const char* place : kPlaces)
        if (Readable(place)) {
            source = place;
            break;
        }
    if (source.empty()) {
        std::printf("qv_datagen: no General MIDI soundfont here; the game will load the player's system's\n");
        return true;
    }
    std::set<std::pair<int, int>> presets;
    for (int n = 1; n <= 5; ++n) {
        Bytes midi;
        if (!ReadAll(p.out + "/Sound/music_" + std::to_string(n) + ".mid", midi))
            return Fail("the music's tracks are not there yet");
        // All tracks add to one set, so a preset used by several is kept once.
        PresetsOf(midi, presets);
    }
    Bytes sf2, cut;
    int kept = 0;
    if (!ReadAll(source, sf2) || !Cut(sf2, presets, cut, kept)) {
        std::printf("qv_datagen: %s is no soundfont this can cut; the game will load it whole\n", source.c_str());
        return true;
    }
    char real[4096] = {};
    // Follows links, so the note names the real file behind a name such as default-GM.sf2; the
    // path as found serves if that fails.
    const std::string named = ::realpath(source.c_str(), real) ? real : source;
    std::string text =
        "Sound/music.sf2 holds the " + std::to_string(kept) + " presets the game's music plays, with their "
        "instruments and samples as they are in\n" + named + "\n(the General MIDI soundfont of the machine the game "
        "was built on), cut from it when the game was built.\nIt is that soundfont's work under that soundfont's "
        "licence, not the game's: its INFO chunk is kept as\nit was (name, copyright, comments)";
    // the licence as its Debian package gives it, where one does
    const std::string base = named.substr(named.rfind('/') + 1);
    const char* const kCopyrights[] = {"/usr/share/doc/timgm6mb-soundfont/copyright",
                                       "/usr/share/doc/fluid-soundfont-gm/copyright"};
    bool found = false;
    for (const char* c : kCopyrights) {
        Bytes doc;
        if (!ReadAll(c, doc)) continue;
        std::string s(doc.begin(), doc.end());
        if (s.find(base) == std::string::npos) continue;
        text += ", and here is the copyright file of its package (" + std::string(c) + "):\n\n" + s;
        found = true;
        break;
    }
    // `text` was left without a full stop so that either ending fits.
    if (!found) text += ".\n";
    MakeParentDirs(out);
    FILE* f = std::fopen(out.c_str(), "wb");
    if (!f || std::fwrite(cut.data(), 1, cut.size(), f) != cut.size()) {
        if (f) std::fclose(f);
        return Fail("cannot write " + out);
    }
    // Buffered bytes may reach the disk only on closing, so a full disk can first show here.
    if (std::fclose(f) != 0) return Fail("cannot write " + out);
    // Comes last, so the note is written only once the soundfont is complete.
    return WriteText(note, text);
}

}  // namespace gen
