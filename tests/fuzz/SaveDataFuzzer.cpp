// Any bytes into the slot file reader: it must refuse or accept without a sanitizer report,
// and whatever it accepts must write and read back to the same stream.
#include <cstddef>
#include <cstdint>
#include <span>

#include "game/persistence/SaveDataSerializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quibo;
    const SaveDecodeResult result = SaveDataSerializer::Deserialize(std::span<const uint8_t>(data, size));
    if (result.status != SaveDecodeStatus::Ok) {
        if (result.data || result.error.empty()) __builtin_trap();
        return 0;
    }
    // Compared as bytes: records holding NaN never compare equal to themselves.
    const std::vector<uint8_t> written = SaveDataSerializer::Serialize(*result.data);
    const SaveDecodeResult again = SaveDataSerializer::Deserialize(written);
    if (again.status != SaveDecodeStatus::Ok || SaveDataSerializer::Serialize(*again.data) != written) __builtin_trap();
    return 0;
}
