/*
 * Runs operations on components, either from a stored list of bound calls or by name on one
 * object, and reads and writes those lists as JSON. Reading resolves type and operation names to
 * pointers once, so Invoke only has to find a live component of the type on each target. Both ways
 * of calling build a LoadContext with a CallArgumentResolver, so object arguments are looked up
 * from the call's target, and both log a LoadError instead of passing it on.
 */
#include "engine/assets/EventList.h"

#include <array>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

namespace {

// An object argument ("arg": "Canvas/ExitButtons") names a descendant of the call's target,
// so a prefab's buttons can point into the prefab; failing that, a path from the scene root.
class CallArgumentResolver final : public ReferenceResolver {
public:
    explicit CallArgumentResolver(Object& target) : _target(target) {}
    void ResolveObject(const nlohmann::json& value, std::function<void(Object&)> assign, const LoadContext& ctx) override {
        if (!value.is_string()) ctx.Fail("expected an object path, got " + JsonTypeName(value));
        const std::string path = value.get<std::string>();
        Object* found = nullptr;
        if (Transform* t = _target.GetTransform().Find(path)) found = &t->GetObject();
        if (!found) found = _target.GetScene().Find(path);
        // An object waiting to be destroyed counts as missing. Fail must not return here, since
        // found is dereferenced next.
        if (!found || found->IsDestroyPending()) ctx.Fail("no object \"" + path + "\"");
        assign(*found);
    }

private:
    Object& _target;
};

}  // namespace

static Component* FindComponentOfType(Object& o, const ComponentType* type) {
    // The type must match exactly; a component of a derived type with its own ComponentType is not
    // found.
    for (const auto& c : o.Components())
        if (c->Type() == type && c->IsAlive()) return c.get();
    return nullptr;
}

namespace {
constexpr std::size_t kKeptDepths = 8;
std::array<std::vector<BoundCall>, kKeptDepths>& KeptCopies() {
    // Each thread has its own buffers, so Invoke needs no lock. Every buffer starts with room for
    // 8 calls.
    thread_local std::array<std::vector<BoundCall>, kKeptDepths> copies = [] {
        std::array<std::vector<BoundCall>, kKeptDepths> made;
        for (auto& copy : made) copy.reserve(8);
        return made;
    }();
    return copies;
}
}  // namespace

// Touching the buffers builds them now, for the calling thread only, so its first Invoke does not
// have to.
void EventList::Prepare() { KeptCopies(); }

void EventList::Invoke() const {
    if (calls.empty()) return;
    // A call may change the list's owner, or destroy it: the calls run from a copy. The copies
    // are kept, one for each depth of calls invoking further lists, so a click in play (the
    // bag's button) takes nothing from the heap once its depth has been reached before.
    auto& copies = KeptCopies();
    // The outermost list uses copies[0], a list invoked by one of its calls uses copies[1], and
    // the ninth level falls back to deeper. Sharing one buffer would overwrite the calls an outer
    // loop is still walking.
    thread_local std::size_t depth = 0;
    std::vector<BoundCall> deeper;  // past the kept depths, a copy of its own
    std::vector<BoundCall>& snapshot = depth < kKeptDepths ? copies[depth] : deeper;
    snapshot.assign(calls.begin(), calls.end());
    // A destructor does the clean-up so that the depth is also restored when an exception other
    // than LoadError leaves the loop.
    struct Nested {
        std::vector<BoundCall>& copy;
        std::size_t& depth;
        ~Nested() {
            copy.clear();  // lets go of the arguments and targets; the room stays
            --depth;
        }
    } nested{snapshot, ++depth};
    for (const BoundCall& call : snapshot) {
        // Looked up just before its own call, because an earlier call in the snapshot may have
        // destroyed this target or its component.
        Object* target = call.target.Get();
        if (!target || !call.operation) continue;
        Component* c = FindComponentOfType(*target, call.type);
        if (!c) continue;
        LoadContext ctx;
        ctx.file = "(event)";
        ctx.objectPath = target->Path();
        ctx.field = call.operation->name;
        CallArgumentResolver resolver(*target);
        ctx.resolver = &resolver;
        // Caught per call, so one bad argument is logged and the remaining calls still run.
        try {
            call.operation->invoke(*c, call.argument, ctx);
        } catch (const LoadError& e) {
            Log::Error(e.what());
        }
    }
}

bool InvokeOperation(Object& object, std::string_view name, const nlohmann::json& argument) {
    for (size_t i = 0; i < object.Components().size(); ++i) {
        Component* c = object.Components()[i].get();
        if (!c->Type()) continue;
        // The first component whose type has the operation takes the call; later ones with the
        // same name are not tried.
        if (const OperationInfo* op = c->Type()->FindOperation(name)) {
            LoadContext ctx;
            ctx.file = "(event)";
            ctx.objectPath = object.Path();
            ctx.field = std::string(name);
            CallArgumentResolver resolver(object);
            ctx.resolver = &resolver;
            try {
                op->invoke(*c, argument, ctx);
            } catch (const LoadError& e) {
                Log::Error(e.what());
            }
            // True means the operation was found, even if its argument was rejected and logged.
            return true;
        }
    }
    Log::Warning("No operation " + std::string(name) + " on " + object.Path());
    return false;
}

nlohmann::json FieldCodec<EventList>::Write(const EventList& e, SaveContext& ctx) {
    nlohmann::json a = nlohmann::json::array();
    for (const auto& call : e.calls) {
        nlohmann::json c;
        c["target"] = FieldCodec<Ref<Object>>::Write(call.target, ctx);
        c["type"] = call.type ? call.type->name : "";
        c["op"] = call.operation ? call.operation->name : "";
        // Left out when null, which matches Read: an absent "arg" becomes null again.
        if (!call.argument.is_null()) c["arg"] = call.argument;
        a.push_back(c);
    }
    return a;
}

void FieldCodec<EventList>::Read(EventList& e, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_array()) ctx.Fail("expected a list of {\"target\", \"type\", \"op\"}");
    e.calls.clear();
    // Sized once up front, so filling later entries does not move earlier ones and references to
    // their targets stay valid during the read.
    e.calls.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        const auto& entry = j[i];
        // Each entry gets its own context so that errors name it: entry 2 of field "onClick" is
        // reported as "onClick[2]".
        LoadContext element = ctx;
        element.field = ctx.field + "[" + std::to_string(i) + "]";
        if (!entry.is_object() || !entry.contains("type") || !entry.contains("op") || !entry.contains("target"))
            element.Fail("expected {\"target\", \"type\", \"op\"}");
        if (!entry["type"].is_string() || !entry["op"].is_string()) element.Fail("\"type\" and \"op\" must be strings");
        const ComponentType* type = TypeRegistry::Find(entry["type"].get<std::string>());
        if (!type) element.Fail("unknown component type \"" + entry["type"].get<std::string>() + "\"");
        // Operations belong to a type, so the type has to be resolved first; the same name may
        // exist on several types.
        const OperationInfo* op = type->FindOperation(entry["op"].get<std::string>());
        if (!op) element.Fail("\"" + type->name + "\" has no operation \"" + entry["op"].get<std::string>() + "\"");
        BoundCall& call = e.calls[i];
        call.type = type;
        call.operation = op;
        call.argument = entry.contains("arg") ? entry["arg"] : nlohmann::json();
        // An explicit null counts as missing too. An "arg" given to an operation of another arity
        // is kept without a check here.
        if (op->arity == 1 && call.argument.is_null()) element.Fail("operation \"" + op->name + "\" needs an \"arg\"");
        FieldCodec<Ref<Object>>::Read(call.target, entry["target"], element);
    }
}

}  // namespace quibo
