#include "engine/physics/PhysicsWorld2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/Box2DBridge.h"
#include "engine/physics/Collision2D.h"

// Contacts: the listener's records become touching pairs, and each step's pairs become the
// enter / stay / exit hooks of the colliders' objects.

namespace quibo {

using namespace box2d_bridge;

namespace {

/// Hooks reach only objects that are active and not on their way out (destroyed objects
/// count as missing).
bool Deliverable(const Object& o) { return o.ActiveInHierarchy() && !o.IsDestroyPending(); }

bool RootPending(const Object& o) {
    const Transform* t = &o.GetTransform();
    while (t->Parent()) t = t->Parent();
    return t->GetObject().IsDestroyPending();
}

enum Kind { kEnter = 0, kStay = 1, kExit = 2 };

}  // namespace

uint64_t PhysicsWorld2D::PairKey(const Collider2D& a, const Collider2D& b) {
    uint64_t lo = std::min(a._serial, b._serial), hi = std::max(a._serial, b._serial);
    return (hi << 32) | lo;
}

void PhysicsWorld2D::KillPair(Pair& p) {
    p.dead = true;
    _pairIndex.Erase(PairKey(*p.a, *p.b));
    p.a->_pairCount--;
    p.b->_pairCount--;
}

void PhysicsWorld2D::EndPairsOf(Collider2D& c) {
    for (size_t i = 0; i < _pairs.size() && c._pairCount > 0; ++i) {
        Pair& p = _pairs[i];
        if (p.dead || (p.a != &c && p.b != &c)) continue;
        KillPair(p);
        if (!p.wasTouching) continue;
        p.wasTouching = false;
        if (p.sensor) DeliverTrigger(p, kExit);
        else DeliverCollision(p, kExit);
    }
}

void PhysicsWorld2D::IgnoreCollision(Collider2D& a, Collider2D& b, bool ignore) {
    if (&a == &b) return;
    if (a._serial == 0) a._serial = NextSerial();
    if (b._serial == 0) b._serial = NextSerial();
    uint64_t key = PairKey(a, b);
    if (ignore) {
        if (!_ignored.insert(key).second) return;
        a._ignoreCount++;
        b._ignoreCount++;
    } else {
        if (_ignored.erase(key) == 0) return;
        a._ignoreCount = std::max(0, a._ignoreCount - 1);
        b._ignoreCount = std::max(0, b._ignoreCount - 1);
    }
    // Refiltering ends an existing contact at the next step, or lets the pair meet again.
    for (Collider2D* c : {&a, &b}) {
        for (b2Fixture* f : c->_fixtures) {
            f->Refilter();
            f->GetBody()->SetAwake(f->GetBody()->GetType() != b2_staticBody);
        }
    }
}

bool PhysicsWorld2D::GetIgnoreCollision(const Collider2D& a, const Collider2D& b) const {
    if (a._serial == 0 || b._serial == 0 || &a == &b) return false;
    return _ignored.count(PairKey(a, b)) > 0;
}

// ---- contact events ----------------------------------------------------------------------

void PhysicsWorld2D::ProcessRecords() {
    // Drop pairs that ended since the last dispatch (swap-remove keeps this O(1) each).
    // A dead pair's colliders may be gone: never look at them.
    for (size_t i = 0; i < _pairs.size();) {
        if (!_pairs[i].dead) {
            ++i;
            continue;
        }
        _pairs[i] = _pairs.back();
        _pairs.pop_back();
        if (i < _pairs.size() && !_pairs[i].dead) _pairIndex.Set(PairKey(*_pairs[i].a, *_pairs[i].b), static_cast<uint32_t>(i));
    }
    for (const Record& r : _records) {
        uint64_t key = PairKey(*r.a, *r.b);
        const uint32_t* index = _pairIndex.Find(key);
        if (r.begin) {
            Pair* p;
            if (!index) {
                Pair fresh;
                bool aFirst = r.a->_serial < r.b->_serial;
                fresh.a = aFirst ? r.a : r.b;
                fresh.b = aFirst ? r.b : r.a;
                fresh.sensor = r.sensor;
                _pairIndex.Set(key, static_cast<uint32_t>(_pairs.size()));
                _pairs.push_back(fresh);
                r.a->_pairCount++;
                r.b->_pairCount++;
                p = &_pairs.back();
            } else {
                p = &_pairs[*index];
            }
            if (p->touching == 0 && !p->wasTouching)
                p->enterVelocity = p->a == r.a ? r.relativeVelocity : -r.relativeVelocity;
            p->touching++;
            p->began = true;
        } else if (index) {
            Pair& p = _pairs[*index];
            if (p.touching > 0) p.touching--;
        }
    }
    _records.clear();
}

void PhysicsWorld2D::Dispatch() {
    // Hooks never add pairs (only a step does), so indices stay valid; a hook that disables
    // a collider marks its pairs dead after sending their exits.
    const size_t n = _pairs.size();
    for (size_t i = 0; i < n; ++i) {
        Pair& p = _pairs[i];
        if (p.dead) continue;
        auto deliver = [&](int kind) {
            if (p.sensor) DeliverTrigger(p, kind);
            else DeliverCollision(p, kind);
        };
        auto kill = [&] { KillPair(p); };
        if (p.touching > 0) {
            p.began = false;
            if (!p.wasTouching) {
                p.wasTouching = true;
                deliver(kEnter);
            } else {
                deliver(kStay);
            }
        } else if (p.wasTouching) {
            p.wasTouching = false;
            kill();
            deliver(kExit);
        } else {
            // Met and parted within one step: still report the visit.
            bool began = p.began;
            p.began = false;
            if (began) {
                p.wasTouching = true;
                deliver(kEnter);
                if (!p.dead) {
                    p.wasTouching = false;
                    kill();
                    deliver(kExit);
                }
            }
            if (!p.dead) kill();
        }
    }
}

/// The contact hooks overridden by a component on the side's collider's object or its body's
/// object. A side nobody on it listens to is passed over without building the hook's
/// arguments (the skipped hooks are the empty ones of Component, so nothing else changes).
/// Kept in the pair while no object's hooks change: most pairs are resting contacts nobody
/// listens to, and the pair alone then says so.
uint8_t PhysicsWorld2D::HooksOf(Pair& p, int side) {
    const uint32_t epoch = Object::ContactHearingEpoch();
    if (p.hooksEpoch != epoch) {
        p.hooksEpoch = epoch;
        for (int s = 0; s < 2; ++s) {
            const Collider2D& c = s == 0 ? *p.a : *p.b;
            p.hooks[s] = c.GetObject().ContactHooks() | (c._body ? c._body->GetObject().ContactHooks() : 0);
        }
    }
    return p.hooks[side];
}

template <class Call>
void PhysicsWorld2D::DeliverToSide(Pair& p, Collider2D& self, int kind, uint8_t hook, Call&& call) {
    Object* own = &self.GetObject();
    Object* bodyObject = self._body ? &self._body->GetObject() : nullptr;
    Object* const objects[2] = {own, bodyObject != own ? bodyObject : nullptr};
    for (Object* o : objects) {
        if (!o) continue;
        if (kind != kExit && p.dead) return;
        if (!o->MayHearContact(hook)) continue;
        if (!Deliverable(*o) || (kind == kExit && RootPending(*o))) continue;
        const auto& comps = o->Components();
        // Index loop: a hook may add components to this object. A hook that deactivates the
        // object stops the rest of its components from hearing about it.
        for (size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            if ((c->ContactHooks() & hook) && c->Enabled() && o->ActiveInHierarchy()) call(*c);
        }
    }
}

bool PhysicsWorld2D::SideHears(Pair& p, int side, int kind) {
    // A side hears an exit or a stay only after its enter: when the first side's enter hook
    // ends the contact, the second side hears nothing at all.
    uint8_t bit = static_cast<uint8_t>(1u << side);
    if (kind == kEnter) {
        p.entered |= bit;
        return true;
    }
    if (!(p.entered & bit)) return false;
    if (kind == kExit) p.entered &= static_cast<uint8_t>(~bit);
    return true;
}

void PhysicsWorld2D::DeliverTrigger(Pair& p, int kind) {
    const uint8_t hook = kind == kEnter ? kHookTriggerEnter : kind == kStay ? kHookTriggerStay : kHookTriggerExit;
    for (int s = 0; s < 2; ++s) {
        if (!SideHears(p, s, kind)) continue;
        Collider2D& self = s == 0 ? *p.a : *p.b;
        Collider2D& other = s == 0 ? *p.b : *p.a;
        if (!(HooksOf(p, s) & hook)) continue;
        if (kind == kEnter) DeliverToSide(p, self, kind, hook, [&](Component& c) { c.OnTriggerEnter2D(other); });
        else if (kind == kStay) DeliverToSide(p, self, kind, hook, [&](Component& c) { c.OnTriggerStay2D(other); });
        else DeliverToSide(p, self, kind, hook, [&](Component& c) { c.OnTriggerExit2D(other); });
        if (kind != kExit && p.dead) return;
    }
}

void PhysicsWorld2D::DeliverCollision(Pair& p, int kind) {
    const uint8_t hook = kind == kEnter ? kHookCollisionEnter : kind == kStay ? kHookCollisionStay : kHookCollisionExit;
    // The bodies' velocities are read once, before the pair's first hook runs (and only if
    // one will).
    Vec2 relative = p.enterVelocity;  // b's body minus a's
    bool relativeKnown = kind == kEnter;
    for (int s = 0; s < 2; ++s) {
        if (!SideHears(p, s, kind)) continue;
        Collider2D& self = s == 0 ? *p.a : *p.b;
        Collider2D& other = s == 0 ? *p.b : *p.a;
        if (!(HooksOf(p, s) & hook)) continue;
        if (!relativeKnown) {
            Vec2 va = p.a->_body && p.a->_body->_b2 ? FromB2(p.a->_body->_b2->GetLinearVelocity()) : Vec2{};
            Vec2 vb = p.b->_body && p.b->_body->_b2 ? FromB2(p.b->_body->_b2->GetLinearVelocity()) : Vec2{};
            relative = vb - va;
            relativeKnown = true;
        }
        Collision2D collision;
        collision.collider = &other;
        collision.otherCollider = &self;
        collision.rigidbody = other._body;
        collision.otherRigidbody = self._body;
        collision.ended = kind == kExit;
        collision.relativeVelocity = s == 0 ? relative : -relative;
        if (kind == kEnter) DeliverToSide(p, self, kind, hook, [&](Component& c) { c.OnCollisionEnter2D(collision); });
        else if (kind == kStay) DeliverToSide(p, self, kind, hook, [&](Component& c) { c.OnCollisionStay2D(collision); });
        else DeliverToSide(p, self, kind, hook, [&](Component& c) { c.OnCollisionExit2D(collision); });
        if (kind != kExit && p.dead) return;
    }
}

int PhysicsWorld2D::TouchingPairCount() const {
    int n = 0;
    for (const Pair& p : _pairs)
        if (!p.dead && p.wasTouching) ++n;
    return n;
}

bool PhysicsWorld2D::AreTouching(const Collider2D& a, const Collider2D& b) const {
    if (a._serial == 0 || b._serial == 0) return false;
    const uint32_t* index = _pairIndex.Find(PairKey(a, b));
    return index && _pairs[*index].touching > 0;
}

int PhysicsWorld2D::ContactsOf(const Collider2D* self, const Rigidbody2D* selfBody, const Collider2D* other,
                               ContactPoint2D* buffer, int capacity) const {
    const b2Body* selfB2 = selfBody ? selfBody->_b2 : nullptr;
    const b2Body* scan = nullptr;
    if (self && !self->_fixtures.empty()) scan = self->_fixtures.front()->GetBody();
    else if (selfB2) scan = selfB2;
    if (!scan) return 0;
    // A static collider's ground body touches everything: scan the other side's body instead.
    if (scan == _ground && other && !other->_fixtures.empty()) scan = other->_fixtures.front()->GetBody();
    int count = 0;
    for (const b2ContactEdge* e = scan->GetContactList(); e; e = e->next) {
        const b2Contact* c = e->contact;
        if (!c->IsTouching() || !c->IsEnabled()) continue;
        const b2Fixture* fa = c->GetFixtureA();
        const b2Fixture* fb = c->GetFixtureB();
        if (fa->IsSensor() || fb->IsSensor()) continue;
        bool aSelf = self ? ColliderOf(fa) == self : fa->GetBody() == selfB2;
        bool bSelf = self ? ColliderOf(fb) == self : fb->GetBody() == selfB2;
        if (aSelf == bSelf) continue;
        const b2Fixture* mine = aSelf ? fa : fb;
        const b2Fixture* theirs = aSelf ? fb : fa;
        if (other && ColliderOf(theirs) != other) continue;
        const b2Manifold* m = c->GetManifold();
        if (m->pointCount == 0) continue;
        if (!buffer) {
            count += m->pointCount;
            continue;
        }
        b2WorldManifold wm;
        c->GetWorldManifold(&wm);
        b2Vec2 normal = aSelf ? -wm.normal : wm.normal;  // toward the asking side
        for (int i = 0; i < m->pointCount && count < capacity; ++i) {
            ContactPoint2D& out = buffer[count++];
            out.point = FromB2(wm.points[i]);
            out.normal = FromB2(normal);
            out.separation = wm.separations[i];
            out.normalImpulse = m->points[i].normalImpulse;
            out.tangentImpulse = m->points[i].tangentImpulse;
            out.relativeVelocity = FromB2(theirs->GetBody()->GetLinearVelocityFromWorldPoint(wm.points[i]) -
                                          mine->GetBody()->GetLinearVelocityFromWorldPoint(wm.points[i]));
            out.collider = ColliderOf(theirs);
            out.otherCollider = ColliderOf(mine);
            out.rigidbody = out.collider ? out.collider->_body : nullptr;
            out.otherRigidbody = out.otherCollider ? out.otherCollider->_body : nullptr;
        }
        if (count >= capacity) break;
    }
    return count;
}
}  // namespace quibo
