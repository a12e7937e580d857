// A huge broken mission file cannot flood the log: each read of a file logs
// its first warnings and one line saying that the rest are left out.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

#include "core/log.h"
#include "game/level_data.h"

namespace {

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(MissionWarnings, AHugeFileLogsItsFirstWarningsOnly) {
    qvtest::TempDir dir;
    std::ifstream in(std::string(QV_FIXTURES) + "/game/mission_sample.dat", std::ios::binary);
    std::stringstream one;
    one << in.rdbuf();
    ASSERT_FALSE(one.str().empty());
    // 3000 copies of one level: 2949 headers more than the table holds
    std::string big;
    for (int i = 0; i < 3000; ++i) big += one.str();
    ASSERT_TRUE(dir.Write("big.dat", big));

    for (int read = 0; read < 2; ++read) {
        SCOPED_TRACE(read);
        LogMessage("start", LOG_NEW_FILE);
        LoadMissionFileFrom("big.dat");
        EXPECT_EQ(LastMissionLoadReport().extraLevels, 2950);
        const std::string log = dir.Read("applog.htm");
        EXPECT_EQ(Count(log, "more than 50 level headers, header not counted"), 20u);
        EXPECT_EQ(Count(log, "WARNING: mission file big.dat: more than 20 warnings; the rest are not logged"), 1u);
        EXPECT_EQ(Count(log, "WARNING"), 21u);
        EXPECT_LT(log.size(), 8000u);
    }
    // another file speaks again from its first warning
    ASSERT_TRUE(dir.Write("small.dat", "LEVEL (99)\n"));
    LogMessage("start", LOG_NEW_FILE);
    LoadMissionFileFrom("small.dat");
    EXPECT_EQ(Count(dir.Read("applog.htm"), "level number 99 outside 0..50, level skipped"), 1u);
}

}  // namespace
