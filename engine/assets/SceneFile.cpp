/*
 * Turns JSON descriptions into scene objects, and live objects back into JSON so that they can be
 * cloned. Text is measured for nesting, parsed, then walked by a Builder that creates unadopted
 * objects, reads their components and queues references to other objects. Finish binds that queue
 * and, for scene files, runs the component checks; the trees then go to Scene::Adopt. The order
 * matters: a reference may name an object described later, and adoption has to see bound values.
 * Data errors are raised through LoadContext::Fail, which carries the file, object path and field.
 */
#include "engine/assets/SceneFile.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/Layers.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

namespace {

using json = nlohmann::json;

// Each prefab opened adds one to the depth, so an instance at depth 15 still opens and one at
// depth 16 fails. A prefab that contains itself stops here instead of recursing without end.
constexpr int kMaxPrefabDepth = 16;
// Far deeper than any level needs; a bound keeps hostile data from exhausting the stack.
constexpr int kMaxObjectDepth = 64;
constexpr int kMaxJsonDepth = 256;

// The deepest nesting of arrays and objects in JSON text, found without parsing it (nothing
// recursive may see a document before its depth is known to be sane).
int JsonTextDepth(const std::string& text) {
    // Brackets inside strings must not count: {"a": ["[["]} gives 2, not 4. The escape flag lasts
    // one character, so \" does not end a string while \\" does.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}') --depth;
    }
    return deepest;
}

bool IsObjectKey(const std::string& k) {
    static const char* keys[] = {"name", "tag", "layer", "active", "position", "rotation", "scale",
                                 "components", "children", "prefab", "overrides"};
    for (const char* key : keys)
        if (k == key) return true;
    return false;
}

// A reference waiting for its target. Scope and context are copied at read time because the
// builder has moved on when Finish runs, and a dangling reference still has to report its own
// place.
struct Fixup {
    Object* scopeRoot;  // null: the scene
    json value;
    std::function<void(Object&)> assign;
    LoadContext ctx;
};

// One Builder serves one build: Build or BuildPrefabRoot, then Finish once, then adoption by the
// caller. It recurses: Build opens a prefab through BuildInstance, which goes on to
// BuildPrefabRoot, and ReadChildren calls Build for each child. The external list is borrowed and
// must outlive Finish.
class Builder final : public ReferenceResolver {
public:
    Builder(Scene& scene, std::vector<Ref<Object>>* external = nullptr) : _scene(scene), _external(external) {}
    /// Copies of live objects may hold what only code makes; scene data may not.
    bool fromData = true;
    /// Scene files check their components (ComponentType::checks) once built. Templates that
    /// code clones into a live scene are checked where a scene file holds them; the code that
    /// clones them sets what it needs (a picker's id) after the clone.
    bool runChecks = false;
    /// The file whose load runs the checks; a check of a prefab instance's component names it
    /// rather than the prefab's own file, since the scene's overrides may have set the value.
    std::string checkFile;

    // The name is read first so that later errors can carry the object's path, such as
    // "Gate/Door". Depth and keys are also checked before this object is created. References in
    // the description are looked up from scopeRoot; depth counts opened prefabs, not object
    // levels.
    Object& Build(const json& desc, Transform* parent, const std::string& file, Object* scopeRoot,
                  const std::string& parentPath, int depth) {
        LoadContext ctx;
        ctx.file = file;
        if (!desc.is_object()) {
            ctx.objectPath = parentPath;
            ctx.Fail("expected an object description, got " + JsonTypeName(desc));
        }
        std::string name = "Object";
        if (desc.contains("name")) {
            if (!desc["name"].is_string()) {
                ctx.objectPath = parentPath;
                ctx.field = "name";
                ctx.Fail("expected a string");
            }
            name = desc["name"].get<std::string>();
        }
        ctx.objectPath = parentPath.empty() ? name : parentPath + "/" + name;
        // A root is at level 0, so levels 0 to 63 pass and the next fails. The counter is a
        // member, so levels inside a prefab add to those around it.
        if (_objectDepth >= kMaxObjectDepth) {
            ctx.field = "children";
            ctx.Fail("objects nested too deep (more than " + std::to_string(kMaxObjectDepth) + " levels)");
        }
        for (auto it = desc.begin(); it != desc.end(); ++it)
            if (!IsObjectKey(it.key())) {
                ctx.field = it.key();
                ctx.Fail("unknown key");
            }

        if (desc.contains("prefab")) return BuildInstance(desc, parent, ctx, scopeRoot, parentPath, depth);

        Object& o = _scene.CreateObjectUnadopted(name, parent);
        ApplyObjectProperties(o, desc, ctx);
        Object* scope = scopeRoot;
        ReadComponents(o, desc, ctx, scope);
        ReadChildren(o, desc, ctx, scope, depth);
        return o;
    }

    // Reached through LoadContext::resolver while a field is read. The target may not exist yet,
    // so nothing is looked up. No scope is passed in: _currentScope must be right before
    // ReadFields starts.
    void ResolveObject(const json& value, std::function<void(Object&)> assign, const LoadContext& ctx) override {
        _fixups.push_back({_currentScope, value, std::move(assign), ctx});
    }

    // Binds in queue order. A prefab's own reference is queued before an override of the same
    // field, so the override's target is assigned last and wins; the prefab's reference must still
    // resolve, or the build fails.
    void Finish() {
        for (auto& f : _fixups) {
            Object* target = Lookup(f);
            if (!target) f.ctx.Fail("dangling reference " + f.value.dump());
            f.assign(*target);
        }
        _fixups.clear();
        // Every object and reference exists now, overrides included: the values are final.
        for (auto& [component, ctx] : _checks) {
            // Taken afresh from the object, since an instance may have renamed it or a parent
            // after its fields were read.
            ctx.objectPath = component->GetObject().Path();
            if (!checkFile.empty()) ctx.file = checkFile;
            for (const auto& check : component->Type()->checks) {
                LoadContext cctx = ctx;
                cctx.field = component->Type()->name;
                check(*component, _scene, cctx);
            }
        }
        _checks.clear();
    }

    // Differs from Build in that the new object is itself the scope for its components and
    // children: a template's reference paths start at its own root, so two clones each bind to
    // their own parts. A root that is a prefab instance goes back through Build, and BuildInstance
    // raises the depth.
    Object& BuildPrefabRoot(const json& root, Transform* parent, const std::string& file, const std::string& parentPath,
                            int depth) {
        // The root exists as the reference scope before any of its fields are read.
        LoadContext ctx;
        ctx.file = file;
        if (!root.is_object()) ctx.Fail("a prefab holds one object description");
        if (root.contains("prefab")) return Build(root, parent, file, nullptr, parentPath, depth);  // a variant
        std::string name = root.contains("name") && root["name"].is_string() ? root["name"].get<std::string>() : "Object";
        ctx.objectPath = parentPath.empty() ? name : parentPath + "/" + name;
        for (auto it = root.begin(); it != root.end(); ++it)
            if (!IsObjectKey(it.key())) {
                ctx.field = it.key();
                ctx.Fail("unknown key");
            }
        Object& o = _scene.CreateObjectUnadopted(name, parent);
        ApplyObjectProperties(o, root, ctx);
        ReadComponents(o, root, ctx, &o);
        ReadChildren(o, root, ctx, &o, depth);
        return o;
    }

private:
    // Values are laid over each other from general to specific: the prefab's, the instance's own
    // properties, then its overrides in list order. With scale 2 in the prefab, 3 on the instance
    // and 4 in an override of ".", the object ends at 4. Added components and children come last,
    // so overrides reach what the prefab made, not what the instance adds.
    Object& BuildInstance(const json& desc, Transform* parent, LoadContext& ctx, Object* scopeRoot,
                          const std::string& parentPath, int depth) {
        if (depth >= kMaxPrefabDepth) ctx.Fail("prefabs nested too deep (a prefab that contains itself?)");
        ctx.field = "prefab";
        if (!desc["prefab"].is_string()) ctx.Fail("expected a prefab asset name");
        std::string error;
        Asset<Prefab> prefab = AssetRegistry::Load<Prefab>(desc["prefab"].get<std::string>(), &error);
        if (!prefab) ctx.Fail("cannot load prefab \"" + desc["prefab"].get<std::string>() + "\": " + error);
        ctx.field.clear();
        Object* saved = _currentScope;
        // The prefab's own references are relative to its root; the root is only known once built.
        Object& o = BuildPrefabRoot(prefab->root, parent, prefab->file, parentPath, depth + 1);
        _currentScope = saved;
        if (desc.contains("name")) o.SetName(desc["name"].get<std::string>());  // a string: checked in Build
        ApplyObjectProperties(o, desc, ctx);
        if (desc.contains("overrides")) {
            const json& overrides = desc["overrides"];
            if (!overrides.is_array()) {
                ctx.field = "overrides";
                ctx.Fail("expected a list");
            }
            for (const auto& ov : overrides) ApplyOverride(o, ov, ctx, scopeRoot);
        }
        ReadComponents(o, desc, ctx, scopeRoot);
        ReadChildren(o, desc, ctx, scopeRoot, depth);
        return o;
    }

    // Changes one object inside the freshly built instance. The path starts at the instance and
    // uses current names: once an override has renamed a child, later ones must use the new name.
    void ApplyOverride(Object& instance, const json& ov, LoadContext ctx, Object* outerScope) {
        if (!ov.is_object()) {
            ctx.field = "overrides";
            ctx.Fail("expected {\"path\", \"type\", \"fields\"}");
        }
        std::string path = ov.value("path", std::string("."));
        Transform* t = instance.GetTransform().Find(path);
        if (!t) {
            ctx.field = "overrides";
            ctx.Fail("no object \"" + path + "\" in the prefab");
        }
        Object& target = t->GetObject();
        LoadContext tctx = ctx;
        tctx.objectPath = ctx.objectPath + (path == "." || path.empty() ? "" : "/" + path);
        // Object properties are gathered apart so that ApplyObjectProperties can read them like
        // any description. It does not read "name", which is therefore set here.
        json props = json::object();
        for (auto it = ov.begin(); it != ov.end(); ++it) {
            const std::string& k = it.key();
            if (k == "path" || k == "type" || k == "fields") continue;
            if (k == "name" || k == "tag" || k == "layer" || k == "active" || k == "position" || k == "rotation" || k == "scale") {
                props[k] = it.value();
                continue;
            }
            tctx.field = k;
            tctx.Fail("unknown key in override");
        }
        if (props.contains("name")) {
            if (!props["name"].is_string()) {
                tctx.field = "name";
                tctx.Fail("expected a string, got " + JsonTypeName(props["name"]));
            }
            target.SetName(props["name"].get<std::string>());
        }
        ApplyObjectProperties(target, props, tctx);
        if (ov.contains("fields")) {
            if (!ov.contains("type") || !ov["type"].is_string()) {
                tctx.field = "type";
                tctx.Fail("an override with fields names the component \"type\"");
            }
            std::string typeName = ov["type"].get<std::string>();
            Component* c = nullptr;
            // The first component of that type is taken; an override cannot pick out a second one.
            for (const auto& comp : target.Components())
                if (comp->Type() && comp->Type()->name == typeName) {
                    c = comp.get();
                    break;
                }
            if (!c) {
                tctx.field = "type";
                tctx.Fail("the object has no component \"" + typeName + "\"");
            }
            // A reference in an override is looked up from the data that holds the instance, not
            // from the prefab root, so a scene can point a prefab's field at one of its own
            // objects.
            _currentScope = outerScope;
            ReadFields(*c, ov["fields"], tctx, {});
        }
    }

    // Sets just the keys that are present, so the same code fills a new object and later lays an
    // instance's or override's values over it. The context is a copy, which keeps field names set
    // here out of the caller's errors.
    void ApplyObjectProperties(Object& o, const json& desc, LoadContext ctx) {
        if (desc.contains("tag")) {
            ctx.field = "tag";
            if (!desc["tag"].is_string()) ctx.Fail("expected a string");
            std::string tag = desc["tag"].get<std::string>();
            if (!Layers::IsTagDefined(tag)) ctx.Fail("unknown tag \"" + tag + "\"");
            o.SetTag(tag);
        }
        if (desc.contains("layer")) {
            ctx.field = "layer";
            const json& l = desc["layer"];
            // Means not found: 32 or 1.5 fails the integer and range test, leaves -1 standing and
            // ends in the error below.
            int layer = -1;
            if (l.is_string()) layer = Layers::NameToLayer(l.get<std::string>());
            else if (l.is_number_integer() && l.get<int64_t>() >= 0 && l.get<int64_t>() <= 31) layer = l.get<int>();
            if (layer < 0 || layer > 31) ctx.Fail("unknown layer " + l.dump());
            o.SetLayer(layer);
        }
        if (desc.contains("active")) {
            ctx.field = "active";
            if (!desc["active"].is_boolean()) ctx.Fail("expected a boolean");
            o.SetActive(desc["active"].get<bool>());
        }
        Transform& t = o.GetTransform();
        if (desc.contains("position")) {
            ctx.field = "position";
            Vec3 p;
            FieldCodec<Vec3>::Read(p, desc["position"], ctx);
            t.SetLocalPosition(p);
        }
        if (desc.contains("rotation")) {
            ctx.field = "rotation";
            float r = 0;
            FieldCodec<float>::Read(r, desc["rotation"], ctx);
            t.SetLocalRotation(r);
        }
        if (desc.contains("scale")) {
            ctx.field = "scale";
            // One number scales all axes, 2 giving (2, 2, 2). For a two-number list z is forced to
            // 1, so [2, 3] becomes (2, 3, 1).
            Vec3 s{1, 1, 1};
            const json& sj = desc["scale"];
            if (sj.is_number()) {
                float k = ReadFloat(sj, ctx);
                s = {k, k, k};
            } else {
                FieldCodec<Vec3>::Read(s, sj, ctx);
                if (sj.is_array() && sj.size() == 2) s.z = 1;
            }
            t.SetLocalScale(s);
        }
    }

    // Adds components in list order, each one attached to the object before its fields are read.
    // When it runs for a prefab instance, it adds to the prefab's components and does not replace
    // them.
    void ReadComponents(Object& o, const json& desc, LoadContext ctx, Object* scope) {
        if (!desc.contains("components")) return;
        const json& list = desc["components"];
        ctx.field = "components";
        if (!list.is_array()) ctx.Fail("expected a list");
        for (size_t i = 0; i < list.size(); ++i) {
            const json& cd = list[i];
            LoadContext cctx = ctx;
            cctx.field = "components[" + std::to_string(i) + "]";
            if (!cd.is_object() || !cd.contains("type") || !cd["type"].is_string())
                cctx.Fail("expected {\"type\": \"ComponentName\", ...}");
            std::string typeName = cd["type"].get<std::string>();
            const ComponentType* type = TypeRegistry::Find(typeName);
            if (!type) cctx.Fail("unknown component type \"" + typeName + "\"");
            if (!type->create) cctx.Fail("component type \"" + typeName + "\" cannot be created from data");
            if (type->madeByCodeOnly && fromData)
                cctx.Fail("component type \"" + typeName + "\" is added by the game itself, not by scene data");
            std::unique_ptr<Component> c = type->create();
            Component& ref = *o.AddComponent(std::move(c));
            if (cd.contains("enabled")) {
                if (!cd["enabled"].is_boolean()) {
                    cctx.field = typeName + ".enabled";
                    cctx.Fail("expected a boolean");
                }
                ref.SetEnabled(cd["enabled"].get<bool>());
            }
            _currentScope = scope;
            ReadFields(ref, cd, cctx, {"type", "enabled"});
            if (runChecks && !type->checks.empty()) _checks.emplace_back(&ref, cctx);
        }
    }

    // The skip list holds keys that ReadComponents has already used from the same JSON object; an
    // override passes none. Absent fields keep what creation, or the prefab, gave them.
    void ReadFields(Component& c, const json& fields, LoadContext ctx, std::initializer_list<const char*> skip) {
        const ComponentType* type = c.Type();
        if (!fields.is_object()) ctx.Fail("expected an object of fields");
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            bool skipped = false;
            for (const char* s : skip)
                if (it.key() == s) skipped = true;
            if (skipped) continue;
            LoadContext fctx = ctx;
            fctx.field = type->name + "." + it.key();
            const FieldInfo* field = type->FindField(it.key());
            if (!field) fctx.Fail("unknown field");
            fctx.resolver = this;
            try {
                field->read(c, it.value(), fctx);
            } catch (const LoadError&) {
                // Already names its place; the clause below would wrap it a second time as a bad
                // value.
                throw;
            } catch (const std::exception& e) {
                // A codec that let a library error through still gets the file, object and field named.
                fctx.Fail(std::string("bad value: ") + e.what());
            }
        }
    }

    // Children share their parent's scope, so a prefab's tree resolves from one root. The prefab
    // depth is passed on unchanged, and _objectDepth counts the level instead.
    void ReadChildren(Object& o, const json& desc, LoadContext ctx, Object* scope, int depth) {
        if (!desc.contains("children")) return;
        const json& list = desc["children"];
        ctx.field = "children";
        if (!list.is_array()) ctx.Fail("expected a list");
        ++_objectDepth;
        for (const auto& child : list) Build(child, &o.GetTransform(), ctx.file, scope, ctx.objectPath, depth);
        --_objectDepth;
    }

    // A null result makes Finish report a dangling reference. "$ext" and "$rel" are written when a
    // live object is cloned; without an external list, "$ext" falls through to the string test and
    // yields null. A string is a path, searched from the scope root if there is one, else in the
    // scene.
    Object* Lookup(const Fixup& f) {
        const json& v = f.value;
        if (v.is_object() && v.contains("$ext") && _external) {
            size_t i = v["$ext"].get<size_t>();
            return i < _external->size() ? (*_external)[i].Get() : nullptr;
        }
        if (v.is_object() && v.contains("$rel") && f.scopeRoot) {
            Transform* t = &f.scopeRoot->GetTransform();
            // Child indices from the scope root down: [1, 0] is the first child of the second
            // child, [] the root itself. Indices stay exact where siblings share a name.
            for (const auto& idx : v["$rel"]) {
                int i = idx.get<int>();
                if (i < 0 || i >= t->ChildCount()) return nullptr;
                t = t->GetChild(i);
            }
            return &t->GetObject();
        }
        if (!v.is_string()) return nullptr;
        std::string path = v.get<std::string>();
        if (f.scopeRoot) {
            Transform* t = f.scopeRoot->GetTransform().Find(path);
            return t ? &t->GetObject() : nullptr;
        }
        return _scene.Find(path);
    }

    Scene& _scene;
    std::vector<Ref<Object>>* _external;
    std::vector<Fixup> _fixups;
    Object* _currentScope = nullptr;
    int _objectDepth = 0;
    // Raw pointers: these components must stay alive until Finish has run their checks.
    std::vector<std::pair<Component*, LoadContext>> _checks;
};

}  // namespace

// The whole text is held first because its depth has to be measured before the parser sees it. A
// missing file, excess depth and a parse failure all leave as a LoadError that starts with the
// path.
nlohmann::json SceneFile::ReadJson(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw LoadError(path + ": cannot open file");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    if (JsonTextDepth(text) > kMaxJsonDepth)
        throw LoadError(path + ": values nested too deep (more than " + std::to_string(kMaxJsonDepth) + " levels)");
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        throw LoadError(path + ": syntax error: " + e.what());
    } catch (const json::exception& e) {
        // Such as a number too big for a double ("1e400").
        throw LoadError(path + ": bad value: " + e.what());
    }
}

// Returns a scene whose objects are built and bound but not yet adopted; Activate is the second
// step. The scene's name is the argument, while a "name" key in the data is accepted but not read
// here.
std::unique_ptr<Scene> SceneFile::Build(const json& data, const std::string& file, const std::string& sceneName) {
    auto scene = std::make_unique<Scene>(sceneName);
    scene->SetFilePath(file);
    LoadContext ctx;
    ctx.file = file;
    if (!data.is_object() || !data.contains("objects") || !data["objects"].is_array())
        ctx.Fail("a scene file is {\"objects\": [...]}");
    for (auto it = data.begin(); it != data.end(); ++it)
        // "note" is for the people who edit the file; the game never reads it.
        if (it.key() != "objects" && it.key() != "name" && it.key() != "fixedDeltaTime" && it.key() != "note") {
            ctx.field = it.key();
            ctx.Fail("unknown key");
        }
    if (data.contains("fixedDeltaTime")) {
        ctx.field = "fixedDeltaTime";
        float dt = 0.02f;
        FieldCodec<float>::Read(dt, data["fixedDeltaTime"], ctx);
        // The negated range also refuses NaN, for which both comparisons are false. 0 is out, 0.1
        // is in.
        if (!(dt > 0.0f && dt <= 0.1f)) ctx.Fail("must be in (0, 0.1]");
        scene->MutableTime().fixedDeltaTime = dt;
    }
    Builder builder(*scene);
    builder.runChecks = true;
    builder.checkFile = file;
    try {
        // One builder takes all the roots and finishes after the last, so the first object may
        // refer to the last.
        for (const auto& desc : data["objects"]) builder.Build(desc, nullptr, file, nullptr, "", 0);
        builder.Finish();
    } catch (const LoadError&) {
        throw;
    } catch (const nlohmann::json::exception& e) {
        // Whatever slipped past the checks above still names its file.
        throw LoadError(file + ": bad data: " + e.what());
    }
    return scene;
}

// Works on a copy of the root list, so a root added while Adopt runs neither disturbs the loop nor
// is visited by it.
void SceneFile::Activate(Scene& scene) {
    std::vector<Object*> roots = scene.Roots();
    for (Object* root : roots) scene.Adopt(*root);
}

std::unique_ptr<Scene> SceneFile::Load(const std::string& path, const std::string& sceneName) {
    auto scene = Build(ReadJson(path), path, sceneName);
    Activate(*scene);
    return scene;
}

// References are looked up from the scene, not from the new object, and component checks do not
// run. Adoption waits until Finish has bound the references.
Object& SceneFile::BuildObject(Scene& scene, const json& desc, const std::string& file, Transform* parent) {
    Builder builder(scene);
    Object& o = builder.Build(desc, parent, file, nullptr, parent ? parent->GetObject().Path() : "", 0);
    builder.Finish();
    scene.Adopt(o);
    return o;
}

// Gathers sibling indices on the way up and writes them reversed: the first child of the third
// child is collected as 0, 2 and stored as [2, 0], the order in which Lookup walks down.
static void ChildIndexPath(const Transform* t, const Transform* root, json& out) {
    std::vector<int> idx;
    for (; t && t != root; t = t->Parent()) idx.push_back(t->SiblingIndex());
    out = json::array();
    for (auto it = idx.rbegin(); it != idx.rend(); ++it) out.push_back(*it);
}

// Writes the keys that Builder reads back, leaving out tag, layer, active and enabled when they
// are "Untagged", 0, true and true. Children keep their order, because "$rel" paths count on the
// clone having the same sibling indices.
json SceneFile::Serialize(const Object& object, SaveContext& ctx) {
    json d;
    d["name"] = object.Name();
    if (object.Tag() != "Untagged") d["tag"] = object.Tag();
    if (object.Layer() != 0) d["layer"] = object.Layer();
    if (!object.ActiveSelf()) d["active"] = false;
    const Transform& t = object.GetTransform();
    Vec3 p = t.LocalPosition(), s = t.LocalScale();
    d["position"] = {p.x, p.y, p.z};
    d["rotation"] = t.LocalRotation();
    d["scale"] = {s.x, s.y, s.z};
    json comps = json::array();
    for (const auto& c : object.Components()) {
        // Without type info there is no name to recreate a component from, and a dead one must not
        // come back in the clone.
        if (!c->Type() || !c->IsAlive()) continue;
        json cd;
        cd["type"] = c->Type()->name;
        if (!c->Enabled()) cd["enabled"] = false;
        for (const auto& f : c->Type()->fields) cd[f.name] = f.write(*c, ctx);
        comps.push_back(cd);
    }
    if (!comps.empty()) d["components"] = comps;
    json children = json::array();
    for (const Transform* child : t.Children()) children.push_back(Serialize(child->GetObject(), ctx));
    if (!children.empty()) d["children"] = children;
    return d;
}

// Built and, when a pose is given, placed before its creation hooks run: an effect that emits
// or a body that is made in Awake/OnEnable starts where the clone stands, not where the
// template was drawn.
static Object& BuildClone(Scene& scene, const Prefab& prefab, Transform* parent) {
    Builder builder(scene);
    Object& o = builder.BuildPrefabRoot(prefab.root, parent, prefab.file, parent ? parent->GetObject().Path() : "", 0);
    builder.Finish();
    return o;
}

// Uses SetPosition and SetRotation, not the SetLocal pair that data goes through. The scale from
// the template stays.
static Object& Placed(Object& o, Vec3 position, float rotation) {
    o.GetTransform().SetPosition(position);
    o.GetTransform().SetRotation(rotation);
    return o;
}

Object& Instantiate(Scene& scene, const Prefab& prefab, Transform* parent) {
    Object& o = BuildClone(scene, prefab, parent);
    scene.Adopt(o);
    return o;
}

Object& Instantiate(Scene& scene, const Prefab& prefab, Vec3 position, float rotation, Transform* parent) {
    Object& o = Placed(BuildClone(scene, prefab, parent), position, rotation);
    scene.Adopt(o);
    return o;
}

// Clones by a round trip through JSON. A reference inside the copied tree lands on the matching
// part of the clone, while one that points outside keeps its old target.
Object& Instantiate(Scene& scene, const Object& original, Transform* parent) {
    std::vector<Ref<Object>> external;
    const Transform* root = &original.GetTransform();
    SaveContext ctx;
    // The first outside reference is written as {"$ext": 0}, the next as 1, with the object itself
    // kept in external; a target met twice gets two entries. A null reference stays JSON null.
    ctx.writeObjectRef = [&](const Object* o) -> json {
        if (!o) return nullptr;
        if (o->GetTransform().IsChildOf(*root)) {
            json path;
            ChildIndexPath(&o->GetTransform(), root, path);
            return {{"$rel", path}};
        }
        external.emplace_back(const_cast<Object*>(o));
        return {{"$ext", external.size() - 1}};
    };
    json desc = SceneFile::Serialize(original, ctx);
    Builder builder(scene, &external);
    // Lifts just the madeByCodeOnly ban; a type without a create function still fails in
    // ReadComponents.
    builder.fromData = false;
    // BuildPrefabRoot makes the clone the scope from which its "$rel" paths start; Build with a
    // null scope would leave them unresolved.
    Object& o = builder.BuildPrefabRoot(desc, parent, "(clone of " + original.Path() + ")", "", 0);
    builder.Finish();
    scene.Adopt(o);
    return o;
}

Object& Instantiate(Scene& scene, const Object& original, Vec3 position, float rotation, Transform* parent) {
    return Placed(Instantiate(scene, original, parent), position, rotation);
}

}  // namespace quibo
