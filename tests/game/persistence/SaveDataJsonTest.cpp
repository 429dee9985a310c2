/*
 * Checks the JSON form of a save record in both directions. Records are written to text and read
 * back, the text is parsed by an independent JSON library to pin down its keys and spellings, and
 * spoiled texts are fed in to see that each is refused with a telling reason. Floats get special
 * care, since NaN, infinity and the sign of zero are easily lost on the way through text.
 */
#include "game/persistence/SaveDataJson.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <nlohmann/json.hpp>

#include "SaveTestData.h"

namespace quibo {
namespace {

TEST(SaveDataJson, RoundTripsEveryFieldExactly) {
    SaveData edge = test::EdgeRecord();
    // Two NaNs with different bits (0x7fc00000 and 0xffc00123) show that sign and payload survive;
    // a writer that used one spelling for every NaN would fail.
    edge.itemPickerPositionsY = std::vector<float>{std::bit_cast<float>(0x7fc00000u), std::bit_cast<float>(0xffc00123u),
                                                   -std::numeric_limits<float>::infinity(), 0.1f};
    for (const SaveData& record : {test::FullRecord(), edge, SaveData{}}) {
        const std::string text = SaveDataJson::ToJson(record);
        SaveData back;
        std::string error;
        ASSERT_TRUE(SaveDataJson::FromJson(text, back, error)) << error;
        // NaN != NaN, so compare the float arrays by their bits.
        auto bits = [](const SaveArray<float>& a) {
            std::vector<uint32_t> out;
            if (a) for (float f : *a) out.push_back(std::bit_cast<uint32_t>(f));
            return out;
        };
        EXPECT_EQ(bits(back.itemPickerPositionsY), bits(record.itemPickerPositionsY));
        SaveData withoutNaN = record;
        // One NaN would make the whole records unequal, so this array, already compared by bits,
        // is taken out of both sides.
        back.itemPickerPositionsY.reset();
        withoutNaN.itemPickerPositionsY.reset();
        EXPECT_TRUE(back == withoutNaN) << text;
        // The comparison by == takes -0 and +0 as equal; the bits tell them apart.
        EXPECT_EQ(std::bit_cast<uint32_t>(back.playerPositionX), std::bit_cast<uint32_t>(record.playerPositionX));
    }
}

TEST(SaveDataJson, UsesFieldOrderNamesNullsAndShortFloats) {
    SaveData record = test::EdgeRecord();
    record.playerPositionY = 0.1f;
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(SaveDataJson::ToJson(record));
    size_t i = 0;
    for (auto it = json.begin(); it != json.end(); ++it) EXPECT_EQ(it.key(), SaveData::fieldNames[i++]);
    // The loop alone would also pass if the last fields were left out, so the count is checked
    // too.
    EXPECT_EQ(i, 22u);
    // 42 and -1 have no item name and stay numbers, while a known value is written by name.
    EXPECT_EQ(json["itemTypes"].dump(), R"([42,-1,"Shell"])");
    EXPECT_TRUE(json["markMask"].is_null());
    EXPECT_EQ(json["bodyStates"].dump(), "[]");
    EXPECT_EQ(json["playerPositionY"].dump(), "0.1");
    EXPECT_EQ(json["itemPickerPositionsX"][0], "Infinity");
    EXPECT_EQ(SaveDataJson::ToJson(record, -1).find('\n'), std::string::npos);
}

TEST(SaveDataJson, RefusesBadJsonWithAReason) {
    const nlohmann::ordered_json good = nlohmann::ordered_json::parse(SaveDataJson::ToJson(test::FullRecord(64)));
    // Each call spoils a fresh copy of the good record in one place, or adds one unknown key, so
    // nothing else can be the cause of the refusal.
    auto with = [&](const char* key, nlohmann::ordered_json value) {
        nlohmann::ordered_json j = good;
        j[key] = std::move(value);
        return j.dump();
    };
    nlohmann::ordered_json missing = good;
    missing.erase("shellCount");
    // The numbers sit just beyond what fits: 4294967296 is 2^32 and would wrap to 0 in 32 bits,
    // and 1e39 exceeds the largest float, about 3.4e38. Element positions in the messages count
    // from 0.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{\"flagID\": ", "not valid JSON"},
        {"[1, 2]", "not an object"},
        {missing.dump(), "\"shellCount\": missing"},
        {with("extra", 1), "unknown key \"extra\""},
        {with("flagID", 1.5), "\"flagID\": not an integer"},
        {with("flagID", 4294967296LL), "\"flagID\": out of range"},
        {with("wingState", "2"), "\"wingState\": not an integer"},
        {with("isTailDropped", 1), "\"isTailDropped\": not true or false"},
        {with("bodyStates", "yes"), "\"bodyStates\": not an array or null"},
        {with("legStates", nlohmann::ordered_json::array({true, 0})), "\"legStates\": element 1: not true or false"},
        {with("itemTypes", nlohmann::ordered_json::array({"Glue", "Spoon"})), "\"itemTypes\": element 1: \"Spoon\" is not an item type"},
        {with("playerPositionX", 1e39), "\"playerPositionX\": out of range for a 32-bit float"},
        {with("playerPositionX", "fast"), "\"playerPositionX\": \"fast\" is not a number"},
    };
    for (const auto& [text, reason] : cases) {
        SaveData out;
        std::string error;
        EXPECT_FALSE(SaveDataJson::FromJson(text, out, error)) << reason;
        EXPECT_NE(error.find(reason), std::string::npos) << "got: " << error;
    }
}

}  // namespace
}  // namespace quibo
