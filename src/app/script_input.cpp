// Input actions of automation scripts, fed through the input kit as a player's input would be.
#include "app/script.h"

#include "platform/core/engine.h"
#include "platform/input/collider_2d.h"
#include "platform/input/input.h"
#include "platform/input/key.h"
#include "platform/physics/collider.h"
#include "platform/ui/camera.h"

namespace pw {

namespace {
// The finger that fingerDown, fingerMove and fingerUp move: one held finger at a time.
constexpr std::int64_t kScriptFinger = -3000;
}  // namespace

bool Script::runInput(Engine& engine, const ScriptAction& a) {
    InputService& input = engine.service<InputService>();
    std::string why;
    switch (a.kind) {
        case ScriptAction::Kind::Press: {
            SceneObject* o = findObjectByPath(engine, a.text);
            if (!o) return fail(a, "no object \"" + a.text + "\"");
            if (!input.pressButtonObject(o, &why)) return fail(a, "cannot press \"" + a.text + "\": " + why);
            return true;
        }
        case ScriptAction::Kind::HoldAxis:
            if (!input.holdAxis(a.text, float(a.number), float(a.seconds), &why)) return fail(a, why);
            return true;
        case ScriptAction::Kind::HoldButton:
            if (!input.holdButton(a.text, float(a.seconds), &why)) return fail(a, why);
            return true;
        case ScriptAction::Kind::HoldKey: {
            auto key = keyFromName(a.text);
            if (!key) return fail(a, "unknown key \"" + a.text + "\"");
            input.holdKey(*key, float(a.seconds));
            return true;
        }
        case ScriptAction::Kind::Touch:
        case ScriptAction::Kind::FingerDown:
        case ScriptAction::Kind::FingerMove: {
            Vec2 point(float(a.x), float(a.y));
            if (!a.text.empty()) {
                SceneObject* o = findObjectByPath(engine, a.text);
                if (!o) return fail(a, "no object \"" + a.text + "\"");
                const Camera* view = Camera::main();
                if (!view) return fail(a, "no main camera to touch \"" + a.text + "\" through");
                // Aim at the middle of the object's body, so the tap's ray meets it and not the
                // ground; a flat object at the middle of its 2D collider.
                Vec3 aim = o->transform().position();
                if (const Collider2D* c2 = o->get<Collider2D>()) {
                    aim = Vec3(c2->center(), c2->planeZ());
                } else {
                    for (const Collider* c : o->getAll<Collider>())
                        if (!c->isTrigger) {
                            aim = c->bounds().center();
                            break;
                        }
                }
                const Vec3 p = view->worldToScreenPoint(aim);
                if (p.z <= 0) return fail(a, "\"" + a.text + "\" is behind the main camera");
                point = Vec2(p.x, p.y);
            }
            if (a.kind == ScriptAction::Kind::Touch) input.touchAt(point);
            else if (a.kind == ScriptAction::Kind::FingerDown) input.touchDown(kScriptFinger, point);
            else input.touchMove(kScriptFinger, point);
            return true;
        }
        case ScriptAction::Kind::FingerUp:
            input.touchUp(kScriptFinger);
            return true;
        default: return fail(a, "not an input action");
    }
}

}  // namespace pw
