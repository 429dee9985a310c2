#pragma once
// A bounded parser for binary serialization streams ([MS-NRBF]) that turns the records of
// one stream into a table of plain values joined by object ids. It never creates types
// named by the stream: class and member names stay text for the caller to match, so the
// caller decides which one schema it accepts.
//
// Everything in the stream is untrusted: every length, count and id is checked against
// the bytes that remain before anything is sized from it, nesting is bounded, and any
// record kind that cannot occur in a plain object graph is refused.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quibo {

/// The stream's record type codes, for the reader and the slot file's writer alike.
namespace nrbf_record {
enum RecordType : uint8_t {
    kHeader = 0,
    kClassWithId = 1,
    kSystemClassWithMembers = 2,
    kClassWithMembers = 3,
    kSystemClassWithMembersAndTypes = 4,
    kClassWithMembersAndTypes = 5,
    kBinaryObjectString = 6,
    kBinaryArray = 7,
    kMemberPrimitiveTyped = 8,
    kMemberReference = 9,
    kObjectNull = 10,
    kMessageEnd = 11,
    kBinaryLibrary = 12,
    kObjectNullMultiple256 = 13,
    kObjectNullMultiple = 14,
    kArraySinglePrimitive = 15,
    kArraySingleObject = 16,
    kArraySingleString = 17,
};
}  // namespace nrbf_record

enum class NrbfPrimitive : uint8_t {
    Boolean = 1, Byte = 2, Char = 3, Decimal = 5, Double = 6, Int16 = 7, Int32 = 8, Int64 = 9,
    SByte = 10, Single = 11, TimeSpan = 12, DateTime = 13, UInt16 = 14, UInt32 = 15, UInt64 = 16,
};

enum class NrbfBinaryType : uint8_t {
    Primitive = 0, String = 1, Object = 2, SystemClass = 3, Class = 4, ObjectArray = 5, StringArray = 6,
    PrimitiveArray = 7,
};

/// One member value or array element.
struct NrbfValue {
    enum class Kind : uint8_t { Null, NullRun, Primitive, Object };
    Kind kind = Kind::Null;
    NrbfPrimitive primitive = NrbfPrimitive::Boolean;  // Kind::Primitive
    int32_t id = 0;     // Kind::Object: the object's id (inline or by reference); NullRun: count
    uint64_t bits = 0;  // Kind::Primitive: the raw little-endian value (0 for Char and Decimal)
};

/// The declared type of one member or of an array's elements.
struct NrbfTypeInfo {
    NrbfBinaryType binaryType = NrbfBinaryType::Object;
    NrbfPrimitive primitive = NrbfPrimitive::Boolean;  // Primitive and PrimitiveArray
    std::string_view className;                         // SystemClass and Class
};

struct NrbfClassInfo {
    std::string_view name;
    std::vector<std::string_view> memberNames;  // unique
    bool hasTypes = false;                      // member types follow in `memberTypes`
    std::vector<NrbfTypeInfo> memberTypes;
    bool isSystem = false;
    int32_t libraryId = 0;                      // 0 for system classes
};

struct NrbfObject {
    enum class Kind : uint8_t { Class, String, PrimitiveArray, ObjectArray };
    Kind kind = Kind::Class;
    int32_t id = 0;
    // Class: the metadata it uses and one value per member.
    uint32_t classInfo = 0;
    std::vector<NrbfValue> members;
    // String
    std::string_view text;
    // Arrays. `singleDimension`: one dimension with lower bound 0 (a plain T[]).
    bool singleDimension = true;
    int64_t length = 0;                 // total number of elements
    NrbfTypeInfo elementType;           // PrimitiveArray: primitive; ObjectArray: element type
    std::span<const uint8_t> raw;       // PrimitiveArray: the packed elements
    std::vector<NrbfValue> elements;    // ObjectArray: elements; null runs stay compact
};

struct NrbfGraph {
    int32_t rootId = 0;
    std::vector<NrbfClassInfo> classes;
    std::vector<NrbfObject> objects;
    std::unordered_map<int32_t, uint32_t> objectIndex;

    const NrbfObject* Find(int32_t id) const;
    const NrbfClassInfo& ClassOf(const NrbfObject& object) const { return classes[object.classInfo]; }
};

class NrbfRecordReader {
public:
    /// Deepest nesting of inline records (a member holding a record holding ...).
    static constexpr int maxDepth = 32;

    /// Parses a whole stream: header, records, message end, and nothing after it. On success
    /// every reference resolves and every object id is unique; the graph's views point into
    /// `bytes`, which must outlive it. On failure `error` says what and where.
    static bool Parse(std::span<const uint8_t> bytes, NrbfGraph& graph, std::string& error);

    /// The fixed size of a primitive in bytes, 0 for the variable-length ones (Char, Decimal).
    static int PrimitiveSize(NrbfPrimitive primitive);
};

}  // namespace quibo
