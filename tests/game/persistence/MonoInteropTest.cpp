// Slot files against the reference runtime's formatter (Mono's BinaryFormatter), through
// the C# fixture built from mono/QuiboSaveFixture.cs.
#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "SaveTestData.h"
#include "engine/platform/FileSystem.h"
#include "game/persistence/SaveDataSerializer.h"

namespace quibo {
namespace {

// The fixture's text form: one "name value" line per field, floats as their bits in hex.
std::string FixtureText(const SaveData& d) {
    // The text has to match the fixture's own output character for character, since
    // OurFilesLoadThere compares whole dumps. Order, separators and the newline after the last
    // field are therefore part of the format.
    std::ostringstream out;
    // Bits in hex keep what a decimal form could lose, such as the sign of zero or the payload of
    // a NaN. 1.0f becomes 3f800000.
    auto f = [](float v) {
        char text[16];
        std::snprintf(text, sizeof text, "%08" PRIx32, std::bit_cast<uint32_t>(v));
        return std::string(text);
    };
    // An absent array prints as null and an empty one as [], so a loader that confuses the two is
    // caught. The element function turns one value into text.
    auto array = [&](const char* name, const auto& a, auto element) {
        out << name << ' ';
        if (!a) {
            out << "null\n";
            return;
        }
        out << '[';
        for (size_t i = 0; i < a->size(); ++i) out << (i ? "," : "") << element((*a)[i]);
        out << "]\n";
    };
    auto b = [](bool v) { return std::string(v ? "1" : "0"); };
    // The cast lets one function serve plain integers and ItemType alike, and an item value
    // without an enumerator still goes out as its number.
    auto i = [](auto v) { return std::to_string(static_cast<int32_t>(v)); };
    out << "playerPositionX " << f(d.playerPositionX) << "\nplayerPositionY " << f(d.playerPositionY) << '\n';
    array("bodyStates", d.bodyStates, b);
    array("legStates", d.legStates, b);
    array("itemTypes", d.itemTypes, i);
    out << "wingState " << d.wingState << "\nshellCount " << d.shellCount << "\nisNewlyQuibo " << b(d.isNewlyQuibo)
        << "\nisRock1Dropped " << b(d.isRock1Dropped) << "\nisRockGroupDropped " << b(d.isRockGroupDropped)
        << "\nisTailDropped " << b(d.isTailDropped) << "\nfirstHasBeenBroken " << b(d.firstHasBeenBroken) << '\n';
    array("targetStates", d.targetStates, b);
    array("vineGroupStates", d.vineGroupStates, b);
    array("stoneStates", d.stoneStates, b);
    array("itemPickerStates", d.itemPickerStates, b);
    array("itemPickerPositionsX", d.itemPickerPositionsX, f);
    array("itemPickerPositionsY", d.itemPickerPositionsY, f);
    out << "flagID " << d.flagID << '\n';
    array("mapMask", d.mapMask, b);
    array("markMask", d.markMask, b);
    array("unlockedHints", d.unlockedHints, i);
    return out.str();
}

class MonoInterop : public ::testing::Test {
protected:
    test::TempDir temp;

    // A missing fixture is a failure and not a skip, so a machine without Mono cannot seem to have
    // passed. A fatal failure in SetUp also keeps gtest from running the test body.
    void SetUp() override {
        if (std::string(QUIBO_SAVE_FIXTURE).empty()) FAIL() << "mono-mcs and mono-runtime are needed (scripts/install-deps)";
    }

    // Runs the fixture; returns its exit code and what it printed.
    int Fixture(const std::string& args, std::string* printed = nullptr) {
        const std::string out = temp.Path() + "/fixture.out";
        // The shell splits this line and nothing is quoted, so paths and arguments must hold no
        // spaces or shell characters. Only standard output is redirected, and each call overwrites
        // the result of the call before.
        const std::string command = std::string(QUIBO_MONO) + " " + QUIBO_SAVE_FIXTURE + " " + args + " > " + out;
        const int status = std::system(command.c_str());
        if (printed) FileSystem::ReadText(out, *printed);
        // std::system returns a wait status, not an exit code. Anything but a normal exit becomes
        // -1, which no caller can take for success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Path(const std::string& name) const { return temp.Path() + "/" + name; }

    // The sparse record has nine equal items and leaves its other arrays at their defaults, and
    // the last record is all defaults. Between them the four cover present, absent and repeated
    // content.
    std::vector<SaveData> Records() const {
        SaveData sparse;
        sparse.itemTypes = std::vector<ItemType>(9, ItemType::None);
        sparse.isNewlyQuibo = true;
        return {test::FullRecord(), test::EdgeRecord(), sparse, SaveData{}};
    }
};

TEST_F(MonoInterop, FilesItWritesLoadHereAndMatchOurBytes) {
    const std::vector<SaveData> records = Records();
    for (size_t r = 0; r < records.size(); ++r) {
        ASSERT_TRUE(FileSystem::WriteText(Path("in.txt"), FixtureText(records[r])));
        ASSERT_EQ(Fixture("write " + Path("in.txt") + " " + Path("theirs.sav")), 0);
        std::vector<uint8_t> theirs;
        ASSERT_TRUE(FileSystem::ReadBinary(Path("theirs.sav"), theirs));
        const SaveDecodeResult result = SaveDataSerializer::Deserialize(theirs);
        // This must be an ASSERT, because the next line dereferences data, which is only
        // meaningful after an Ok result.
        ASSERT_EQ(result.status, SaveDecodeStatus::Ok) << "record " << r << ": " << result.error;
        EXPECT_EQ(*result.data, records[r]) << "record " << r;
        // Equal values do not prove equal layout, so the bytes are compared as well. EXPECT_TRUE
        // keeps a mismatch from printing both files.
        EXPECT_TRUE(theirs == SaveDataSerializer::Serialize(records[r])) << "record " << r << ": bytes differ";
    }
}

TEST_F(MonoInterop, OurFilesLoadThere) {
    const std::vector<SaveData> records = Records();
    for (size_t r = 0; r < records.size(); ++r) {
        ASSERT_TRUE(FileSystem::WriteBinary(Path("ours.sav"), SaveDataSerializer::Serialize(records[r])));
        std::string printed;
        ASSERT_EQ(Fixture("dump " + Path("ours.sav"), &printed), 0) << "record " << r;
        EXPECT_EQ(printed, FixtureText(records[r])) << "record " << r;
    }
}

TEST_F(MonoInterop, ReordersMissingAndUnknownMembersOfItsCustomWriterAreHandled) {
    const SaveData record = test::FullRecord();
    ASSERT_TRUE(FileSystem::WriteText(Path("in.txt"), FixtureText(record)));
    ASSERT_EQ(Fixture("write-reordered " + Path("in.txt") + " " + Path("theirs.sav")), 0);
    std::vector<uint8_t> theirs;
    ASSERT_TRUE(FileSystem::ReadBinary(Path("theirs.sav"), theirs));
    const SaveDecodeResult result = SaveDataSerializer::Deserialize(theirs);
    ASSERT_EQ(result.status, SaveDecodeStatus::Ok) << result.error;
    // A different member order must not matter: apart from markMask and flagID, every field has to
    // equal what went in.
    SaveData expected = record;
    expected.markMask.reset();  // left out by that writer
    expected.flagID = 0;
    EXPECT_EQ(*result.data, expected);

    ASSERT_EQ(Fixture("write-other " + Path("other.sav")), 0);
    std::vector<uint8_t> other;
    ASSERT_TRUE(FileSystem::ReadBinary(Path("other.sav"), other));
    // A file that holds some other object must be told apart from a damaged one, so NotSaveData is
    // expected here and not Invalid.
    EXPECT_EQ(SaveDataSerializer::Deserialize(other).status, SaveDecodeStatus::NotSaveData);
}

}  // namespace
}  // namespace quibo
