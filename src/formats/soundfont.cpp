// SoundFont 2 files.
#include "formats/soundfont.h"

#include <cstring>

namespace formats {

const char* const kSoundfontTableIds[kSoundfontTables] = {"phdr", "pbag", "pmod", "pgen", "inst",
                                                          "ibag", "imod", "igen", "shdr"};
const size_t kSoundfontRecordSize[kSoundfontTables] = {38, 4, 10, 4, 22, 4, 10, 4, 46};

bool RiffChunks(const uint8_t* p, size_t size, std::vector<RiffChunk>& out) {
    size_t at = 0;
    while (at + 8 <= size) {
        const size_t n = LittleEndian(p + at + 4, 4);
        if (n > size - at - 8) return false;
        out.push_back({std::string(reinterpret_cast<const char*>(p + at), 4), p + at + 8, n});
        at += 8 + n + (n & 1);
    }
    return true;
}

const RiffChunk* FindRiffChunk(const std::vector<RiffChunk>& chunks, const char* id) {
    for (const RiffChunk& c : chunks)
        if (c.id == id) return &c;
    return nullptr;
}

bool ReadSoundfontLayout(const std::vector<uint8_t>& b, SoundfontLayout& out) {
    out = SoundfontLayout{};
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(&b[8], "sfbk", 4)) return false;
    const size_t riff = LittleEndian(&b[4], 4);
    if (riff < 4 || riff > b.size() - 8) return false;
    std::vector<RiffChunk> top, sdta, pdta;
    if (!RiffChunks(&b[12], riff - 4, top)) return false;
    for (const RiffChunk& c : top) {
        if (c.id != "LIST" || c.size < 4) continue;
        const std::string kind(reinterpret_cast<const char*>(c.data), 4);
        if (kind == "INFO") {
            out.info = {"INFO", c.data + 4, c.size - 4};
            std::vector<RiffChunk> info;
            if (!RiffChunks(c.data + 4, c.size - 4, info)) return false;
        }
        auto* list = kind == "sdta" ? &sdta : kind == "pdta" ? &pdta : nullptr;
        if (list && !RiffChunks(c.data + 4, c.size - 4, *list)) return false;
    }
    const RiffChunk* smpl = FindRiffChunk(sdta, "smpl");
    if (!smpl || smpl->size % 2) return false;
    out.samples = *smpl;
    out.samples24 = FindRiffChunk(sdta, "sm24") != nullptr;
    for (int i = 0; i < kSoundfontTables; ++i) {
        const RiffChunk* c = FindRiffChunk(pdta, kSoundfontTableIds[i]);
        if (!c || c->size % kSoundfontRecordSize[i] || c->size < kSoundfontRecordSize[i]) return false;
        out.tables[i] = *c;
    }
    return true;
}

bool SoundfontWellFormed(const std::vector<uint8_t>& b) {
    if (b.size() > kMaxSoundfontBytes) return false;
    SoundfontLayout sf;
    if (!ReadSoundfontLayout(b, sf)) return false;
    size_t n[kSoundfontTables];
    for (int i = 0; i < kSoundfontTables; ++i) {
        n[i] = sf.Records(i);
        if (n[i] > 65536) return false;
    }
    const size_t points = sf.samples.size / 2;
    auto Le = LittleEndian;
    // header -> bags -> generators and modulators, every index rising and
    // within its table; the generators' references within theirs
    auto zones = [&](int head, size_t bagAt, int bag, int mod, int gen, uint32_t refOp, size_t refCount) {
        size_t last = 0;
        for (size_t i = 0; i < n[head]; ++i) {
            const size_t bi = Le(sf.Record(head, i) + bagAt, 2);
            if (bi < last || bi >= n[bag]) return false;
            last = bi;
        }
        size_t lastGen = 0, lastMod = 0;
        for (size_t i = 0; i < n[bag]; ++i) {
            const size_t g = Le(sf.Record(bag, i), 2), m = Le(sf.Record(bag, i) + 2, 2);
            if (g < lastGen || g >= n[gen] || m < lastMod || m >= n[mod]) return false;
            lastGen = g, lastMod = m;
        }
        for (size_t i = 0; i < n[gen]; ++i)
            if (Le(sf.Record(gen, i), 2) == refOp && Le(sf.Record(gen, i) + 2, 2) + 1 >= refCount) return false;
        return true;
    };
    if (!zones(kPhdr, 24, kPbag, kPmod, kPgen, 41, n[kInst]) || !zones(kInst, 20, kIbag, kImod, kIgen, 53, n[kShdr]))
        return false;
    for (size_t i = 0; i + 1 < n[kShdr]; ++i) {
        const uint8_t* r = sf.Record(kShdr, i);
        const uint32_t start = Le(r + 20, 4), end = Le(r + 24, 4), loopStart = Le(r + 28, 4), loopEnd = Le(r + 32, 4);
        if (start > end || end > points || loopStart > points || loopEnd > points) return false;
    }
    return true;
}

}  // namespace formats
