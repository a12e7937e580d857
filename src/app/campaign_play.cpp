/*
 * Keeps the game's global state, GameType, CurrentCampaign and HighScores, in step with the
 * player's campaign being played or shown. The list that RefreshCampaigns reads serves both the
 * search by id and the score screen's arrows. A start enters the campaign first, then sets
 * GameType and calls NewGame, and it takes both back when the levels cannot be read.
 * FollowCampaign later leaves the campaign once the screen is no longer one of the game's.
 * Campaign texts pass through CampaignText on their way to the screen.
 */
#include "app/campaign_play.h"

#include <cstring>

#include "app/replay_screen.h"
#include "audio/midi.h"
#include "audio/volumes.h"
#include "audio/wave_bank.h"
#include "core/framework.h"
#include "core/log.h"
#include "core/shell.h"
#include "game/level_data.h"
#include "game/replay.h"
#include "game/session.h"
#include "persist/campaign_scores.h"
#include "persist/scores.h"
#include "scene/hud.h"
#include "scene/level_geometry.h"
#include "scene/meshes.h"
#include "formats/code_pages.h"
#include "ui/message_box.h"
#include "ui/sprite_manager.h"

namespace {

// RefreshCampaigns replaces the whole list, so a pointer or reference to one of its entries must
// not be used after a refresh.
std::vector<Campaign> g_campaigns;

// When the game of a player's campaign began (AppTime), for its hint.
float g_hintFrom = -100;

bool InGameScreen(ScreenId s) {
    return s == SCREEN_PLAYING || s == SCREEN_PAUSE || s == SCREEN_SLOTS || s == SCREEN_GAME_END;
}

}  // namespace

const std::vector<Campaign>& InstalledCampaigns() { return g_campaigns; }

void RefreshCampaigns() { g_campaigns = ListCampaigns(); }

// Id, checksum and size must all agree before the campaign already entered counts as the one
// named; only then is the list not read again.
CampaignMatch EnterNamedCampaign(const std::string& id, uint64_t mission, uint32_t missionSize, std::string& why) {
    if (CampaignEntered() && CurrentCampaign.ini.id == id && CurrentCampaign.missionChecksum == mission &&
        CurrentCampaign.missionSize == missionSize)
        return CampaignMatch::Entered;
    RefreshCampaigns();
    bool gone = true;
    // c points into g_campaigns, which was refreshed just before, so it stays good until the next
    // refresh.
    const Campaign* c = MatchCampaign(g_campaigns, id, mission, missionSize, gone);
    if (!c) {
        why = gone ? "the campaign '" + id + "' is not installed (or cannot be played)"
                   : "the campaign '" + id + "' has changed: its levels are not the ones named";
        return gone ? CampaignMatch::Gone : CampaignMatch::Changed;
    }
    // A campaign that matched but cannot be entered is reported as Changed, not as Gone.
    if (!EnterCampaign(*c, why)) return CampaignMatch::Changed;
    return CampaignMatch::Entered;
}

bool StartCampaignGame(const Campaign& campaign) {
    std::string why;
    if (!campaign.Playable() || !EnterCampaign(campaign, why)) {
        FixedText<512> line;
        line.format("WARNING: the campaign %s cannot be started: %s", campaign.path.c_str(), why.c_str());
        LogMessage(line.c_str());
        ShowNotice("This campaign cannot be played.", "It has changed since the list was read.");
        // The campaign passed in may be an entry of this very list, so it must not be touched
        // after this call.
        RefreshCampaigns();
        return false;
    }
    // NewGame runs with the campaign's type already set. The old type is kept so that a failed
    // load leaves the menus with the GameType they had.
    const int32_t previousType = GameType;
    GameType = kCampaignGameType;
    if (NewGame() != 1) {
        GameType = previousType;
        LeaveCampaign();
        ShowNotice("This campaign cannot be played.", "Its levels cannot be read.");
        return false;
    }
    ClearHudCaptions();
    GameRecorder.Begin(0);
    g_hintFrom = AppTime;
    return true;
}

void FollowCampaign() {
    // This runs every frame; once the campaign has been left, the first test ends it at once.
    if (!CampaignEntered() || Watching() || InGameScreen(CurrentScreen)) return;
    // Leaving comes before the board is loaded, so that mission 1 is read from the game's own
    // files and not the campaign's. The negative start time then switches the hint off.
    LeaveCampaign();
    RestoreMenuBoard();
    g_hintFrom = -100;
}

void RestoreMenuBoard() {
    LoadMissionFile(1);
    ReleaseLevelGeometry();
}

void ReloadForCampaignFiles(const plat::CampaignSource& source) {
    // names that failed before may be there now (or no longer)
    Sprites.failedNames.clear();
    // Only the kinds of file the source replaces are loaded again; the others stay as they are.
    const CampaignOverrides o = OverridesOf(source);
    CD3DApplication* app = CD3DApplication::Current();
    if (o.graphics && app && app->GetDevice()) {
        // every texture and model goes and comes back through the files now in
        // use, as after a switch to full screen
        app->OnReleaseDeviceObjects();
        ReleaseLevelGeometry();
        if (o.meshes) {
            ReleaseMeshes();
            StartLoadingMeshes("Graphics\\");
        }
        app->OnCreateDeviceObjects();
    } else if (o.meshes) {
        // Without a graphics override or a device, the device objects are left alone and just the
        // models are exchanged.
        ReleaseMeshes();
        LoadMeshes("Graphics\\");
    }
    // When the wave bank never came up there is nothing to exchange; the music below is treated
    // the same way if it is not open.
    if (o.sounds && WaveBankReady) {
        ReleaseWaveBank();
        InitWaveBank(MainWindow);
        LoadWaveFolder("Sound\\");
    }
    if (o.music && Midi.IsOpen()) {
        Midi.StopMidi();
        Midi.ShutdownMidi();
        Midi.InitMidi();
        for (const char* track : MidiTrackNames) Midi.LoadMidiTrack(track);
    }
    // This comes last, so that the volumes reach the bank and the tracks just opened.
    if (o.sounds || o.music) ApplyVolumes();
}

FixedText<256> CampaignText(const std::string& utf8) {
    FixedText<256> out;
    const int page = Sprites.codePage;
    std::string bytes;
    // The loop has no step of its own: NextCodePoint moves i past the letter it read. Each round
    // adds exactly one byte, so the cut at 255, which leaves room for the closing zero, never
    // splits a letter.
    for (size_t i = 0; i < utf8.size() && bytes.size() < 255;) {
        uint32_t u = 0;
        if (!cp::NextCodePoint(utf8.data(), utf8.size(), i, u)) {  // campaign.ini's texts are valid UTF-8
            ++i;
            u = '?';
        }
        // Control characters, line breaks and tabs among them, become spaces, so the text stays on
        // one line.
        if (u < 0x20 || u == 0x7F) {
            bytes += ' ';
            continue;
        }
        if (u < 0x80) {
            bytes += static_cast<char>(u);
            continue;
        }
        // Zero means the page lacks the letter. For an accented e the page is asked first for that
        // letter, then for plain e; if both fail, the base letter is used when it is ASCII, else
        // '?'.
        unsigned char b = cp::FromUnicode(page, u);
        if (!b) b = cp::FromUnicode(page, cp::BaseLetter(u));
        if (!b) b = static_cast<unsigned char>(cp::BaseLetter(u) < 0x80 ? cp::BaseLetter(u) : '?');
        bytes += static_cast<char>(b);
    }
    out.assign(bytes.c_str());
    return out;
}

FixedText<256> CampaignShownName(const Campaign& c) {
    const std::string name = formats::CampaignName(c.ini, LanguageName.c_str());
    return CampaignText(name.empty() ? c.fileName : name);
}

FixedText<256> CampaignShownDescription(const Campaign& c) {
    return CampaignText(formats::CampaignDescription(c.ini, LanguageName.c_str()));
}

void SelectScoreTable() {
    if (GameType == kCampaignGameType && !CurrentCampaign.ini.id.empty()) {
        UseCampaignTable(HighScores, CurrentCampaign.ini.id, CurrentCampaign.missionChecksum);
        return;
    }
    // GameType 3 gives table 2. Any type outside 1 to 3, also a campaign without an id, falls back
    // to table 0. ShownScoreTable must keep to the same rule, or the title would not fit the
    // scores.
    HighScores.SetTable(static_cast<unsigned>((GameType >= 1 && GameType <= 3 ? GameType : 1) - 1));
}

int ShownScoreTable() {
    if (GameType == kCampaignGameType && !CurrentCampaign.ini.id.empty()) return kCampaignTable;
    return (GameType >= 1 && GameType <= 3 ? GameType : 1) - 1;
}

FixedText<256> ShownScoreTitle(bool& given) {
    given = ShownScoreTable() == kCampaignTable;
    if (given) return CampaignShownName(CurrentCampaign);
    FixedText<256> key;
    key.assign(GameTypeNames[ShownScoreTable()]);
    return key;
}

// Positions 0 to 2 are the shipped tables and 3 onwards the playable campaigns. From GameType 3
// (position 2) a step of 1 gives 3, the first campaign. When the step leads off either end,
// nothing is changed.
bool StepScoreTable(int step) {
    // the shipped three, then every campaign that can be played
    std::vector<const Campaign*> tables;
    for (const Campaign& c : g_campaigns)
        if (c.Playable()) tables.push_back(&c);
    int at = GameType >= 1 && GameType <= 3 ? GameType - 1 : -1;
    if (GameType == kCampaignGameType) {
        for (size_t i = 0; i < tables.size(); ++i)
            if (tables[i]->ini.id == CurrentCampaign.ini.id) at = 3 + static_cast<int>(i);
        // With two campaigns listed, the unlisted one becomes the third entry at position 5: one
        // step back reaches 4, the last listed, and one step forward finds nothing.
        if (at < 0) {  // a campaign no longer listed: the arrows lead back into the list
            tables.push_back(&CurrentCampaign);
            at = 3 + static_cast<int>(tables.size()) - 1;
        }
    }
    if (at < 0) at = 0;
    const int to = at + step;
    if (to < 0 || to >= 3 + static_cast<int>(tables.size())) return false;
    if (to < 3) {
        GameType = to + 1;
    } else {
        // Only the selection changes here: CurrentCampaign is set without EnterCampaign, so this
        // brings no campaign files into use.
        const Campaign next = *tables[static_cast<size_t>(to - 3)];
        GameType = kCampaignGameType;
        CurrentCampaign = next;
    }
    SelectScoreTable();
    return true;
}

void DrawCampaignHint() {
    if (GameType != kCampaignGameType || !CampaignEntered() || CurrentLevel != 1 || g_hintFrom < 0) return;
    const float age = AppTime - g_hintFrom;
    if (age < 0 || age > kCampaignHintSeconds) return;
    const std::string hint = formats::CampaignHint(CurrentCampaign.ini, LanguageName.c_str());
    if (hint.empty()) return;
    // At 7.5 of the 8 seconds fade is 0.5, so the letters get alpha 127 and the dark copy three
    // quarters of it, 95.
    const FixedText<256> text = CampaignText(hint);
    // full for all but the last second, then fading out
    const float fade = age > kCampaignHintSeconds - 1 ? kCampaignHintSeconds - age : 1;
    const uint32_t a = static_cast<uint32_t>(fade * 255) & 0xFF;
    float size = 0.034f;
    const float w = Sprites.TextWidth(size, TEXT_AS_GIVEN, text.c_str());
    // Text wider than 0.9 of the screen is scaled to fit: a width of 1.2 turns size 0.034 into
    // 0.0255.
    if (w > 0.9f) size *= 0.9f / w;
    // a dark copy under it keeps it readable on any floor
    Sprites.DrawString(0.5f + 0.002f, 0.84f + 0.003f, size, ((a * 3 / 4) << 24) | 0x00101018u,
                       TEXT_CENTRE | TEXT_AS_GIVEN, text.c_str());
    Sprites.DrawString(0.5f, 0.84f, size, (a << 24) | 0x00FFE080u, TEXT_CENTRE | TEXT_AS_GIVEN, text.c_str());
}
