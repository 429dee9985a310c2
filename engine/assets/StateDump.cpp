/*
 * Turns a live scene into JSON by walking each root's subtree and recording every object with its
 * components. Component values come from the registered type's field writers and property getters,
 * so the dump follows whatever a type declares. Capture builds the whole document in memory, and
 * Write puts it in a file.
 */
#include "engine/assets/StateDump.h"

#include <fstream>

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Log.h"

namespace quibo {

using json = nlohmann::json;

json StateDump::CaptureObject(const Object& o) {
    SaveContext ctx;
    json d;
    d["path"] = o.Path();
    d["active"] = o.ActiveInHierarchy();
    Vec3 p = o.GetTransform().Position();
    d["position"] = {p.x, p.y, p.z};
    d["rotation"] = o.GetTransform().Rotation();
    json comps = json::array();
    for (const auto& c : o.Components()) {
        json cd;
        cd["type"] = c->TypeName();
        cd["enabled"] = c->Enabled();
        // A component without a registered type still appears, with only its type name and enabled
        // flag.
        if (const ComponentType* t = c->Type()) {
            for (const auto& f : t->fields) cd[f.name] = f.write(*c, ctx);
            // Properties share one flat JSON object with the fields, so a property with the same
            // name as a field replaces its value.
            for (const auto& prop : t->properties) cd[prop.name] = prop.get(*c, ctx);
        }
        comps.push_back(cd);
    }
    d["components"] = comps;
    return d;
}

// Depth first with the parent ahead of its children, which keeps the output order tied to the
// hierarchy order.
static void Walk(const Object& o, json& out) {
    out.push_back(StateDump::CaptureObject(o));
    for (const Transform* child : o.GetTransform().Children()) Walk(child->GetObject(), out);
}

json StateDump::Capture(const Scene& scene) {
    json d;
    d["scene"] = scene.Name();
    d["frame"] = scene.Time().frameCount;
    d["time"] = scene.Time().time;
    json objects = json::array();
    for (const Object* root : scene.Roots()) Walk(*root, objects);
    d["objects"] = objects;
    return d;
}

bool StateDump::Write(const Scene& scene, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    if (!out) {
        Log::Error(path + ": cannot write the state dump");
        return false;
    }
    out << Capture(scene).dump(1) << "\n";
    return static_cast<bool>(out);
}

}  // namespace quibo
