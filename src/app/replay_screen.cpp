#include "app/replay_screen.h"

#include <cstring>
#include <vector>

#include "app/campaign_play.h"
#include "app/game_application.h"
#include "audio/midi.h"
#include "core/fixed_text.h"
#include "core/framework.h"
#include "core/log.h"
#include "core/shell.h"
#include "core/utility.h"
#include "game/campaign.h"
#include "game/session.h"
#include "persist/replay_file.h"
#include "persist/scores.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/window.h"
#include "ui/menu.h"
#include "ui/menus.h"
#include "ui/sprite_manager.h"
#include "ui/texts.h"

namespace {

// The longest a frame of the window may move the replay on: after a stall
// the replay goes on where it was instead of jumping.
constexpr float kLongestStep = 0.25f;
// Recorded frames one drawn frame may run at most (at 4x about 8 are usual).
constexpr int kMostFramesPerStep = 64;
// Seconds the end screen stays before watching ends.
constexpr float kEndScreenSeconds = 3.0f;
constexpr int kFastSpeed = 4;

// Every text drawn here (each has its translations in language.ini).
const char* const kTextWentAnotherWay = "The replay went another way than it was recorded.";
const char* const kTextDamaged = "The replay is damaged or from another version of the game.";
const char* const kTextOtherLevels = "The replay was recorded with other levels.";
const char* const kTextDoesNotFit = "The replay does not fit this game.";
const char* const kTextNoReplay = "This entry has no replay.";
const char* const kTextUnreadable = "The replay file cannot be read.";
const char* const kTextReplay = "Replay";
const char* const kTextPaused = "Replay - paused";
const char* const kTextFast = "Replay - 4x speed";
const char* const kTextKeys = "Space: pause   Right arrow: faster   Esc: stop";
const char* const kTextWatch = "Watch";
const char* const kTextStartsAtLoad = "This replay begins with a loaded game: the part before it is not kept.";
const char* const kTextCampaignGone = "The campaign of this replay is not installed.";
const char* const kTextCampaignChanged = "The campaign of this replay has changed.";
// how long the note stays at the start of watching
constexpr float kNoteSeconds = 6.0f;

struct Watch {
    bool on = false;
    ReplayReturn back = REPLAY_BACK_TO_HIGH_SCORES;
    CReplayPlayback playback;
    float lastTime = -1;  // the frame loop's time at the previous step
    float target = 0;     // the recorded AppTime the replay has reached
    bool paused = false;
    int speed = 1;
    float endedAt = -1;   // frame loop time when the last event was played
    bool startsAtLoad = false;
    float watched = 0;    // seconds of the frame loop since watching began
    // put back when watching ends
    int32_t gameType = 1;
    uint32_t randomState = 0;
    int trackCounts[5] = {};
    float lastMusicCheck = 0;
    float appTime = 0;
    // why the last start failed when the replay's campaign is not there as recorded
    const char* campaignMessage = nullptr;
};
Watch g;

FixedText<200> g_problem;
uint32_t g_problemUntil = 0;

void SetProblem(const char* text) {
    g_problem = text;
    g_problemUntil = plat::Milliseconds() + 6000;
}

// The Watch buttons, place 1..10.
MenuButton* WatchButton(int place) {
    FixedText<16> name;
    name.format("btnWatch%d", place);
    for (int i = 0; i < MenuHighScores.buttonCount; ++i)
        if (MenuHighScores.buttons[i].name == name.c_str()) return &MenuHighScores.buttons[i];
    return nullptr;
}

// What the buttons were last worked out from.
struct ButtonKey {
    int table = -1;
    std::string campaign;
    int nameEntry = -1;
    uint64_t writes = ~0ull;
    ScoreEntry entries[kScoreEntries];
};
ButtonKey g_buttonKey;
bool g_hasReplay[kScoreEntries] = {};

int ShownTable() { return ShownScoreTable(); }

// Null or an empty problem ends watching quietly. Otherwise the exact reason goes to the log and
// the player gets the general text, set before StopWatching so that it is there when the
// high-score screen comes up.
void Finish(const char* problem) {
    if (problem && problem[0]) {
        FixedText<256> line;
        line.format("WARNING: the replay stopped: %s", problem);
        LogMessage(line.c_str());
        SetProblem(kTextWentAnotherWay);
    }
    StopWatching();
}

}  // namespace

const char* RefusalMessage(ReplayRefusal refusal) {
    switch (refusal) {
    case REPLAY_REFUSED_VERSION: return kTextDamaged;
    case REPLAY_REFUSED_MISSION: return kTextOtherLevels;
    case REPLAY_REFUSED_CAMPAIGN: return kTextCampaignGone;
    default: return kTextDoesNotFit;
    }
}

bool WatchOnlyRun = false;

bool Watching() { return g.on; }
uint32_t WatchFramesPlayed() { return g.on ? g.playback.Frames() : 0; }
bool WatchPaused() { return g.paused; }
int WatchSpeed() { return g.speed; }

bool StartWatching(const Replay& replay, ReplayReturn back, std::string& why) {
    return StartWatching(std::vector<Replay>{replay}, replay.start.fromSave != 0, back, why);
}

bool StartWatching(std::vector<Replay> parts, bool startsAtLoad, ReplayReturn back, std::string& why) {
    if (g.on) StopWatching();
    Watch saved;
    saved.gameType = GameType;
    saved.randomState = RandomState();
    std::memcpy(saved.trackCounts, TrackPlayCounts, sizeof saved.trackCounts);
    saved.lastMusicCheck = LastMusicCheck;
    saved.appTime = AppTime;
    const float firstTime = parts.empty() ? 0 : parts.front().start.appTime;
    // a player's campaign: that campaign, with the levels it was recorded on,
    // has its files in use while it plays (FollowCampaign puts the game's back)
    g.campaignMessage = nullptr;
    if (!parts.empty() && parts.front().start.gameType == kCampaignGameType) {
        const ReplayStart& s = parts.front().start;
        const CampaignMatch m = EnterNamedCampaign(s.campaignId, s.missionChecksum, s.missionSize, why);
        if (m != CampaignMatch::Entered) {
            g.campaignMessage = m == CampaignMatch::Gone ? kTextCampaignGone : kTextCampaignChanged;
            return false;
        }
    }
    if (!g.playback.BeginJoined(std::move(parts), why)) return false;
    g.on = true;
    g.back = back;
    g.lastTime = -1;
    g.target = firstTime;
    g.startsAtLoad = startsAtLoad;
    g.watched = 0;
    g.paused = false;
    g.speed = 1;
    g.endedAt = -1;
    g.gameType = saved.gameType;
    g.randomState = saved.randomState;
    std::memcpy(g.trackCounts, saved.trackCounts, sizeof g.trackCounts);
    g.lastMusicCheck = saved.lastMusicCheck;
    g.appTime = saved.appTime;
    HighScores.nameEntry = 0;
    return true;
}

void StopWatching() {
    if (!g.on) return;
    g.on = false;
    g.playback = CReplayPlayback{};  // its copy of the events goes
    // GameType goes back before the high-score screen returns, because ShownTable picks the table
    // from it.
    GameType = g.gameType;
    RandomSeed(g.randomState);
    std::memcpy(TrackPlayCounts, g.trackCounts, sizeof g.trackCounts);
    LastMusicCheck = g.lastMusicCheck;
    AppTime = g.appTime;
    SceneBrightness = 1;
    CameraLift = 0;
    if (g.back == REPLAY_BACK_TO_EXIT) {
        CurrentScreen = SCREEN_MAIN_MENU;
        if (CD3DApplication* app = CD3DApplication::Current())
            if (app->GetWindow()) app->HandleMessage(app->GetWindow(), Msg::Close, 0, 0);
        return;
    }
    SwitchScreen(SCREEN_HIGH_SCORES);
    g_buttonKey = ButtonKey{};
}

void WatchUpdate(float time) {
    if (!g.on) return;
    float dt = g.lastTime < 0 ? 0 : time - g.lastTime;
    if (dt < 0) dt = 0;
    if (dt > kLongestStep) dt = kLongestStep;
    g.lastTime = time;
    g.watched += dt;

    // the music goes on as usual; its counts are put back at the end
    if (MusicEnabled && !Midi.IsMidiPlaying() && time - LastMusicCheck > 0.5f) {
        PlayNextTrack();
        LastMusicCheck = time;
    }

    if (!g.playback.Done()) {
        if (!g.paused) g.target += dt * static_cast<float>(g.speed);
        int budget = kMostFramesPerStep;
        std::string why;
        while (!g.playback.Done() && budget > 0) {
            const ReplayEvent* e = g.playback.Peek();
            if (e->kind == REPLAY_FRAME && e->appTime > g.target) break;
            // the next part (a loaded game) goes on from its own start
            if (e->kind == REPLAY_JOIN) g.target = e->appTime;
            // a recorded pause is not sat through: the game goes on at once
            if (e->kind == REPLAY_RESUME && e->appTime > g.target) g.target = e->appTime;
            const bool frame = e->kind == REPLAY_FRAME;
            if (!g.playback.Step(why)) {
                Finish(why.c_str());
                return;
            }
            if (frame) --budget;
        }
        if (g.playback.Done()) {
            g.endedAt = time;
            if (!g.playback.Reproduced(why)) {
                FixedText<256> line;
                line.format("WARNING: the replay did not end as recorded: %s", why.c_str());
                LogMessage(line.c_str());
            }
            // the end screen's fade runs on the clock of this run from here
            if (EndFadeClock >= 0) EndFadeClock = static_cast<float>(plat::Milliseconds()) * 0.001f;
        }
        return;
    }
    // After the last event: the end screen stays its time (the scene moves
    // on meanwhile), any other screen ends watching at once.
    if (CurrentScreen != SCREEN_GAME_END || time - g.endedAt > kEndScreenSeconds) {
        Finish(nullptr);
        return;
    }
    AppTime += dt;
}

void WatchMessage(uint32_t message, uint32_t p1, int32_t) {
    if (!g.on) return;
    if (message == Msg::KillFocus) {  // as on every screen but play: the music track stops;
        Midi.StopMidi();               // the replay goes on, as a film does
        return;
    }
    if (message == Msg::RButtonDown) {
        Finish(nullptr);
        return;
    }
    if (message != Msg::KeyDown) return;
    switch (p1) {
    case Vk::Space: g.paused = !g.paused; break;
    case Vk::Right: g.speed = g.speed == 1 ? kFastSpeed : 1; break;
    case Vk::Escape: Finish(nullptr); break;
    default: break;
    }
}

WatchBand WatchBandPlace() { return WatchBand{0.5f, 0.118f, 0.56f, 0.07f}; }

void DrawWatchCaption() {
    if (!g.on) return;
    const char* caption = g.paused ? kTextPaused : g.speed > 1 ? kTextFast : kTextReplay;
    // On a band like the HUD's, right under the HUD's bar, over the sky
    // beyond the board: the board's nearest rows, where the player mostly
    // is, stay in sight.
    const WatchBand b = WatchBandPlace();
    if (Texture* band = Sprites.GetTexture("Graphics\\menu\\hud_bar.tga"))
        Sprites.DrawSprite(band, b.x, b.y, b.width, b.height, 0, 0, 1, 1, 0xFFFFFFFF, SPRITE_BLEND);
    Sprites.DrawString(b.x, b.y - 0.014f, 0.036f, 0xFFFFE080, TEXT_CENTRE, caption);
    Sprites.DrawString(b.x, b.y + 0.019f, 0.022f, 0xFFFFFFFF, TEXT_CENTRE, kTextKeys);
    if (WatchNote()[0]) {
        float size = 0.026f;
        const float w = TextWidth(kTextStartsAtLoad, size);
        if (w > 0.94f) size *= 0.94f / w;  // a long translation stays on the screen
        Sprites.DrawString(b.x, b.y + b.height / 2 + 0.022f, size, 0xFFFFC080, TEXT_CENTRE, kTextStartsAtLoad);
    }
}

const char* WatchNote() { return g.on && g.startsAtLoad && g.watched < kNoteSeconds ? kTextStartsAtLoad : ""; }

void UpdateWatchButtons() {
    const int table = ShownTable();
    const bool naming = HighScores.nameEntry != 0;
    ButtonKey key;
    key.table = table;
    key.campaign = table == kCampaignTable ? HighScores.campaignId : std::string();
    key.nameEntry = naming ? 1 : 0;
    key.writes = plat::ReplaceCount();
    for (int i = 0; i < kScoreEntries; ++i) key.entries[i] = HighScores.Entry(table, i);
    const bool same = key.table == g_buttonKey.table && key.campaign == g_buttonKey.campaign &&
                      key.nameEntry == g_buttonKey.nameEntry &&
                      key.writes == g_buttonKey.writes &&
                      std::memcmp(key.entries, g_buttonKey.entries, sizeof key.entries) == 0;
    if (!same) {
        g_buttonKey = key;
        for (int i = 0; i < kScoreEntries; ++i)
            g_hasReplay[i] = !naming && HighScores.Entry(table, i).score > 0 && !ReplayOfEntry(table, i).empty();
    }
    for (int place = 1; place <= kScoreEntries; ++place)
        if (MenuButton* b = WatchButton(place)) {
            b->hidden = g_hasReplay[place - 1] ? 0 : 1;
            if (b->hidden) b->over = 0;
        }
}

float WatchLabelSize(const MenuButton& b) {
    // within the button's straight part, in every language
    float size = b.height * 0.8f;
    const float room = b.width - b.height * 0.9f;
    const float w = TextWidth(kTextWatch, size);
    if (w > room && room > 0) size *= room / w;
    return size;
}

void DrawWatchLabels() {
    const int focus = MenuHighScores.Focus();
    for (int place = 1; place <= kScoreEntries; ++place) {
        const MenuButton* b = WatchButton(place);
        if (!b || b->hidden) continue;
        // lit as the button is: under the pointer, or with the keys' focus
        const bool lit = MenuKeysActive() ? focus == static_cast<int>(b - MenuHighScores.buttons.data())
                                          : b->over != 0;
        Sprites.DrawString(b->xc, b->yc, WatchLabelSize(*b), lit ? kWatchLabelLit : 0xFFFFFFFF, TEXT_CENTRE,
                           kTextWatch);
    }
    if (!g_problem.empty() && plat::Milliseconds() < g_problemUntil)
        Sprites.DrawString(0.5f, 0.757f, 0.026f, 0xFFFF6060, TEXT_CENTRE, g_problem.c_str());
}

bool WatchAction(const char* action) {
    if (std::strncmp(action, "procWatch", 9) != 0) return false;
    int place = 0;
    for (const char* p = action + 9; *p; ++p) {
        if (*p < '0' || *p > '9' || place > 10) return true;
        place = place * 10 + (*p - '0');
    }
    if (place < 1 || place > kScoreEntries || HighScores.nameEntry) return true;
    const int table = ShownTable();
    const std::string path = ReplayOfEntry(table, place - 1);
    ReplayChain chain;
    std::string why;
    const char* message = nullptr;
    if (path.empty()) {
        message = kTextNoReplay;
    } else if (!ReadReplayChain(path.c_str(), chain, why)) {
        // the file itself: unreadable, or not an undamaged replay
        message = why.find("cannot be read") != std::string::npos ? kTextUnreadable : kTextDamaged;
    } else if (!StartWatching(std::move(chain.parts), chain.startsAtLoad, REPLAY_BACK_TO_HIGH_SCORES, why)) {
        message = g.campaignMessage ? g.campaignMessage : RefusalMessage(g.playback.Refusal());
    }
    if (message) {
        if (!why.empty()) {
            FixedText<256> line;
            line.format("WARNING: replay %s cannot be watched: %s", path.c_str(), why.c_str());
            LogMessage(line.c_str());
        }
        SetProblem(message);
    }
    return true;
}

std::vector<const char*> ReplayScreenTexts() {
    return {kTextWentAnotherWay, kTextDamaged, kTextOtherLevels, kTextDoesNotFit, kTextNoReplay, kTextUnreadable,
            kTextReplay, kTextPaused, kTextFast, kTextKeys, kTextWatch, kTextStartsAtLoad,
            kTextCampaignGone, kTextCampaignChanged};
}

const char* WatchCampaignMessage() { return g.campaignMessage ? g.campaignMessage : ""; }

const char* WatchProblem() { return plat::Milliseconds() < g_problemUntil ? g_problem.c_str() : ""; }
