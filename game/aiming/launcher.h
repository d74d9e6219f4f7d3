// A launch point: turns its first child to face a new direction and throws an
// assigned body along its own forward direction.
#pragma once

#include "engine/core/core.h"
#include "engine/physics/physics.h"

namespace sw {
class Rigidbody;
}

namespace game {

class Launcher : public sw::Component {
public:
    void NewLaunchDirection(const sw::Vector3& direction);
    void LaunchObject();
    void UpdateThrowableObjectReference(sw::Rigidbody* body);

    void Reflect(sw::Reflector& r) override;

    sw::Rigidbody* ThrowableObject() const { return _throwableObject.Get(); }
    float LauncherForce() const { return _launcherForce; }
    void SetLauncherForce(float f) { _launcherForce = f; }

private:
    sw::Ref<sw::Transform> _launchDirection;
    float _launcherForce = 0.0f;
    sw::Ref<sw::Rigidbody> _throwableObject;
};

}  // namespace game
