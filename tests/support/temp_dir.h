// TempDir: a fresh temporary directory that is the current directory while
// the object lives. The constructor makes it (under $TMPDIR, else /tmp) and
// changes into it; the destructor changes back to the directory that was
// current before and removes the temporary one with everything in it.
//
//   TEST(Scores, SavesToFile) {
//       qvtest::TempDir dir;              // cwd is now e.g. /tmp/qv_test_a1B2c3
//       dir.Write("config.ini", "[OPTIONS]\nbtnSound=1\n");
//       ... code under test reads and writes relative names ...
//       EXPECT_EQ(dir.Read("scores.ini"), expected);
//   }
//
// Or derive a fixture from qvtest::TempDirTest to get one per test (member
// `dir`). Not copyable; one at a time per thread (it changes the process's
// current directory).
#pragma once
#include <gtest/gtest.h>

#include <string>

namespace qvtest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Absolute path of the directory (no trailing '/'); empty if it could not be made.
    const std::string& Path() const { return path_; }
    // Absolute path of a name inside it.
    std::string File(const std::string& name) const;
    // Writes a file (relative to the directory, parent folders made); false on failure.
    bool Write(const std::string& name, const std::string& content) const;
    // The whole file, or "" when it cannot be read.
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;

private:
    std::string previous_;
    std::string path_;
};

class TempDirTest : public ::testing::Test {
protected:
    TempDir dir;
};

}  // namespace qvtest
