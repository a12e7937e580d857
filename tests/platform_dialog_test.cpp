// The text of the error boxes: broken into lines that fit the screen.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/dialog.h"

namespace {

struct WrapCase {
    const char* text;
    int width;
    const char* lines;
};

TEST(DialogText, LinesBreakAtBlanksAndKeepTheirOwnBreaks) {
    const WrapCase cases[] = {
        {"", 10, ""},
        {"short", 10, "short"},
        {"exactly ten", 11, "exactly ten"},
        {"aaa bbb ccc", 7, "aaa bbb\nccc"},
        {"a   b  c", 10, "a b c"},                       // runs of blanks are one
        {"abcdefghij", 4, "abcd\nefgh\nij"},              // a word longer than a line is cut
        {"x abcdefghij y", 4, "x\nabcd\nefgh\nij y"},
        {"head\n\nnext paragraph", 9, "head\n\nnext\nparagraph"},  // empty lines stay
        {"one\ntwo", 20, "one\ntwo"},
        {"ends with a break\n", 40, "ends with a break\n"},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(plat::WrapText(c.text, c.width), c.lines);
    }
    EXPECT_EQ(plat::WrapText(nullptr), "");
}

TEST(DialogText, AStartUpReasonFitsTheBoxWidthWithEveryWordKept) {
    const std::string reason =
        "Quorvale cannot start: the OpenGL library is not installed.\n\nInstall it with the graphics drivers (as "
        "root):\napt install libgl1 libegl1 libgl1-mesa-dri\n\nDetails: the window could not be created: Failed "
        "loading libGL.so.1: libGL.so.1: cannot open shared object file: No such file or directory.";
    const std::string wrapped = plat::WrapText(reason.c_str());
    std::istringstream lines(wrapped);
    std::string line, words;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_LE(line.size(), static_cast<size_t>(plat::kBoxLineWidth)) << line;
        words += line + " ";
    }
    EXPECT_GE(count, 7);
    // nothing lost: the same words in the same order
    std::istringstream a(reason), b(words);
    std::string wa, wb;
    while (a >> wa) {
        ASSERT_TRUE(static_cast<bool>(b >> wb));
        EXPECT_EQ(wa, wb);
    }
    EXPECT_FALSE(static_cast<bool>(b >> wb));
}

}  // namespace
