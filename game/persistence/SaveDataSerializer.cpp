#include "game/persistence/SaveDataSerializer.h"

#include <bit>
#include <cstring>

#include "game/persistence/NrbfRecordReader.h"

namespace quibo {

namespace {

enum class FieldKind { Float, Int, Bool, BoolArray, FloatArray, IntArray, ItemTypeArray };

constexpr FieldKind kFieldKinds[SaveData::fieldCount] = {
    FieldKind::Float, FieldKind::Float, FieldKind::BoolArray, FieldKind::BoolArray, FieldKind::ItemTypeArray,
    FieldKind::Int, FieldKind::Int, FieldKind::Bool, FieldKind::Bool, FieldKind::Bool, FieldKind::Bool,
    FieldKind::Bool, FieldKind::BoolArray, FieldKind::BoolArray, FieldKind::BoolArray, FieldKind::BoolArray,
    FieldKind::FloatArray, FieldKind::FloatArray, FieldKind::Int, FieldKind::BoolArray, FieldKind::BoolArray,
    FieldKind::IntArray};

// Typed access to field i of SaveData (const or not); the switches mirror the declaration order.
template <typename D>
auto* FloatField(D& d, int i) {
    return i == 0 ? &d.playerPositionX : &d.playerPositionY;
}
template <typename D>
auto* IntField(D& d, int i) {
    switch (i) {
        case 5: return &d.wingState;
        case 6: return &d.shellCount;
        default: return &d.flagID;
    }
}
template <typename D>
auto* BoolField(D& d, int i) {
    switch (i) {
        case 7: return &d.isNewlyQuibo;
        case 8: return &d.isRock1Dropped;
        case 9: return &d.isRockGroupDropped;
        case 10: return &d.isTailDropped;
        default: return &d.firstHasBeenBroken;
    }
}
template <typename D>
auto* BoolArrayField(D& d, int i) {
    switch (i) {
        case 2: return &d.bodyStates;
        case 3: return &d.legStates;
        case 12: return &d.targetStates;
        case 13: return &d.vineGroupStates;
        case 14: return &d.stoneStates;
        case 15: return &d.itemPickerStates;
        case 19: return &d.mapMask;
        default: return &d.markMask;
    }
}
template <typename D>
auto* FloatArrayField(D& d, int i) {
    return i == 16 ? &d.itemPickerPositionsX : &d.itemPickerPositionsY;
}

// Record and type codes of the stream format, as far as the writer uses them.
constexpr uint8_t kRecordHeader = 0, kRecordClassWithId = 1, kRecordClassWithMembersAndTypes = 5,
                  kRecordBinaryArray = 7, kRecordMemberReference = 9, kRecordObjectNull = 10,
                  kRecordMessageEnd = 11, kRecordBinaryLibrary = 12, kRecordArraySinglePrimitive = 15;
constexpr uint8_t kTypePrimitive = 0, kTypeClass = 4, kTypePrimitiveArray = 7;
constexpr uint8_t kPrimBoolean = 1, kPrimInt32 = 8, kPrimSingle = 11;
constexpr int32_t kRootId = 1, kLibraryId = 2, kFirstArrayId = 3;

class Writer {
public:
    std::vector<uint8_t> bytes;

    void U8(uint8_t v) { bytes.push_back(v); }
    /// Room for `n` more bytes, written through the returned pointer.
    uint8_t* Grow(size_t n) {
        bytes.resize(bytes.size() + n);
        return bytes.data() + bytes.size() - n;
    }
    void I32(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    void F32(float v) { I32(static_cast<int32_t>(std::bit_cast<uint32_t>(v))); }
    void String(std::string_view s) {
        auto length = static_cast<uint32_t>(s.size());
        do {
            uint8_t b = length & 0x7F;
            length >>= 7;
            if (length) b |= 0x80;
            U8(b);
        } while (length);
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
};

size_t ArrayBytes(const SaveData& d) {
    size_t n = 0;
    auto add = [&](const auto& a, size_t each) {
        if (a) n += 16 + a->size() * each;
    };
    add(d.bodyStates, 1), add(d.legStates, 1), add(d.itemTypes, 9), add(d.targetStates, 1);
    add(d.vineGroupStates, 1), add(d.stoneStates, 1), add(d.itemPickerStates, 1);
    add(d.itemPickerPositionsX, 4), add(d.itemPickerPositionsY, 4), add(d.mapMask, 1), add(d.markMask, 1);
    add(d.unlockedHints, 4);
    return n;
}

bool IsPresent(const SaveData& d, int i) {
    switch (kFieldKinds[i]) {
        case FieldKind::BoolArray: return BoolArrayField(d, i)->has_value();
        case FieldKind::FloatArray: return FloatArrayField(d, i)->has_value();
        case FieldKind::IntArray: return d.unlockedHints.has_value();
        case FieldKind::ItemTypeArray: return d.itemTypes.has_value();
        default: return false;
    }
}

// ---- reading -------------------------------------------------------------------------

struct Binder {
    const NrbfGraph& graph;
    std::string error;

    bool Fail(std::string_view field, const std::string& why) {
        error = "member \"" + std::string(field) + "\": " + why;
        return false;
    }

    // The declared type of a member must agree with the field it fills.
    bool DeclaredTypeFits(const NrbfTypeInfo& type, FieldKind kind) {
        // A member declared Object holds a record of any kind; the value itself is checked later.
        if (type.binaryType == NrbfBinaryType::Object) return true;
        switch (kind) {
            case FieldKind::Float: return type.binaryType == NrbfBinaryType::Primitive && type.primitive == NrbfPrimitive::Single;
            case FieldKind::Int: return type.binaryType == NrbfBinaryType::Primitive && type.primitive == NrbfPrimitive::Int32;
            case FieldKind::Bool: return type.binaryType == NrbfBinaryType::Primitive && type.primitive == NrbfPrimitive::Boolean;
            case FieldKind::BoolArray: return type.binaryType == NrbfBinaryType::PrimitiveArray && type.primitive == NrbfPrimitive::Boolean;
            case FieldKind::FloatArray: return type.binaryType == NrbfBinaryType::PrimitiveArray && type.primitive == NrbfPrimitive::Single;
            case FieldKind::IntArray: return type.binaryType == NrbfBinaryType::PrimitiveArray && type.primitive == NrbfPrimitive::Int32;
            case FieldKind::ItemTypeArray:
                return (type.binaryType == NrbfBinaryType::Class || type.binaryType == NrbfBinaryType::SystemClass) &&
                       type.className == "ItemType[]";
        }
        return false;
    }

    bool Scalar(std::string_view field, const NrbfValue& value, NrbfPrimitive want, uint64_t& bits) {
        if (value.kind != NrbfValue::Kind::Primitive || value.primitive != want) return Fail(field, "not a value of the field's type");
        bits = value.bits;
        return true;
    }

    // Resolves an array member: absent when null, else the array object.
    bool ArrayObject(std::string_view field, const NrbfValue& value, const NrbfObject*& out) {
        out = nullptr;
        if (value.kind == NrbfValue::Kind::Null) return true;
        if (value.kind != NrbfValue::Kind::Object) return Fail(field, "not an array");
        out = graph.Find(value.id);
        if (!out || (out->kind != NrbfObject::Kind::PrimitiveArray && out->kind != NrbfObject::Kind::ObjectArray)) {
            return Fail(field, "not an array");
        }
        if (!out->singleDimension) return Fail(field, "not a one-dimensional array");
        return true;
    }

    template <typename T>
    bool PrimitiveArray(std::string_view field, const NrbfValue& value, NrbfPrimitive want, SaveArray<T>& out) {
        const NrbfObject* array = nullptr;
        if (!ArrayObject(field, value, array)) return false;
        if (!array) {
            out.reset();
            return true;
        }
        if (array->kind != NrbfObject::Kind::PrimitiveArray || array->elementType.primitive != want) {
            return Fail(field, "an array of the wrong element type");
        }
        const auto length = static_cast<size_t>(array->length);
        if constexpr (std::is_same_v<T, bool>) {
            // The reader has checked that every byte is 0 or 1.
            std::vector<bool> flags(length);
            auto it = flags.begin();
            for (size_t i = 0; i < length; ++i, ++it) {
                if (array->raw[i]) *it = true;
            }
            out = std::move(flags);
        } else {
            std::vector<T> elements(length);
            for (size_t i = 0; i < elements.size(); ++i) {
                uint32_t u = 0;
                std::memcpy(&u, array->raw.data() + i * 4, 4);
                if constexpr (std::endian::native == std::endian::big) u = __builtin_bswap32(u);
                elements[i] = std::bit_cast<T>(u);
            }
            out = std::move(elements);
        }
        return true;
    }

    // An ItemType element: a boxed enum, i.e. an "ItemType" class object whose "value__" is an Int32.
    bool ItemTypeElement(std::string_view field, const NrbfValue& value, ItemType& out) {
        if (value.kind != NrbfValue::Kind::Object) return Fail(field, "an element that is not an ItemType value");
        const NrbfObject* element = graph.Find(value.id);
        if (!element || element->kind != NrbfObject::Kind::Class || graph.ClassOf(*element).name != "ItemType") {
            return Fail(field, "an element that is not an ItemType value");
        }
        const NrbfClassInfo& info = graph.ClassOf(*element);
        out = ItemType::None;
        for (size_t m = 0; m < info.memberNames.size(); ++m) {
            if (info.memberNames[m] != "value__") continue;
            const NrbfValue& v = element->members[m];
            if (v.kind != NrbfValue::Kind::Primitive || v.primitive != NrbfPrimitive::Int32) {
                return Fail(field, "an ItemType value that is not a 32-bit integer");
            }
            out = static_cast<ItemType>(static_cast<int32_t>(static_cast<uint32_t>(v.bits)));
        }
        return true;
    }

    bool ItemTypes(std::string_view field, const NrbfValue& value, SaveArray<ItemType>& out) {
        const NrbfObject* array = nullptr;
        if (!ArrayObject(field, value, array)) return false;
        if (!array) {
            out.reset();
            return true;
        }
        const NrbfTypeInfo& type = array->elementType;
        if (array->kind != NrbfObject::Kind::ObjectArray ||
            (type.binaryType != NrbfBinaryType::Class && type.binaryType != NrbfBinaryType::SystemClass) ||
            type.className != "ItemType") {
            return Fail(field, "not an array of ItemType");
        }
        // Elements of a value-type array are never null, so each took a record of its own
        // and the element count is bounded by the stream.
        std::vector<ItemType> elements;
        elements.reserve(array->elements.size());
        for (const NrbfValue& element : array->elements) {
            ItemType item = ItemType::None;
            if (!ItemTypeElement(field, element, item)) return false;
            elements.push_back(item);
        }
        out = std::move(elements);
        return true;
    }

    bool Bind(const NrbfObject& root, SaveData& data) {
        const NrbfClassInfo& info = graph.ClassOf(root);
        for (size_t m = 0; m < info.memberNames.size(); ++m) {
            const std::string_view name = info.memberNames[m];
            int field = -1;
            for (int i = 0; i < SaveData::fieldCount; ++i) {
                if (SaveData::fieldNames[static_cast<size_t>(i)] == name) field = i;
            }
            if (field < 0) continue;  // a member this version does not know
            const FieldKind kind = kFieldKinds[field];
            if (info.hasTypes && !DeclaredTypeFits(info.memberTypes[m], kind)) return Fail(name, "declared with another type");
            const NrbfValue& value = root.members[m];
            uint64_t bits = 0;
            switch (kind) {
                case FieldKind::Float:
                    if (!Scalar(name, value, NrbfPrimitive::Single, bits)) return false;
                    *FloatField(data, field) = std::bit_cast<float>(static_cast<uint32_t>(bits));
                    break;
                case FieldKind::Int:
                    if (!Scalar(name, value, NrbfPrimitive::Int32, bits)) return false;
                    *IntField(data, field) = static_cast<int32_t>(static_cast<uint32_t>(bits));
                    break;
                case FieldKind::Bool:
                    if (!Scalar(name, value, NrbfPrimitive::Boolean, bits)) return false;
                    *BoolField(data, field) = bits != 0;
                    break;
                case FieldKind::BoolArray:
                    if (!PrimitiveArray(name, value, NrbfPrimitive::Boolean, *BoolArrayField(data, field))) return false;
                    break;
                case FieldKind::FloatArray:
                    if (!PrimitiveArray(name, value, NrbfPrimitive::Single, *FloatArrayField(data, field))) return false;
                    break;
                case FieldKind::IntArray:
                    if (!PrimitiveArray(name, value, NrbfPrimitive::Int32, data.unlockedHints)) return false;
                    break;
                case FieldKind::ItemTypeArray:
                    if (!ItemTypes(name, value, data.itemTypes)) return false;
                    break;
            }
        }
        return true;
    }
};

}  // namespace

std::vector<uint8_t> SaveDataSerializer::Serialize(const SaveData& data) {
    Writer w;
    w.bytes.reserve(1024 + ArrayBytes(data));

    w.U8(kRecordHeader);
    w.I32(kRootId);
    w.I32(-1);
    w.I32(1);
    w.I32(0);

    w.U8(kRecordBinaryLibrary);
    w.I32(kLibraryId);
    w.String(libraryName);

    w.U8(kRecordClassWithMembersAndTypes);
    w.I32(kRootId);
    w.String("SaveData");
    w.I32(SaveData::fieldCount);
    for (const std::string_view name : SaveData::fieldNames) w.String(name);
    for (const FieldKind kind : kFieldKinds) {
        switch (kind) {
            case FieldKind::Float:
            case FieldKind::Int:
            case FieldKind::Bool: w.U8(kTypePrimitive); break;
            case FieldKind::ItemTypeArray: w.U8(kTypeClass); break;
            default: w.U8(kTypePrimitiveArray); break;
        }
    }
    for (const FieldKind kind : kFieldKinds) {
        switch (kind) {
            case FieldKind::Float:
            case FieldKind::FloatArray: w.U8(kPrimSingle); break;
            case FieldKind::Int:
            case FieldKind::IntArray: w.U8(kPrimInt32); break;
            case FieldKind::Bool:
            case FieldKind::BoolArray: w.U8(kPrimBoolean); break;
            case FieldKind::ItemTypeArray:
                w.String("ItemType[]");
                w.I32(kLibraryId);
                break;
        }
    }
    w.I32(kLibraryId);

    // Member values; each present array gets the next id in member order.
    int32_t nextId = kFirstArrayId;
    for (int i = 0; i < SaveData::fieldCount; ++i) {
        switch (kFieldKinds[i]) {
            case FieldKind::Float: w.F32(*FloatField(data, i)); break;
            case FieldKind::Int: w.I32(*IntField(data, i)); break;
            case FieldKind::Bool: w.U8(*BoolField(data, i) ? 1 : 0); break;
            default:
                if (IsPresent(data, i)) {
                    w.U8(kRecordMemberReference);
                    w.I32(nextId++);
                } else {
                    w.U8(kRecordObjectNull);
                }
                break;
        }
    }

    // The arrays, in the order the members referred to them. Boxed ItemType elements take
    // negative ids after the arrays', as the reference formatter numbers value-type boxes.
    int32_t arrayId = kFirstArrayId;
    int32_t boxId = nextId;
    auto primitiveHeader = [&](size_t length, uint8_t primitive) {
        w.U8(kRecordArraySinglePrimitive);
        w.I32(arrayId++);
        w.I32(static_cast<int32_t>(length));
        w.U8(primitive);
    };
    for (int i = 0; i < SaveData::fieldCount; ++i) {
        if (!IsPresent(data, i)) continue;
        switch (kFieldKinds[i]) {
            case FieldKind::BoolArray: {
                const auto& a = **BoolArrayField(data, i);
                primitiveHeader(a.size(), kPrimBoolean);
                // Iterating is much cheaper than indexing a packed bool vector.
                uint8_t* out = w.Grow(a.size());
                for (const bool b : a) *out++ = b ? 1 : 0;
                break;
            }
            case FieldKind::FloatArray: {
                const auto& a = **FloatArrayField(data, i);
                primitiveHeader(a.size(), kPrimSingle);
                for (const float f : a) w.F32(f);
                break;
            }
            case FieldKind::IntArray: {
                const auto& a = *data.unlockedHints;
                primitiveHeader(a.size(), kPrimInt32);
                for (const int32_t v : a) w.I32(v);
                break;
            }
            case FieldKind::ItemTypeArray: {
                const auto& a = *data.itemTypes;
                w.U8(kRecordBinaryArray);
                w.I32(arrayId++);
                w.U8(0);  // single-dimensional
                w.I32(1);
                w.I32(static_cast<int32_t>(a.size()));
                w.U8(kTypeClass);
                w.String("ItemType");
                w.I32(kLibraryId);
                int32_t metadataId = 0;
                for (size_t e = 0; e < a.size(); ++e) {
                    const int32_t id = -(boxId++);
                    if (e == 0) {
                        metadataId = id;
                        w.U8(kRecordClassWithMembersAndTypes);
                        w.I32(id);
                        w.String("ItemType");
                        w.I32(1);
                        w.String("value__");
                        w.U8(kTypePrimitive);
                        w.U8(kPrimInt32);
                        w.I32(kLibraryId);
                    } else {
                        w.U8(kRecordClassWithId);
                        w.I32(id);
                        w.I32(metadataId);
                    }
                    w.I32(static_cast<int32_t>(a[e]));
                }
                break;
            }
            default: break;
        }
    }
    w.U8(kRecordMessageEnd);
    return std::move(w.bytes);
}

SaveDecodeResult SaveDataSerializer::Deserialize(std::span<const uint8_t> bytes) {
    SaveDecodeResult result;
    NrbfGraph graph;
    if (!NrbfRecordReader::Parse(bytes, graph, result.error)) {
        result.status = SaveDecodeStatus::Invalid;
        return result;
    }
    const NrbfObject* root = graph.Find(graph.rootId);
    if (root->kind != NrbfObject::Kind::Class || graph.ClassOf(*root).name != "SaveData") {
        result.status = SaveDecodeStatus::NotSaveData;
        result.error = "the root object is not a SaveData";
        return result;
    }
    Binder binder{graph, {}};
    SaveData data;
    if (!binder.Bind(*root, data)) {
        result.status = SaveDecodeStatus::Invalid;
        result.error = std::move(binder.error);
        return result;
    }
    result.status = SaveDecodeStatus::Ok;
    result.data = std::move(data);
    return result;
}

}  // namespace quibo
