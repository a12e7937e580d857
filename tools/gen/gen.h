// The data generators: each writes its part of the game folder.
#pragma once
#include <string>

namespace gen {

struct Paths {
    std::string out;      // the game folder (Graphics/, Sound/ ... go below it)
    std::string data;     // the project's data/ folder (hand-written sources)
    std::string fontDir;  // folder of the DejaVu fonts
};

bool Fail(const std::string& what);  // prints the problem, returns false
bool WriteText(const std::string& path, const std::string& text);

bool MakeFontAndLanguage(const Paths& p);
bool MakeTextures(const Paths& p);
bool MakeMenuArt(const Paths& p);
bool MakeMeshes(const Paths& p);
bool MakeSounds(const Paths& p);
bool MakeMusic(const Paths& p);
bool MakeSoundfont(const Paths& p);  // after the music: the presets its tracks play
// The two sample players' campaigns (tools/sample_campaigns.py writes their
// campaign.ini and mission.dat into data/campaigns/): laid out whole, with
// their own pictures and sound, in <game folder>/../campaign-samples/, from
// where the build copies one as a folder and packs the other into a .zip.
bool MakeSampleCampaigns(const Paths& p);
bool MakeCampaignPictures(const std::string& lantern, const std::string& moss);
bool MakeCampaignSounds(const std::string& lantern);

}  // namespace gen
