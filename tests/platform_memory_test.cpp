// Handing free heap back to the system leaves everything still allocated
// as it was, and the heap usable, however often it is called; with one heap
// for every thread, threads still allocate, free and trim side by side.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/memory.h"

namespace {

TEST(ReleaseFreeMemory, KeepsWhatIsAllocatedAndTheHeapUsable) {
    // Blocks of every size class the loading frees (small records, file
    // bytes, decoded images): every other one is freed, the rest kept.
    std::vector<std::unique_ptr<std::vector<uint8_t>>> blocks;
    for (size_t i = 0; i < 96; ++i) {
        const size_t size = size_t(64) << (i % 16);  // 64 B .. 2 MB
        blocks.push_back(std::make_unique<std::vector<uint8_t>>(size, static_cast<uint8_t>(i * 7 + 1)));
    }
    for (size_t i = 0; i < blocks.size(); i += 2) blocks[i].reset();
    for (int pass = 0; pass < 3; ++pass) {
        plat::ReleaseFreeMemory();
        for (size_t i = 1; i < blocks.size(); i += 2) {
            const std::vector<uint8_t>& b = *blocks[i];
            ASSERT_EQ(b.size(), size_t(64) << (i % 16));
            const uint8_t want = static_cast<uint8_t>(i * 7 + 1);
            EXPECT_EQ(b.front(), want) << "block " << i;
            EXPECT_EQ(b[b.size() / 2], want) << "block " << i;
            EXPECT_EQ(b.back(), want) << "block " << i;
        }
        // the freed room is taken again and holds what is written to it
        for (size_t i = 0; i < blocks.size(); i += 2) {
            blocks[i] = std::make_unique<std::vector<uint8_t>>(size_t(64) << (i % 16), uint8_t(0xA5));
            EXPECT_EQ(blocks[i]->back(), 0xA5);
        }
        for (size_t i = 0; i < blocks.size(); i += 2) blocks[i].reset();
    }
}

TEST(ReleaseFreeMemory, OneHeapServesThreadsThatAllocateAndTrimTogether) {
    plat::UseOneHeap();
    std::vector<int> bad(4, 0);
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([w, &bad] {
            for (int round = 0; round < 50; ++round) {
                std::vector<std::unique_ptr<std::vector<uint8_t>>> mine;
                for (size_t i = 0; i < 16; ++i)
                    mine.push_back(std::make_unique<std::vector<uint8_t>>(size_t(256) << i % 12, uint8_t(w + i)));
                if (round % 10 == w) plat::ReleaseFreeMemory();
                for (size_t i = 0; i < mine.size(); ++i)
                    if (mine[i]->front() != uint8_t(w + i) || mine[i]->back() != uint8_t(w + i)) ++bad[w];
            }
        });
    for (std::thread& t : workers) t.join();
    EXPECT_EQ(bad, std::vector<int>(4, 0));
}

}  // namespace
