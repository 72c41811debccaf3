// Input actions of automation scripts, fed through the input kit as a player's input would be.
#include "app/script.h"

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/input/key.h"
#include "platform/physics/collider.h"
#include "platform/ui/camera.h"

namespace pw {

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
        case ScriptAction::Kind::Touch: {
            if (a.text.empty()) {
                input.touchAt(Vec2(float(a.x), float(a.y)));
                return true;
            }
            SceneObject* o = findObjectByPath(engine, a.text);
            if (!o) return fail(a, "no object \"" + a.text + "\"");
            const Camera* view = Camera::main();
            if (!view) return fail(a, "no main camera to touch \"" + a.text + "\" through");
            // Aim at the middle of the object's body, so the tap's ray meets it and not the ground.
            Vec3 aim = o->transform().position();
            for (const Collider* c : o->getAll<Collider>())
                if (!c->isTrigger) {
                    aim = c->bounds().center();
                    break;
                }
            const Vec3 p = view->worldToScreenPoint(aim);
            if (p.z <= 0) return fail(a, "\"" + a.text + "\" is behind the main camera");
            input.touchAt(Vec2(p.x, p.y));
            return true;
        }
        default: return fail(a, "not an input action");
    }
}

}  // namespace pw
