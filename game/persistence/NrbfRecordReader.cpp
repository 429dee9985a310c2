/*
 * Turns a .NET binary serialization stream into a graph of objects, classes and values without
 * creating the types it describes. Parse runs a Parser, which checks the header, reads records up
 * to the message end and then checks that ids resolve. Class and array readers call ValueRecord
 * for their contents, and that calls ObjectRecord for nested records, so recursion follows the
 * nesting. All readers share one forward-moving position, and the first failure returns false up
 * the whole chain. Strings, names and packed arrays are views into the input, so its bytes must
 * outlive the graph.
 */
#include "game/persistence/NrbfRecordReader.h"

#include <cstring>
#include <limits>
#include <unordered_set>

namespace quibo {

namespace {

using namespace nrbf_record;

// Where a record is read decides which record kinds may stand there.
enum class Slot {
    Member,         // a member whose declared type is a string, class or array
    LooseMember,    // a member declared Object, or any member of a class without types
    Element,        // an element of an array of strings, classes or arrays
    LooseElement,   // an element of an object array
};

// Matches the .NET limit on array dimensions and bounds the loops over lengths and lower bounds in
// BinaryArray.
constexpr int32_t kMaxRank = 32;

// Single-use reader over one byte range. Each reading method returns false after Fail has set the
// error text, and callers pass that on at once, so the message of the first failure survives.
class Parser {
public:
    Parser(std::span<const uint8_t> data, NrbfGraph& graph, std::string& error)
        : _data(data), _graph(graph), _error(error) {}

    // References and library ids may be used before the record that defines them appears, so both
    // are only collected during the loop and checked once the message end is reached.
    bool Run() {
        // A graph passed in from an earlier parse is emptied first; otherwise its old ids would
        // clash with the new ones.
        _graph = NrbfGraph{};
        if (!Header()) return false;
        for (;;) {
            uint8_t type = 0;
            if (!U8(type, "record kind")) return false;
            if (type == kMessageEnd) break;
            if (type == kBinaryLibrary) {
                if (!Library()) return false;
                continue;
            }
            int32_t id = 0;
            if (!IsObjectRecord(type)) return Fail(KindError(type, "at the top level of a stream"));
            if (!ObjectRecord(type, 0, id)) return false;
        }
        // The message end must be the last byte, so data appended to an otherwise complete stream
        // is refused.
        if (_pos != _data.size()) return Fail(std::to_string(_data.size() - _pos) + " bytes after the message end");
        if (!_graph.Find(_graph.rootId)) return Fail("no record has the root id " + std::to_string(_graph.rootId));
        for (const int32_t id : _references) {
            if (!_graph.Find(id)) return Fail("a reference to id " + std::to_string(id) + ", which no record has");
        }
        for (const int32_t id : _libraryUses) {
            if (!_libraries.contains(id)) return Fail("library id " + std::to_string(id) + " is never defined");
        }
        return true;
    }

private:
    std::span<const uint8_t> _data;
    size_t _pos = 0;
    NrbfGraph& _graph;
    std::string& _error;
    std::unordered_map<int32_t, uint32_t> _metadata;  // object id of a record with metadata -> class
    // Ids of the library records read so far; the library names are not kept.
    std::unordered_set<int32_t> _libraries;
    // Library ids named by classes and by class-typed members or elements, waiting for the check
    // at the end of Run.
    std::vector<int32_t> _libraryUses;
    // Target ids of references, waiting for the same check. Duplicates are kept and simply looked
    // up again.
    std::vector<int32_t> _references;

    size_t Remaining() const { return _data.size() - _pos; }

    // Returns false so that callers can write return Fail(...). The offset is the position
    // reached, often just past the culprit: an unexpected kind byte at offset 17 has already been
    // consumed and is reported as offset 18.
    bool Fail(const std::string& message) {
        _error = "offset " + std::to_string(_pos) + ": " + message;
        return false;
    }

    static std::string KindError(uint8_t type, const char* where) {
        if (type > kArraySingleString) return "unknown record kind " + std::to_string(type);
        return "record kind " + std::to_string(type) + " cannot stand " + where;
    }

    // Accepts the kinds that carry an object id and end up in the graph. There are two ranges
    // because the kinds between them are references, nulls, typed primitives, libraries and the
    // message end, which add no object.
    static bool IsObjectRecord(uint8_t type) {
        return (type >= kClassWithId && type <= kBinaryArray) ||
               (type >= kArraySinglePrimitive && type <= kArraySingleString);
    }

    // Compares against what is left instead of adding n to _pos, so a huge n cannot wrap around.
    // _pos never passes the end, which keeps the subtraction in Remaining from wrapping too.
    bool Need(size_t n, const char* what) {
        if (Remaining() < n) return Fail(std::string("the stream ends inside ") + what);
        return true;
    }

    bool U8(uint8_t& out, const char* what) {
        if (!Need(1, what)) return false;
        out = _data[_pos++];
        return true;
    }

    bool I32(int32_t& out, const char* what) {
        if (!Need(4, what)) return false;
        uint32_t v = 0;
        // Assembled byte by byte as little-endian, so the host's byte order and alignment do not
        // matter: 2C 01 00 00 gives 44 + 256 = 300. Working in uint32_t keeps the shift into the
        // top bit well defined.
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(_data[_pos + i]) << (8 * i);
        _pos += 4;
        out = static_cast<int32_t>(v);
        return true;
    }

    // Every length, rank and member count comes through here, so callers can convert it to size_t
    // without a negative number turning into an enormous one.
    bool Count(int32_t& out, const char* what) {
        if (!I32(out, what)) return false;
        if (out < 0) return Fail(std::string("negative ") + what + " " + std::to_string(out));
        return true;
    }

    // LengthPrefixedString: a 7-bit encoded length of at most five bytes, then UTF-8 bytes.
    bool String(std::string_view& out, const char* what) {
        uint32_t length = 0;
        for (int i = 0;; ++i) {
            uint8_t b = 0;
            if (!U8(b, what)) return false;
            // The fifth byte supplies only bits 28 to 30. Refusing values above 7 caps the length
            // at 2147483647 and also refuses a further continuation bit. Shorter example: AC 02
            // gives 44 + (2 << 7) = 300.
            if (i == 4) {
                if (b > 0x07) return Fail(std::string("bad length prefix of ") + what);
                length |= static_cast<uint32_t>(b) << 28;
                break;
            }
            length |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
            if ((b & 0x80) == 0) break;
        }
        if (!Need(length, what)) return false;
        // No copy is made and the bytes are not checked as UTF-8; the view points straight into
        // the input.
        out = std::string_view(reinterpret_cast<const char*>(_data.data() + _pos), length);
        _pos += length;
        return true;
    }

    bool PrimitiveType(NrbfPrimitive& out, const char* what) {
        uint8_t raw = 0;
        if (!U8(raw, what)) return false;
        // 4 is unused; Null (17) and String (18) never describe a value's type.
        if (raw == 0 || raw == 4 || raw > static_cast<uint8_t>(NrbfPrimitive::UInt64)) {
            return Fail("bad primitive type " + std::to_string(raw) + " for " + what);
        }
        out = static_cast<NrbfPrimitive>(raw);
        return true;
    }

    // Fixed-size values land in bits. For Decimal and Char only the encoding is checked and
    // stepped over: the result carries the kind and type, but bits keeps its default.
    bool Primitive(NrbfPrimitive type, NrbfValue& out) {
        out = NrbfValue{};
        out.kind = NrbfValue::Kind::Primitive;
        out.primitive = type;
        if (type == NrbfPrimitive::Decimal) {
            std::string_view text;
            return String(text, "a decimal value");
        }
        if (type == NrbfPrimitive::Char) return Utf8Char();
        const int size = NrbfRecordReader::PrimitiveSize(type);
        if (!Need(static_cast<size_t>(size), "a primitive value")) return false;
        uint64_t bits = 0;
        // The raw little-endian pattern is stored without sign extension, so an Int16 of -1
        // becomes 0xFFFF; a reader must narrow it to the declared type.
        for (int i = 0; i < size; ++i) bits |= static_cast<uint64_t>(_data[_pos + i]) << (8 * i);
        if (type == NrbfPrimitive::Boolean && bits > 1) return Fail("a boolean that is neither 0 nor 1");
        _pos += static_cast<size_t>(size);
        out.bits = bits;
        return true;
    }

    bool Utf8Char() {
        uint8_t lead = 0;
        if (!U8(lead, "a char value")) return false;
        int extra = 0;
        // The lead byte decides how many continuation bytes follow: E2 asks for two, as in E2 82
        // AC. C0 and C1 could only start overlong forms, and leads above F4 lie beyond the Unicode
        // range, so they fall through to the error.
        if (lead < 0x80) extra = 0;
        else if ((lead & 0xE0) == 0xC0 && lead >= 0xC2) extra = 1;
        else if ((lead & 0xF0) == 0xE0) extra = 2;
        else if ((lead & 0xF8) == 0xF0 && lead <= 0xF4) extra = 3;
        else return Fail("a char value that is not UTF-8");
        for (int i = 0; i < extra; ++i) {
            uint8_t b = 0;
            if (!U8(b, "a char value")) return false;
            if ((b & 0xC0) != 0x80) return Fail("a char value that is not UTF-8");
        }
        return true;
    }

    bool Header() {
        uint8_t type = 0;
        if (!U8(type, "the stream header")) return false;
        if (type != kHeader) return Fail("the stream does not start with a header record");
        int32_t headerId = 0, major = 0, minor = 0;
        // Four integers follow the kind byte, 17 bytes in all. Only the root id is kept; headerId
        // is read just to step over it.
        if (!I32(_graph.rootId, "the stream header") || !I32(headerId, "the stream header") ||
            !I32(major, "the stream header") || !I32(minor, "the stream header")) {
            return false;
        }
        if (major != 1 || minor != 0) {
            return Fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
        }
        return true;
    }

    bool Library() {
        int32_t id = 0;
        std::string_view name;
        if (!I32(id, "a library record") || !String(name, "a library name")) return false;
        if (!_libraries.insert(id).second) return Fail("library id " + std::to_string(id) + " defined twice");
        return true;
    }

    // Called once a record's contents are complete, so nested objects get lower indexes than the
    // object holding them, and a graph index says nothing about stream order of the outer records.
    bool Register(NrbfObject&& object) {
        const int32_t id = object.id;
        const auto index = static_cast<uint32_t>(_graph.objects.size());
        // The id is claimed before the object is appended, so a duplicate leaves objects and
        // objectIndex in step.
        if (!_graph.objectIndex.emplace(id, index).second) return Fail("object id " + std::to_string(id) + " used twice");
        _graph.objects.push_back(std::move(object));
        return true;
    }

    // Reads the record standing where a value is expected.
    bool ValueRecord(int depth, Slot slot, NrbfValue& out, int64_t elementsLeft) {
        // Each level of nesting adds several native stack frames (ValueRecord, ObjectRecord and a
        // class or array reader), so this limit keeps deep input from exhausting the stack.
        if (depth > NrbfRecordReader::maxDepth) return Fail("records nested too deeply");
        // Two independent permissions come from the slot: null runs need an array around them, and
        // self-described primitives need a place without a fixed type.
        const bool inArray = slot == Slot::Element || slot == Slot::LooseElement;
        const bool loose = slot == Slot::LooseMember || slot == Slot::LooseElement;
        for (;;) {
            uint8_t type = 0;
            if (!U8(type, "a value record")) return false;
            out = NrbfValue{};
            switch (type) {
                case kBinaryLibrary:
                    if (!Library()) return false;
                    // Continues the for loop, not the switch: a library record may stand before
                    // the value, so the next kind byte is read for the same slot.
                    continue;
                case kObjectNull:
                    out.kind = NrbfValue::Kind::Null;
                    return true;
                case kMemberReference:
                    out.kind = NrbfValue::Kind::Object;
                    if (!I32(out.id, "a reference")) return false;
                    // The target may appear later in the stream, so it cannot be looked up yet;
                    // Run does that at the end.
                    _references.push_back(out.id);
                    return true;
                case kMemberPrimitiveTyped: {
                    if (!loose) return Fail(KindError(type, "where a typed member or element is expected"));
                    NrbfPrimitive primitive{};
                    return PrimitiveType(primitive, "a typed primitive") && Primitive(primitive, out);
                }
                case kObjectNullMultiple256:
                case kObjectNullMultiple: {
                    if (!inArray) return Fail(KindError(type, "outside an array"));
                    int32_t count = 0;
                    if (type == kObjectNullMultiple256) {
                        uint8_t small = 0;
                        if (!U8(small, "a null run")) return false;
                        count = small;
                    } else if (!I32(count, "a null run")) {
                        return false;
                    }
                    // With 5 elements of which 2 are filled, elementsLeft is 3, so a run of 4 is
                    // refused. A run of 0 is refused as well, since it would add an entry without
                    // moving Elements forward.
                    if (count <= 0 || count > elementsLeft) return Fail("a null run of " + std::to_string(count) + " does not fit its array");
                    out.kind = NrbfValue::Kind::NullRun;
                    // For a NullRun, id holds the number of nulls and not an object id; Elements
                    // adds it to its running total.
                    out.id = count;
                    return true;
                }
                default:
                    if (!IsObjectRecord(type)) return Fail(KindError(type, "where a value is expected"));
                    // The value keeps only the nested object's id. The object itself, strings
                    // included, goes into the graph through Register.
                    out.kind = NrbfValue::Kind::Object;
                    return ObjectRecord(type, depth, out.id);
            }
        }
    }

    // The caller must have tested the kind with IsObjectRecord. The id is returned separately
    // because the object is moved into the graph.
    bool ObjectRecord(uint8_t type, int depth, int32_t& id) {
        switch (type) {
            case kBinaryObjectString: {
                NrbfObject object;
                object.kind = NrbfObject::Kind::String;
                if (!I32(object.id, "a string record") || !String(object.text, "a string")) return false;
                id = object.id;
                return Register(std::move(object));
            }
            case kArraySinglePrimitive: return ArraySinglePrimitive(id);
            case kArraySingleObject:
            case kArraySingleString: return ArraySingle(type, depth, id);
            case kBinaryArray: return BinaryArray(depth, id);
            // Only the class kinds are left here, because both callers have filtered out
            // everything that is not an object record.
            default: return ClassRecord(type, depth, id);
        }
    }

    // Reads the details that follow a binary type, so info.binaryType must be set first. Plain
    // strings, objects and their arrays have no details and consume nothing.
    bool TypeInfo(NrbfTypeInfo& info) {
        switch (info.binaryType) {
            case NrbfBinaryType::Primitive:
            case NrbfBinaryType::PrimitiveArray:
                return PrimitiveType(info.primitive, "a member type");
            case NrbfBinaryType::SystemClass:
                return String(info.className, "a class name");
            case NrbfBinaryType::Class: {
                int32_t library = 0;
                if (!String(info.className, "a class name") || !I32(library, "a class type")) return false;
                _libraryUses.push_back(library);
                return true;
            }
            default:
                return true;
        }
    }

    bool BinaryTypeByte(NrbfBinaryType& out) {
        uint8_t raw = 0;
        if (!U8(raw, "a binary type")) return false;
        if (raw > static_cast<uint8_t>(NrbfBinaryType::PrimitiveArray)) return Fail("bad binary type " + std::to_string(raw));
        out = static_cast<NrbfBinaryType>(raw);
        return true;
    }

    // A class record either brings its own layout or, as kClassWithId, names an earlier record
    // that did. Both ways end with classInfo pointing at a layout in the graph, and the member
    // values are then read in that layout's order.
    bool ClassRecord(uint8_t type, int depth, int32_t& id) {
        NrbfObject object;
        object.kind = NrbfObject::Kind::Class;
        if (!I32(object.id, "a class record")) return false;
        id = object.id;
        if (type == kClassWithId) {
            int32_t metadataId = 0;
            if (!I32(metadataId, "a class record")) return false;
            // The lookup uses the object id of the record that introduced the layout, not a class
            // index. Unlike references, it must already be known, because the members cannot be
            // read without it.
            const auto it = _metadata.find(metadataId);
            if (it == _metadata.end()) return Fail("class metadata id " + std::to_string(metadataId) + " is not defined before its use");
            object.classInfo = it->second;
        } else {
            NrbfClassInfo info;
            info.isSystem = type == kSystemClassWithMembers || type == kSystemClassWithMembersAndTypes;
            info.hasTypes = type == kSystemClassWithMembersAndTypes || type == kClassWithMembersAndTypes;
            int32_t count = 0;
            if (!String(info.name, "a class name") || !Count(count, "member count")) return false;
            // Every member takes at least one byte for its name.
            if (static_cast<size_t>(count) > Remaining()) return Fail("member count " + std::to_string(count) + " exceeds the stream");
            // The count has just been checked against the bytes left, so a forged count cannot
            // cause a huge reservation.
            info.memberNames.reserve(static_cast<size_t>(count));
            std::unordered_set<std::string_view> seen;
            for (int32_t i = 0; i < count; ++i) {
                std::string_view name;
                if (!String(name, "a member name")) return false;
                if (!seen.insert(name).second) return Fail("member \"" + std::string(name) + "\" appears twice");
                info.memberNames.push_back(name);
            }
            if (info.hasTypes) {
                if (static_cast<size_t>(count) > Remaining()) return Fail("the stream ends inside member types");
                info.memberTypes.resize(static_cast<size_t>(count));
                // Types come in two passes: first the kind bytes of all members, then their
                // details. A primitive member followed by a string member gives two kind bytes and
                // then a single primitive type, so merging the loops would misread the stream.
                for (auto& memberType : info.memberTypes) {
                    if (!BinaryTypeByte(memberType.binaryType)) return false;
                }
                for (auto& memberType : info.memberTypes) {
                    if (!TypeInfo(memberType)) return false;
                }
            }
            // System classes carry no library id; reading one for them would consume the first
            // bytes of the member values.
            if (!info.isSystem) {
                if (!I32(info.libraryId, "a class record")) return false;
                _libraryUses.push_back(info.libraryId);
            }
            object.classInfo = static_cast<uint32_t>(_graph.classes.size());
            _graph.classes.push_back(std::move(info));
            // Entered before the members are read, so a nested record can reuse its parent's
            // layout, as the second node of a linked list does.
            if (!_metadata.emplace(object.id, object.classInfo).second) {
                return Fail("object id " + std::to_string(object.id) + " used twice");
            }
        }
        // Copied: nested records may add classes and move the vector.
        const NrbfClassInfo& info = _graph.classes[object.classInfo];
        const size_t count = info.memberNames.size();
        const bool hasTypes = info.hasTypes;
        std::vector<NrbfTypeInfo> types = info.memberTypes;
        // Each member value takes at least one byte. The test is needed even for a known layout,
        // because a short kClassWithId record can name a class with many members and would
        // otherwise cause a large resize.
        if (count > Remaining()) return Fail("the stream ends inside the members of a class");
        object.members.resize(count);
        for (size_t i = 0; i < count; ++i) {
            // Points into the local object, which nested records do not touch, so it stays valid
            // while they add to the graph.
            NrbfValue& value = object.members[i];
            // A member declared primitive is stored bare, with no kind byte in front; running it
            // through ValueRecord would take its first byte for a record kind.
            if (hasTypes && types[i].binaryType == NrbfBinaryType::Primitive) {
                if (!Primitive(types[i].primitive, value)) return false;
            } else {
                const bool loose = !hasTypes || types[i].binaryType == NrbfBinaryType::Object;
                // No null run may stand for a member, so ValueRecord refuses one before it looks
                // at the 0 passed as elementsLeft.
                if (!ValueRecord(depth + 1, loose ? Slot::LooseMember : Slot::Member, value, 0)) return false;
            }
        }
        return Register(std::move(object));
    }

    // Checks the elements and keeps them as one raw slice instead of a value for each, so decoding
    // is left to the user of the graph. Three Int32 elements give a slice of 12 bytes.
    bool PackedPrimitives(NrbfPrimitive type, int64_t length, NrbfObject& object) {
        const size_t start = _pos;
        const int size = NrbfRecordReader::PrimitiveSize(type);
        if (size > 0) {
            // Multiplied in 64 bits: a length of at most 2147483647 times 8 fits, while a 32-bit
            // product could wrap and pass the test.
            if (static_cast<uint64_t>(length) * static_cast<uint64_t>(size) > Remaining()) {
                return Fail("an array of " + std::to_string(length) + " elements exceeds the stream");
            }
            if (type == NrbfPrimitive::Boolean) {
                // One pass without branches (the masks are large), then find the culprit.
                const uint8_t* p = _data.data() + _pos;
                uint8_t bad = 0;
                // The mask drops the lowest bit, so 0 and 1 leave nothing and any other byte
                // leaves a bit in bad: 2 & 0xFE is 2.
                for (int64_t i = 0; i < length; ++i) bad |= p[i] & 0xFE;
                if (bad) {
                    while (*p <= 1) ++p, ++_pos;
                    // A nonzero bad guarantees a byte above 1, so the search ends inside the
                    // array; moving _pos along makes the error name that byte's offset.
                    return Fail("a boolean that is neither 0 nor 1");
                }
            }
            _pos += static_cast<size_t>(length) * static_cast<size_t>(size);
        } else {
            // Char and Decimal elements vary in size but take at least one byte each, so an
            // impossible length is refused before the loop starts.
            if (static_cast<uint64_t>(length) > Remaining()) return Fail("an array of " + std::to_string(length) + " elements exceeds the stream");
            NrbfValue scratch;
            for (int64_t i = 0; i < length; ++i) {
                // The decoded value is dropped; the call serves to check the encoding and to move
                // _pos, which then marks the end of the slice.
                if (!Primitive(type, scratch)) return false;
            }
        }
        object.raw = _data.subspan(start, _pos - start);
        return true;
    }

    bool ArraySinglePrimitive(int32_t& id) {
        NrbfObject object;
        object.kind = NrbfObject::Kind::PrimitiveArray;
        int32_t length = 0;
        if (!I32(object.id, "an array record") || !Count(length, "array length")) return false;
        id = object.id;
        object.length = length;
        object.elementType.binaryType = NrbfBinaryType::Primitive;
        if (!PrimitiveType(object.elementType.primitive, "array elements")) return false;
        if (!PackedPrimitives(object.elementType.primitive, length, object)) return false;
        return Register(std::move(object));
    }

    // A null run stays one entry, so out can be shorter than length: for length 5, an object, a
    // run of 3 and a reference give 3 entries while filled goes 1, 4, 5. Readers must expand runs
    // to find an element's index.
    bool Elements(int depth, Slot slot, int64_t length, std::vector<NrbfValue>& out) {
        int64_t filled = 0;
        while (filled < length) {
            NrbfValue value;
            if (!ValueRecord(depth + 1, slot, value, length - filled)) return false;
            filled += value.kind == NrbfValue::Kind::NullRun ? value.id : 1;
            // The vector grows with the records actually read. Reserving by length would let a few
            // bytes with a large claimed length take a lot of memory.
            out.push_back(value);
        }
        return true;
    }

    bool ArraySingle(uint8_t type, int depth, int32_t& id) {
        NrbfObject object;
        object.kind = NrbfObject::Kind::ObjectArray;
        int32_t length = 0;
        if (!I32(object.id, "an array record") || !Count(length, "array length")) return false;
        id = object.id;
        object.length = length;
        object.elementType.binaryType = type == kArraySingleString ? NrbfBinaryType::String : NrbfBinaryType::Object;
        // String arrays use the strict slot, which refuses self-described primitives; object
        // arrays accept them.
        if (!Elements(depth, type == kArraySingleString ? Slot::Element : Slot::LooseElement, length, object.elements)) return false;
        return Register(std::move(object));
    }

    // Reads the general array form: shape, rank, one length per dimension, lower bounds where the
    // shape has them, the element type, then the elements in one flat sequence. This order is
    // fixed by the format.
    bool BinaryArray(int depth, int32_t& id) {
        NrbfObject object;
        uint8_t shape = 0;
        int32_t rank = 0;
        if (!I32(object.id, "an array record") || !U8(shape, "an array record") || !Count(rank, "array rank")) return false;
        id = object.id;
        if (shape > 5) return Fail("bad array kind " + std::to_string(shape));
        const bool rectangular = shape == 2 || shape == 5;
        const bool offsets = shape >= 3;
        // Only rectangular shapes may have several dimensions; a jagged array has rank 1 and holds
        // its inner arrays as elements.
        if (rank < 1 || rank > kMaxRank || (!rectangular && rank != 1)) return Fail("bad array rank " + std::to_string(rank));
        int64_t total = 1;
        for (int32_t i = 0; i < rank; ++i) {
            int32_t length = 0;
            if (!Count(length, "array length")) return false;
            // Tested after each factor, so the 64-bit product cannot overflow: both sides are at
            // most 2147483647. Lengths 70000 and 70000 give 4900000000 and are refused, while a
            // zero length makes the whole array empty.
            total *= length;
            if (total > std::numeric_limits<int32_t>::max()) return Fail("an array with too many elements");
        }
        bool zeroBased = true;
        if (offsets) {
            for (int32_t i = 0; i < rank; ++i) {
                int32_t lowerBound = 0;
                if (!I32(lowerBound, "array lower bounds")) return false;
                // The bounds themselves are not kept, only whether all of them are zero.
                if (lowerBound != 0) zeroBased = false;
            }
        }
        object.length = total;
        // False for a rank-1 array that starts at another index, and for a rectangular shape even
        // when its rank is 1.
        object.singleDimension = !rectangular && zeroBased;
        if (!BinaryTypeByte(object.elementType.binaryType) || !TypeInfo(object.elementType)) return false;
        if (object.elementType.binaryType == NrbfBinaryType::Primitive) {
            object.kind = NrbfObject::Kind::PrimitiveArray;
            if (!PackedPrimitives(object.elementType.primitive, total, object)) return false;
        } else {
            object.kind = NrbfObject::Kind::ObjectArray;
            // An array declared with object elements may mix in typed primitives; other element
            // types use the strict slot.
            const Slot slot = object.elementType.binaryType == NrbfBinaryType::Object ? Slot::LooseElement : Slot::Element;
            if (!Elements(depth, slot, total, object.elements)) return false;
        }
        return Register(std::move(object));
    }
};

}  // namespace

// Object ids come from the stream and are unrelated to positions in objects, hence the lookup. An
// id without a record gives null, which Run relies on to detect dangling references.
const NrbfObject* NrbfGraph::Find(int32_t id) const {
    const auto it = objectIndex.find(id);
    return it == objectIndex.end() ? nullptr : &objects[it->second];
}

int NrbfRecordReader::PrimitiveSize(NrbfPrimitive primitive) {
    switch (primitive) {
        case NrbfPrimitive::Boolean:
        case NrbfPrimitive::Byte:
        case NrbfPrimitive::SByte: return 1;
        case NrbfPrimitive::Int16:
        case NrbfPrimitive::UInt16: return 2;
        case NrbfPrimitive::Int32:
        case NrbfPrimitive::UInt32:
        case NrbfPrimitive::Single: return 4;
        case NrbfPrimitive::Double:
        case NrbfPrimitive::Int64:
        case NrbfPrimitive::UInt64:
        case NrbfPrimitive::TimeSpan:
        case NrbfPrimitive::DateTime: return 8;
        case NrbfPrimitive::Char:
        // Zero means the size varies. Primitive handles these two types before asking for a size,
        // and PackedPrimitives takes zero as the sign to walk the elements one by one.
        case NrbfPrimitive::Decimal: return 0;
    }
    return 0;
}

// On failure the graph may hold the objects read so far and error holds the reason, so the result
// must be tested before the graph is used. On success error is left as it was passed in.
bool NrbfRecordReader::Parse(std::span<const uint8_t> bytes, NrbfGraph& graph, std::string& error) {
    Parser parser(bytes, graph, error);
    return parser.Run();
}

}  // namespace quibo
