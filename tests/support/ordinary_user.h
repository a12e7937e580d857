// RunAsOrdinaryUser: runs part of a test as a user without root's rights, so
// that file permissions count (root reads and writes everything).
//
//   TEST(Files, ReadOnlyFileIsKept) {
//       qvtest::TempDir dir;
//       qvtest::RunAsOrdinaryUser([&] {
//           ... plain EXPECT_* / ASSERT_* on relative names in `dir` ...
//       }, {dir.Path()});
//   }
//
// As root the body runs in a forked child that drops to uid and gid 65534
// with no supplementary groups (what `setpriv --reuid=65534 --regid=65534
// --clear-groups` does) after the folders named are handed to that user; the
// child's failures are printed as they happen and fail the test. Not as root
// the body simply runs here. Use it in tests without threads of their own.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace qvtest {

constexpr unsigned kOrdinaryUid = 65534;
constexpr unsigned kOrdinaryGid = 65534;

void RunAsOrdinaryUser(const std::function<void()>& body, const std::vector<std::string>& folders = {});

}  // namespace qvtest
