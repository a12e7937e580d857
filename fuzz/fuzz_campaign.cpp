// A player's campaign on any bytes: a zip's index and files (read in memory
// and, as the game reads one, from a file), and campaign.ini, read by
// itself or from inside the zip. Checks: a zip that opens holds no more
// than a campaign may (count, sizes, ratios), every name is a name inside
// it, a file read is exactly as large as its index says; campaign.ini that
// reads gives a valid id, texts of valid UTF-8 within their bounds and no
// control character.
#include <cstring>
#include <string>
#include <vector>

#include "formats/campaign_ini.h"
#include "fuzz_support.h"
#include "platform/campaign_files.h"
#include "platform/zip_archive.h"

namespace {

bool ValidText(const std::string& t, size_t limit) {
    if (t.size() > limit || formats::CampaignUtf8(t) != t) return false;
    for (unsigned char c : t)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

void CheckIni(const uint8_t* data, size_t size) {
    formats::CampaignIni ini;
    formats::CampaignIniFault fault;
    std::string detail;
    const bool ok = formats::ParseCampaignIni(data, size, ini, fault, detail);
    if (ok != (fault == formats::CampaignIniFault::None)) __builtin_trap();
    if (!ok) return;
    if (!formats::ValidCampaignId(ini.id) || formats::CampaignName(ini, "ENGLISH").empty()) __builtin_trap();
    if (!ValidText(ini.author, formats::kMaxCampaignShortBytes) || !ValidText(ini.version, formats::kMaxCampaignShortBytes))
        __builtin_trap();
    if (ini.languages.size() > formats::kMaxCampaignLanguages) __builtin_trap();
    std::vector<const formats::CampaignTexts*> all{&ini.common};
    for (const formats::CampaignTexts& t : ini.languages) all.push_back(&t);
    for (const formats::CampaignTexts* t : all)
        if (!ValidText(t->name, formats::kMaxCampaignNameBytes) ||
            !ValidText(t->description, formats::kMaxCampaignTextBytes) ||
            !ValidText(t->hint, formats::kMaxCampaignTextBytes))
            __builtin_trap();
}

void CheckZip(const plat::ZipArchive& a) {
    const std::vector<plat::ZipEntry>& files = a.Files();
    if (files.size() > plat::kZipMaxEntries) __builtin_trap();
    uint64_t total = 0;
    for (const plat::ZipEntry& e : files) {
        std::string clean;
        if (plat::CheckInsideName(e.name, clean) != plat::ZipFault::None || clean != e.name) __builtin_trap();
        if (e.size > plat::kZipMaxFileBytes) __builtin_trap();
        if (e.size >= plat::kZipRatioFloor && e.size / (e.packed ? e.packed : 1) > plat::kZipMaxRatio) __builtin_trap();
        total += e.size;
        std::vector<uint8_t> out;
        std::string why;
        if (a.Read(e, out, 1 << 20, why) && out.size() != e.size) __builtin_trap();
        if (a.Find(e.name) == nullptr) __builtin_trap();
    }
    if (total > plat::kZipMaxTotalBytes) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvfuzz::EnterScratchFolder();
    if (size < 2 || data[0] != 'P' || data[1] != 'K') {
        CheckIni(data, size);
        return 0;
    }
    plat::ZipArchive a;
    const bool opened = a.OpenBytes(data, size);
    if (opened != (a.Fault() == plat::ZipFault::None)) __builtin_trap();
    if (!opened) {
        if (!a.Files().empty()) __builtin_trap();
        return 0;
    }
    CheckZip(a);
    // as the game opens one: from a file, its files perhaps in one folder of it
    qvfuzz::PutFile("c.zip", data, size);
    plat::CampaignFault fault;
    std::string detail;
    std::shared_ptr<plat::CampaignSource> s = plat::CampaignSource::Open("c.zip", fault, detail);
    if (!s) __builtin_trap();  // what opened from the bytes opens from the file
    std::vector<uint8_t> ini;
    std::string why;
    if (s->Holds("campaign.ini") && s->Read("campaign.ini", ini, formats::kMaxCampaignIniBytes, why))
        CheckIni(ini.data(), ini.size());
    for (const std::string& n : s->Files())
        if (!s->Holds(n)) __builtin_trap();
    return 0;
}
