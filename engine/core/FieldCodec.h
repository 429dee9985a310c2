#pragma once
// How a field's value is read from and written to scene data (JSON). Specialise
// FieldCodec<T> beside a type to make it usable as a tunable field.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"

namespace quibo {

class Object;
class Component;

/// Bad scene data: the message already names file, object path and field.
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Resolves object references once every object of a file or template exists.
class ReferenceResolver {
public:
    virtual ~ReferenceResolver() = default;
    /// `value` is the reference as written; `assign` receives the object (never null).
    virtual void ResolveObject(const nlohmann::json& value, std::function<void(Object&)> assign,
                               const struct LoadContext& ctx) = 0;
};

struct LoadContext {
    std::string file;
    std::string objectPath;
    std::string field;
    ReferenceResolver* resolver = nullptr;

    std::string Where() const {
        std::string w = file.empty() ? "(data)" : file;
        if (!objectPath.empty()) w += ": " + objectPath;
        if (!field.empty()) w += ": " + field;
        return w;
    }
    [[noreturn]] void Fail(const std::string& message) const { throw LoadError(Where() + ": " + message); }
    /// In a component check, where `field` is the component type's name: fails at "Type.member".
    [[noreturn]] void FailAt(const std::string& member, const std::string& message) const {
        LoadContext at = *this;
        at.field += "." + member;
        at.Fail(message);
    }
};

struct SaveContext {
    /// How an object reference is written; by default its path from the scene root.
    std::function<nlohmann::json(const Object*)> writeObjectRef;
};

nlohmann::json WriteObjectRefDefault(const Object* object, SaveContext& ctx);
std::string JsonTypeName(const nlohmann::json& j);

template <class T, class Enable = void>
struct FieldCodec;  // no default: an unsupported field type fails to compile at registration

// Enumerations: names for them may be given by specialising EnumNames<E>.
template <class E>
struct EnumNames {
    static constexpr const char* const* names = nullptr;
    static constexpr int count = 0;
};

template <>
struct FieldCodec<bool> {
    static nlohmann::json Write(const bool& v, SaveContext&) { return v; }
    static void Read(bool& v, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_boolean()) ctx.Fail("expected a boolean, got " + JsonTypeName(j));
        v = j.get<bool>();
    }
};

/// No number in scene data is bigger than this, in world units or any other: far past any
/// level's extent, and far below where the physics engine's arithmetic breaks down.
inline constexpr double kWorldBound = 1e6;

/// A number from scene data: finite and within the world bound, else a LoadError.
inline double ReadNumber(const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_number()) ctx.Fail("expected a number, got " + JsonTypeName(j));
    const double d = j.get<double>();
    if (!std::isfinite(d)) ctx.Fail("expected a finite number");
    if (std::abs(d) > kWorldBound) ctx.Fail(j.dump() + " is beyond the world bound (magnitude at most 1e6)");
    return d;
}
inline float ReadFloat(const nlohmann::json& j, LoadContext& ctx) { return static_cast<float>(ReadNumber(j, ctx)); }

/// A whole number from scene data that fits T, else a LoadError (never a cast out of range).
template <class T>
T ReadInteger(const nlohmann::json& j, LoadContext& ctx) {
    static_assert(std::is_integral_v<T>);
    if (!j.is_number()) ctx.Fail("expected a number, got " + JsonTypeName(j));
    const auto outOfRange = [&] {
        ctx.Fail(j.dump() + " is out of range (" + std::to_string(std::numeric_limits<T>::min()) + " to " +
                 std::to_string(std::numeric_limits<T>::max()) + ")");
    };
    if (j.is_number_unsigned()) {
        const uint64_t u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) outOfRange();
        return static_cast<T>(u);
    }
    if (j.is_number_integer()) {
        const int64_t i = j.get<int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            if (i < 0) outOfRange();
        } else {
            if (i < static_cast<int64_t>(std::numeric_limits<T>::min())) outOfRange();
        }
        if (i > 0 && static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<T>::max())) outOfRange();
        return static_cast<T>(i);
    }
    const double d = j.get<double>();
    if (!std::isfinite(d) || d != std::floor(d)) ctx.Fail("expected an integer");
    // Compared as doubles: both limits of every integer type up to 64 bits are exact or round outward.
    if (d < static_cast<double>(std::numeric_limits<T>::min()) || d >= static_cast<double>(std::numeric_limits<T>::max()) + 1.0)
        outOfRange();
    return static_cast<T>(d);
}

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static nlohmann::json Write(const T& v, SaveContext&) { return v; }
    static void Read(T& v, const nlohmann::json& j, LoadContext& ctx) {
        if constexpr (std::is_integral_v<T>) v = ReadInteger<T>(j, ctx);
        else v = static_cast<T>(ReadNumber(j, ctx));
    }
};

template <>
struct FieldCodec<std::string> {
    static nlohmann::json Write(const std::string& v, SaveContext&) { return v; }
    static void Read(std::string& v, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_string()) ctx.Fail("expected a string, got " + JsonTypeName(j));
        v = j.get<std::string>();
    }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static nlohmann::json Write(const E& v, SaveContext&) {
        int i = static_cast<int>(v);
        if (EnumNames<E>::names && i >= 0 && i < EnumNames<E>::count) return EnumNames<E>::names[i];
        return i;
    }
    static void Read(E& v, const nlohmann::json& j, LoadContext& ctx) {
        if (j.is_number()) {
            const int i = ReadInteger<int>(j, ctx);
            // A named enumeration has exactly its named values.
            if (EnumNames<E>::names && (i < 0 || i >= EnumNames<E>::count))
                ctx.Fail(std::to_string(i) + " is not a value of this enumeration (0 to " +
                         std::to_string(EnumNames<E>::count - 1) + ")");
            v = static_cast<E>(i);
            return;
        }
        if (j.is_string() && EnumNames<E>::names) {
            for (int i = 0; i < EnumNames<E>::count; ++i)
                if (j.get<std::string>() == EnumNames<E>::names[i]) {
                    v = static_cast<E>(i);
                    return;
                }
            ctx.Fail("unknown value \"" + j.get<std::string>() + "\"");
        }
        ctx.Fail("expected an enumeration value, got " + JsonTypeName(j));
    }
};

template <>
struct FieldCodec<Vec2> {
    static nlohmann::json Write(const Vec2& v, SaveContext&) { return {v.x, v.y}; }
    static void Read(Vec2& v, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) ctx.Fail("expected [x, y]");
        v = {ReadFloat(j[0], ctx), ReadFloat(j[1], ctx)};
    }
};

template <>
struct FieldCodec<Vec3> {
    static nlohmann::json Write(const Vec3& v, SaveContext&) { return {v.x, v.y, v.z}; }
    static void Read(Vec3& v, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_array() || j.size() < 2 || j.size() > 3) ctx.Fail("expected [x, y] or [x, y, z]");
        for (const auto& e : j)
            if (!e.is_number()) ctx.Fail("expected numbers in [x, y, z]");
        v = {ReadFloat(j[0], ctx), ReadFloat(j[1], ctx), j.size() == 3 ? ReadFloat(j[2], ctx) : 0.0f};
    }
};

Color ParseColor(const nlohmann::json& j, LoadContext& ctx);

template <>
struct FieldCodec<Color> {
    static nlohmann::json Write(const Color& c, SaveContext&) { return {c.r, c.g, c.b, c.a}; }
    static void Read(Color& c, const nlohmann::json& j, LoadContext& ctx) { c = ParseColor(j, ctx); }
};

template <>
struct FieldCodec<LayerMask> {
    static nlohmann::json Write(const LayerMask& m, SaveContext&);
    static void Read(LayerMask& m, const nlohmann::json& j, LoadContext& ctx);
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static nlohmann::json Write(const std::vector<T>& v, SaveContext& ctx) {
        nlohmann::json a = nlohmann::json::array();
        for (const auto& e : v) a.push_back(FieldCodec<T>::Write(e, ctx));
        return a;
    }
    static void Read(std::vector<T>& v, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_array()) ctx.Fail("expected an array, got " + JsonTypeName(j));
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            LoadContext element = ctx;
            element.field = ctx.field + "[" + std::to_string(i) + "]";
            FieldCodec<T>::Read(v[i], j[i], element);
        }
    }
};

// References to objects or to a component (the first of that type on the referenced object).
template <class T>
struct FieldCodec<Ref<T>> {
    static nlohmann::json Write(const Ref<T>& r, SaveContext& ctx) {
        const T* t = r.Get();
        if (!t) return nullptr;
        const Object* o;
        if constexpr (std::is_same_v<T, Object>) o = t;
        else o = &t->GetObject();
        return ctx.writeObjectRef ? ctx.writeObjectRef(o) : WriteObjectRefDefault(o, ctx);
    }
    static void Read(Ref<T>& r, const nlohmann::json& j, LoadContext& ctx) {
        r.Reset();
        if (j.is_null()) return;
        if (!ctx.resolver) ctx.Fail("references cannot be resolved here");
        LoadContext saved = ctx;
        ctx.resolver->ResolveObject(
            j,
            [&r, saved](Object& o) {
                if constexpr (std::is_same_v<T, Object>) {
                    r = Ref<Object>(&o);
                } else {
                    T* c = o.GetComponent<T>();
                    if (!c) saved.Fail("the referenced object has no component of the field's type");
                    r = Ref<T>(c);
                }
            },
            saved);
    }
};

}  // namespace quibo
