#include "engine/anim/json_reader.h"

#include <charconv>
#include <cmath>

#include "engine/core/portability.h"

namespace sw::anim_detail {
namespace {

// ---------------------------------------------------------------- controllers

bool ReadParamType(const Json& v, const std::string& ptr, const Ctx& ctx, AnimatorParameterType& out) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if (s == "trigger") return out = AnimatorParameterType::Trigger, true;
        if (s == "int") return out = AnimatorParameterType::Int, true;
        if (s == "float") return out = AnimatorParameterType::Float, true;
        if (s == "bool") return out = AnimatorParameterType::Bool, true;
    }
    ctx.Expected(ptr, "\"trigger\", \"int\", \"float\" or \"bool\"", v);
    return false;
}

// Fills the list that conditions index into, so entries must not be reordered or removed once a
// layer has been read.
void ReadParameters(AnimatorController& c, const Json& params, const Ctx& ctx) {
    if (!params.is_object()) {
        ctx.Expected("/parameters", "an object of name -> type", params);
        return;
    }
    for (auto it = params.begin(); it != params.end(); ++it) {
        const std::string pp = Ptr("/parameters", it.key());
        AnimatorParameter p;
        p.name = it.key();
        const Json& v = it.value();
        if (v.is_object()) {
            CheckMembers(v, pp, {"type", "default"}, ctx);
            const Json* type = Member(v, "type");
            if (!type) {
                ctx.Error(pp, "expected a \"type\" member");
                continue;
            }
            // Dropping a parameter with an unknown type has a follow-up: conditions that use its
            // name will report that no such parameter exists, and their transitions are dropped
            // too.
            if (!ReadParamType(*type, Ptr(pp, "type"), ctx, p.type)) continue;
            if (const Json* d = Member(v, "default")) {
                const std::string dp = Ptr(pp, "default");
                // The type must be known by now, as it decides which field is filled and what is
                // accepted. A bad default is only reported; the parameter is still added with its
                // initial value.
                switch (p.type) {
                    case AnimatorParameterType::Trigger:
                        ctx.Error(dp, "a trigger has no default");
                        break;
                    case AnimatorParameterType::Bool:
                        if (d->is_boolean())
                            p.defaultBool = d->get<bool>();
                        else
                            ctx.Expected(dp, "true or false", *d);
                        break;
                    case AnimatorParameterType::Int:
                        if (d->is_number_integer())
                            p.defaultInt = d->get<int>();
                        else
                            ctx.Expected(dp, "an integer", *d);
                        break;
                    case AnimatorParameterType::Float:
                        ReadNumber(*d, dp, ctx, p.defaultFloat);
                        break;
                }
            }
        } else if (!ReadParamType(v, pp, ctx, p.type)) {
            continue;
        }
        c.parameters.push_back(std::move(p));
    }
}

// Strips spaces and tabs only. The result points into the same characters as the argument, and an
// all-blank text gives an empty view.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Parses "Name", "!Name" or "Name <op> number"; an empty result means it worked.
std::string ParseCondition(std::string_view text, const AnimatorController& c, AnimatorCondition& out) {
    text = Trim(text);
    if (text.empty()) return "expected a condition like \"Attack\", \"!Flag\" or \"RandomAttack == 2\"";
    bool negate = false;
    std::string_view name = text, op, rest;
    if (text.front() == '!') {
        negate = true;
        name = Trim(text.substr(1));
    } else if (size_t p = text.find_first_of("=!<>"); p != std::string_view::npos) {
        name = Trim(text.substr(0, p));
        size_t opLen = (p + 1 < text.size() && text[p + 1] == '=') ? 2 : 1;
        op = text.substr(p, opLen);
        rest = Trim(text.substr(p + opLen));
    }
    const int index = c.FindParameter(name);
    if (index < 0) return "no parameter named '" + std::string(name) + "'";
    const AnimatorParameterType type = c.parameters[static_cast<size_t>(index)].type;
    out.parameter = index;
    if (op.empty()) {
        if (type == AnimatorParameterType::Trigger && !negate)
            return out.mode = AnimatorConditionMode::If, "";
        if (type == AnimatorParameterType::Bool)
            return out.mode = negate ? AnimatorConditionMode::IfNot : AnimatorConditionMode::If, "";
        if (type == AnimatorParameterType::Trigger) return "a trigger cannot be negated";
        return "'" + std::string(name) + "' is a number: compare it, e.g. \"" + std::string(name) + " > 0\"";
    }
    if (type == AnimatorParameterType::Trigger || type == AnimatorParameterType::Bool)
        return "'" + std::string(name) + "' is not a number; use \"" + std::string(name) + "\" or \"!" +
               std::string(name) + "\"";
    float value = 0.0f;
    const char* end = ParseFloatChars(rest.data(), rest.data() + rest.size(), value);
    if (!end || end != rest.data() + rest.size() || rest.empty())
        return "expected a number after '" + std::string(op) + "'";
    if (op == ">")
        out.mode = AnimatorConditionMode::Greater;
    else if (op == "<")
        out.mode = AnimatorConditionMode::Less;
    else if (op == "==" || op == "!=") {
        if (type == AnimatorParameterType::Float) return "a float can only be compared with > or <";
        if (value != std::floor(value)) return "an int compares with a whole number";
        out.mode = op == "==" ? AnimatorConditionMode::Equals : AnimatorConditionMode::NotEqual;
    } else {
        return "unknown operator '" + std::string(op) + "' (use ==, !=, > or <)";
    }
    out.threshold = value;
    return "";
}

// Each entry becomes a state, even if its value or clip is bad, so that transitions naming it
// still resolve and one missing clip does not cause a chain of errors.
void ReadStates(AnimatorLayer& layer, const Json& states, const std::string& ptr, const ClipLookup& findClip,
                const Ctx& ctx) {
    if (!states.is_object() || states.empty()) {
        ctx.Expected(ptr, "a non-empty object of state name -> clip or {\"clip\", \"speed\", \"loop\"}",
                     states);
        return;
    }
    for (auto it = states.begin(); it != states.end(); ++it) {
        const std::string sp = Ptr(ptr, it.key());
        AnimatorState s;
        s.name = it.key();
        s.nameHash = AnimatorStringToHash(s.name);
        const Json& v = it.value();
        std::string clipName;
        // Errors point at the state itself in the short form "Idle": "Idle", and at its "clip"
        // member in the object form.
        std::string clipPtr = sp;
        // Optional, because an explicit false must differ from no "loop" at all.
        std::optional<bool> loop;
        if (v.is_string()) {
            clipName = v.get<std::string>();
        } else if (v.is_object()) {
            CheckMembers(v, sp, {"clip", "speed", "loop"}, ctx);
            if (const Json* c = Member(v, "clip")) {
                clipPtr = Ptr(sp, "clip");
                ReadString(*c, clipPtr, ctx, clipName, "a clip name");
            }
            if (const Json* sv = Member(v, "speed")) ReadNumber(*sv, Ptr(sp, "speed"), ctx, s.speed);
            if (const Json* l = Member(v, "loop")) {
                if (l->is_boolean())
                    loop = l->get<bool>();
                else
                    ctx.Expected(Ptr(sp, "loop"), "true or false", *l);
            }
        } else {
            ctx.Expected(sp, "a clip name or {\"clip\", \"speed\", \"loop\"}", v);
        }
        // A state without a clip name is allowed and passes without a message from here.
        if (!clipName.empty()) {
            // The lookup returns a plain pointer, so the owner of the clips has to keep them alive
            // as long as the controller uses them.
            s.clip = findClip ? findClip(clipName) : nullptr;
            if (!s.clip) ctx.Error(clipPtr, "no clip named '" + clipName + "'");
        }
        // An explicit "loop" wins, then the clip's own setting, then false. A looping clip with
        // "loop": false gives a state that does not loop.
        s.loop = loop ? *loop : (s.clip && s.clip->loop());
        layer.states.push_back(std::move(s));
    }
}

// Needs the layer's states and the controller's parameters to be complete, since every name is
// resolved here and only indices are stored.
void ReadTransitions(AnimatorLayer& layer, const AnimatorController& c, const Json& list,
                     const std::string& ptr, const Ctx& ctx) {
    if (!list.is_array()) {
        ctx.Expected(ptr, "an array of transitions", list);
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& v = list[i];
        const std::string tp = Ptr(ptr, i);
        if (!v.is_object()) {
            ctx.Expected(tp, "a transition object", v);
            continue;
        }
        CheckMembers(v, tp, {"from", "to", "when", "exitTime", "duration", "offset", "canTransitionToSelf"},
                     ctx);
        const Json* from = Member(v, "from");
        const Json* to = Member(v, "to");
        if (!from || !to) {
            ctx.Error(tp, "expected \"from\" (a state or \"Any State\") and \"to\"");
            continue;
        }
        std::string fromName, toName;
        if (!ReadString(*from, Ptr(tp, "from"), ctx, fromName, "a state name or \"Any State\"")) continue;
        if (!ReadString(*to, Ptr(tp, "to"), ctx, toName, "a state name")) continue;
        // The name is reserved as a source: a state really called "Any State" could be a
        // destination but not a "from".
        const bool any = fromName == "Any State";
        // The -1 for any state is not used as an index, because such transitions go to the layer's
        // own list instead of a state's.
        const int fromIndex = any ? -1 : layer.FindState(fromName);
        if (!any && fromIndex < 0) {
            ctx.Error(Ptr(tp, "from"), "no state named '" + fromName + "' in this layer");
            continue;
        }
        AnimatorTransition t;
        t.destination = layer.FindState(toName);
        // Set before the members are read, so it stays in force when "duration" is absent.
        t.duration = 0.15f;
        if (t.destination < 0) {
            ctx.Error(Ptr(tp, "to"), "no state named '" + toName + "' in this layer");
            continue;
        }
        // From here on faults clear this flag instead of leaving the loop, so one pass reports all
        // that is wrong with the transition before it is dropped.
        bool ok = true;
        if (const Json* when = Member(v, "when")) {
            if (!when->is_array()) {
                ctx.Expected(Ptr(tp, "when"), "an array of conditions", *when);
                ok = false;
            } else {
                for (size_t k = 0; k < when->size(); ++k) {
                    const Json& cj = (*when)[k];
                    const std::string cp = Ptr(Ptr(tp, "when"), k);
                    if (!cj.is_string()) {
                        ctx.Expected(cp, "a condition string like \"RandomAttack == 2\"", cj);
                        ok = false;
                        continue;
                    }
                    AnimatorCondition cond;
                    std::string why = ParseCondition(cj.get<std::string>(), c, cond);
                    // An empty string means success. One bad condition drops the whole transition,
                    // as firing on the remaining ones would make it looser than written.
                    if (!why.empty()) {
                        ctx.Error(cp, why + ", got " + cj.dump());
                        ok = false;
                        continue;
                    }
                    t.conditions.push_back(cond);
                }
            }
        }
        // Returns true only for a member that is present and valid. An absent one returns false
        // without clearing `ok`, so it is not a fault.
        auto nonNegative = [&](const char* key, float& out, const char* what) {
            const Json* j = Member(v, key);
            if (!j) return false;
            if (!j->is_number() || j->get<float>() < 0.0f) {
                ctx.Expected(Ptr(tp, key), what, *j);
                ok = false;
                return false;
            }
            out = j->get<float>();
            return true;
        };
        // An "exitTime" of 0 is present and valid, so it sets hasExitTime; the flag depends on the
        // member being there and not on its value.
        t.hasExitTime = nonNegative("exitTime", t.exitTime, "a normalised time of 0 or more");
        nonNegative("duration", t.duration, "a duration of 0 or more seconds");
        // Unlike the two values above, the offset may be negative.
        if (const Json* o = Member(v, "offset"))
            if (!ReadNumber(*o, Ptr(tp, "offset"), ctx, t.offset, "a normalised time")) ok = false;
        if (const Json* self = Member(v, "canTransitionToSelf")) {
            if (self->is_boolean()) {
                t.canTransitionToSelf = self->get<bool>();
            } else {
                ctx.Expected(Ptr(tp, "canTransitionToSelf"), "true or false", *self);
                ok = false;
            }
        }
        if (!ok) continue;
        // Nothing would ever trigger such a transition. An empty "when" array counts as no
        // conditions. Coming after the `ok` test, this message is not added on top of one about a
        // faulty condition.
        if (t.conditions.empty() && !t.hasExitTime) {
            ctx.Error(tp, "a transition needs conditions (\"when\") or an \"exitTime\"");
            continue;
        }
        (any ? layer.anyStateTransitions : layer.states[static_cast<size_t>(fromIndex)].transitions)
            .push_back(std::move(t));
    }
}

void ReadLayer(AnimatorController& c, const Json& obj, const std::string& ptr, const ClipLookup& findClip,
               const Ctx& ctx) {
    AnimatorLayer layer;
    // The number is the count of layers accepted so far, so the first is "Base Layer" and the
    // second "Layer 1". A dropped layer does not use up a number.
    layer.name = c.layers.empty() ? "Base Layer" : "Layer " + std::to_string(c.layers.size());
    if (const Json* n = Member(obj, "name")) ReadString(*n, Ptr(ptr, "name"), ctx, layer.name);
    if (const Json* w = Member(obj, "weight")) {
        if (ReadNumber(*w, Ptr(ptr, "weight"), ctx, layer.weight) &&
            (layer.weight < 0.0f || layer.weight > 1.0f)) {
            ctx.Expected(Ptr(ptr, "weight"), "a weight from 0 to 1", *w);
            // The layer is kept with the nearest valid weight: 1.5 is reported and becomes 1.
            layer.weight = Mathf::Clamp01(layer.weight);
        }
    }
    const Json* states = Member(obj, "states");
    if (!states) {
        ctx.Error(ptr, "expected a \"states\" member");
        return;
    }
    ReadStates(layer, *states, Ptr(ptr, "states"), findClip, ctx);
    // An empty list means ReadStates refused the value and reported it. Leaving here also
    // guarantees that state 0 exists for the fallback below.
    if (layer.states.empty()) return;
    if (const Json* d = Member(obj, "default")) {
        std::string name;
        if (ReadString(*d, Ptr(ptr, "default"), ctx, name, "a state name")) {
            layer.defaultState = layer.FindState(name);
            if (layer.defaultState < 0) {
                ctx.Error(Ptr(ptr, "default"), "no state named '" + name + "' in this layer");
                // FindState left a negative index; falling back to the first state keeps the layer
                // usable.
                layer.defaultState = 0;
            }
        }
    }
    if (const Json* t = Member(obj, "transitions"))
        ReadTransitions(layer, c, *t, Ptr(ptr, "transitions"), ctx);
    // The layer joins the controller only once complete, so the early returns above leave no
    // half-read layer behind.
    c.layers.push_back(std::move(layer));
}

}  // namespace

std::unique_ptr<AnimatorController> ControllerFromJson(const Json& doc, const ClipLookup& findClip,
                                                       const Ctx& ctx) {
    if (!doc.is_object()) {
        ctx.Expected("", "an object at the top level", doc);
        return nullptr;
    }
    std::string name;
    if (!ReadName(doc, "controller", ctx, name)) return nullptr;
    auto c = std::make_unique<AnimatorController>(name);
    if (const Json* d = Member(doc, "description")) ReadString(*d, "/description", ctx, c->description);
    // Has to precede the layers: conditions look their parameters up while transitions are being
    // read.
    if (const Json* p = Member(doc, "parameters")) ReadParameters(*c, *p, ctx);
    if (const Json* layers = Member(doc, "layers")) {
        // With "layers" present, top-level "states", "default" or "transitions" are not in the
        // accepted list and are not read as a layer.
        CheckMembers(doc, "", {"controller", "description", "parameters", "layers"}, ctx);
        if (!layers->is_array() || layers->empty()) {
            ctx.Expected("/layers", "a non-empty array of layers", *layers);
        } else {
            for (size_t i = 0; i < layers->size(); ++i) {
                const Json& l = (*layers)[i];
                const std::string lp = Ptr("/layers", i);
                if (!l.is_object()) {
                    ctx.Expected(lp, "a layer object", l);
                    continue;
                }
                CheckMembers(l, lp, {"name", "weight", "default", "states", "transitions"}, ctx);
                ReadLayer(*c, l, lp, findClip, ctx);
            }
        }
    } else {
        CheckMembers(
            doc, "",
            {"controller", "description", "parameters", "default", "states", "transitions", "layers"}, ctx);
        // The document itself serves as the single layer, with an empty pointer prefix because its
        // members sit at the top level.
        ReadLayer(*c, doc, "", findClip, ctx);
    }
    // One usable layer is enough to return a controller, even if others were dropped with errors.
    if (c->layers.empty()) {
        ctx.Error("", "the controller has no usable layer");
        return nullptr;
    }
    return c;
}

}  // namespace sw::anim_detail
