// quibo-save: inspect, make and check save slot files.
//   quibo-save dump FILE        print the record as JSON
//   quibo-save write JSON OUT   write a slot file from JSON (as dump prints it)
//   quibo-save check FILE       exit 0 for a valid slot file, 1 with the reason otherwise
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/FileSystem.h"
#include "game/persistence/SaveDataJson.h"
#include "game/persistence/SaveDataSerializer.h"
#include "game/persistence/SaveSystem.h"

using namespace quibo;

namespace {

// What the game reads is what passes a check: one limit for both.
constexpr size_t kMaxSlotBytes = SaveSystem::maxSlotBytes;
// A dump of the largest slot file, as JSON, is some ten times its size.
constexpr size_t kMaxJsonBytes = 16 * SaveSystem::maxSlotBytes;

constexpr const char* kUsage =
    "usage: quibo-save dump FILE\n"
    "       quibo-save write JSON OUT\n"
    "       quibo-save check FILE\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int Refuse(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), why.c_str());
    return 1;
}

bool Decode(const std::string& path, SaveData& data, std::string& why) {
    std::vector<uint8_t> bytes;
    if (!FileSystem::ReadBinary(path, bytes, &why, kMaxSlotBytes)) return false;
    SaveDecodeResult result = SaveDataSerializer::Deserialize(bytes);
    if (result.status != SaveDecodeStatus::Ok) {
        why = result.status == SaveDecodeStatus::NotSaveData ? "not a save slot file: " + result.error
                                                             : "not a valid save slot file: " + result.error;
        return false;
    }
    data = std::move(*result.data);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Log::SetConsole(false);
    if (argc < 2) return Usage();
    const std::string_view command = argv[1];
    if (argc == 2 && (command == "--help" || command == "-h" || command == "help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::string why;
    if (command == "dump" && argc == 3) {
        SaveData data;
        if (!Decode(argv[2], data, why)) return Refuse(argv[2], why);
        std::printf("%s\n", SaveDataJson::ToJson(data).c_str());
        return 0;
    }
    if (command == "check" && argc == 3) {
        SaveData data;
        if (!Decode(argv[2], data, why)) return Refuse(argv[2], why);
        std::printf("%s: valid save slot file\n", argv[2]);
        return 0;
    }
    if (command == "write" && argc == 4) {
        std::string text;
        if (!FileSystem::ReadText(argv[2], text, &why, kMaxJsonBytes)) return Refuse(argv[2], why);
        SaveData data;
        if (!SaveDataJson::FromJson(text, data, why)) return Refuse(argv[2], "bad save JSON: " + why);
        const std::vector<uint8_t> bytes = SaveDataSerializer::Serialize(data);
        if (bytes.size() > kMaxSlotBytes) {
            return Refuse(argv[2], "the record would be " + std::to_string(bytes.size()) + " bytes, more than the " +
                                       std::to_string(kMaxSlotBytes) + " the game reads");
        }
        if (!FileSystem::ReplaceAtomically(argv[3], bytes, &why)) return Refuse(argv[3], why);
        return 0;
    }
    return Usage();
}
