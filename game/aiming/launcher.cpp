/*
 * Aiming turns only the first child, while LaunchObject throws along this object's own forward, so
 * a new direction does not change the throw.
 */
#include "game/aiming/launcher.h"

#include "engine/physics/physics.h"

namespace game {

void Launcher::NewLaunchDirection(const sw::Vector3& direction) {
    sw::Transform* t = transform();
    if (t->childCount() == 0) return;
    // LookAt takes a point, so the direction is added to the position.
    t->GetChild(0)->LookAt(t->position() + direction + sw::Vec3::forward);
}

void Launcher::LaunchObject() {
    sw::Rigidbody* body = _throwableObject.Get();
    if (!body) {
        sw::Log::Error("_throwableObject is null!");
        return;
    }
    body->transform()->set_position(transform()->position());
    body->set_isKinematic(false);
    // The force is used directly as speed; mass plays no part.
    body->set_velocity(transform()->forward() * _launcherForce);
}

void Launcher::UpdateThrowableObjectReference(sw::Rigidbody* body) { _throwableObject = body; }

void Launcher::Reflect(sw::Reflector& r) {
    r("_launchDirection", _launchDirection);
    r("_launcherForce", _launcherForce);
    r("_throwableObject", _throwableObject);
}

}  // namespace game
