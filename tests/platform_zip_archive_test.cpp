// Zips as players' campaigns come: what is read, and every way a zip is
// refused before anything in it is unpacked (made with libzip, and forged
// where a real one would take too long to make: sizes and counts patched
// into its index).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/zip_archive.h"
#include "support/campaigns.h"
#include "support/temp_dir.h"

namespace {

using plat::ZipArchive;
using plat::ZipFault;
using qvtest::ZipItem;

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Every central directory header's offset in the bytes.
std::vector<size_t> CentralHeaders(const std::vector<uint8_t>& z) {
    std::vector<size_t> out;
    for (size_t i = 0; i + 46 <= z.size(); ++i)
        if (Le32(&z[i]) == 0x02014b50) out.push_back(i);
    return out;
}

// The sizes the index gives entry k (in the central directory, and the
// local header it points at).
void ForgeSizes(std::vector<uint8_t>& z, size_t k, uint32_t packed, uint32_t size) {
    const size_t c = CentralHeaders(z).at(k);
    Put32(&z[c + 20], packed);
    Put32(&z[c + 24], size);
    const size_t local = Le32(&z[c + 42]);
    Put32(&z[local + 18], packed);
    Put32(&z[local + 22], size);
}

struct Refusal {
    const char* what;
    std::vector<ZipItem> items;
    ZipFault fault;
    const char* detail;  // part of the fault's detail
};

TEST(ZipArchive, ReadsTheFilesOfACampaignAndNothingBeyondThem) {
    const std::vector<uint8_t> z = qvtest::ZipBytes({{"castle/campaign.ini", "[Campaign]\nId=castle\n"},
                                                     {"castle/Graphics/", "", 040755},
                                                     {"castle/Graphics/wall.bmp", std::string(5000, 'w'), 0, false},
                                                     {"castle/./mission.dat", "LEVEL (1)\n"}});
    ZipArchive a;
    ASSERT_TRUE(a.OpenBytes(z.data(), z.size())) << plat::ZipFaultText(a.Fault(), a.FaultDetail());
    // folders are not files; "." parts are dropped
    ASSERT_EQ(a.Files().size(), 3u);
    EXPECT_EQ(a.Files()[2].name, "castle/mission.dat");
    const plat::ZipEntry* wall = a.Find("castle\\Graphics\\wall.bmp");
    ASSERT_NE(wall, nullptr);
    std::vector<uint8_t> out;
    std::string why;
    ASSERT_TRUE(a.Read(*wall, out, 1 << 20, why)) << why;
    EXPECT_EQ(std::string(out.begin(), out.end()), std::string(5000, 'w'));
    // within the limit of its kind only, refused before it is unpacked
    EXPECT_FALSE(a.Read(*wall, out, 4999, why));
    EXPECT_TRUE(out.empty());
    EXPECT_NE(why.find("too large"), std::string::npos) << why;
    EXPECT_EQ(a.Find("castle/../castle/mission.dat"), nullptr);
    EXPECT_EQ(a.Find("/castle/mission.dat"), nullptr);
}

TEST(ZipArchive, RefusesWhatNoCampaignHoldsWithTheReason) {
    const std::string big(2 << 20, '\0');  // 2 MB of zeros deflate to about 2 KB
    const Refusal cases[] = {
        {"a name with ..", {{"campaign.ini", "x"}, {"../../evil.sh", "x"}}, ZipFault::NameOutside, "../../evil.sh"},
        {"a .. in the middle", {{"a/../../b.txt", "x"}}, ZipFault::NameOutside, "a/../../b.txt"},
        {"an absolute name", {{"/etc/passwd", "x"}}, ZipFault::NameOutside, "/etc/passwd"},
        {"a Windows absolute name", {{"\\etc\\passwd", "x"}}, ZipFault::NameOutside, "passwd"},
        {"a drive", {{"C:x.txt", "x"}}, ZipFault::NameOutside, "C:x.txt"},
        {"a control character", {{"a\x01.txt", "x"}}, ZipFault::BadName, ".txt"},
        {"a name too long", {{std::string(300, 'n'), "x"}}, ZipFault::BadName, "nnnn"},
        {"folders too deep", {{"1/2/3/4/5/6/7/8/9/10/x", "x"}}, ZipFault::BadName, "1/2/3"},
        {"a link", {{"campaign.ini", "x"}, {"Graphics/sky.bmp", "/etc/shadow", 0120777}}, ZipFault::Link,
         "Graphics/sky.bmp"},
        {"a FIFO", {{"pipe", "", 0010644}}, ZipFault::NotAFile, "pipe"},
        {"a device", {{"tty", "", 0020644}}, ZipFault::NotAFile, "tty"},
        {"a zip bomb", {{"campaign.ini", "x"}, {"Graphics/slab_grass.bmp", big}}, ZipFault::Bomb,
         "Graphics/slab_grass.bmp"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> z = qvtest::ZipBytes(c.items);
        ASSERT_FALSE(z.empty());
        ZipArchive a;
        EXPECT_FALSE(a.OpenBytes(z.data(), z.size()));
        EXPECT_EQ(a.Fault(), c.fault) << plat::ZipFaultText(a.Fault(), a.FaultDetail());
        EXPECT_NE(a.FaultDetail().find(c.detail), std::string::npos) << a.FaultDetail();
        EXPECT_TRUE(a.Files().empty());
    }
    // under a megabyte a file may pack as tight as it likes
    const std::vector<uint8_t> small = qvtest::ZipBytes({{"zeros.bin", std::string(900 << 10, '\0')}});
    ZipArchive a;
    EXPECT_TRUE(a.OpenBytes(small.data(), small.size())) << a.FaultDetail();
}

TEST(ZipArchive, ForgedSizesAndCountsAreRefusedBeforeAnythingIsUnpacked) {
    struct Forged {
        const char* what;
        int files;
        uint32_t packed, size;  // given every file (0 0: as written)
        ZipFault fault;
    } cases[] = {
        {"a file of 200 MB", 1, 10, 200u << 20, ZipFault::FileTooLarge},
        {"five files of 110 MB, 550 MB in all", 5, 1u << 20, 110u << 20, ZipFault::TooMuchInAll},
        {"ten bytes that claim 100 MB", 1, 10, 100u << 20, ZipFault::Bomb},
    };
    for (const Forged& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ZipItem> items;
        for (int i = 0; i < c.files; ++i) items.push_back({"f" + std::to_string(i) + ".bin", "0123456789", 0, false});
        std::vector<uint8_t> z = qvtest::ZipBytes(items);
        for (int i = 0; i < c.files; ++i) ForgeSizes(z, static_cast<size_t>(i), c.packed, c.size);
        ZipArchive a;
        EXPECT_FALSE(a.OpenBytes(z.data(), z.size()));
        EXPECT_EQ(a.Fault(), c.fault) << plat::ZipFaultText(a.Fault(), a.FaultDetail());
    }
    // an end record that counts 65535 entries: refused by the count alone
    std::vector<uint8_t> z = qvtest::ZipBytes({{"a.txt", "a"}});
    const size_t end = z.size() - 22;
    ASSERT_EQ(Le32(&z[end]), 0x06054b50u);
    z[end + 8] = z[end + 9] = z[end + 10] = z[end + 11] = 0xFE;
    ZipArchive a;
    EXPECT_FALSE(a.OpenBytes(z.data(), z.size()));
    EXPECT_EQ(a.Fault(), ZipFault::TooManyFiles);
    EXPECT_NE(a.FaultDetail().find("65278"), std::string::npos) << a.FaultDetail();
    // and a real zip of one file more than a campaign may hold
    std::vector<ZipItem> many;
    for (uint32_t i = 0; i <= plat::kZipMaxEntries; ++i) many.push_back({"f" + std::to_string(i), "", 0, false});
    const std::vector<uint8_t> lots = qvtest::ZipBytes(many);
    EXPECT_FALSE(a.OpenBytes(lots.data(), lots.size()));
    EXPECT_EQ(a.Fault(), ZipFault::TooManyFiles);
}

TEST(ZipArchive, AFileThatDoesNotUnpackAsItsIndexSaysIsDamaged) {
    std::vector<uint8_t> z = qvtest::ZipBytes({{"a.txt", std::string(100, 'a'), 0, false}});
    // one byte of its data changed: its checksum no longer fits
    std::vector<uint8_t> bad = z;
    for (size_t i = 0; i + 100 <= bad.size(); ++i)
        if (std::memcmp(&bad[i], std::string(100, 'a').data(), 100) == 0) {
            bad[i + 50] = 'b';
            break;
        }
    ZipArchive a;
    ASSERT_TRUE(a.OpenBytes(bad.data(), bad.size()));
    std::vector<uint8_t> out;
    std::string why;
    EXPECT_FALSE(a.Read(a.Files()[0], out, 1 << 20, why));
    EXPECT_NE(why.find("damaged"), std::string::npos) << why;
    EXPECT_TRUE(out.empty());
    // an index that says less than the file holds: never more than it says is taken
    ForgeSizes(z, 0, 100, 40);
    ASSERT_TRUE(a.OpenBytes(z.data(), z.size()));
    EXPECT_FALSE(a.Read(a.Files()[0], out, 1 << 20, why));
    EXPECT_NE(why.find("damaged"), std::string::npos) << why;
}

TEST(ZipArchive, NamesAreFoundAsTheGameFindsItsOwn) {
    const std::vector<uint8_t> z = qvtest::ZipBytes(
        {{"graphics/SKY.bmp", "3"}, {"Graphics/sky.bmp", "2"}, {"Graphics/Sky.BMP", "1"}});
    ZipArchive a;
    ASSERT_TRUE(a.OpenBytes(z.data(), z.size()));
    std::vector<uint8_t> out;
    std::string why;
    // the exact name first; else the first in byte order, whatever the order in the zip
    const plat::ZipEntry* exact = a.Find("Graphics\\sky.bmp");
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(exact->name, "Graphics/sky.bmp");
    const plat::ZipEntry* blind = a.Find("GRAPHICS/SKY.BMP");
    ASSERT_NE(blind, nullptr);
    EXPECT_EQ(blind->name, "Graphics/Sky.BMP");
    EXPECT_EQ(a.Find("Graphics/sky.bm"), nullptr);
}

TEST(ZipArchive, FilesThatAreNoZipOrTooLargeOrNotFilesAreRefusedAtOnce) {
    qvtest::TempDir dir;
    ASSERT_TRUE(dir.Write("random.zip", std::string(4096, 'r')));
    ASSERT_EQ(::mkfifo(dir.File("pipe.zip").c_str(), 0600), 0);
    const int fd = ::open(dir.File("huge.zip").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{300} << 20), 0);  // sparse: nothing is read of it
    ::close(fd);
    ASSERT_EQ(::mkdir(dir.File("folder.zip").c_str(), 0700), 0);
    struct Case {
        const char* file;
        ZipFault fault;
    } cases[] = {{"random.zip", ZipFault::NotAZip},
                 {"pipe.zip", ZipFault::Unreadable},
                 {"huge.zip", ZipFault::TooLarge},
                 {"folder.zip", ZipFault::Unreadable},
                 {"missing.zip", ZipFault::Unreadable}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ZipArchive a;
        EXPECT_FALSE(a.OpenFile(dir.File(c.file)));  // a FIFO without a writer does not block
        EXPECT_EQ(a.Fault(), c.fault) << a.FaultDetail();
    }
    // a real one, by its path, read in place
    ASSERT_TRUE(qvtest::WriteZip(dir.File("ok.zip"), {{"campaign.ini", "[Campaign]\n"}}));
    ZipArchive a;
    ASSERT_TRUE(a.OpenFile(dir.File("ok.zip"))) << a.FaultDetail();
    std::vector<uint8_t> out;
    std::string why;
    ASSERT_TRUE(a.Read(a.Files()[0], out, 100, why)) << why;
    EXPECT_EQ(std::string(out.begin(), out.end()), "[Campaign]\n");
}

TEST(ZipArchive, InsideNamesAreCleanedOrRefused) {
    struct Case {
        const char* name;
        ZipFault fault;
        const char* clean;
    } cases[] = {{"Graphics\\sky.bmp", ZipFault::None, "Graphics/sky.bmp"},
                 {"./a//b/./c.txt", ZipFault::None, "a/b/c.txt"},
                 {"a/..b/c", ZipFault::None, "a/..b/c"},
                 {"..", ZipFault::NameOutside, ""},
                 {"a\\..\\..\\b", ZipFault::NameOutside, ""},
                 {"x:y", ZipFault::NameOutside, ""},
                 {"", ZipFault::BadName, ""},
                 {"./", ZipFault::BadName, ""},
                 {"a\x7f", ZipFault::BadName, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string clean;
        EXPECT_EQ(plat::CheckInsideName(c.name, clean), c.fault);
        if (c.fault == ZipFault::None) {
            EXPECT_EQ(clean, c.clean);
        }
    }
}

}  // namespace
