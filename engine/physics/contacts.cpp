// Contact and trigger pairs: collected from Bullet's manifolds after the step,
// compared with the previous step's pairs (Enter, Stay, Exit), and sent to the
// components once Bullet is done, in a stable order. The dispatch touches no
// Bullet object and re-checks every handle before each call, so handlers may
// create, destroy, disable, re-parent or re-layer anything.
#include <algorithm>

#include "engine/physics/physics_scene.h"

namespace sw::physics_detail {
namespace {

// Contacts reported for a touching pair: within the sum of two contact offsets (0.01 each).
constexpr float kTouchDistance = 0.02f;

using Key = Scene::PairKey;
// A lambda, so the sort inlines it.
constexpr auto KeyLess = [](const Key& x, const Key& y) {
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b < y.b;
    return x.trigger < y.trigger;
};
bool KeyEqual(const Key& x, const Key& y) { return x.a == y.a && x.b == y.b && x.trigger == y.trigger; }

}  // namespace

bool Scene::PairListens(const ColliderImpl* a, const ColliderImpl* b, bool trigger) {
    for (const ColliderImpl* c : {a, b}) {
        if (trigger && c->trigger) {
            // The trigger's own object and its body's object.
            if (Listens(c) || (c->body && Listens(c->body))) return true;
        } else if (c->body ? Listens(c->body) : Listens(c)) {
            return true;
        }
    }
    return false;
}

void Scene::RefreshListening() {
    listenersSeen = GameObject::physicsListenerChanges();
    listenersDirty = false;
    heardObjects = 0;
    // A body's object carries its solids: they speak for the body. A trigger with its own
    // object is heard on its own object or its body's; a static solid on its own object.
    for (BodyImpl* b : bodies) {
        b->rb->setUserIndex(Listens(b) ? kHeard : 0);
        heardObjects += b->rb->getUserIndex();
    }
    for (ColliderImpl* c : colliders) {
        if (!c->object) continue;
        const bool heard = c->trigger ? Listens(c) || (c->body && Listens(c->body)) : c->body ? Listens(c->body) : Listens(c);
        c->object->setUserIndex(heard ? kHeard : 0);
        heardObjects += c->object->getUserIndex();
    }
}

void Scene::CollectContacts() {
    pairs.clear();
    contacts.clear();
    if (listenersDirty || listenersSeen != GameObject::physicsListenerChanges()) RefreshListening();
    const int n = heardObjects > 0 ? dispatcher->getNumManifolds() : 0;  // nobody to tell: no pass
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const int np = m->getNumContacts();
        if (np == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        // A pair nobody could hear is not followed at all (a listener that arrives while
        // two colliders touch hears Enter first); this leaves our own records untouched.
        if (((o0->getUserIndex() | o1->getUserIndex()) & kHeard) == 0) continue;
        auto* p0 = static_cast<const PhysObject*>(o0->getUserPointer());
        auto* p1 = static_cast<const PhysObject*>(o1->getUserPointer());
        if (!p0 || !p1) continue;
        const bool trigger = !o0->hasContactResponse() || !o1->hasContactResponse();
        // Compound children are told apart by the shape index Bullet keeps on every point
        // (all points of one child pair's manifold share it).
        auto compound = [](const PhysObject* po) {
            return po->kind == ObjKind::Body && static_cast<const BodyImpl*>(po)->compound != nullptr;
        };
        int index0 = -1, index1 = -1;
        if (compound(p0) || compound(p1)) {
            index0 = m->getContactPoint(0).m_index0;
            index1 = m->getContactPoint(0).m_index1;
        }
        ColliderImpl* c0 = ResolveCollider(o0, index0);
        ColliderImpl* c1 = ResolveCollider(o1, index1);
        if (!c0 || !c1) continue;
        // Solid pairs touch while Bullet keeps any point (it drops them past 0.02 apart, our
        // contact offset); triggers only while the shapes overlap.
        if (trigger) {
            bool overlap = false;
            for (int k = 0; k < np && !overlap; ++k) overlap = m->getContactPoint(k).getDistance() < 0.0f;
            if (!overlap) continue;
        }
        const bool swap = c0->id > c1->id;
        if (swap) std::swap(c0, c1);
        const uint32_t start = static_cast<uint32_t>(contacts.size());
        Vector3 impulse(0.0f);
        if (!trigger) {
            const float sign = swap ? -1.0f : 1.0f;  // Bullet's normal points towards its body 0
            for (int k = 0; k < np; ++k) {
                const btManifoldPoint& pt = m->getContactPoint(k);
                if (pt.getDistance() > kTouchDistance) continue;
                const Vector3 normal = FromBt(pt.m_normalWorldOnB) * sign;
                const Vector3 imp = normal * pt.getAppliedImpulse();
                contacts.push_back(
                    {FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f), normal, imp, pt.getDistance()});
                impulse += imp;
            }
        }
        Pair& p = pairs.emplace_back();
        p.keyA = c0->id;
        p.keyB = c1->id;
        p.trigger = c0->trigger || c1->trigger;
        p.a = c0->ref;
        p.b = c1->ref;
        p.serialA = c0->serial;
        p.serialB = c1->serial;
        p.aIsTrigger = c0->trigger;
        p.bIsTrigger = c1->trigger;
        if (c0->body) {
            p.bodyA = c0->body->ref;
            p.hadBodyA = true;
            p.bodySerialA = c0->body->serial;
        }
        if (c1->body) {
            p.bodyB = c1->body->ref;
            p.hadBodyB = true;
            p.bodySerialB = c1->body->serial;
        }
        const bool awakeA = c0->body && c0->body->rb->isActive();
        const bool awakeB = c1->body && c1->body->rb->isActive();
        p.sleeping = !awakeA && !awakeB;
        p.contactStart = start;
        p.contactCount = static_cast<uint32_t>(contacts.size()) - start;
        p.impulse = impulse;
        const Vector3 va = c0->body ? c0->body->preVelocity : Vec3::zero;
        const Vector3 vb = c1->body ? c1->body->preVelocity : Vec3::zero;
        p.relVelocity = vb - va;
    }
    // Order by collider ids through a small key array (the pairs themselves stay put).
    order.clear();
    for (uint32_t i = 0; i < pairs.size(); ++i) order.push_back({pairs[i].keyA, pairs[i].keyB, i, pairs[i].trigger});
    std::sort(order.begin(), order.end(), KeyLess);
    // Two manifolds for one collider pair: join their contacts (rare).
    size_t w = 0;
    for (size_t r = 0; r < order.size(); ++r) {
        if (w > 0 && KeyEqual(order[w - 1], order[r])) {
            Pair& into = pairs[order[w - 1].index];
            const Pair& from = pairs[order[r].index];
            const uint32_t start = static_cast<uint32_t>(contacts.size());
            for (uint32_t k = 0; k < into.contactCount; ++k) contacts.push_back(contacts[into.contactStart + k]);
            for (uint32_t k = 0; k < from.contactCount; ++k) contacts.push_back(contacts[from.contactStart + k]);
            into.contactStart = start;
            into.contactCount += from.contactCount;
            into.impulse += from.impulse;
            into.sleeping = into.sleeping && from.sleeping;
            continue;
        }
        order[w++] = order[r];
    }
    order.resize(w);

    // Compare with the previous step. A pair whose collider or body went away
    // (destroyed, disabled, deactivated) since is forgotten without an Exit.
    auto sameParties = [](const Pair& now, const Pair& before) {
        return now.serialA == before.serialA && now.serialB == before.serialB && now.bodySerialA == before.bodySerialA &&
               now.bodySerialB == before.bodySerialB;
    };
    auto serialOf = [](const Ref<Collider>& c) -> uint64_t {
        Collider* p = c.Get();
        return p && p->impl_ ? p->impl_->serial : 0;
    };
    auto stillThere = [&](const Pair& before) {
        if (serialOf(before.a) != before.serialA || serialOf(before.b) != before.serialB) return false;
        auto bodyOk = [](const Ref<Rigidbody>& r, bool had, uint64_t serial) {
            if (!had) return true;
            Rigidbody* rb = r.Get();
            return rb && rb->impl_ && rb->impl_->serial == serial;
        };
        return bodyOk(before.bodyA, before.hadBodyA, before.bodySerialA) &&
               bodyOk(before.bodyB, before.hadBodyB, before.bodySerialB);
    };
    triggerMessages.clear();
    collisionMessages.clear();
    auto emit = [&](MsgType t, bool fromPrevious, uint32_t index, bool trigger) {
        (trigger ? triggerMessages : collisionMessages).push_back({t, fromPrevious, index});
    };
    // An exit's pair is from the previous step: ask its (still registered) colliders again.
    auto exitListens = [&](const Pair& before) {
        Collider* a = before.a.Get();
        Collider* b = before.b.Get();
        return a && b && a->impl_ && b->impl_ && PairListens(a->impl_, b->impl_, before.trigger);
    };
    size_t i = 0, k = 0;
    while (i < order.size() || k < previousOrder.size()) {
        if (k >= previousOrder.size() || (i < order.size() && KeyLess(order[i], previousOrder[k]))) {
            emit(MsgType::Enter, false, order[i].index, pairs[order[i].index].trigger);
            ++i;
        } else if (i >= order.size() || KeyLess(previousOrder[k], order[i])) {
            const Pair& before = previous[previousOrder[k].index];
            if (stillThere(before) && exitListens(before))
                emit(MsgType::Exit, true, previousOrder[k].index, before.trigger);
            ++k;
        } else {
            const Pair& now = pairs[order[i].index];
            if (!sameParties(now, previous[previousOrder[k].index])) {
                emit(MsgType::Enter, false, order[i].index, now.trigger);
            } else if (!now.sleeping) {
                emit(MsgType::Stay, false, order[i].index, now.trigger);
            }
            ++i;
            ++k;
        }
    }
}

namespace {

// Calls `fn` on every component of `obj` (disabled ones too), re-checking each
// handle first: an earlier handler may have destroyed any of them.
template <class Fn>
void SendTo(GameObject* obj, std::vector<Ref<Component>>& scratch, Fn&& fn) {
    // Inactive objects get no messages.
    if (!obj || !obj->activeInHierarchy()) return;
    // The handles are collected before any call, because a handler that adds or removes components
    // would upset a loop over the live list. Components added by a handler miss the current
    // message. Since scratch is shared between calls, fn must not start another SendTo with it.
    scratch.clear();
    for (const auto& c : obj->components())
        if (c.get() != obj->transform()) scratch.emplace_back(c.get());
    for (const Ref<Component>& r : scratch)
        if (Component* c = r.Get()) fn(c);
}

}  // namespace

// Sends what the last CollectContacts found, all trigger messages before any collision message.
// The two must alternate: message indices refer to pairs and previous, which are swapped at the
// end, so a second Dispatch without a new collect would read the wrong pairs.
void Scene::Dispatch() {
    lastMessageCount = static_cast<int>(triggerMessages.size() + collisionMessages.size());
    for (const Message& msg : triggerMessages) {
        const Pair p = (msg.fromPrevious ? previous : pairs)[msg.pair];
        for (int side = 0; side < 2; ++side) {
            Collider* self = (side == 0 ? p.a : p.b).Get();
            Collider* other = (side == 0 ? p.b : p.a).Get();
            // Each side needs both colliders, so once one is gone the other side has nothing to
            // receive either.
            if (!self || !other) break;
            const bool selfTrigger = side == 0 ? p.aIsTrigger : p.bIsTrigger;
            const bool hadBody = side == 0 ? p.hadBodyA : p.hadBodyB;
            Rigidbody* body = (side == 0 ? p.bodyA : p.bodyB).Get();
            Ref<GameObject> first, second;
            if (selfTrigger) {
                // The trigger's own object, and its body's object.
                first = self->gameObject();
                // When the body sits on the trigger's own object, a second target would deliver
                // the message twice.
                if (body && body->gameObject() != self->gameObject()) second = body->gameObject();
            } else if (hadBody) {
                // A body destroyed since the collect leaves no target; the message does not fall
                // back to the collider's object.
                if (body) first = body->gameObject();
            } else {
                first = self->gameObject();
            }
            Ref<Collider> otherRef(other);
            for (const Ref<GameObject>& target : {first, second}) {
                GameObject* obj = target.Get();
                Collider* arg = otherRef.Get();
                // Asked afresh for each target, as an earlier handler may have destroyed the
                // object or the other collider.
                if (!obj || !arg || !MayListen(obj)) continue;
                SendTo(obj, scratchComponents, [&](Component* c) {
                    // The handler of the previous component may just have destroyed the collider
                    // that arg points to.
                    if (!otherRef) return;
                    switch (msg.type) {
                        case MsgType::Enter: c->OnTriggerEnter(arg); break;
                        case MsgType::Stay: c->OnTriggerStay(arg); break;
                        case MsgType::Exit: c->OnTriggerExit(arg); break;
                    }
                });
            }
        }
    }
    for (const Message& msg : collisionMessages) {
        const Pair p = (msg.fromPrevious ? previous : pairs)[msg.pair];
        for (int side = 0; side < 2; ++side) {
            Collider* self = (side == 0 ? p.a : p.b).Get();
            Collider* other = (side == 0 ? p.b : p.a).Get();
            if (!self || !other) break;
            const bool hadSelfBody = side == 0 ? p.hadBodyA : p.hadBodyB;
            Rigidbody* selfBody = (side == 0 ? p.bodyA : p.bodyB).Get();
            const bool hadOtherBody = side == 0 ? p.hadBodyB : p.hadBodyA;
            Rigidbody* otherBody = (side == 0 ? p.bodyB : p.bodyA).Get();
            // A body that existed at collect time but is gone now cancels the rest of the pair.
            if ((hadSelfBody && !selfBody) || (hadOtherBody && !otherBody)) break;
            GameObject* target = selfBody ? selfBody->gameObject() : self->gameObject();
            // Only this side is skipped; the other one may still get its message.
            if (!target->activeInHierarchy() || !MayListen(target)) continue;
            // Stored values are from side a's view, so b gets them negated: a relative velocity of
            // (0, -5, 0) reaches b as (0, 5, 0).
            const float sign = side == 0 ? 1.0f : -1.0f;
            scratchContacts.clear();
            // An exit's pair is from the previous step, but contacts has been refilled since. Its
            // stored range would now pick contacts of other pairs, so an exit carries none.
            if (msg.type != MsgType::Exit)
                for (uint32_t k = 0; k < p.contactCount; ++k) {
                    const StoredContact& sc = contacts[p.contactStart + k];
                    scratchContacts.push_back({sc.point, sc.normal * sign, sc.impulse * sign, sc.separation, self, other});
                }
            Collision col;
            col.gameObject = otherBody ? otherBody->gameObject() : other->gameObject();
            col.collider = other;
            col.rigidbody = otherBody;
            col.transform = otherBody ? otherBody->transform() : other->transform();
            if (msg.type != MsgType::Exit) {
                col.impulse = p.impulse * sign;
                col.relativeVelocity = p.relVelocity * sign;
            }
            // Only a view of the scratch buffer, which the next side or pair overwrites. A handler
            // that wants to keep contacts must copy them.
            col.contacts = std::span<const ContactPoint>(scratchContacts.data(), scratchContacts.size());
            Ref<Collider> selfRef(self), otherRef(other);
            Ref<GameObject> gameObjectRef(col.gameObject);
            Ref<Rigidbody> otherBodyRef(otherBody);
            SendTo(target, scratchComponents, [&](Component* c) {
                // Everything the collision points at must still exist for each call.
                if (!otherRef || !selfRef || !gameObjectRef || (otherBody && !otherBodyRef)) return;
                switch (msg.type) {
                    case MsgType::Enter: c->OnCollisionEnter(col); break;
                    case MsgType::Stay: c->OnCollisionStay(col); break;
                    case MsgType::Exit: c->OnCollisionExit(col); break;
                }
            });
        }
    }
    // Comes after all sending, because exits still read previous. The order list holds indices
    // into its own pair list, so both must be swapped together.
    previous.swap(pairs);
    previousOrder.swap(order);
}

}  // namespace sw::physics_detail
