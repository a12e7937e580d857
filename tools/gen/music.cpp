// The five music tracks: standard MIDI files (format 1, General MIDI) with a
// melody, a harmony part, a bass line and drums. Each piece has its own key,
// tempo, instruments, chord progression and groove; melodies are built from
// short motifs that follow the chords, in sections (intro, A, A', B, A,
// ending), so that each track is a small song of one and a half to two and a
// half minutes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gen/gen.h"
#include "gen/image.h"

namespace gen {

namespace {

constexpr int kTpq = 480;  // ticks per quarter note

struct Event {
    uint32_t tick;
    int order;  // note-offs before note-ons at the same tick
    std::vector<uint8_t> bytes;
};

struct Track {
    std::vector<Event> ev;
    void note(int ch, double beat, double len, int key, int vel) {
        if (key < 0 || key > 127) return;
        uint32_t a = uint32_t(std::lround(beat * kTpq)), b = uint32_t(std::lround((beat + len) * kTpq)) - 1;
        ev.push_back({a, 1, {uint8_t(0x90 | ch), uint8_t(key), uint8_t(std::clamp(vel, 1, 127))}});
        ev.push_back({b, 0, {uint8_t(0x80 | ch), uint8_t(key), 0}});
    }
    void program(int ch, int prog) { ev.push_back({0, -1, {uint8_t(0xC0 | ch), uint8_t(prog)}}); }
    void control(int ch, int cc, int v, double beat = 0) {
        ev.push_back({uint32_t(beat * kTpq), -1, {uint8_t(0xB0 | ch), uint8_t(cc), uint8_t(v)}});
    }
    void meta(uint8_t type, const std::vector<uint8_t>& data, uint32_t tick = 0) {
        std::vector<uint8_t> b = {0xFF, type, uint8_t(data.size())};
        b.insert(b.end(), data.begin(), data.end());
        ev.push_back({tick, -2, b});
    }
    void name(const std::string& n) { meta(0x03, std::vector<uint8_t>(n.begin(), n.end())); }
    std::vector<uint8_t> bytes() {
        std::stable_sort(ev.begin(), ev.end(),
                         [](const Event& a, const Event& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
        std::vector<uint8_t> out;
        uint32_t last = 0;
        for (auto& e : ev) {
            uint32_t d = e.tick - last;
            last = e.tick;
            uint8_t buf[5];
            int n = 0;
            buf[n++] = d & 0x7F;
            while (d >>= 7) buf[n++] = uint8_t(0x80 | (d & 0x7F));
            while (n) out.push_back(buf[--n]);
            out.insert(out.end(), e.bytes.begin(), e.bytes.end());
        }
        out.insert(out.end(), {0x00, 0xFF, 0x2F, 0x00});
        return out;
    }
};

struct Piece {
    const char* title;
    int bpm, root;                   // root: MIDI note of the tonic (bass octave + 24 for the melody)
    bool minor;
    std::vector<int> verse, bridge;  // chords as scale degrees 0..6, one per bar
    int lead, harmony, bass;         // General MIDI programs
    int lead2;                       // the melody's instrument in the B sections
    int style;                       // 0 pop, 1 mysterious arpeggios, 2 driving, 3 swing, 4 march
    uint32_t seed;
};

const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11}, kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

struct Composer {
    const Piece& p;
    Rng rng;
    Track lead, harm, bass, drums;
    explicit Composer(const Piece& pc) : p(pc), rng(pc.seed) {}

    int scaleNote(int degree, int octaveBase) const {
        const int* sc = p.minor ? kMinor : kMajor;
        int o = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
        int d = degree - o * 7;
        return octaveBase + 12 * o + sc[d];
    }
    // chord tones (degrees) of the chord on degree c
    std::vector<int> chord(int c) const { return {c, c + 2, c + 4}; }

    // A motif: rhythm (beats) and contour (scale steps from a chord tone) over two bars.
    struct Motif {
        std::vector<double> len;
        std::vector<int> step;
    };
    Motif makeMotif() {
        static const std::vector<std::vector<double>> rhythms = {
            {1, 0.5, 0.5, 1, 1}, {0.5, 0.5, 1, 0.5, 0.5, 1}, {1.5, 0.5, 1, 1}, {0.5, 0.5, 0.5, 0.5, 1, 1},
            {1, 1, 0.5, 0.5, 1}, {0.75, 0.25, 0.5, 0.5, 1, 1}, {2, 1, 1}, {0.5, 1, 0.5, 1, 1}};
        Motif m;
        for (int bar = 0; bar < 2; ++bar) {
            const auto& r = rhythms[rng.range(0, int(rhythms.size()) - 1)];
            for (double l : r) m.len.push_back(l);
        }
        int pos = 0;
        for (size_t i = 0; i < m.len.size(); ++i) {
            int move = rng.range(-2, 2);
            if (std::abs(pos + move) > 4) move = -move;
            pos += move;
            m.step.push_back(pos);
        }
        m.len.back() += 0;  // phrase ends on the last note
        return m;
    }

    // Plays a motif over two bars starting at `beat` on chords c1, c2.
    void playMotif(const Motif& m, double beat, int c1, int c2, int transpose, int vel, bool answer) {
        double t = 0;
        int base = 7 * 2;  // degree offset: the melody two octaves above the bass root
        for (size_t i = 0; i < m.len.size(); ++i) {
            int c = t < 4 ? c1 : c2;
            int deg = c + m.step[i] + transpose;
            bool strong = std::fmod(t, 1.0) < 1e-6 && (int(t) % 2 == 0);
            if (strong) {  // strong beats land on a chord tone
                int best = deg, bestd = 99;
                for (int ct : chord(c))
                    for (int o = -14; o <= 14; o += 7)
                        if (std::abs(ct + o - deg) < bestd) bestd = std::abs(ct + o - deg), best = ct + o;
                deg = best;
            }
            if (answer && i + 1 == m.len.size()) deg = c2;  // answers come home to the chord root
            double len = m.len[i];
            int key = scaleNote(deg + base, p.root);
            bool rest = !strong && rng.range(0, 9) == 0;
            if (!rest) lead.note(0, beat + t, len * 0.92, key, vel + (strong ? 10 : 0) + rng.range(-6, 6));
            t += len;
        }
    }

    void chordBar(double beat, int c, int vel, int barInPhrase) {
        std::vector<int> tones = chord(c);
        int base = p.root + 12;  // harmony octave (root is the bass octave)
        switch (p.style) {
            case 1:  // arpeggios in eighths
                for (int i = 0; i < 8; ++i) {
                    int d = tones[(i % 4 == 3) ? 1 : i % 3] + (i >= 4 ? 7 : 0);
                    harm.note(1, beat + i * 0.5, 0.9, scaleNote(d, base), vel - 8 + (i % 2 ? 0 : 6));
                }
                break;
            case 2:  // driving off-beat stabs
                for (int i = 0; i < 4; ++i)
                    for (int d : tones) harm.note(1, beat + i + 0.5, 0.35, scaleNote(d, base), vel);
                break;
            case 3:  // swing comping on 2 and 4
                for (int i : {1, 3})
                    for (int d : {tones[0], tones[1], tones[2], tones[0] + 6}) harm.note(1, beat + i, 0.6, scaleNote(d, base), vel);
                break;
            case 4:  // sustained strings with a rising inner voice
                for (int d : tones) harm.note(1, beat, 3.95, scaleNote(d, base), vel - 10);
                harm.note(1, beat + 2, 1.9, scaleNote(tones[2] + 1 + (barInPhrase % 2), base), vel - 14);
                break;
            default:  // pop: chord on 1, pushes on 2.5 and 4
                for (int d : tones) {
                    harm.note(1, beat, 1.4, scaleNote(d, base), vel);
                    harm.note(1, beat + 1.5, 0.9, scaleNote(d, base), vel - 12);
                    harm.note(1, beat + 3, 0.9, scaleNote(d, base), vel - 8);
                }
        }
    }

    void bassBar(double beat, int c, int next, int vel) {
        int r = scaleNote(c, p.root - 12), f = scaleNote(c + 4, p.root - 12);
        int approach = scaleNote(next, p.root - 12) - 1;
        switch (p.style) {
            case 2:
                for (int i = 0; i < 8; ++i) bass.note(2, beat + i * 0.5, 0.45, (i == 7) ? approach : (i % 4 == 2 ? r + 12 : r), vel);
                break;
            case 3: {  // walking
                int w[4] = {r, scaleNote(c + 1, p.root - 12), scaleNote(c + 2, p.root - 12), approach};
                for (int i = 0; i < 4; ++i) bass.note(2, beat + i, 0.9, w[i], vel);
                break;
            }
            case 1:
                bass.note(2, beat, 2.9, r, vel);
                bass.note(2, beat + 3, 0.9, f, vel - 10);
                break;
            default:
                bass.note(2, beat, 0.9, r, vel);
                bass.note(2, beat + 1.5, 0.45, r, vel - 15);
                bass.note(2, beat + 2, 0.9, f, vel - 5);
                bass.note(2, beat + 3, 0.5, r + 12, vel - 15);
                bass.note(2, beat + 3.5, 0.45, approach, vel - 10);
        }
    }

    void drumBar(double beat, bool fill, int intensity) {
        const int kick = 36, snare = 38, hat = 42, open = 46, ride = 51, crash = 49, tomH = 50, tomL = 45;
        auto hit = [&](double t, int k, int v) { drums.note(9, beat + t, 0.2, k, v + rng.range(-5, 5)); };
        if (intensity == 0) {
            hit(0, p.style == 3 ? ride : hat, 50);
            hit(2, p.style == 3 ? ride : hat, 45);
            return;
        }
        switch (p.style) {
            case 3:
                for (int i = 0; i < 4; ++i) {
                    hit(i, ride, 70);
                    if (i % 2) hit(i + 0.66, ride, 55);
                }
                hit(1, 44, 60), hit(3, 44, 60);  // pedal hat
                hit(0, kick, 60);
                hit(2.66, kick, 50);
                break;
            case 4:
                hit(0, kick, 95), hit(2, kick, 85);
                hit(1, snare, 80), hit(3, snare, 80);
                hit(3.5, snare, 55), hit(3.75, snare, 60);
                for (int i = 0; i < 8; ++i) hit(i * 0.5, hat, i % 2 ? 45 : 60);
                break;
            default:
                hit(0, kick, 100);
                if (p.style == 2) hit(1.5, kick, 80), hit(2, kick, 95), hit(2.5, kick, 70);
                else hit(2, kick, 90), hit(2.5, kick, 60);
                hit(1, snare, 90), hit(3, snare, 95);
                for (int i = 0; i < 8; ++i) hit(i * 0.5, (p.style == 2 && i == 7) ? open : hat, i % 2 ? 50 : 70);
        }
        if (fill) {
            for (int i = 0; i < 4; ++i) hit(2 + i * 0.5, i < 2 ? tomH : tomL, 80 + i * 5);
        }
        (void)crash;
    }

    std::vector<uint8_t> compose() {
        Track tempo;
        tempo.name(p.title);
        uint32_t us = uint32_t(60000000.0 / p.bpm);
        tempo.meta(0x51, {uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
        tempo.meta(0x58, {4, 2, 24, 8});
        lead.name("Melody");
        harm.name("Harmony");
        bass.name("Bass");
        drums.name("Drums");
        lead.program(0, p.lead), harm.program(1, p.harmony), bass.program(2, p.bass);
        lead.control(0, 7, 100), harm.control(1, 7, 72), bass.control(2, 7, 100), drums.control(9, 7, 92);
        lead.control(0, 91, 50), harm.control(1, 91, 60), lead.control(0, 10, 70), harm.control(1, 10, 54);

        Motif a = makeMotif(), b = makeMotif(), c = makeMotif();
        double beat = 0;
        auto section = [&](const std::vector<int>& chords, int mode, int vel) {
            // mode 0 intro (no melody), 1 A, 2 A' (answer varied), 3 B
            // the B sections change the melody's instrument; every section but the
            // intro opens with a crash
            lead.ev.push_back({uint32_t(beat * kTpq), -1, {0xC0, uint8_t(mode == 3 ? p.lead2 : p.lead)}});
            if (mode != 0) drums.note(9, beat, 0.5, 49, 96);
            for (size_t bar = 0; bar < chords.size(); ++bar) {
                int ch = chords[bar], nx = chords[(bar + 1) % chords.size()];
                chordBar(beat, ch, vel - 20, int(bar));
                bassBar(beat, ch, nx, vel - 5);
                bool phraseEnd = (bar + 1) % 4 == 0;
                drumBar(beat, phraseEnd && mode != 0, mode == 0 ? 0 : 1);
                if (mode != 0 && bar % 2 == 0 && bar + 1 < chords.size()) {
                    const Motif& m = mode == 3 ? (bar % 4 == 0 ? b : c) : a;
                    bool answer = (bar % 4) == 2;
                    int tr = (mode == 2 && answer) ? 2 : 0;
                    playMotif(m, beat, ch, chords[bar + 1], tr, vel, answer);
                }
                beat += 4;
            }
        };
        std::vector<int> intro(p.verse.begin(), p.verse.begin() + 4);
        section(intro, 0, 80);
        section(p.verse, 1, 90);
        section(p.verse, 2, 92);
        section(p.bridge, 3, 88);
        section(p.verse, 1, 94);
        if (p.bpm >= 120) {  // the quicker pieces take one more round
            section(p.bridge, 3, 90);
            section(p.verse, 2, 96);
        }
        // ending: tonic held with a last note
        for (int d : {0, 2, 4}) harm.note(1, beat, 3.9, scaleNote(d, p.root + 12), 70);
        bass.note(2, beat, 3.9, p.root - 12, 90);
        lead.note(0, beat, 3.9, scaleNote(7 * 2, p.root), 95);
        drums.note(9, beat, 0.5, 49, 100);
        drums.note(9, beat, 0.5, 36, 100);

        std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 5, kTpq >> 8, kTpq & 255};
        for (Track* t : {&tempo, &lead, &harm, &bass, &drums}) {
            std::vector<uint8_t> b = t->bytes();
            file.insert(file.end(), {'M', 'T', 'r', 'k', uint8_t(b.size() >> 24), uint8_t(b.size() >> 16),
                                     uint8_t(b.size() >> 8), uint8_t(b.size())});
            file.insert(file.end(), b.begin(), b.end());
        }
        return file;
    }
};

}  // namespace

bool MakeMusic(const Paths& pth) {
    // chords as scale degrees: 0 = I, 3 = IV, 4 = V, 5 = vi ...
    const Piece pieces[5] = {
        {"Garden Run", 132, 48, false, {0, 5, 3, 4, 0, 5, 1, 4, 0, 3, 5, 4, 3, 4, 0, 0}, {3, 4, 2, 5, 3, 4, 0, 4},
         73, 0, 33, 11, 0, 101},
        {"Crystal Caves", 108, 45, true, {0, 5, 2, 6, 0, 3, 4, 4, 0, 5, 2, 6, 3, 4, 0, 0}, {5, 6, 0, 0, 3, 2, 4, 4},
         11, 89, 38, 75, 1, 202},
        {"Hopper Chase", 152, 41, false, {0, 0, 3, 4, 0, 5, 3, 4, 0, 0, 3, 4, 5, 3, 4, 0}, {3, 3, 0, 0, 3, 3, 4, 4},
         80, 27, 34, 81, 2, 303},
        {"Ghost Light", 104, 50, true, {0, 3, 6, 2, 5, 1, 4, 4, 0, 3, 6, 2, 5, 4, 0, 0}, {3, 3, 0, 0, 1, 4, 0, 4},
         71, 4, 32, 65, 3, 404},
        {"Big Adventure", 136, 43, false, {0, 4, 5, 3, 0, 4, 3, 4, 0, 4, 5, 3, 3, 4, 0, 0}, {5, 3, 0, 4, 5, 3, 1, 4},
         56, 48, 33, 60, 4, 505},
    };
    bool ok = true;
    for (int i = 0; i < 5; ++i) {
        Composer c(pieces[i]);
        std::vector<uint8_t> bytes = c.compose();
        ok &= WriteText(pth.out + "/Sound/music_" + std::to_string(i + 1) + ".mid", std::string(bytes.begin(), bytes.end()));
    }
    return ok || Fail("music");
}

}  // namespace gen
