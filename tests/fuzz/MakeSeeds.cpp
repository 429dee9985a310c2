// Writes valid slot files into the directory given, as the fuzzer's starting corpus.
#include <cstdio>
#include <string>

#include "SaveTestData.h"
#include "game/persistence/SaveDataSerializer.h"

// Serializes five records, from an empty one to a full one, and writes each to its own .sav file
// in a folder that must already exist, ending with 2 for wrong usage and 1 at the first failed
// write.
int main(int argc, char** argv) {
    using namespace quibo;
    if (argc != 2) {
        std::fprintf(stderr, "usage: save_fuzz_seeds DIR\n");
        return 2;
    }
    SaveData sparse;
    sparse.itemTypes = std::vector<ItemType>(9, ItemType::None);
    const std::pair<const char*, SaveData> seeds[] = {
        {"small", test::FullRecord(64)}, {"full", test::FullRecord()}, {"edge", test::EdgeRecord()},
        {"sparse", sparse}, {"empty", SaveData{}}};
    for (const auto& [name, record] : seeds) {
        const std::vector<uint8_t> bytes = SaveDataSerializer::Serialize(record);
        const std::string path = std::string(argv[1]) + "/" + name + ".sav";
        FILE* file = std::fopen(path.c_str(), "wb");
        // The close is checked too, because buffered bytes may reach the disk only then.
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
