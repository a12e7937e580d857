// Players' campaigns made by a test: zips written with libzip (any name, any
// Unix mode, stored or deflated), and campaign folders with a campaign.ini
// and a mission file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qvtest {

struct ZipItem {
    std::string name;
    std::string content;
    uint32_t unixMode = 0;  // 0: a plain file (0100644); 0120777 a link, 0010644 a FIFO ...
    bool deflate = true;
};

// Writes a zip of the items; false (and a test failure) when it cannot.
bool WriteZip(const std::string& path, const std::vector<ZipItem>& items);
std::vector<uint8_t> ZipBytes(const std::vector<ZipItem>& items);

// campaign.ini text: [Campaign] with the id, the name and `more` lines after them.
std::string CampaignIniText(const std::string& id, const std::string& name, const std::string& more = "");

// A fair two-level mission file of small rings (tests/fixtures/game/campaign_mission.dat).
std::string FairMission();

// A campaign folder: campaign.ini, mission.dat and the extra files.
bool WriteCampaignFolder(const std::string& folder, const std::string& id, const std::string& name,
                         const std::string& mission, const std::vector<ZipItem>& extra = {});
// The same packed into a zip (its files in a folder `top` of it, or at its root when empty).
bool WriteCampaignZip(const std::string& path, const std::string& id, const std::string& name,
                      const std::string& mission, const std::string& top = "",
                      const std::vector<ZipItem>& extra = {});

}  // namespace qvtest
