// Standard MIDI files.
#include "formats/midi.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace formats {

namespace {

uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

void PutBe32(std::vector<uint8_t>& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
void PutVarLen(std::vector<uint8_t>& b, uint32_t v) {
    uint8_t tmp[4];
    int n = 0;
    do {
        tmp[n++] = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v && n < 4);
    while (n > 1) b.push_back(static_cast<uint8_t>(tmp[--n] | 0x80));
    b.push_back(tmp[0]);
}

// A variable-length number of at most four bytes; false when it runs past
// `end` or does not end within four bytes.
bool ReadVarLen(const uint8_t* f, size_t& p, size_t end, uint32_t& v) {
    v = 0;
    for (int k = 0; k < 4; ++k) {
        if (p >= end) return false;
        uint8_t b = f[p++];
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return false;
}

// Data bytes after a system message F1..FE (other than F7): these never
// belong in a file, but some files hold them.
int SystemDataBytes(uint8_t st) {
    switch (st) {
    case 0xF1: case 0xF3: return 1;  // time code quarter frame, song select
    case 0xF2: return 2;             // song position
    default: return 0;               // F4, F5, F6 and the real-time bytes F8..FE
    }
}

// One track's events for the synthesizer, each with its full status byte.
struct TrackWriter {
    std::vector<uint8_t> bytes;
    uint64_t lastTick = 0;
    void Event(uint64_t tick, const uint8_t* data, size_t n) {
        uint64_t delta = tick - lastTick;
        while (delta > 0x0FFFFFFF) {  // only after many dropped events: an empty text event in between
            PutVarLen(bytes, 0x0FFFFFFF);
            bytes.insert(bytes.end(), {0xFF, 0x01, 0x00});
            delta -= 0x0FFFFFFF;
        }
        PutVarLen(bytes, static_cast<uint32_t>(delta));
        bytes.insert(bytes.end(), data, data + n);
        lastTick = tick;
    }
};

}  // namespace

// The file is read chunk by chunk: "MThd" first; the "MTrk" chunks, as many
// as the header names, with any other chunk skipped; a chunk running past
// the end of the file fails it. Inside a track, running status holds after
// channel messages and is cancelled by meta events, SysEx and system common
// messages (a data byte then has no status: the file fails); system
// messages F1..FE are read by their sizes. The track ends at its end event
// or its chunk's end. One pass lasts until the latest end of a track, timed
// by the tempo changes of every track (or by the SMPTE division).
//
// The synthesizer's copy holds what makes sound, in a form every player
// reads: a 6-byte header, only the track chunks, every event with its status
// byte, channel messages, SysEx (F0), tempo changes and one end event per
// track. Other meta events, F7 escapes and the stray system messages are
// left out (their time goes to the next event). An SMPTE division becomes
// ticks per quarter note at a fixed tempo of the same speed.
bool ReadMidiFile(const uint8_t* f, size_t size, double& seconds, std::vector<uint8_t>* synthCopy) {
    seconds = -1;
    if (!f || size < 14 || std::memcmp(f, "MThd", 4) != 0) return false;
    const uint32_t hlen = Be32(f + 4);
    if (hlen < 6 || 8 + uint64_t(hlen) > size) return false;
    const uint16_t format = Be16(f + 8);
    const uint16_t ntrks = Be16(f + 10);
    const uint16_t division = Be16(f + 12);
    if (format > 2 || ntrks == 0 || division == 0) return false;
    const bool smpte = (division & 0x8000) != 0;
    int fps = 0, tpf = 0;
    if (smpte) {
        fps = -static_cast<int8_t>(division >> 8);
        tpf = division & 0xFF;
        if (fps <= 0 || tpf <= 0) return false;
    }

    struct Tempo {
        uint64_t tick;
        uint32_t usPerQuarter;
    };
    std::vector<Tempo> tempos;
    std::vector<TrackWriter> tracks;
    uint64_t endTick = 0;
    size_t pos = 8 + hlen;
    for (int t = 0; t < ntrks && pos + 8 <= size;) {
        const uint32_t len = Be32(f + pos + 4);
        const size_t start = pos + 8;
        const size_t end = start + len;
        if (end > size || end < start) return false;
        const bool isTrack = std::memcmp(f + pos, "MTrk", 4) == 0;
        pos = end;
        if (!isTrack) continue;  // an unknown chunk
        ++t;
        TrackWriter out;
        uint64_t tick = 0;
        uint8_t running = 0;
        size_t p = start;
        bool ended = false;
        while (p < end && !ended) {
            uint32_t dt = 0;
            if (!ReadVarLen(f, p, end, dt)) {
                if (p >= end) break;  // the chunk ends inside a delta time
                return false;
            }
            tick += dt;
            if (p >= end) break;
            uint8_t st = f[p];
            if (st & 0x80) {
                ++p;
            } else {
                st = running;
                if (!(st & 0x80)) return false;  // a data byte without a status
            }
            if (st == 0xFF) {
                running = 0;
                if (p >= end) return false;
                const uint8_t type = f[p++];
                uint32_t mlen = 0;
                if (!ReadVarLen(f, p, end, mlen) || mlen > end - p) return false;
                if (type == 0x51 && mlen == 3) {
                    const uint32_t us = (uint32_t(f[p]) << 16) | (uint32_t(f[p + 1]) << 8) | f[p + 2];
                    tempos.push_back({tick, us});
                    const uint8_t ev[6] = {0xFF, 0x51, 0x03, f[p], f[p + 1], f[p + 2]};
                    if (!smpte) out.Event(tick, ev, 6);
                } else if (type == 0x2F) {
                    ended = true;
                }
                p += mlen;
            } else if (st == 0xF0 || st == 0xF7) {
                running = 0;
                const size_t at = p;
                uint32_t slen = 0;
                if (!ReadVarLen(f, p, end, slen) || slen > end - p) return false;
                if (st == 0xF0) {
                    std::vector<uint8_t> ev(1, 0xF0);
                    ev.insert(ev.end(), f + at, f + p + slen);
                    out.Event(tick, ev.data(), ev.size());
                }
                p += slen;
            } else if (st >= 0xF1) {
                if (st <= 0xF6) running = 0;  // system common; real-time bytes leave it
                const int data = SystemDataBytes(st);
                if (static_cast<size_t>(data) > end - p) return false;
                p += static_cast<size_t>(data);
            } else {
                running = st;
                const int data = ((st & 0xF0) == 0xC0 || (st & 0xF0) == 0xD0) ? 1 : 2;
                if (static_cast<size_t>(data) > end - p) return false;
                uint8_t ev[3] = {st, f[p], data == 2 ? f[p + 1] : uint8_t(0)};
                out.Event(tick, ev, 1 + static_cast<size_t>(data));
                p += static_cast<size_t>(data);
            }
        }
        static const uint8_t kEnd[3] = {0xFF, 0x2F, 0x00};
        out.Event(tick, kEnd, 3);
        if (tick > endTick) endTick = tick;
        tracks.push_back(std::move(out));
    }
    if (tracks.empty()) return false;

    uint16_t copyDivision = division;
    uint32_t smpteTempo = 0;
    if (smpte) {
        const double framesPerSecond = fps == 29 ? 29.97 : fps;
        seconds = double(endTick) / (framesPerSecond * tpf);
        // k × tpf ticks a quarter note at the tempo that gives fps × tpf ticks
        // a second: k = 30, less for a frame rate so low that the tempo would
        // not fit its 24 bits
        int k = 30;
        while (k > 1 && k * 1e6 / framesPerSecond > 0xFFFFFF) --k;
        copyDivision = static_cast<uint16_t>(k * tpf);
        smpteTempo = static_cast<uint32_t>(std::lround(k * 1e6 / framesPerSecond));
    } else {
        // Tempo changes are taken from every track (format 1 keeps them in the first).
        std::stable_sort(tempos.begin(), tempos.end(), [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
        double sum = 0;
        uint64_t at = 0;
        uint32_t us = 500000;
        for (const Tempo& tp : tempos) {
            if (tp.tick >= endTick) break;
            sum += double(tp.tick - at) * us / (1e6 * division);
            at = tp.tick;
            us = tp.usPerQuarter;
        }
        sum += double(endTick - at) * us / (1e6 * division);
        seconds = sum;
    }

    if (synthCopy) {
        std::vector<uint8_t>& c = *synthCopy;
        c.clear();
        c.insert(c.end(), {'M', 'T', 'h', 'd', 0, 0, 0, 6});
        c.push_back(static_cast<uint8_t>(format >> 8));
        c.push_back(static_cast<uint8_t>(format));
        c.push_back(static_cast<uint8_t>(tracks.size() >> 8));
        c.push_back(static_cast<uint8_t>(tracks.size()));
        c.push_back(static_cast<uint8_t>(copyDivision >> 8));
        c.push_back(static_cast<uint8_t>(copyDivision));
        for (size_t i = 0; i < tracks.size(); ++i) {
            std::vector<uint8_t> body;
            if (i == 0 && smpte) {
                const uint8_t tempo[7] = {0x00, 0xFF, 0x51, 0x03, static_cast<uint8_t>(smpteTempo >> 16),
                                          static_cast<uint8_t>(smpteTempo >> 8), static_cast<uint8_t>(smpteTempo)};
                body.insert(body.end(), tempo, tempo + 7);
            }
            body.insert(body.end(), tracks[i].bytes.begin(), tracks[i].bytes.end());
            c.insert(c.end(), {'M', 'T', 'r', 'k'});
            PutBe32(c, static_cast<uint32_t>(body.size()));
            c.insert(c.end(), body.begin(), body.end());
        }
    }
    return true;
}

uint64_t MidiPassFrames(double seconds, int passes, int rate) {
    const double frames = seconds * (passes > 0 ? passes : 0) * (rate > 0 ? rate : 0);
    if (!(frames >= 1)) return 1;  // also not a number
    if (frames >= 18446744073709551616.0) return UINT64_MAX;  // 2^64 and beyond
    return static_cast<uint64_t>(frames);
}

double MidiFileSeconds(const uint8_t* data, size_t size) {
    double seconds = -1;
    return ReadMidiFile(data, size, seconds, nullptr) ? seconds : -1;
}

}  // namespace formats
