/*
 * Attaches components and keeps each object's cached hierarchy activation equal to its own flag
 * combined with its parent's state. SetActive and OnParentChanged both feed RefreshActive, which
 * carries a change down the subtree. Until the scene adopts the object, activation changes are
 * only recorded and components are not registered.
 */
#include "engine/core/Object.h"

#include <atomic>
#include <typeindex>

#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

namespace quibo {

static std::atomic<uint64_t> g_nextObjectId{1};

Object::Object(Scene& scene, std::string name)
    : _scene(&scene), _name(std::move(name)), _id(g_nextObjectId++), _transform(*this) {}

Object::~Object() {
    // Components go first, newest first, while the transform still exists.
    while (!_components.empty()) _components.pop_back();
}

Component* Object::AddComponent(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->_object = this;
    if (!c->_type) c->_type = TypeRegistry::Find(typeid(*c));
    // Hook flags count only if the entry is for this exact class; otherwise every hook is assumed,
    // so none is missed.
    const bool typeKnown = c->_type && c->_type->type == std::type_index(typeid(*c));
    c->_contactHooks = typeKnown ? c->_type->contactHooks : static_cast<uint8_t>(kAllContactHooks);
    c->_phaseHooks = typeKnown ? c->_type->phaseHooks : static_cast<uint8_t>(kAllPhaseHooks);
    // The epoch moves only when the union gains a bit: adding hooks 1 to a union of 3 changes
    // nothing.
    if ((_contactHooks | c->_contactHooks) != _contactHooks) {
        _contactHooks |= c->_contactHooks;
        NoteContactHearingChanged();
    }
    // Stored before the scene is told, so code run by activation can already find the component on
    // its object.
    _components.push_back(std::move(component));
    _scene->NoteHierarchyChanged();
    if (_adopted) {
        _scene->RegisterComponent(*c);
        _scene->OnComponentActivationChanged(*c, _activeInHierarchy);
    }
    return c;
}

std::string Object::Path() const {
    std::string path = _name;
    for (const Transform* p = _transform.Parent(); p; p = p->Parent()) path = p->GetObject().Name() + "/" + path;
    return path;
}

void Object::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    if (!_adopted) return;
    const Transform* parent = _transform.Parent();
    // A root has no parent to hold it inactive, so it counts as having an active one.
    RefreshActive(parent ? parent->GetObject()._activeInHierarchy : true);
}

void Object::OnParentChanged() {
    _scene->NoteHierarchyChanged();
    _scene->OnRootChanged(*this);
    if (!_adopted) return;
    const Transform* parent = _transform.Parent();
    RefreshActive(parent ? parent->GetObject()._activeInHierarchy : true);
}

void Object::RefreshActive(bool parentActive) {
    bool now = parentActive && _activeSelf;
    // Descendants depend on this object only through this flag, so if it is unchanged the subtree
    // needs no visit.
    if (now == _activeInHierarchy) return;
    // Set before the notifications, so hooks read the new state.
    _activeInHierarchy = now;
    // Index loops: hooks may add components or children.
    for (size_t i = 0; i < _components.size(); ++i) _scene->OnComponentActivationChanged(*_components[i], now);
    for (size_t i = 0; i < _transform.Children().size(); ++i) _transform.Children()[i]->GetObject().RefreshActive(now);
}

}  // namespace quibo
