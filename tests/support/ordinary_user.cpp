/*
 * Runs the body in place unless the effective uid is 0; then it hands over the folders, forks and
 * waits. Failures recorded in the child stay in its copy of the memory, so its exit status carries
 * the verdict: 0 for passed, 1 for a failure, 2 when the ids could not be changed.
 */
#include "support/ordinary_user.h"

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

namespace qvtest {

namespace fs = std::filesystem;

void RunAsOrdinaryUser(const std::function<void()>& body, const std::vector<std::string>& folders) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    for (const std::string& folder : folders) {
        std::error_code ec;
        if (::chown(folder.c_str(), kOrdinaryUid, kOrdinaryGid) != 0) ADD_FAILURE() << "cannot hand over " << folder;
        // lchown changes a link itself and not its target, so files linked in from elsewhere keep
        // their owner.
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (::lchown(it->path().c_str(), kOrdinaryUid, kOrdinaryGid) != 0)
                ADD_FAILURE() << "cannot hand over " << it->path();
    }
    std::fflush(nullptr);  // nothing buffered is written twice
    pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        // Groups and gid go before the uid, since changing them needs the root rights that
        // setresuid gives up.
        bool dropped = ::setgroups(0, nullptr) == 0 && ::setresgid(kOrdinaryGid, kOrdinaryGid, kOrdinaryGid) == 0 &&
                       ::setresuid(kOrdinaryUid, kOrdinaryUid, kOrdinaryUid) == 0 && ::geteuid() == kOrdinaryUid &&
                       ::getegid() == kOrdinaryGid;
        if (!dropped) {
            std::fprintf(stderr, "could not become uid %u\n", kOrdinaryUid);
            std::fflush(nullptr);
            ::_exit(2);
        }
        body();
        bool failed = ::testing::Test::HasFailure();
        // _exit skips destructors and stdio flushing: the test's own objects are cleaned up by the
        // parent alone, and output must be flushed here.
        std::fflush(nullptr);
        ::_exit(failed ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    // A child killed by a signal has no exit code, so WIFEXITED is checked first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the part run as uid " << kOrdinaryUid << " failed (status " << status << ")";
}

}  // namespace qvtest
