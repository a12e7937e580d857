// The random generator, the frame-rate counter and letter case.
#include <set>
#include <vector>

#include <climits>

#include <gtest/gtest.h>

#include "core/utility.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "platform/window_script.h"

namespace {

// The generator written out on its own: state * 214013 + 2531011 mod 2^32.
std::vector<int> Reference(uint32_t seed, int n) {
    std::vector<int> v;
    uint64_t state = seed;
    for (int i = 0; i < n; ++i) {
        state = (state * 214013u + 2531011u) % 4294967296u;
        v.push_back(static_cast<int>((state >> 16) & 0x7FFF));
    }
    return v;
}

TEST(RandomTest, GeneratorFollowsTheClassicFormula) {
    RandomSeed(1);
    std::vector<int> got;
    for (int i = 0; i < 10; ++i) got.push_back(RandomNext());
    // the well-known first values of seed 1
    EXPECT_EQ(got, (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}));
    EXPECT_EQ(got, Reference(1, 10));

    const uint32_t seeds[] = {0, 12345u * 10u, 0xFFFFFFFFu, 4000000000u};
    for (uint32_t seed : seeds) {
        RandomSeed(seed);
        std::vector<int> v;
        for (int i = 0; i < 1000; ++i) v.push_back(RandomNext());
        EXPECT_EQ(v, Reference(seed, 1000)) << seed;
    }
}

TEST(RandomTest, RandomIntFirstValuesForAFixedSeed) {
    // seed 1 gives 41, 18467, 6334, 26500, 19169: floor(r / 32767 * 5)
    RandomSeed(1);
    std::vector<int> got;
    for (int i = 0; i < 5; ++i) got.push_back(RandomInt(0, 4));
    EXPECT_EQ(got, (std::vector<int>{0, 2, 0, 4, 2}));

    // the scale is high + 1 whatever low is; draws above high are drawn again:
    // 41 -> 3; 18467 -> 6 (again); 6334 -> 4; 26500 -> 7, 19169 -> 6 (again);
    // 15724 -> 5; 11478 -> 5
    RandomSeed(1);
    got.clear();
    for (int i = 0; i < 4; ++i) got.push_back(RandomInt(3, 5));
    EXPECT_EQ(got, (std::vector<int>{3, 4, 5, 5}));
}

uint32_t Inverse(uint32_t a) {  // of an odd number, mod 2^32
    uint32_t x = a;
    for (int i = 0; i < 5; ++i) x *= 2u - a * x;
    return x;
}

TEST(RandomTest, TopValueIsDrawnAgain) {
    // a seed whose next value is 32767: 32767 / 32767 * 10 = 10 lies above 9
    uint32_t seed = (0x7FFF0000u - 2531011u) * Inverse(214013u);
    std::vector<int> ref = Reference(seed, 2);
    ASSERT_EQ(ref[0], 32767);
    RandomSeed(seed);
    EXPECT_EQ(RandomInt(0, 9), static_cast<int>(static_cast<float>(ref[1]) / 32767.0f * 10.0f));
}

TEST(RandomTest, RangesNearTheIntLimitsStayInRange) {
    // the top value scales to high + 1 = 2^31 there, which is no int; large
    // lows would overflow when added (the sanitizer build checks both)
    uint32_t seed = (0x7FFF0000u - 2531011u) * Inverse(214013u);
    struct Range {
        int low, high;
    };
    for (Range r : {Range{0, INT_MAX}, Range{2000000000, 2100000000}, Range{INT_MAX - 5, INT_MAX},
                    Range{INT_MAX, INT_MAX}}) {
        RandomSeed(seed);
        for (int i = 0; i < 50; ++i) {
            int v = RandomInt(r.low, r.high);
            ASSERT_GE(v, r.low);
            ASSERT_LE(v, r.high);
        }
    }
}

TEST(RandomTest, RandomIntStaysInRangeAndReachesEveryValue) {
    RandomSeed(20261218u);
    struct Range {
        int low, high;
    };
    for (Range r : {Range{0, 0}, Range{7, 7}, Range{0, 4}, Range{2, 6}, Range{0, 288}, Range{10, 12}}) {
        std::set<int> seen;
        for (int i = 0; i < 20000; ++i) {
            int v = RandomInt(r.low, r.high);
            ASSERT_GE(v, r.low);
            ASSERT_LE(v, r.high);
            seen.insert(v);
        }
        EXPECT_EQ(static_cast<int>(seen.size()), r.high - r.low + 1) << r.low << ".." << r.high;
    }
    EXPECT_EQ(RandomInt(5, 2), 5);  // an empty range answers low rather than drawing forever
}

TEST(FpsTest, RecomputedAboutOnceASecond) {
    plat::script::SetClock(0);
    ResetMeasureFps();
    struct Step {
        uint32_t ms;
        float fps;
    };
    const Step steps[] = {
        {500, 0.0f},
        {1000, 0.0f},         // exactly one second is not more than one
        {1500, 3.0f / 1.5f},  // three frames in 1.5 s
        {2000, 2.0f},         // unchanged in between
        {2400, 2.0f},
        {2600, 3.0f / 1.1f},
    };
    for (const Step& s : steps) {
        plat::script::SetClock(s.ms);
        EXPECT_FLOAT_EQ(MeasureFps(), s.fps) << s.ms;
    }
    plat::script::UseRealClock();
}

TEST(LetterCaseTest, CapsLockAndShift) {
    struct Case {
        bool capsOn, capsHeld, shift;
        char a, z;
    };
    const Case cases[] = {
        {false, false, false, 'a', 'z'},
        {false, false, true, 'A', 'Z'},
        {true, false, false, 'A', 'Z'},
        {true, false, true, 'a', 'z'},
        {false, true, false, 'A', 'Z'},  // Caps Lock held counts as on
        {false, true, true, 'a', 'z'},
    };
    for (const Case& c : cases) {
        plat::script::Reset();
        plat::script::SetCapsLock(c.capsOn);
        plat::script::SetKeyHeld(Vk::Capital, c.capsHeld);
        plat::script::SetKeyHeld(Vk::Shift, c.shift);
        EXPECT_EQ(LetterWithCase('A'), c.a) << c.capsOn << c.capsHeld << c.shift;
        EXPECT_EQ(LetterWithCase('Z'), c.z);
    }
    plat::script::Reset();
}

}  // namespace
