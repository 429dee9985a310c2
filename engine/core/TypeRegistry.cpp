/*
 * Holds the process-wide list of component types and the JSON codecs for object references,
 * colours and layer masks. Add appends a finished entry, and the lookups scan the list in
 * registration order, each under the same mutex. Entries are not removed here, so the pointers and
 * references handed out stay usable after the lock is released. The codecs report bad input
 * through the load context.
 */
#include "engine/core/TypeRegistry.h"

#include <mutex>

#include "engine/core/Layers.h"

namespace quibo {

namespace {
// Types are held by unique_ptr so that growing the vector moves the pointers and not the entries;
// references returned by Add and Find depend on that.
struct Registry {
    std::mutex mutex;
    std::vector<std::unique_ptr<ComponentType>> types;
};
Registry& Get() {
    // A function-local static is built on first use, so types can be registered during static
    // initialisation, whatever the order of the source files.
    static Registry r;
    return r;
}
}  // namespace

const ComponentType& TypeRegistry::Add(std::unique_ptr<ComponentType> type) {
    Registry& r = Get();
    std::lock_guard lock(r.mutex);
    r.types.push_back(std::move(type));
    return *r.types.back();
}

const ComponentType* TypeRegistry::Find(std::type_index type) {
    Registry& r = Get();
    std::lock_guard lock(r.mutex);
    for (const auto& t : r.types)
        if (t->type == type) return t.get();
    return nullptr;
}

const ComponentType* TypeRegistry::Find(std::string_view name) {
    Registry& r = Get();
    std::lock_guard lock(r.mutex);
    for (const auto& t : r.types)
        if (t->name == name) return t.get();
    return nullptr;
}

// Returns a copy of the list, so the caller can loop over it without holding the mutex and can
// call Find meanwhile.
std::vector<const ComponentType*> TypeRegistry::All() {
    Registry& r = Get();
    std::lock_guard lock(r.mutex);
    std::vector<const ComponentType*> out;
    for (const auto& t : r.types) out.push_back(t.get());
    return out;
}

// ---- codecs that need more than a header ----

std::string JsonTypeName(const nlohmann::json& j) { return j.type_name(); }

nlohmann::json WriteObjectRefDefault(const Object* object, SaveContext&) {
    if (!object) return nullptr;
    return object->Path();
}

// Needs ctx.Fail not to return, as no value follows the last call. The length check also keeps hex
// from indexing past the string. "#ff8000" gives 255/255 = 1, 128/255 = about 0.502 and 0, with
// alpha 1.
Color ParseColor(const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_string()) {
        // "#rrggbb" or "#rrggbbaa"
        std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        auto hex = [&](size_t at) {
            int v = 0;
            for (size_t i = at; i < at + 2; ++i) {
                char c = s[i];
                int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
                if (d < 0) ctx.Fail("bad hex digit in colour \"" + s + "\"");
                v = v * 16 + d;
            }
            return v / 255.0f;
        };
        return {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        for (const auto& e : j)
            if (!e.is_number()) ctx.Fail("expected numbers in [r, g, b, a]");
        return {ReadFloat(j[0], ctx), ReadFloat(j[1], ctx), ReadFloat(j[2], ctx), j.size() == 4 ? ReadFloat(j[3], ctx) : 1.0f};
    }
    ctx.Fail("expected a colour [r, g, b, a] or \"#rrggbb\", got " + JsonTypeName(j));
}

nlohmann::json FieldCodec<LayerMask>::Write(const LayerMask& m, SaveContext&) {
    nlohmann::json a = nlohmann::json::array();
    for (int i = 0; i < 32; ++i)
        if (m.Contains(i)) {
            // A layer without a name is written as its index, so its bit is not lost; Read accepts
            // both forms.
            const std::string& name = Layers::LayerToName(i);
            if (name.empty()) a.push_back(i);
            else a.push_back(name);
        }
    return a;
}

void FieldCodec<LayerMask>::Read(LayerMask& m, const nlohmann::json& j, LoadContext& ctx) {
    // A bare integer is the whole mask value, while an integer inside an array is one layer index:
    // 5 sets value to 5, but [5] selects layer 5.
    if (j.is_number_integer()) {
        m.value = ReadInteger<uint32_t>(j, ctx);
        return;
    }
    if (!j.is_array()) ctx.Fail("expected a layer mask: an array of layer names");
    m.value = 0;
    for (const auto& e : j) {
        int layer = -1;
        if (e.is_string()) {
            layer = Layers::NameToLayer(e.get<std::string>());
            if (layer < 0) ctx.Fail("unknown layer \"" + e.get<std::string>() + "\"");
        } else if (e.is_number_integer()) {
            layer = ReadInteger<int>(e, ctx);
            if (layer < 0 || layer >= 32) ctx.Fail("layer index out of range");
        } else {
            ctx.Fail("expected layer names");
        }
        m = m | LayerMask::Of(layer);
    }
}

}  // namespace quibo
