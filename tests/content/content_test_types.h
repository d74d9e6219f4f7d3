// Small component and asset types that exercise every field kind the loader
// reads; registered under the names the fixtures use.
#pragma once

#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/core.h"

namespace sw::content_test {
// These are the component and asset types the content tests load from text. Each class hands its
// fields to a Reflector as name and member pairs, so the strings in Reflect are the keys that
// content text uses. RegisterTypes ties the classes to the type names in that text, and the
// ContentTest constructor calls it before a database exists. Mover points at objects and
// components through Ref and at assets through a plain const pointer.
enum class Mode { Idle = 0, Patrol = 1, Chase = 2 };
}  // namespace sw::content_test

// Keep this list in step with the enum by hand. A refused value is reported with the names in this
// order.
SW_REFLECT_ENUM(sw::content_test::Mode, {"Idle", 0}, {"Patrol", 1}, {"Chase", 2});

namespace sw::content_test {

struct Limits {
    float lo = 0.0f;
    float hi = 1.0f;
    void Reflect(Reflector& r) {
        r("lo", lo);
        r("hi", hi);
    }
};

// Mover refers to both classes before they are defined, which a Ref member and a pointer allow.
class Tracker;
class TestAsset;

class Mover : public Component {
public:
    float _speed = 1.5f;
    int _count = 3;
    bool _armed = false;
    std::string _label = "mover";
    Vector3 _offset{0.0f};
    Quaternion _turn{};
    Color _tint = Color::white();
    Mode _mode = Mode::Idle;
    std::vector<int> _steps;
    Limits _limits;
    Ref<GameObject> _target;
    Ref<Tracker> _tracker;
    const TestAsset* _asset = nullptr;
    std::vector<Ref<GameObject>> _waypoints;

    void Reflect(Reflector& r) override {
        r("_speed", _speed);
        r("_count", _count);
        r("_armed", _armed);
        r("_label", _label);
        r("_offset", _offset);
        r("_turn", _turn);
        r("_tint", _tint);
        r("_mode", _mode);
        r("_steps", _steps);
        r("_limits", _limits);
        r("_target", _target);
        r("_tracker", _tracker);
        r("_asset", _asset);
        r("_waypoints", _waypoints);
    }
};

// Remembers what it saw when it woke, to show fields are set before Awake.
class Tracker : public Component {
public:
    Ref<GameObject> _follow;
    bool followSetInAwake = false;
    int awakeCount = 0;
    void Awake() override {
        // Copied here because a later look at _follow could not tell whether it was set before or
        // after Awake.
        followSetInAwake = static_cast<bool>(_follow);
        ++awakeCount;
    }
    void Reflect(Reflector& r) override { r("_follow", _follow); }
};

class TestAsset : public DataAsset {
public:
    int _value = 7;
    std::vector<int> _thresholds;
    const TestAsset* _next = nullptr;
    Ref<Tracker> _model;
    // -1 keeps an asset out of the tier ladder, so assets that set no tier do not collide at tier
    // 0.
    int _tier = -1;
    Mode _group = Mode::Idle;
    void Reflect(Reflector& r) override {
        r("_value", _value);
        r("_thresholds", _thresholds);
        r("_next", _next);
        r("_model", _model);
        r("_tier", _tier);
        r("_group", _group);
    }
};

// A second asset type, to show ids are unique per type only.
class OtherAsset : public DataAsset {
public:
    std::string _note;
    void Reflect(Reflector& r) override { r("_note", _note); }
};

// Runs again for each ContentTest object, so registering the same name twice in one process has to
// stay harmless.
inline void RegisterTypes() {
    ComponentTypes::Register<Mover>("Mover");
    ComponentTypes::Register<Tracker>("Tracker");
    AssetTypes::Register<TestAsset>("TestAsset");
    AssetTypes::Register<OtherAsset>("OtherAsset");
}

}  // namespace sw::content_test
