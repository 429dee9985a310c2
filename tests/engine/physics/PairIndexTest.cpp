// The contact pair table against a plain map, through long runs of pairs beginning and
// ending: backward-shift deletion is where such tables go wrong (a key lost behind a hole).
#include "engine/physics/PairIndex.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace quibo {
namespace {

TEST(PairIndex, AgreesWithAMapThroughManyInsertsOverwritesAndErases) {
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        PairIndex index;
        std::map<uint64_t, uint32_t> reference;
        // Keys shaped like real pairs (two small serials), few enough to collide and cluster.
        std::uniform_int_distribution<uint64_t> serial(1, 40);
        for (int step = 0; step < 20000; ++step) {
            const uint64_t key = (serial(rng) << 32) | serial(rng);
            const int action = static_cast<int>(rng() % 3);
            if (action < 2) {
                const uint32_t value = static_cast<uint32_t>(rng());
                index.Set(key, value);
                reference[key] = value;
            } else {
                index.Erase(key);
                reference.erase(key);
            }
            ASSERT_EQ(index.Size(), reference.size()) << "seed " << seed << ", step " << step;
        }
        for (uint64_t a = 1; a <= 40; ++a)
            for (uint64_t b = 1; b <= 40; ++b) {
                const uint64_t key = (a << 32) | b;
                const auto it = reference.find(key);
                const uint32_t* found = index.Find(key);
                ASSERT_EQ(found != nullptr, it != reference.end()) << "key " << a << "," << b;
                if (found) {
                    EXPECT_EQ(*found, it->second);
                }
            }
    }
}

}  // namespace
}  // namespace quibo
