/*
 * Builds campaigns on disk for tests, either as a folder of plain files or as a zip. Both forms
 * take their campaign.ini from CampaignIniText and leave out mission.dat when the mission is
 * empty; the folder is written through WriteText and the archive through WriteZip. ZipBytes uses
 * WriteZip too, by way of a temporary file, to hand back an archive in memory. No state is kept
 * between calls.
 */
#include "support/campaigns.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qvtest {

namespace fs = std::filesystem;

namespace {
// Makes missing parent folders, so an extra file's name may contain subfolders. Their error code
// is not looked at: without the folder the file does not open and the result is false.
bool WriteText(const std::string& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    return static_cast<bool>(f);
}
}  // namespace

bool WriteZip(const std::string& path, const std::vector<ZipItem>& items) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) {
        ADD_FAILURE() << "cannot make the zip " << path << " (" << error << ")";
        return false;
    }
    for (const ZipItem& it : items) {
        // libzip keeps the buffer until the zip is closed: a copy of its own
        // (an empty file has none: libzip does not free a buffer of no bytes)
        char* copy = nullptr;
        if (!it.content.empty()) {
            // Taken with malloc because the free flag passed below makes libzip release it with
            // free().
            copy = static_cast<char*>(::malloc(it.content.size()));
            std::memcpy(copy, it.content.data(), it.content.size());
        }
        zip_source_t* s = zip_source_buffer(z, copy, it.content.size(), copy ? 1 : 0);
        // The raw flag keeps the name's bytes as given. A source that could not be made also ends
        // as -1, so both failures share one branch.
        const zip_int64_t i = s ? zip_file_add(z, it.name.c_str(), s, ZIP_FL_ENC_RAW) : -1;
        if (i < 0) {
            // The archive owns the source only after a successful add; until then it must be freed
            // here.
            if (s) zip_source_free(s);
            ADD_FAILURE() << "cannot add " << it.name << ": " << zip_strerror(z);
            zip_discard(z);
            return false;
        }
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i), it.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 9);
        // The Unix mode sits in the upper 16 bits of the attributes: 0100644 is 0x81A4 and is
        // stored as 0x81A40000.
        const uint32_t mode = it.unixMode ? it.unixMode : 0100644;
        zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX, mode << 16);
    }
    // The data is read and written only at this point. A failed close leaves the archive open,
    // hence the discard.
    if (zip_close(z) != 0) {
        ADD_FAILURE() << "cannot write the zip " << path << ": " << zip_strerror(z);
        zip_discard(z);
        return false;
    }
    return true;
}

std::vector<uint8_t> ZipBytes(const std::vector<ZipItem>& items) {
    char name[] = "/tmp/qv_zip_XXXXXX";
    // This reserves a unique name; WriteZip then opens the file by that name and replaces it.
    const int fd = ::mkstemp(name);
    if (fd < 0) return {};
    ::close(fd);
    std::vector<uint8_t> out;
    if (WriteZip(name, items)) {
        std::ifstream f(name, std::ios::binary);
        out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    ::unlink(name);
    return out;
}

// `more` is appended as it stands, so it must bring its own line ends.
std::string CampaignIniText(const std::string& id, const std::string& name, const std::string& more) {
    return "[Campaign]\r\nId=" + id + "\r\nName=" + name + "\r\n" + more;
}

std::string FairMission() {
    std::ifstream f(std::string(QV_FIXTURES) + "/game/campaign_mission.dat", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool WriteCampaignFolder(const std::string& folder, const std::string& id, const std::string& name,
                         const std::string& mission, const std::vector<ZipItem>& extra) {
    bool ok = WriteText(folder + "/campaign.ini", CampaignIniText(id, name, "Author=A Tester\r\nVersion=1\r\n"));
    // After a failed write the remaining files are not attempted.
    if (!mission.empty()) ok = ok && WriteText(folder + "/mission.dat", mission);
    for (const ZipItem& e : extra) ok = ok && WriteText(folder + "/" + e.name, e.content);
    return ok;
}

bool WriteCampaignZip(const std::string& path, const std::string& id, const std::string& name,
                      const std::string& mission, const std::string& top, const std::vector<ZipItem>& extra) {
    const std::string at = top.empty() ? "" : top + "/";
    std::vector<ZipItem> items = {{at + "campaign.ini", CampaignIniText(id, name, "Author=A Tester\r\nVersion=2\r\n")}};
    if (!mission.empty()) items.push_back({at + "mission.dat", mission});
    // Taken by value, since the name gets the `top` prefix: with top "pack", "a.txt" becomes
    // "pack/a.txt".
    for (ZipItem e : extra) {
        e.name = at + e.name;
        items.push_back(e);
    }
    return WriteZip(path, items);
}

}  // namespace qvtest
