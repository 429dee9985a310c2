#include "engine/core/RoutineFrames.h"

#include <array>
#include <mutex>
#include <new>

namespace quibo {

namespace {

// 64 B … 4 KiB in powers of two; the game's routines are a few hundred bytes.
constexpr int kClasses = 7;
constexpr std::size_t kSmallest = 64;
constexpr int kBlocksPerSlab = 8;

struct FreeBlock {
    FreeBlock* next;
};

std::size_t BlockSize(int c) { return kSmallest << c; }

struct Pool {
    std::mutex mutex;
    std::array<FreeBlock*, kClasses> free{};
    long inUse = 0;

    void AddSlab(int c) {
        // Kept for the program's life.
        char* slab = static_cast<char*>(::operator new(BlockSize(c) * kBlocksPerSlab));
        for (int i = kBlocksPerSlab - 1; i >= 0; --i) {
            auto* b = reinterpret_cast<FreeBlock*>(slab + BlockSize(c) * static_cast<std::size_t>(i));
            b->next = free[c];
            free[c] = b;
        }
    }
};

Pool& ThePool() {
    // Never destroyed: a routine's frame may be freed during static destruction. Every class
    // is stocked at once (64 KiB in all), so even the first routine of its size started in
    // the middle of play finds a frame.
    static Pool* pool = [] {
        auto* p = new Pool;
        for (int c = 0; c < kClasses; ++c) p->AddSlab(c);
        return p;
    }();
    return *pool;
}

int ClassOf(std::size_t size) {
    std::size_t block = kSmallest;
    for (int c = 0; c < kClasses; ++c, block *= 2)
        if (size <= block) return c;
    return -1;
}

}  // namespace

void* RoutineFrames::Allocate(std::size_t size) {
    const int c = ClassOf(size);
    if (c < 0) return ::operator new(size);
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    if (!pool.free[c]) pool.AddSlab(c);
    FreeBlock* b = pool.free[c];
    pool.free[c] = b->next;
    ++pool.inUse;
    return b;
}

void RoutineFrames::Free(void* frame, std::size_t size) noexcept {
    if (!frame) return;
    const int c = ClassOf(size);
    if (c < 0) {
        ::operator delete(frame);
        return;
    }
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    auto* b = static_cast<FreeBlock*>(frame);
    b->next = pool.free[c];
    pool.free[c] = b;
    --pool.inUse;
}

long RoutineFrames::InUse() {
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    return pool.inUse;
}

}  // namespace quibo
