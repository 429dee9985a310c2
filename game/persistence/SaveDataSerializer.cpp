/*
 * Writes a save record as one binary serialization stream and reads such a stream back. Writing
 * puts the class record first, where a present array is only an id, and then the array records in
 * the same field order, so the ids of both passes agree. Reading lets NrbfRecordReader turn the
 * bytes into an object graph, checks the root's class, and has a Binder match the root's members
 * to fields by name. The graph views the input bytes, so they must stay in place until binding is
 * done; the finished record owns its data.
 */
#include "game/persistence/SaveDataSerializer.h"

#include <bit>
#include <cstring>
#include <type_traits>

#include "game/persistence/NrbfRecordReader.h"

namespace quibo {

namespace {

// The shape of a field in the stream: it selects the type declared on writing and the type
// accepted on reading.
enum class FieldKind { Float, Int, Bool, BoolArray, FloatArray, IntArray, ItemTypeArray };

// The member type table: how each field type is declared in the stream.
template <typename T> constexpr FieldKind kindOf = FieldKind::Float;
// A type without a specialisation counts as Float through the primary template, so a new field
// type needs its own line here.
template <> constexpr FieldKind kindOf<int32_t> = FieldKind::Int;
template <> constexpr FieldKind kindOf<bool> = FieldKind::Bool;
template <> constexpr FieldKind kindOf<SaveArray<bool>> = FieldKind::BoolArray;
template <> constexpr FieldKind kindOf<SaveArray<float>> = FieldKind::FloatArray;
template <> constexpr FieldKind kindOf<SaveArray<int32_t>> = FieldKind::IntArray;
template <> constexpr FieldKind kindOf<SaveArray<ItemType>> = FieldKind::ItemTypeArray;
template <typename Field> constexpr FieldKind KindOf(const Field&) { return kindOf<typename Field::Type>; }
template <typename T> constexpr bool isArray = false;
// Marks the fields whose contents are written as separate records after the class record.
template <typename T> constexpr bool isArray<SaveArray<T>> = true;

// The root and the library take ids 1 and 2, and arrays count up from 3, so that they never share
// an id.
constexpr int32_t kRootId = 1, kLibraryId = 2, kFirstArrayId = 3;

uint8_t Code(nrbf_record::RecordType r) { return static_cast<uint8_t>(r); }
uint8_t Code(NrbfBinaryType t) { return static_cast<uint8_t>(t); }
uint8_t Code(NrbfPrimitive p) { return static_cast<uint8_t>(p); }

// Appends values to the caller's vector, which must outlive the writer.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : bytes(out) {}
    std::vector<uint8_t>& bytes;

    void U8(uint8_t v) { bytes.push_back(v); }
    /// Room for `n` more bytes, written through the returned pointer.
    uint8_t* Grow(size_t n) {
        // The returned pointer holds only until the next append, which may move the buffer.
        bytes.resize(bytes.size() + n);
        return bytes.data() + bytes.size() - n;
    }
    void I32(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        // Shifting puts the low byte first whatever the host's byte order: 1024 becomes 00 04 00
        // 00.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    void F32(float v) { I32(static_cast<int32_t>(std::bit_cast<uint32_t>(v))); }
    void String(std::string_view s) {
        auto length = static_cast<uint32_t>(s.size());
        // The length goes out in groups of seven bits, lowest first, with the high bit set while
        // more follow: 200 becomes C8 01. The test comes last so that an empty string still writes
        // its single 0 byte.
        do {
            uint8_t b = length & 0x7F;
            length >>= 7;
            if (length) b |= 0x80;
            U8(b);
        } while (length);
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
};

// An estimate used only for reserving; the vector still grows if more is needed. A present mask of
// 4096 flags counts as 16 + 4096 = 4112 bytes, and an absent array counts as nothing.
size_t ArrayBytes(const SaveData& d) {
    size_t n = 0;
    ForEachSaveField([&](int, const auto& field) {
        using T = typename std::remove_cvref_t<decltype(field)>::Type;
        if constexpr (isArray<T>) {
            const T& a = d.*field.member;
            const size_t each = kindOf<T> == FieldKind::ItemTypeArray ? 9 : kindOf<T> == FieldKind::BoolArray ? 1 : 4;
            if (a) n += 16 + a->size() * each;
        }
    });
    return n;
}

// ---- reading -------------------------------------------------------------------------

struct Binder {
    const NrbfGraph& graph;
    std::string error;

    // Returns false in every case, so a check can record its message and give up in one statement.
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
            // Arrays of ItemType are declared by class name. The writer emits Class, but a
            // SystemClass declaration with the same name is taken too.
            case FieldKind::ItemTypeArray:
                return (type.binaryType == NrbfBinaryType::Class || type.binaryType == NrbfBinaryType::SystemClass) &&
                       type.className == "ItemType[]";
        }
        return false;
    }

    // The primitive type must match exactly, with no widening: an Int16 value does not fill an
    // Int32 field. The caller narrows the raw bits to the field's type.
    bool Scalar(std::string_view field, const NrbfValue& value, NrbfPrimitive want, uint64_t& bits) {
        if (value.kind != NrbfValue::Kind::Primitive || value.primitive != want) return Fail(field, "not a value of the field's type");
        bits = value.bits;
        return true;
    }

    // Resolves an array member: absent when null, else the array object.
    bool ArrayObject(std::string_view field, const NrbfValue& value, const NrbfObject*& out) {
        // Returning true with `out` still null means that the array is absent; callers must test
        // for that before using the pointer.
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

    // Fills `out` only once the kind, dimension and element type have been checked, so a refused
    // array leaves it as it was.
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
            // The vector starts out all false, so only the true flags need a write.
            auto it = flags.begin();
            for (size_t i = 0; i < length; ++i, ++it) {
                if (array->raw[i]) *it = true;
            }
            out = std::move(flags);
        } else {
            std::vector<T> elements(length);
            for (size_t i = 0; i < elements.size(); ++i) {
                uint32_t u = 0;
                // The packed elements may sit at any address within the stream, so they are copied
                // out rather than read through a cast pointer. Element i starts at byte i * 4,
                // since the types that reach this branch are float and int32_t.
                std::memcpy(&u, array->raw.data() + i * 4, 4);
                // The stream is little-endian, so a big-endian host has to swap the bytes.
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
        // This value stands if the class has no member called "value__".
        out = ItemType::None;
        for (size_t m = 0; m < info.memberNames.size(); ++m) {
            if (info.memberNames[m] != "value__") continue;
            // Members run parallel to the class's member names, so one index serves both.
            const NrbfValue& v = element->members[m];
            if (v.kind != NrbfValue::Kind::Primitive || v.primitive != NrbfPrimitive::Int32) {
                return Fail(field, "an ItemType value that is not a 32-bit integer");
            }
            // The low 32 bits are taken first and then read as signed, so 0xFFFFFFFF becomes -1.
            // Numbers that have no item name are kept as they are.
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
        // An absent array has already returned, so this tests a real one. Its element class is
        // "ItemType", whereas the member that refers to it is declared as "ItemType[]".
        if (array->kind != NrbfObject::Kind::ObjectArray ||
            (type.binaryType != NrbfBinaryType::Class && type.binaryType != NrbfBinaryType::SystemClass) ||
            type.className != "ItemType") {
            return Fail(field, "not an array of ItemType");
        }
        // Elements of a value-type array are never null, so each took a record of its own
        // and the element count is bounded by the stream.
        std::vector<ItemType> elements;
        elements.reserve(array->elements.size());
        // A run of nulls is a single entry here, and ItemTypeElement refuses it because it is not
        // an object.
        for (const NrbfValue& element : array->elements) {
            ItemType item = ItemType::None;
            if (!ItemTypeElement(field, element, item)) return false;
            elements.push_back(item);
        }
        out = std::move(elements);
        return true;
    }

    // The branch is chosen at compile time from the field's type, so each field gets only the
    // conversion that suits it.
    template <typename Field>
    bool BindField(const Field& field, const NrbfValue& value, SaveData& data) {
        using T = typename Field::Type;
        const std::string_view name = field.name;
        T& out = data.*field.member;
        uint64_t bits = 0;
        if constexpr (std::is_same_v<T, float>) {
            if (!Scalar(name, value, NrbfPrimitive::Single, bits)) return false;
            out = std::bit_cast<float>(static_cast<uint32_t>(bits));
        } else if constexpr (std::is_same_v<T, int32_t>) {
            if (!Scalar(name, value, NrbfPrimitive::Int32, bits)) return false;
            out = static_cast<int32_t>(static_cast<uint32_t>(bits));
        } else if constexpr (std::is_same_v<T, bool>) {
            if (!Scalar(name, value, NrbfPrimitive::Boolean, bits)) return false;
            out = bits != 0;
        } else if constexpr (std::is_same_v<T, SaveArray<bool>>) {
            return PrimitiveArray(name, value, NrbfPrimitive::Boolean, out);
        } else if constexpr (std::is_same_v<T, SaveArray<float>>) {
            return PrimitiveArray(name, value, NrbfPrimitive::Single, out);
        } else if constexpr (std::is_same_v<T, SaveArray<int32_t>>) {
            return PrimitiveArray(name, value, NrbfPrimitive::Int32, out);
        } else {
            // Stops the build when a field of a new type is added to the record without a branch
            // here.
            static_assert(std::is_same_v<T, SaveArray<ItemType>>, "a field type the slot file cannot hold");
            return ItemTypes(name, value, out);
        }
        return true;
    }

    // Matching goes by name, so the order of the members in the stream does not matter. A field
    // that the stream lacks keeps the value it already has in `data`, and the first member that
    // does not fit ends the binding.
    bool Bind(const NrbfObject& root, SaveData& data) {
        const NrbfClassInfo& info = graph.ClassOf(root);
        for (size_t m = 0; m < info.memberNames.size(); ++m) {
            const std::string_view name = info.memberNames[m];
            // A member this version does not know is passed over.
            const bool ok = ForEachSaveField([&](int, const auto& field) {
                // Returning true here means "go on to the next field", so a name that matches no
                // field passes through the whole walk and counts as success.
                if (field.name != name) return true;
                // Some class records carry no member types. The declaration check is then skipped,
                // and the value's own type is still tested in BindField.
                if (info.hasTypes && !DeclaredTypeFits(info.memberTypes[m], KindOf(field))) return Fail(name, "declared with another type");
                return BindField(field, root.members[m], data);
            });
            if (!ok) return false;
        }
        return true;
    }
};

}  // namespace

std::vector<uint8_t> SaveDataSerializer::Serialize(const SaveData& data) {
    std::vector<uint8_t> bytes;
    SerializeInto(data, bytes);
    return bytes;
}

void SaveDataSerializer::SerializeInto(const SaveData& data, std::vector<uint8_t>& out) {
    // Clearing keeps the vector's capacity, so a caller that passes the same buffer again can
    // avoid a new allocation.
    out.clear();
    out.reserve(1024 + ArrayBytes(data));
    Writer w(out);

    using namespace nrbf_record;
    w.U8(Code(kHeader));
    // Must equal the id of the class record below, because Deserialize finds the root object
    // through it.
    w.I32(kRootId);
    w.I32(-1);
    w.I32(1);
    w.I32(0);

    // Defines the library id that the class records and the ItemType declarations refer to.
    w.U8(Code(kBinaryLibrary));
    w.I32(kLibraryId);
    w.String(libraryName);

    w.U8(Code(kClassWithMembersAndTypes));
    w.I32(kRootId);
    w.String("SaveData");
    w.I32(SaveData::fieldCount);
    // The class metadata is stored by column: all names, then all type codes, then all type
    // details. The three walks must keep the same order, or a name would be paired with another
    // field's type.
    ForEachSaveField([&](int, const auto& field) { w.String(field.name); });
    ForEachSaveField([&](int, const auto& field) {
        switch (KindOf(field)) {
            case FieldKind::Float:
            case FieldKind::Int:
            case FieldKind::Bool: w.U8(Code(NrbfBinaryType::Primitive)); break;
            case FieldKind::ItemTypeArray: w.U8(Code(NrbfBinaryType::Class)); break;
            default: w.U8(Code(NrbfBinaryType::PrimitiveArray)); break;
        }
    });
    // Each kind adds a detail here: scalars their primitive type, primitive arrays that of their
    // elements, and the item array its class name and library.
    ForEachSaveField([&](int, const auto& field) {
        switch (KindOf(field)) {
            case FieldKind::Float:
            case FieldKind::FloatArray: w.U8(Code(NrbfPrimitive::Single)); break;
            case FieldKind::Int:
            case FieldKind::IntArray: w.U8(Code(NrbfPrimitive::Int32)); break;
            case FieldKind::Bool:
            case FieldKind::BoolArray: w.U8(Code(NrbfPrimitive::Boolean)); break;
            case FieldKind::ItemTypeArray:
                w.String("ItemType[]");
                w.I32(kLibraryId);
                break;
        }
    });
    w.I32(kLibraryId);

    // Member values; each present array gets the next id in member order.
    int32_t nextId = kFirstArrayId;
    ForEachSaveField([&](int, const auto& field) {
        using T = typename std::remove_cvref_t<decltype(field)>::Type;
        const T& v = data.*field.member;
        // Scalars are written bare, because their types were declared above. An array member
        // instead takes a whole record, either a reference or a null.
        if constexpr (std::is_same_v<T, float>) {
            w.F32(v);
        } else if constexpr (std::is_same_v<T, int32_t>) {
            w.I32(v);
        } else if constexpr (std::is_same_v<T, bool>) {
            w.U8(v ? 1 : 0);
        } else if (v.has_value()) {
            w.U8(Code(kMemberReference));
            // Only present arrays use up an id: if bodyStates is absent and legStates present,
            // legStates gets 3. The reference points forward to a record that is written further
            // down.
            w.I32(nextId++);
        } else {
            w.U8(Code(kObjectNull));
        }
    });

    // The arrays, in the order the members referred to them. Boxed ItemType elements take
    // negative ids after the arrays', as the reference formatter numbers value-type boxes.
    int32_t arrayId = kFirstArrayId;
    // Starts at the first id the arrays left free: with three arrays holding 3, 4 and 5, the first
    // box gets -6.
    int32_t boxId = nextId;
    // Takes the next array id as it writes, so it must be called exactly once for each primitive
    // array.
    auto primitiveHeader = [&](size_t length, NrbfPrimitive primitive) {
        w.U8(Code(kArraySinglePrimitive));
        w.I32(arrayId++);
        w.I32(static_cast<int32_t>(length));
        w.U8(Code(primitive));
    };
    ForEachSaveField([&](int, const auto& field) {
        using T = typename std::remove_cvref_t<decltype(field)>::Type;
        if constexpr (isArray<T>) {
            const T& present = data.*field.member;
            // Skips the same fields that were written as null above, which keeps `arrayId` in step
            // with the references. The visitor returns nothing, so the walk goes on to the next
            // field.
            if (!present) return;
            const auto& a = *present;
            if constexpr (std::is_same_v<T, SaveArray<bool>>) {
                primitiveHeader(a.size(), NrbfPrimitive::Boolean);
                // Iterating is much cheaper than indexing a packed bool vector.
                uint8_t* out = w.Grow(a.size());
                for (const bool b : a) *out++ = b ? 1 : 0;
            } else if constexpr (std::is_same_v<T, SaveArray<float>>) {
                primitiveHeader(a.size(), NrbfPrimitive::Single);
                for (const float f : a) w.F32(f);
            } else if constexpr (std::is_same_v<T, SaveArray<int32_t>>) {
                primitiveHeader(a.size(), NrbfPrimitive::Int32);
                for (const int32_t v : a) w.I32(v);
            } else {
                w.U8(Code(kBinaryArray));
                w.I32(arrayId++);
                w.U8(0);  // single-dimensional
                w.I32(1);
                // An empty array ends after its type details, as the element loop below then
                // writes nothing.
                w.I32(static_cast<int32_t>(a.size()));
                w.U8(Code(NrbfBinaryType::Class));
                w.String("ItemType");
                w.I32(kLibraryId);
                int32_t metadataId = 0;
                for (size_t e = 0; e < a.size(); ++e) {
                    const int32_t id = -(boxId++);
                    // The first box spells out the class, and later ones only name its id. With
                    // boxes -6, -7 and -8, the last two both give -6 as their metadata id and then
                    // their own value.
                    if (e == 0) {
                        metadataId = id;
                        w.U8(Code(kClassWithMembersAndTypes));
                        w.I32(id);
                        w.String("ItemType");
                        w.I32(1);
                        w.String("value__");
                        w.U8(Code(NrbfBinaryType::Primitive));
                        w.U8(Code(NrbfPrimitive::Int32));
                        w.I32(kLibraryId);
                    } else {
                        w.U8(Code(kClassWithId));
                        w.I32(id);
                        w.I32(metadataId);
                    }
                    w.I32(static_cast<int32_t>(a[e]));
                }
            }
        }
    });
    w.U8(Code(nrbf_record::kMessageEnd));
}

SaveDecodeResult SaveDataSerializer::Deserialize(std::span<const uint8_t> bytes) {
    SaveDecodeResult result;
    // Holds views into `bytes`, while the returned record holds copies, so the caller may drop the
    // bytes afterwards.
    NrbfGraph graph;
    if (!NrbfRecordReader::Parse(bytes, graph, result.error)) {
        result.status = SaveDecodeStatus::Invalid;
        return result;
    }
    const NrbfObject* root = graph.Find(graph.rootId);
    if (root->kind != NrbfObject::Kind::Class || graph.ClassOf(*root).name != "SaveData") {
        // A status of its own tells a well-formed stream that holds something else from one that
        // cannot be parsed or bound.
        result.status = SaveDecodeStatus::NotSaveData;
        result.error = "the root object is not a SaveData";
        return result;
    }
    Binder binder{graph, {}};
    // Bound into a local, so a failure partway through never puts a half-filled record in the
    // result.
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
