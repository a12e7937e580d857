// The level editor's own files on any bytes, as a crash or a stranger may
// leave them: the recovery file (a mission file after a header naming the
// campaign's folder, the level shown and its campaign.ini) and the list of
// campaigns the editor made. Checks: a recovery file that reads names a
// folder a campaign can have and a level it holds, and written again it
// reads back as the same campaign; every listed campaign is a valid id,
// each once.
#include <algorithm>

#include "editor/campaign_store.h"
#include "editor/edit_model.h"
#include "editor/mission_writer.h"
#include "formats/campaign_ini.h"
#include "fuzz_support.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvfuzz::EnterScratchFolder();
    qvfuzz::PutFile(editor::kRecoveryFileName, data, size);
    std::string folder, why;
    int level = -1;
    editor::EditedCampaign read;
    if (editor::ReadRecovery(folder, level, read, why)) {
        Check(formats::ValidCampaignId(folder));
        Check(level >= 0 && level < static_cast<int>(read.levels.size()));
        const std::string again = editor::RecoveryText(folder, level, read);
        qvfuzz::PutFile(editor::kRecoveryFileName, reinterpret_cast<const uint8_t*>(again.data()), again.size());
        std::string folder2;
        int level2 = -1;
        editor::EditedCampaign back;
        Check(editor::ReadRecovery(folder2, level2, back, why));
        Check(folder2 == folder && level2 == level && back.levels.size() == read.levels.size());
        for (size_t i = 0; i < back.levels.size(); ++i)
            Check(editor::SameLevel(back.levels[i], editor::CanonicalLevel(read.levels[i])));
        Check(formats::CampaignIniText(back.ini) == formats::CampaignIniText(read.ini));
    }
    qvfuzz::PutFile(editor::kMadeCampaignsFileName, data, size);
    const std::vector<std::string> made = editor::MadeCampaigns();
    for (size_t i = 0; i < made.size(); ++i) {
        Check(formats::ValidCampaignId(made[i]));
        Check(std::count(made.begin(), made.end(), made[i]) == 1);
    }
    return 0;
}
