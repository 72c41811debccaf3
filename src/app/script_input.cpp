// Input actions of automation scripts, fed through the input kit.
#include "app/script.h"

namespace pw {

bool Script::runInput(Engine&, const ScriptAction& a, const std::string& kind) {
    m_failure = a.where + ": the action \"" + kind + "\" needs the input kit, which this build does not have yet";
    return false;
}

}  // namespace pw
