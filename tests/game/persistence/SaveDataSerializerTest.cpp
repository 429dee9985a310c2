/*
 * Checks the binary form of a save record from three sides: what the serializer writes, what it
 * accepts and what it refuses. Written bytes are decoded again, and also parsed into a graph of
 * records to pin the exact layout. Streams put together byte by byte then stand for other writers
 * and for damaged files. The expected status matters throughout: NotSaveData means a valid stream
 * with another root, Invalid means a stream that breaks the rules.
 */
#include "game/persistence/SaveDataSerializer.h"

#include <gtest/gtest.h>

#include "SaveTestData.h"
#include "game/persistence/NrbfRecordReader.h"

namespace quibo {
namespace {

using test::StreamBuilder;

SaveDecodeResult Decode(const std::vector<uint8_t>& bytes) { return SaveDataSerializer::Deserialize(bytes); }

TEST(SaveDataSerializer, RoundTripsFullEdgeAndEmptyRecords) {
    for (const SaveData& record : {test::FullRecord(), test::EdgeRecord(), SaveData{}}) {
        const SaveDecodeResult result = Decode(SaveDataSerializer::Serialize(record));
        ASSERT_EQ(result.status, SaveDecodeStatus::Ok) << result.error;
        EXPECT_EQ(*result.data, record);
    }
}

TEST(SaveDataSerializer, WritesTheFixedRecordLayout) {
    SaveData record = test::FullRecord();
    // Nine equal items make the reuse of class metadata visible, and the two arrays reset below
    // give null members to look for.
    record.itemTypes = std::vector<ItemType>(9, ItemType::None);
    record.markMask.reset();
    record.legStates.reset();
    const std::vector<uint8_t> bytes = SaveDataSerializer::Serialize(record);

    NrbfGraph graph;
    std::string error;
    ASSERT_TRUE(NrbfRecordReader::Parse(bytes, graph, error)) << error;
    EXPECT_EQ(graph.rootId, 1);
    // Header, then the library record with id 2, then the SaveData class record with id 1.
    EXPECT_EQ(bytes[0], 0);
    // The header takes 17 bytes, one for the record kind and four integers of four bytes, so the
    // next record starts at offset 17. Its kind is 12, a library, and the low byte of its id
    // follows.
    EXPECT_EQ(bytes[17], 12);
    EXPECT_EQ(bytes[18], 2);
    const NrbfObject& root = *graph.Find(1);
    const NrbfClassInfo& info = graph.ClassOf(root);
    ASSERT_EQ(info.memberNames.size(), 22u);
    for (size_t i = 0; i < 22; ++i) EXPECT_EQ(info.memberNames[i], SaveData::fieldNames[i]);
    EXPECT_TRUE(info.hasTypes);
    EXPECT_EQ(info.libraryId, 2);
    EXPECT_EQ(info.memberTypes[4].binaryType, NrbfBinaryType::Class);
    // The item array is declared by class name because its elements are enum objects; the float
    // array at index 16 is declared as a primitive array and needs no class.
    EXPECT_EQ(info.memberTypes[4].className, "ItemType[]");
    EXPECT_EQ(info.memberTypes[16].binaryType, NrbfBinaryType::PrimitiveArray);
    EXPECT_EQ(info.memberTypes[16].primitive, NrbfPrimitive::Single);

    // Present arrays are numbered 3, 4, 5 ... in member order; absent ones are null members.
    int32_t expectedId = 3;
    // Indexes 3 and 20 are legStates and markMask, the two arrays reset above. They must not use
    // up a number, so expectedId moves on only for members that refer to an object.
    for (size_t i = 0; i < 22; ++i) {
        const NrbfValue& v = root.members[i];
        if (i == 3 || i == 20) {
            EXPECT_EQ(v.kind, NrbfValue::Kind::Null) << SaveData::fieldNames[i];
        } else if (v.kind == NrbfValue::Kind::Object) {
            EXPECT_EQ(v.id, expectedId++) << SaveData::fieldNames[i];
        }
    }
    // Of the twelve array fields two are absent, so ten ids from 3 to 12 were given out and the
    // next one would be 13.
    EXPECT_EQ(expectedId, 3 + 10);

    // Nine None items: one "ItemType" class record, then eight records that reuse its metadata.
    const NrbfObject& items = *graph.Find(root.members[4].id);
    EXPECT_EQ(items.kind, NrbfObject::Kind::ObjectArray);
    EXPECT_EQ(items.elementType.className, "ItemType");
    ASSERT_EQ(items.elements.size(), 9u);
    int itemClassRecords = 0;
    // The comparison yields 0 or 1, so the sum counts the class descriptions named ItemType.
    for (const NrbfClassInfo& c : graph.classes) itemClassRecords += c.name == "ItemType";
    EXPECT_EQ(itemClassRecords, 1);
    for (const NrbfValue& e : items.elements) {
        const NrbfObject& box = *graph.Find(e.id);
        // The boxed items take negative ids, which keeps them apart from the positive ids of the
        // arrays.
        EXPECT_LT(box.id, 0);
        // All nine items must point to the description that the first one brought along.
        EXPECT_EQ(box.classInfo, graph.Find(items.elements[0].id)->classInfo);
        EXPECT_EQ(box.members[0].bits, 0u);
    }
    // Kind 11 is the record that ends the message, and nothing may follow it.
    EXPECT_EQ(bytes.back(), 11);
}

// Another writer's choices: a class record without member types, values as records,
// arrays inline and by forward reference, negative ids, members in another order,
// unknown members of several kinds, missing members, and boxed items in four forms.
TEST(SaveDataSerializer, ReadsOtherValidEncodingsOfTheGraph) {
    // The header names -5 as the root id, and the class record below carries that same id; library
    // 7 is what the later class records refer to.
    StreamBuilder s;
    s.Header(-5).Library(7);
    // Kind 3 is a class record that lists member names but no types. Each value after it must
    // therefore start with its own record kind, unlike in the layout our serializer writes.
    s.U8(3).I32(-5).Str("SaveData").I32(6);
    s.Str("flagID").Str("futureThing").Str("markMask").Str("playerPositionY").Str("itemTypes").Str("bodyStates");
    s.I32(7);
    s.U8(8).U8(8).I32(42);                                    // flagID: typed primitive record
    s.U8(6).I32(100).Str("hi");                               // futureThing: a string
    s.U8(15).I32(-20).I32(3).U8(1).U8(1).U8(0).U8(1);         // markMask: inline primitive array
    s.U8(8).U8(11).F32(2.5f);                                 // playerPositionY
    s.U8(9).I32(30);                                          // itemTypes: by reference
    s.U8(7).I32(31).U8(0).I32(1).I32(2).U8(0).U8(1).U8(1).U8(1);  // bodyStates: a general array record
    // The item array, after the root.
    s.U8(7).I32(30).U8(0).I32(1).I32(4).U8(4).Str("ItemType").I32(7);
    // The first item brings its own class description without types, so its value 2 (Torch) comes
    // as a typed primitive record.
    s.U8(3).I32(-40).Str("ItemType").I32(1).Str("value__").I32(7).U8(8).U8(8).I32(2);
    // Kind 1 reuses the description of object -40 and gives only a new id and the value 11
    // (Shell).
    s.U8(1).I32(-41).I32(-40).U8(8).U8(8).I32(11);
    // The third item is only a reference to object 50, which follows after the array. The reader
    // cannot resolve it on the spot.
    s.U8(9).I32(50);
    // This description has an unknown string member ahead of value__. With types declared, the
    // integer is stored bare: the null (kind 10) fills the string and the next four bytes are 5
    // (Wing).
    s.U8(5).I32(-42).Str("ItemType").I32(2).Str("extra").Str("value__").U8(1).U8(0).U8(8).I32(7);
    s.U8(10).I32(5);
    // Object 50 arrives here as a record of its own, using the description of -42: the string "x"
    // for the unknown member, then 6 (Foot). It belongs to the third item, so Foot comes before
    // Wing in the expected list.
    s.U8(1).I32(50).I32(-42).U8(6).I32(51).Str("x").I32(6);
    s.End();

    const SaveDecodeResult result = Decode(s.bytes);
    ASSERT_EQ(result.status, SaveDecodeStatus::Ok) << result.error;
    SaveData expected;
    expected.flagID = 42;
    expected.markMask = std::vector<bool>{true, false, true};
    expected.playerPositionY = 2.5f;
    expected.itemTypes = std::vector<ItemType>{ItemType::Torch, ItemType::Shell, ItemType::Foot, ItemType::Wing};
    expected.bodyStates = std::vector<bool>{true, true};
    EXPECT_EQ(*result.data, expected);
}

TEST(SaveDataSerializer, ARootOfAnotherKindIsNotSaveData) {
    StreamBuilder other;
    other.Header(1).Library(2).U8(5).I32(1).Str("Other").I32(1).Str("value").U8(0).U8(8).I32(2).I32(5).End();
    EXPECT_EQ(Decode(other.bytes).status, SaveDecodeStatus::NotSaveData);
    StreamBuilder text;
    // The root here is a string whose text is the class name. Only a class record of that name
    // counts as save data.
    text.Header(4).U8(6).I32(4).Str("SaveData").End();
    EXPECT_EQ(Decode(text.bytes).status, SaveDecodeStatus::NotSaveData);
}

// A SaveData class record with one member of the given declared type and value bytes,
// followed by `tail` (more top-level records).
std::vector<uint8_t> OneMember(const std::string& name, std::vector<uint8_t> type, std::vector<uint8_t> value,
                               std::vector<uint8_t> tail = {}) {
    StreamBuilder s;
    s.Header(1).Library(2).U8(5).I32(1).Str("SaveData").I32(1).Str(name);
    // The type bytes hold the type code and its extra information together, as in {0, 8} for a
    // 32-bit integer. The format puts all codes before all extras, so this simple joining works
    // for a single member only.
    s.bytes.insert(s.bytes.end(), type.begin(), type.end());
    s.I32(2);
    s.bytes.insert(s.bytes.end(), value.begin(), value.end());
    s.bytes.insert(s.bytes.end(), tail.begin(), tail.end());
    s.End();
    return s.bytes;
}

// Four bytes, lowest first: Le(3) gives 3, 0, 0, 0.
std::vector<uint8_t> Le(int32_t v) { return StreamBuilder().I32(v).bytes; }
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(SaveDataSerializer, RefusesWhatIsNotAValidStreamOfTheGraph) {
    const std::vector<uint8_t> boolArrayType = {7, 1};
    // The member value is a reference to object 3. The tail has to define that object; the
    // dangling case gives no tail, and the duplicate case defines it twice.
    const std::vector<uint8_t> ref3 = Cat({{9}, Le(3)});
    std::vector<uint8_t> deep;
    {
        // Objects nested inline far deeper than any save needs.
        StreamBuilder s;
        s.Header(1).Library(2);
        // Each Box holds the next one inline as its only member, and the null after the loop
        // closes the innermost. The records are well formed, so the depth is what must be refused.
        for (int i = 0; i < 200; ++i) s.U8(5).I32(i + 1).Str("Box").I32(1).Str("next").U8(2).I32(2);
        s.U8(10).End();
        deep = s.bytes;
    }
    // Most cases break one rule in an otherwise plausible stream. Lengths of 0x7fffffff promise
    // over two billion elements with next to nothing behind them, so a count has to be checked
    // against the bytes that are left. The string prefix ff ff ff ff 07 is the same number in
    // groups of seven bits. A null run of 3 in an array of 2 tests the bound inside an array.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"empty input", {}},
        {"no header", {5, 0, 0, 0, 0}},
        {"format version 2.0", StreamBuilder().U8(0).I32(1).I32(-1).I32(2).I32(0).End().bytes},
        {"unknown record kind", StreamBuilder().Header(1).U8(99).End().bytes},
        {"method call record", StreamBuilder().Header(1).U8(21).I32(0).End().bytes},
        {"null outside a member", StreamBuilder().Header(1).U8(10).End().bytes},
        {"bytes after the end", Cat({OneMember("flagID", {0, 8}, Le(1)), {0}})},
        {"root id without a record", StreamBuilder().Header(9).U8(6).I32(4).Str("x").End().bytes},
        {"dangling reference", OneMember("bodyStates", boolArrayType, ref3)},
        {"duplicate object id", OneMember("bodyStates", boolArrayType, ref3, Cat({{15}, Le(3), Le(0), {1}, {15}, Le(3), Le(0), {1}}))},
        {"boolean byte 2", OneMember("isTailDropped", {0, 1}, {2})},
        {"boolean element 2", OneMember("bodyStates", boolArrayType, ref3, Cat({{15}, Le(3), Le(2), {1}, {1, 2}}))},
        {"negative array length", OneMember("bodyStates", boolArrayType, ref3, Cat({{15}, Le(3), Le(-1), {1}}))},
        {"array longer than the stream", OneMember("bodyStates", boolArrayType, ref3, Cat({{15}, Le(3), Le(0x7fffffff), {1}}))},
        {"object array longer than the stream", OneMember("itemTypes", Cat({{4, 10}, {'I', 't', 'e', 'm', 'T', 'y', 'p', 'e', '[', ']'}, Le(2)}), ref3,
                                                          Cat({{16}, Le(3), Le(0x7fffffff), {10}}))},
        {"member count beyond the stream", StreamBuilder().Header(1).Library(2).U8(5).I32(1).Str("SaveData").I32(0x7fffffff).End().bytes},
        {"string length beyond the stream", StreamBuilder().Header(1).U8(6).I32(1).U8(0xff).U8(0xff).U8(0xff).U8(0xff).U8(0x07).End().bytes},
        {"length prefix of six bytes", StreamBuilder().Header(1).U8(6).I32(1).U8(0x80).U8(0x80).U8(0x80).U8(0x80).U8(0x80).U8(0).End().bytes},
        {"nesting too deep", deep},
        {"float declared as int", OneMember("playerPositionX", {0, 8}, Le(1))},
        {"bool array declared as int array", OneMember("bodyStates", {7, 8}, ref3, Cat({{15}, Le(3), Le(1), {8}, Le(1)}))},
        {"bool array holding ints", OneMember("bodyStates", {2}, ref3, Cat({{15}, Le(3), Le(1), {8}, Le(1)}))},
        {"items of another class", OneMember("itemTypes", {2}, ref3, Cat({{7}, Le(3), {0}, Le(1), Le(0), {4, 5, 'O', 't', 'h', 'e', 'r'}, Le(2)}))},
        {"null item", OneMember("itemTypes", {2}, ref3, Cat({{7}, Le(3), {0}, Le(1), Le(1), {4, 8}, {'I', 't', 'e', 'm', 'T', 'y', 'p', 'e'}, Le(2), {10}}))},
        {"two-dimensional array", OneMember("bodyStates", boolArrayType, ref3, Cat({{7}, Le(3), {2}, Le(2), Le(1), Le(1), {0, 1}, {1}}))},
        {"null run outside an array", OneMember("bodyStates", boolArrayType, {13, 1})},
        {"null run past the array's end", OneMember("itemTypes", {2}, ref3, Cat({{16}, Le(3), Le(2), {13, 3}}))},
        {"duplicate member name", StreamBuilder().Header(1).Library(2).U8(5).I32(1).Str("SaveData").I32(2).Str("flagID").Str("flagID").U8(0).U8(0).U8(8).U8(8).I32(2).I32(1).I32(2).End().bytes},
        {"unknown class metadata", StreamBuilder().Header(1).U8(1).I32(1).I32(77).End().bytes},
        {"undefined library", StreamBuilder().Header(1).U8(5).I32(1).Str("SaveData").I32(0).I32(2).End().bytes},
        {"bad primitive type", OneMember("flagID", {0, 18}, Le(1))},
    };
    for (const auto& [name, bytes] : cases) {
        const SaveDecodeResult result = Decode(bytes);
        EXPECT_EQ(result.status, SaveDecodeStatus::Invalid) << name;
        // The wording is left open, but a refusal must come with some reason.
        EXPECT_FALSE(result.error.empty()) << name;
    }
}

TEST(SaveDataSerializer, RefusesEveryTruncationOfAValidFile) {
    // The short record keeps the file small enough to try every length. The loop stops before the
    // full size, so even a file that lacks only its end record must be refused.
    const std::vector<uint8_t> small = SaveDataSerializer::Serialize(test::FullRecord(64));
    for (size_t n = 0; n < small.size(); ++n) {
        const std::vector<uint8_t> cut(small.begin(), small.begin() + static_cast<ptrdiff_t>(n));
        ASSERT_EQ(Decode(cut).status, SaveDecodeStatus::Invalid) << "length " << n;
    }
    // The full-size file too, at lengths that land inside every record kind it has.
    const std::vector<uint8_t> full = SaveDataSerializer::Serialize(test::FullRecord());
    // Trying every length of the large file would be slow, so beyond 2048 bytes only every 257th
    // is taken. That step is odd, so the cuts shift through all positions within a four-byte
    // value.
    for (size_t n = 0; n < full.size(); n += (n < 2048 ? 1 : 257)) {
        const std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<ptrdiff_t>(n));
        ASSERT_EQ(Decode(cut).status, SaveDecodeStatus::Invalid) << "length " << n;
    }
}

}  // namespace
}  // namespace quibo
