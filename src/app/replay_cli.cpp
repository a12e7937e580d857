/*
 * Plays a recorded game from the command line, either unseen and at full speed to compare its
 * ending, or in the window. VerifyReplay does the whole unseen run itself and returns the exit
 * code. For watching, CheckReplayFile runs before the window exists and WatchReplayFile after it;
 * the second reads the file again, this time with the earlier parts of its game. Each failure
 * prints its reason to standard error where it is found, so callers only pass the result on.
 */
#include "app/replay_cli.h"

#include <cstdio>

#include "app/campaign_play.h"
#include "app/replay_screen.h"
#include "core/shell.h"
#include "game/campaign.h"
#include "game/level_data.h"
#include "game/replay.h"
#include "game/session.h"
#include "game/state_hash.h"
#include "persist/replay_file.h"
#include "platform/window_script.h"

namespace {

bool Load(const char* file, Replay& replay) {
    std::string why;
    if (!ReadReplayFile(file, replay, why)) {
        std::fprintf(stderr, "quorvale: %s: %s\n", file, why.c_str());
        return false;
    }
    return true;
}

// A replay of a player's campaign plays with that campaign's files in use:
// the installed one of its id, with the mission file it was recorded on.
bool UseReplaysCampaign(const char* file, const Replay& replay) {
    // Other game types need no campaign entered, so they pass at once.
    if (replay.start.gameType != kCampaignGameType) return true;
    std::string why;
    const ReplayStart& s = replay.start;
    if (EnterNamedCampaign(s.campaignId, s.missionChecksum, s.missionSize, why) == CampaignMatch::Entered) return true;
    std::fprintf(stderr, "quorvale: %s: %s\n", file, why.c_str());
    return false;
}

}  // namespace

int VerifyReplay(const char* file) {
    Replay replay;
    if (!Load(file, replay)) return 2;
    // no window and no sound: the scripted stand-in window, no wave bank
    plat::script::Reset();
    SoundEnabled = 0;
    if (!UseReplaysCampaign(file, replay)) return 2;
    CReplayPlayback playback;
    std::string why;
    if (!playback.Begin(replay, why)) {
        std::fprintf(stderr, "quorvale: %s: %s\n", file, why.c_str());
        return 2;
    }
    bool played = true;
    // No clock paces this loop: each Step follows the last at once until the events run out or one
    // fails.
    while (!playback.Done())
        if (!playback.Step(why)) {
            played = false;
            break;
        }
    std::string differs;
    // Reproduced is asked only after a full run. When a step failed, differs stays empty and why
    // holds the reason, which the last message picks by played; that case returns 1, while a
    // failed Begin returns 2.
    const bool same = played && playback.Reproduced(differs);
    std::printf("score %u level %u lives %u frames %u state %016llx\n", Score, CurrentLevel, Player.lives,
                playback.Frames(), static_cast<unsigned long long>(GameStateHash()));
    if (same) {
        std::printf("reproduced: the game ends as recorded\n");
        return 0;
    }
    std::printf("does not reproduce: %s\n", played ? differs.c_str() : why.c_str());
    return 1;
}

bool CheckReplayFile(const char* file) {
    Replay replay;
    if (!Load(file, replay)) return false;
    if (replay.rulesVersion != kReplayRulesVersion) {
        std::fprintf(stderr, "quorvale: %s: the replay was recorded by another version of the game's rules\n",
                     file);
        return false;
    }
    // Must come before the checksum below, which is asked for by game type alone and so depends on
    // which campaign is in use.
    if (!UseReplaysCampaign(file, replay)) return false;
    uint64_t checksum = 0;
    uint32_t size = 0;
    // A mission file that gives no checksum is refused like a different one, before the zeros are
    // compared.
    if (!MissionFileChecksum(replay.start.gameType, checksum, size) || checksum != replay.start.missionChecksum ||
        size != replay.start.missionSize) {
        std::fprintf(stderr, "quorvale: %s: the replay was recorded with another mission file %s\n", file,
                     MissionFilePath(replay.start.gameType).c_str());
        return false;
    }
    return true;
}

bool WatchReplayFile(const char* file) {
    // with the earlier parts of its game kept in the replays folder
    ReplayChain chain;
    std::string why;
    if (!ReadReplayChain(file, chain, why)) {
        std::fprintf(stderr, "quorvale: %s: %s\n", file, why.c_str());
        return false;
    }
    if (!StartWatching(std::move(chain.parts), chain.startsAtLoad, REPLAY_BACK_TO_EXIT, why)) {
        std::fprintf(stderr, "quorvale: %s: %s\n", file, why.c_str());
        return false;
    }
    return true;
}
