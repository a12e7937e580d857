// The sound effects: every sample the game plays by name, and the menu
// sounds. Synthesised from sine and triangle voices, noise and envelopes,
// written as 16-bit mono RIFF wave files at 22050 Hz.
#include <cmath>
#include <cstdint>
#include <vector>

#include "gen/gen.h"
#include "gen/image.h"

namespace gen {

namespace {

constexpr int kRate = 22050;
constexpr float kTau = 6.2831853f;

struct Sound {
    std::vector<float> s;
    explicit Sound(float seconds) : s(size_t(seconds * kRate), 0.0f) {}
    // A voice from t0 for `len` seconds: frequency glides from f0 to f1,
    // `shape` 0 sine, 1 triangle, 2 soft square; attack then exponential decay.
    void tone(float t0, float len, float f0, float f1, float amp, int shape = 0, float attack = 0.005f,
              float decay = 6.0f, float vibrato = 0.0f) {
        size_t a = size_t(t0 * kRate), n = size_t(len * kRate);
        float phase = 0;
        for (size_t i = 0; i < n && a + i < s.size(); ++i) {
            float t = float(i) / kRate, u = t / len;
            float f = f0 * std::pow(f1 / f0, u) * (1 + vibrato * std::sin(kTau * 6 * t));
            phase += f / kRate;
            phase -= std::floor(phase);
            float v;
            if (shape == 0) v = std::sin(kTau * phase);
            else if (shape == 1) v = 4 * std::fabs(phase - 0.5f) - 1;
            else v = std::tanh(3 * std::sin(kTau * phase)) * 0.8f;
            float env = (t < attack ? t / attack : std::exp(-(t - attack) * decay)) * smooth(0, 0.004f, len - t);
            s[a + i] += v * env * amp;
        }
    }
    // Filtered noise: a one-pole low-pass whose cut-off glides from c0 to c1 (0..1).
    void noise(float t0, float len, float c0, float c1, float amp, float decay = 8.0f, uint32_t seed = 1) {
        Rng rng(seed);
        size_t a = size_t(t0 * kRate), n = size_t(len * kRate);
        float y = 0;
        for (size_t i = 0; i < n && a + i < s.size(); ++i) {
            float t = float(i) / kRate, u = t / len;
            float c = c0 + (c1 - c0) * u;
            y += c * ((rng.uniform() * 2 - 1) - y);
            float env = std::min(1.0f, t / 0.002f) * std::exp(-t * decay) * smooth(0, 0.004f, len - t);
            s[a + i] += y * env * amp;
        }
    }
};

float Midi(float note) { return 440.0f * std::pow(2.0f, (note - 69) / 12); }

bool WriteWav(const std::string& path, const Sound& snd) {
    std::vector<uint8_t> f;
    auto u32 = [&](uint32_t v) { for (int k = 0; k < 4; ++k) f.push_back((v >> (8 * k)) & 255); };
    auto u16 = [&](uint32_t v) { f.push_back(v & 255), f.push_back((v >> 8) & 255); };
    auto tag = [&](const char* t) { f.insert(f.end(), t, t + 4); };
    uint32_t data = uint32_t(snd.s.size() * 2);
    tag("RIFF");
    u32(4 + 8 + 18 + 8 + data);
    tag("WAVE");
    tag("fmt ");
    u32(18);  // the format record with its extra-size field
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    u16(0);
    tag("data");
    u32(data);
    float peak = 1e-6f;
    for (float v : snd.s) peak = std::max(peak, std::fabs(v));
    float gain = peak > 0.9f ? 0.9f / peak : 1.0f;
    for (float v : snd.s) {
        int x = int(std::lround(std::tanh(v * gain * 1.1f) / std::tanh(1.1f) * 32000));
        u16(uint16_t(int16_t(std::max(-32767, std::min(32767, x)))));
    }
    std::string text(f.begin(), f.end());
    return WriteText(path, text);
}

}  // namespace

bool MakeCampaignSounds(const std::string& lantern) {
    // Lantern Lane's crystal: a soft glass chime, lower than the game's ding
    Sound s(0.4f);
    s.tone(0, 0.4f, Midi(79), Midi(79), 0.45f, 0, 0.003f, 8);
    s.tone(0.05f, 0.3f, Midi(86), Midi(86), 0.22f, 0, 0.003f, 11);
    return WriteWav(lantern + "/Sound/collect.wav", s);
}

bool MakeSounds(const Paths& p) {
    const std::string d = p.out + "/Sound/";
    bool ok = true;
    auto put = [&](const char* name, const Sound& s) { ok &= WriteWav(d + name, s); };
    {  // a crystal: a bright bell ding
        Sound s(0.28f);
        s.tone(0, 0.28f, Midi(88), Midi(88), 0.5f, 0, 0.002f, 14);
        s.tone(0, 0.2f, Midi(95), Midi(95), 0.25f, 0, 0.002f, 20);
        s.tone(0.0f, 0.1f, Midi(100), Midi(100), 0.12f, 0, 0.001f, 40);
        put("collect.wav", s);
    }
    {  // a bonus: a sparkling run upwards
        Sound s(0.7f);
        float notes[] = {72, 76, 79, 84, 88, 91};
        for (int i = 0; i < 6; ++i) s.tone(i * 0.06f, 0.35f, Midi(notes[i]), Midi(notes[i]), 0.35f, 1, 0.003f, 9);
        s.tone(0.36f, 0.34f, Midi(96), Midi(96), 0.2f, 0, 0.002f, 10);
        put("getbonus.wav", s);
    }
    {  // a bonus smashed: a crunch falling down
        Sound s(0.45f);
        s.noise(0, 0.45f, 0.6f, 0.05f, 0.9f, 7, 3);
        s.tone(0, 0.3f, 300, 80, 0.4f, 1, 0.002f, 9);
        put("killbonus.wav", s);
    }
    {  // an enemy destroyed: a pop and a zap
        Sound s(0.55f);
        s.noise(0, 0.08f, 0.9f, 0.3f, 0.8f, 30, 5);
        s.tone(0.02f, 0.5f, 900, 110, 0.5f, 2, 0.002f, 5);
        put("mondeath.wav", s);
    }
    {  // two enemies meet: a boing
        Sound s(0.35f);
        s.tone(0, 0.35f, 180, 260, 0.6f, 0, 0.003f, 7, 0.08f);
        s.tone(0, 0.2f, 360, 520, 0.2f, 1, 0.003f, 12);
        put("monsters.wav", s);
    }
    {  // a bridge comes down: a clunk, a creak and a thud
        Sound s(0.9f);
        s.tone(0, 0.15f, 900, 700, 0.25f, 2, 0.001f, 25);
        s.noise(0.05f, 0.5f, 0.15f, 0.05f, 0.5f, 4, 9);
        s.tone(0.1f, 0.45f, 220, 160, 0.25f, 1, 0.05f, 3, 0.03f);
        s.tone(0.5f, 0.4f, 90, 50, 0.8f, 0, 0.002f, 9);
        s.noise(0.5f, 0.25f, 0.2f, 0.02f, 0.5f, 14, 11);
        put("bridge.wav", s);
    }
    {  // the player dies: a falling wobble
        Sound s(1.1f);
        s.tone(0, 1.1f, Midi(76), Midi(52), 0.5f, 2, 0.005f, 2.2f, 0.04f);
        s.tone(0, 1.0f, Midi(71), Midi(47), 0.25f, 1, 0.005f, 2.5f, 0.05f);
        put("death.wav", s);
    }
    {  // the player arrives: a shimmer dropping in
        Sound s(0.9f);
        float notes[] = {79, 83, 86, 91};
        for (int i = 0; i < 4; ++i) s.tone(i * 0.07f, 0.6f, Midi(notes[i]), Midi(notes[i]), 0.3f, 0, 0.004f, 5);
        s.noise(0, 0.5f, 0.02f, 0.3f, 0.15f, 4, 13);
        put("arrive.wav", s);
    }
    {  // a second of the last ten: a clock tick
        Sound s(0.16f);
        s.tone(0, 0.16f, 1568, 1568, 0.5f, 1, 0.001f, 30);
        s.noise(0, 0.03f, 0.8f, 0.8f, 0.3f, 80, 17);
        put("timeout.wav", s);
    }
    {  // a level complete: a short jingle
        Sound s(1.4f);
        float notes[] = {72, 76, 79, 84};
        for (int i = 0; i < 4; ++i) s.tone(i * 0.12f, 0.5f, Midi(notes[i]), Midi(notes[i]), 0.35f, 1, 0.004f, 5);
        s.tone(0.48f, 0.9f, Midi(84), Midi(84), 0.3f, 1, 0.01f, 2.5f, 0.01f);
        s.tone(0.48f, 0.9f, Midi(88), Midi(88), 0.22f, 0, 0.01f, 2.5f);
        s.tone(0.48f, 0.9f, Midi(91), Midi(91), 0.18f, 0, 0.01f, 2.5f);
        put("level.wav", s);
    }
    {  // the game complete: a fanfare
        Sound s(2.6f);
        struct N { float t, len, note; } fan[] = {{0, 0.2f, 67}, {0.2f, 0.2f, 67}, {0.4f, 0.2f, 67}, {0.6f, 0.55f, 72},
                                                  {1.15f, 0.25f, 71}, {1.4f, 0.25f, 72}, {1.65f, 0.95f, 76}};
        for (auto& n : fan) {
            s.tone(n.t, n.len + 0.2f, Midi(n.note), Midi(n.note), 0.32f, 2, 0.01f, 2.0f, 0.006f);
            s.tone(n.t, n.len + 0.2f, Midi(n.note - 12), Midi(n.note - 12), 0.2f, 1, 0.01f, 2.0f);
        }
        s.tone(1.65f, 0.95f, Midi(79), Midi(79), 0.18f, 0, 0.02f, 1.5f);
        s.tone(1.65f, 0.95f, Midi(84), Midi(84), 0.14f, 0, 0.02f, 1.5f);
        s.noise(1.65f, 0.9f, 0.5f, 0.1f, 0.15f, 3, 19);
        put("gamecomp.wav", s);
    }
    {  // game over: a sad falling line
        Sound s(2.2f);
        float notes[] = {67, 66, 65, 64};
        for (int i = 0; i < 4; ++i)
            s.tone(i * 0.42f, i == 3 ? 0.95f : 0.45f, Midi(notes[i]), Midi(notes[i] - (i == 3 ? 0.5f : 0)), 0.35f, 2,
                   0.02f, i == 3 ? 1.6f : 3.0f, 0.012f);
        s.tone(1.26f, 0.95f, Midi(52), Midi(52), 0.25f, 1, 0.02f, 1.8f);
        put("gameover.wav", s);
    }
    {  // a confirmation
        Sound s(0.22f);
        s.tone(0, 0.1f, Midi(79), Midi(79), 0.4f, 1, 0.002f, 18);
        s.tone(0.07f, 0.15f, Midi(86), Midi(86), 0.4f, 1, 0.002f, 16);
        put("choose.wav", s);
    }
    {  // a typed letter
        Sound s(0.06f);
        s.noise(0, 0.06f, 0.9f, 0.5f, 0.6f, 70, 23);
        s.tone(0, 0.04f, 2400, 2000, 0.2f, 0, 0.001f, 60);
        put("change.wav", s);
    }
    {  // the pointer enters a button: a soft tick
        Sound s(0.08f);
        s.tone(0, 0.08f, Midi(93), Midi(93), 0.25f, 0, 0.002f, 45);
        put("menu_over.wav", s);
    }
    {  // a button clicked: a round pop
        Sound s(0.16f);
        s.tone(0, 0.16f, 700, 420, 0.5f, 0, 0.001f, 22);
        s.tone(0, 0.06f, 1400, 1400, 0.2f, 1, 0.001f, 50);
        put("menu_click.wav", s);
    }
    return ok || Fail("sounds");
}

}  // namespace gen
