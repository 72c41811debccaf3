// Input actions of automation scripts, fed through the input kit as a player's input would be.
#include "app/script.h"

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/input/key.h"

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
        case ScriptAction::Kind::Touch:
            input.touchAt(Vec2(float(a.x), float(a.y)));
            return true;
        default: return fail(a, "not an input action");
    }
}

}  // namespace pw
