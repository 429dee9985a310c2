#pragma once
// The slot file codec: SaveData to and from a binary serialization stream ([MS-NRBF]),
// working on byte buffers so that the save system, the save tool and the fuzzer share it.
//
// The writer emits one fixed record layout (the one the reference runtime's formatter
// writes for this class). The reader accepts any valid encoding of the same object graph
// and is bound to this one schema: it creates no types named by the stream and refuses
// whatever does not fit SaveData.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/persistence/SaveData.h"

namespace quibo {

enum class SaveDecodeStatus {
    Ok,           // `data` holds the record
    NotSaveData,  // a valid stream whose root object is something else
    Invalid,      // not a valid stream of this graph; `error` says why
};

struct SaveDecodeResult {
    SaveDecodeStatus status = SaveDecodeStatus::Invalid;
    std::optional<SaveData> data;
    std::string error;
};

class SaveDataSerializer {
public:
    /// The code module named in written files. Readers ignore it; the interop fixture's
    /// assembly carries this name so that the reference runtime finds the types.
    static constexpr std::string_view libraryName = "Quibo, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

    static std::vector<uint8_t> Serialize(const SaveData& data);
    /// The same bytes into `out`, reusing its storage: a buffer that held the record before
    /// takes it again without asking the heap.
    static void SerializeInto(const SaveData& data, std::vector<uint8_t>& out);
    static SaveDecodeResult Deserialize(std::span<const uint8_t> bytes);
};

}  // namespace quibo
