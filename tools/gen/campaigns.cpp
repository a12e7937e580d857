// The sample players' campaigns: their texts and levels from data/campaigns/,
// their own pictures and sound made here.
#include <cstdio>
#include <string>
#include <vector>

#include "gen/gen.h"
#include "gen/image.h"

namespace gen {

namespace {

// The source is read whole before WriteText is called, so one that cannot be opened leaves the
// target untouched. Binary mode and the counted append pass zero bytes and line ends on unchanged.
bool CopyFile(const std::string& from, const std::string& to) {
    FILE* f = std::fopen(from.c_str(), "rb");
    if (!f) return Fail("cannot read " + from);
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return WriteText(to, text);
}

}  // namespace

bool MakeSampleCampaigns(const Paths& p) {
    const std::string samples = p.out + "/../campaign-samples";
    const std::string lantern = samples + "/lantern-lane", moss = samples + "/moss-garden";
    // Joined with &=, which does not short-circuit: after one failed copy the other copies, the
    // pictures and the sounds are still attempted, and the result stays false.
    bool ok = true;
    for (const std::string& id : {std::string("lantern-lane"), std::string("moss-garden")})
        for (const char* file : {"campaign.ini", "mission.dat"})
            ok &= CopyFile(p.data + "/campaigns/" + id + "/" + file, samples + "/" + id + "/" + file);
    ok &= MakeCampaignPictures(lantern, moss);
    ok &= MakeCampaignSounds(lantern);
    return ok;
}

}  // namespace gen
