// Input actions of automation scripts, fed through the input kit as a player's input would be.
#include "app/script.h"

#include "platform/core/engine.h"
#include "platform/input/input.h"

namespace pw {

bool Script::runInput(Engine& engine, const ScriptAction& a, const std::string& kind) {
    const auto& j = a.json;
    InputService& input = engine.service<InputService>();
    std::string why;
    auto fail = [&](const std::string& reason) {
        m_failure = a.where + ": " + reason;
        return false;
    };
    if (kind == "press") {
        std::string path = j["press"].get<std::string>();
        SceneObject* o = findObjectByPath(engine, path);
        if (!o) return fail("no object \"" + path + "\"");
        if (!input.pressButtonObject(o, &why)) return fail("cannot press \"" + path + "\": " + why);
        return true;
    }
    if (kind == "holdAxis") {
        if (!input.holdAxis(j["holdAxis"].get<std::string>(), j["value"].get<float>(), j["seconds"].get<float>(), &why))
            return fail(why);
        return true;
    }
    if (kind == "holdButton") {
        if (!input.holdButton(j["holdButton"].get<std::string>(), j["seconds"].get<float>(), &why)) return fail(why);
        return true;
    }
    if (kind == "holdKey") {
        auto key = keyFromName(j["holdKey"].get<std::string>());
        if (!key) return fail("unknown key \"" + j["holdKey"].get<std::string>() + "\"");
        input.holdKey(*key, j["seconds"].get<float>());
        return true;
    }
    if (kind == "touch") {
        input.touchAt(Vec2(j["touch"][0].get<float>(), j["touch"][1].get<float>()));
        return true;
    }
    return fail("unknown action \"" + kind + "\"");
}

}  // namespace pw
