// Why a replace failed, as the system says it: a folder an ordinary user may
// not write, and a full file system.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "support/ordinary_user.h"
#include "support/temp_dir.h"

namespace {

TEST(ReplaceErrors, ASuccessLeavesNoCause) {
    qvtest::TempDir dir;
    ASSERT_TRUE(plat::ReplaceFile("a.txt", "x", 1));
    EXPECT_EQ(plat::LastReplaceErrno(), 0);
    EXPECT_EQ(plat::LastReplaceError(), "");
}

TEST(ReplaceErrors, AReadOnlyFolderSaysPermissionDenied) {
    qvtest::TempDir dir;
    ASSERT_TRUE(dir.Write("a.txt", "old"));
    // A new name in a folder needs write permission on the folder, whatever the file's own mode,
    // and 0555 takes that from everyone but root.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    ::chmod(dir.File("a.txt").c_str(), 0666);  // the file itself could be written in place
    // Root is not held back by permission bits, so the replace has to run as another user to be
    // refused.
    qvtest::RunAsOrdinaryUser([&] {
        EXPECT_FALSE(plat::ReplaceFile("a.txt", "new", 3));
        EXPECT_EQ(plat::LastReplaceErrno(), EACCES);
        EXPECT_EQ(plat::LastReplaceError(), "Permission denied");
    });
    EXPECT_EQ(dir.Read("a.txt"), "old");
    ::chmod(dir.Path().c_str(), 0700);
}

TEST(ReplaceErrors, AFullFileSystemSaysNoSpace) {
    qvtest::TempDir dir;
    const std::string mnt = dir.File("small");
    ASSERT_EQ(::mkdir(mnt.c_str(), 0755), 0);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno) << ")";
    // Built after dir and so destroyed before it: the file system is unmounted before its folder
    // goes. The stream opened further down is destroyed earlier still, as an open file would make
    // umount fail.
    struct Unmount {
        std::string at;
        ~Unmount() { EXPECT_EQ(::umount(at.c_str()), 0) << std::strerror(errno); }
    } unmount{mnt};
    {
        std::ofstream(mnt + "/a.txt") << "old";
        // fill it up
        std::ofstream filler(mnt + "/filler", std::ios::binary);
        std::string block(4096, 'x');
        // 64 blocks of 4096 bytes are 256 KiB, four times the mount's size, so space runs out
        // before the count does. The filler closes with its block, leaving the 16 KiB replacement
        // no room.
        for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i) {
        }
    }
    std::string big(16384, 'y');
    EXPECT_FALSE(plat::ReplaceFile((mnt + "/a.txt").c_str(), big.data(), big.size()));
    EXPECT_EQ(plat::LastReplaceErrno(), ENOSPC);
    EXPECT_EQ(plat::LastReplaceError(), "No space left on device");
    std::ifstream in(mnt + "/a.txt");
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, "old");
}

}  // namespace
