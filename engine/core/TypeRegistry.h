#pragma once
// Component types register once, by name, with their tunable fields, read-only properties,
// bound operations and execution order:
//
//   void Leg::Reflect(TypeBuilder<Leg>& t) {
//       t.Inherit<BodyBase>();
//       t.Field("legFollowSpeed", &Leg::legFollowSpeed);
//       t.Property("CurrentItemType", &Leg::CurrentItemType);
//       t.Operation("Grow", &Leg::Grow);
//   }
//   TypeRegistry::Register<Leg>("Leg");   // in the module's registration list
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/FieldCodec.h"

namespace quibo {

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(ComponentType& type) : _type(type) {}

    /// A tunable field; the member may belong to a base class of T.
    template <class M, class C>
    TypeBuilder& Field(const char* name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = name;
        f.write = [member](const Component& c, SaveContext& ctx) {
            return FieldCodec<M>::Write(static_cast<const T&>(c).*member, ctx);
        };
        f.read = [member](Component& c, const nlohmann::json& j, LoadContext& ctx) {
            FieldCodec<M>::Read(static_cast<T&>(c).*member, j, ctx);
        };
        Replace(_type.fields, std::move(f));
        return *this;
    }

    /// A read-only property shown in the state dump: a const member function with no arguments.
    template <class R, class C>
    TypeBuilder& Property(const char* name, R (C::*getter)() const) {
        static_assert(std::is_base_of_v<C, T>);
        PropertyInfo p;
        p.name = name;
        p.get = [getter](const Component& c, SaveContext& ctx) {
            using V = std::decay_t<R>;
            V value = (static_cast<const T&>(c).*getter)();
            return FieldCodec<V>::Write(value, ctx);
        };
        Replace(_type.properties, std::move(p));
        return *this;
    }

    /// An operation that editor-bound events and animation events may call by name.
    template <class C>
    TypeBuilder& Operation(const char* name, void (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>);
        OperationInfo o;
        o.name = name;
        o.arity = 0;
        o.invoke = [fn](Component& c, const nlohmann::json&, LoadContext&) { (static_cast<T&>(c).*fn)(); };
        Replace(_type.operations, std::move(o));
        return *this;
    }
    template <class C, class A>
    TypeBuilder& Operation(const char* name, void (C::*fn)(A)) {
        static_assert(std::is_base_of_v<C, T>);
        OperationInfo o;
        o.name = name;
        o.arity = 1;
        o.invoke = [fn](Component& c, const nlohmann::json& arg, LoadContext& ctx) {
            std::decay_t<A> value{};
            FieldCodec<std::decay_t<A>>::Read(value, arg, ctx);
            (static_cast<T&>(c).*fn)(value);
        };
        Replace(_type.operations, std::move(o));
        return *this;
    }

    /// A check of the component as read from scene data (see ComponentType::checks):
    /// `check(const T&, const Scene&, LoadContext&)` calls ctx.Fail for what cannot be meant.
    template <class Check>
    TypeBuilder& Checked(Check check) {
        _type.checks.push_back([check](const Component& c, const Scene& scene, LoadContext& ctx) {
            check(static_cast<const T&>(c), scene, ctx);
        });
        return *this;
    }

    /// Scene data may not name this type: the game's code adds it. Not inherited.
    TypeBuilder& MadeByCodeOnly() {
        _type.madeByCodeOnly = true;
        return *this;
    }

    /// Lower runs first: start steps, updates and the other hooks follow this order.
    TypeBuilder& ExecutionOrder(int order) {
        _type.executionOrder = order;
        return *this;
    }

    /// Registers the fields, properties and operations of a base class (its own Reflect).
    template <class Base>
    TypeBuilder& Inherit() {
        static_assert(std::is_base_of_v<Base, T>);
        TypeBuilder<Base> base(_type);
        const bool codeOnly = _type.madeByCodeOnly;
        Base::Reflect(base);
        _type.madeByCodeOnly = codeOnly;
        return *this;
    }

private:
    template <class Info>
    static void Replace(std::vector<Info>& list, Info info) {
        for (auto& existing : list)
            if (existing.name == info.name) {
                existing = std::move(info);
                return;
            }
        list.push_back(std::move(info));
    }
    ComponentType& _type;
};

class TypeRegistry {
public:
    /// Registers T under `name` (once; later calls return the same entry).
    template <class T>
    static const ComponentType& Register(const char* name) {
        if (const ComponentType* existing = Find(std::type_index(typeid(T)))) return *existing;
        auto type = std::make_unique<ComponentType>();
        type->name = name;
        type->type = std::type_index(typeid(T));
        type->contactHooks = ContactHooksOf<T>();
        type->phaseHooks = PhaseHooksOf<T>();
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            type->create = [] { return std::unique_ptr<Component>(new T()); };
        if constexpr (requires(TypeBuilder<T>& b) { T::Reflect(b); }) {
            TypeBuilder<T> builder(*type);
            T::Reflect(builder);
        }
        return Add(std::move(type));
    }

    static const ComponentType* Find(std::type_index type);
    static const ComponentType* Find(std::string_view name);
    static std::vector<const ComponentType*> All();

private:
    static const ComponentType& Add(std::unique_ptr<ComponentType> type);
};

}  // namespace quibo
