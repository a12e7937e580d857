// The replay fuzz target's corpus, played as a test in every build (the
// fuzzer itself needs clang): each input goes through the target's own
// function, which aborts on anything it must not see. Among the inputs are
// whole recorded games, cut and header-only files, and the inputs the fuzzer
// once found faults with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../fuzz/fuzz_replay.cpp"

namespace fs = std::filesystem;

TEST(ReplayCorpus, EveryInputIsReadOrRefusedAndNoneCrashes) {
    const fs::path corpus = fs::path(QV_FIXTURES) / ".." / ".." / "fuzz" / "corpus" / "replay";
    std::vector<fs::path> inputs;
    for (const auto& e : fs::directory_iterator(corpus))
        if (e.is_regular_file()) inputs.push_back(e.path());
    ASSERT_GE(inputs.size(), 5u) << corpus;
    int read = 0;
    for (const fs::path& p : inputs) {
        SCOPED_TRACE(p.filename().string());
        std::ifstream in(p, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
        Replay r;
        std::string why;
        read += DecodeReplay(bytes.data(), bytes.size(), r, why) ? 1 : 0;
    }
    EXPECT_GE(read, 4);  // the recorded games read as they are
}
