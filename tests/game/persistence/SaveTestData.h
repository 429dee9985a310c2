/*
 * Supplies the persistence tests with fixed records, a self-removing directory and a builder for
 * hand-made streams. The records hold the same values on every call, so tests can compare them by
 * equality or by serialized bytes. Builder calls append to one shared byte vector and return the
 * builder, so the order of a chain is the order in the stream.
 */
#pragma once
// Records and helpers shared by the persistence tests.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "game/persistence/SaveData.h"

namespace quibo::test {

/// Every field set, arrays of the game's sizes (or `maskScale` times smaller masks).
inline SaveData FullRecord(int maskScale = 1) {
    SaveData d;
    d.playerPositionX = -12.375f;
    d.playerPositionY = 3.1f;
    d.bodyStates = std::vector<bool>{true, true, false};
    d.legStates = std::vector<bool>{true, true, false, true, false, false};
    d.itemTypes = std::vector<ItemType>{ItemType::None, ItemType::Glue, ItemType::Shell, ItemType::Torch,
                                        ItemType::None, ItemType::Stick, ItemType::Wing, ItemType::Gun,
                                        ItemType::Apple};
    d.wingState = 2;
    d.shellCount = 3;
    d.isNewlyQuibo = false;
    d.isRock1Dropped = true;
    d.isRockGroupDropped = false;
    d.isTailDropped = true;
    d.firstHasBeenBroken = true;
    d.targetStates = std::vector<bool>{true, false, true, true};
    d.vineGroupStates = std::vector<bool>{false, true};
    d.stoneStates = std::vector<bool>{true};
    // Twelve entries, matching the twelve positions built below.
    d.itemPickerStates = std::vector<bool>{true, false, false, true, true, false, true, false, false, true, false, true};
    std::vector<float> xs, ys;
    for (int i = 0; i < 12; ++i) {
        // Runs from -40 to 72.75 in steps a float holds exactly, while the y values, down to about
        // -36.3, mostly need rounding.
        xs.push_back(static_cast<float>(i) * 10.25f - 40.0f);
        ys.push_back(static_cast<float>(i * i) * -0.3f);
    }
    d.itemPickerPositionsX = xs;
    d.itemPickerPositionsY = ys;
    d.flagID = 7;
    // A scale of 1 gives 4096 and 65536 entries, 16 gives 256 and 4096. It must not be 0.
    std::vector<bool> map(static_cast<size_t>(4096 / maskScale)), mark(static_cast<size_t>(65536 / maskScale));
    for (size_t i = 0; i < map.size(); ++i) map[i] = (i * 7) % 5 == 0;
    // Runs of three in every 21 entries: 6 to 8, then 27 to 29. The map mask above has every fifth
    // entry set.
    for (size_t i = 0; i < mark.size(); ++i) mark[i] = (i / 3) % 7 == 2;
    d.mapMask = map;
    d.markMask = mark;
    d.unlockedHints = std::vector<int32_t>{0, 2, 5};
    return d;
}

/// Odd but legal values: absent and empty arrays, special floats, item values without names.
inline SaveData EdgeRecord() {
    SaveData d;
    // Equals +0 in a comparison, so only the bytes can show a lost sign.
    d.playerPositionX = -0.0f;
    d.playerPositionY = std::numeric_limits<float>::denorm_min();
    d.bodyStates = std::vector<bool>{};
    d.itemTypes = std::vector<ItemType>{static_cast<ItemType>(42), static_cast<ItemType>(-1), ItemType::Shell};
    d.wingState = std::numeric_limits<int32_t>::min();
    d.flagID = -1;
    // Infinity, a value below the smallest normal float, and the largest finite one. NaN would not
    // do, as it compares unequal to itself.
    d.itemPickerPositionsX = std::vector<float>{std::numeric_limits<float>::infinity(), 1e-38f, 3.4028235e38f};
    d.itemPickerPositionsY = std::vector<float>{};
    d.unlockedHints = std::vector<int32_t>{std::numeric_limits<int32_t>::max()};
    return d;
}

/// A fresh directory, removed with everything in it at the end of the scope.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the unique name over the X's, so it needs this writable string and not a
        // constant.
        std::string pattern = (std::filesystem::temp_directory_path() / "quibo-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        _path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        // The overload with an error code does not throw for a failed removal, which in a
        // destructor would end the program.
        std::filesystem::remove_all(_path, ignored);
    }
    // A copy would delete the same directory a second time, possibly while the other is still
    // using it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return _path; }

private:
    std::string _path;
};

/// Builds streams byte by byte, for encodings our own writer never produces.
class StreamBuilder {
public:
    std::vector<uint8_t> bytes;
    StreamBuilder& U8(uint8_t v) { bytes.push_back(v); return *this; }
    StreamBuilder& I32(int32_t v) {
        // Lowest byte first: 258 becomes 02 01 00 00. The unsigned cast gives negative values
        // their two's complement bits, so -1 becomes four FF bytes.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    StreamBuilder& F32(float f) {
        uint32_t u;
        static_assert(sizeof u == sizeof f);
        // Copies the bit pattern instead of converting the number: 1.0f is 3F800000 and is written
        // as 00 00 80 3F.
        __builtin_memcpy(&u, &f, 4);
        return I32(static_cast<int32_t>(u));
    }
    StreamBuilder& Str(const std::string& s) {
        U8(static_cast<uint8_t>(s.size()));  // test strings stay below 128 bytes
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    StreamBuilder& Header(int32_t rootId) { return U8(0).I32(rootId).I32(-1).I32(1).I32(0); }
    StreamBuilder& Library(int32_t id) { return U8(12).I32(id).Str("SomeOtherModule, Version=9.9.9.9"); }
    StreamBuilder& End() { return U8(11); }
};

}  // namespace quibo::test
