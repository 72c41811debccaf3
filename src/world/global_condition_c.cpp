/*
 * All the work is in CheckCondition, which start and update call according to their flags and
 * which is also registered as an operation. It compares one table entry with a threshold, acts on
 * the target and may then remove its own object. With keepUpdate on and destroyWhenPass off, the
 * action repeats every frame for as long as the entry stays high enough.
 */
#include "world/global_condition_c.h"

#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"

void GlobalConditionC::describe(pw::Describe<GlobalConditionC>& d) {
    d.field("eventId", &GlobalConditionC::eventId);
    d.field("conditionValue", &GlobalConditionC::conditionValue);
    d.field("targetObject", &GlobalConditionC::targetObject);
    d.field("eventAction", &GlobalConditionC::eventAction).range(0, 3);
    d.field("sendMsgTo", &GlobalConditionC::sendMsgTo);
    d.field("keepUpdate", &GlobalConditionC::keepUpdate);
    d.field("checkFromStart", &GlobalConditionC::checkFromStart);
    d.field("destroyWhenPass", &GlobalConditionC::destroyWhenPass);
    d.op("CheckCondition", &GlobalConditionC::CheckCondition);
}

void GlobalConditionC::start() {
    if (checkFromStart) CheckCondition();
}

void GlobalConditionC::update() {
    if (keepUpdate) CheckCondition();
}

void GlobalConditionC::CheckCondition() {
    if (m_passed) return;
    // The index is checked before the table is read. A bad one is reported once per component,
    // since update may come here every frame.
    if (eventId < 0 || eventId >= std::int32_t(eventVar.size())) {
        if (!m_warnedId)
            pw::log::warn("world", "GlobalConditionC on \"{}\": eventId {} is not an entry of the event table (0..{})",
                          object().name(), eventId, eventVar.size() - 1);
        m_warnedId = true;
        return;
    }
    // Reaching the value is enough: with conditionValue 3, an entry of 2 returns here, while 3 or
    // 7 passes.
    if (eventVar[std::size_t(eventId)] < conditionValue) return;
    pw::SceneObject* target = targetObject.get();
    switch (eventAction) {
        case 0:
            if (!target) {
                if (!m_warnedTarget)
                    pw::log::warn("world", "GlobalConditionC on \"{}\": nothing to copy (no target)", object().name());
                m_warnedTarget = true;
            } else if (pw::SceneObject* copy = pw::copyObject(*target, transform().position(), transform().rotation())) {
                if (!sendMsgTo.empty()) copy->sendMessage(sendMsgTo);
            }
            break;
        case 1:
            if (target) {
                // The target is activated before the message is sent, so the operation is called
                // on an object already switched on.
                target->setActive(true);
                if (!sendMsgTo.empty()) target->sendMessage(sendMsgTo);
            }
            break;
        case 2:
            if (target) pw::destroy(target);
            break;
        case 3:
            if (target && !sendMsgTo.empty()) target->sendMessage(sendMsgTo);
            break;
        default:
            break;
    }
    // Passing counts even when the target was missing or the action did nothing. m_passed is set
    // before the removal so that another call arriving while the object still exists cannot act
    // twice.
    if (destroyWhenPass) {
        m_passed = true;
        pw::destroy(&object());
    }
}

PW_COMPONENT(GlobalConditionC)
