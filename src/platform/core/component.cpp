/*
 * Forwards a component's own requests to the current engine and its scheduler, and checks calls of
 * operations made by name. Enable changes go to the engine, which decides on the hooks; routines
 * and delayed calls go to the scheduler. Calls by name end in the function stored in the class's
 * operation record, after the argument has been checked against the declared kinds.
 */
#include "platform/core/component.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scheduler.h"

namespace pw {

Component::~Component() = default;

Transform& Component::transform() const { return m_object->transform(); }

std::string_view Component::className() const { return m_class ? std::string_view(m_class->name) : "Component"; }

void Component::setEnabled(bool on) {
    if (m_enabled == on) return;
    m_enabled = on;
    // Before the object is registered only the flag changes; the engine reads it when it first
    // activates the component.
    if (m_object && m_object->m_registered && !m_destroyed) Engine::current().activationChanged(*this);
}

bool Component::isActiveAndEnabled() const {
    // m_started is not asked for, since Engine::runStarts uses this test to decide whether start
    // may run.
    return m_enabled && !m_destroyed && m_object && m_object->activeInHierarchy();
}

RoutineId Component::startRoutine(Routine r) {
    // m_enabled plays no part: a disabled component on an active object may still start routines,
    // just as disabling one does not stop those running.
    if (m_destroyed || !m_object || !m_object->activeInHierarchy()) {
        log::warn("engine", "{} on {}: a routine cannot start on an inactive object", className(), m_object ? m_object->name() : "?");
        return {};  // the Routine's destructor frees the frame
    }
    return Engine::current().scheduler().start(*this, std::move(r));
}

void Component::stopRoutine(RoutineId id) {
    if (!id) return;
    Engine::current().scheduler().stop(id);
}

void Component::stopAllRoutines() {
    // The ids move to a local list first, so a change to m_routines while routines are being
    // stopped cannot disturb this loop.
    auto ids = std::move(m_routines);
    m_routines.clear();
    for (RoutineId id : ids) Engine::current().scheduler().stop(id);
}

bool Component::isRoutineRunning(RoutineId id) const { return Engine::current().scheduler().running(id); }

void Component::invoke(std::string_view op, float delay) {
    Engine::current().scheduler().invoke(*this, std::string(op), Engine::current().time().time + delay, -1.0);
}

void Component::invokeRepeating(std::string_view op, float delay, float interval) {
    Engine::current().scheduler().invoke(*this, std::string(op), Engine::current().time().time + delay, interval);
}

void Component::cancelInvoke(std::string_view op) { Engine::current().scheduler().cancelInvoke(*this, op); }

bool Component::isInvoking(std::string_view op) const { return Engine::current().scheduler().isInvoking(*this, op); }

bool Component::call(std::string_view op, const Value& arg) {
    if (!m_class) return false;
    const OpInfo* info = m_class->findOp(op);
    return info && call(*info, arg);
}

bool Component::call(const OpInfo& info, const Value& arg) {
    if (!info.call) {
        log::warn("engine", "{}.{}: takes {} arguments, called with one", className(), info.signature(),
                  info.params.size());
        return false;
    }
    if (!valueFits(info.arg, arg)) {
        log::warn("engine", "{}.{}: argument {} does not fit (wants {})", className(), info.name, describeValue(arg),
                  argKindName(info.arg));
        return false;
    }
    info.call(this, arg);
    return true;
}

bool Component::callWith(const OpInfo& info, std::span<const Value> args, std::string* why) {
    auto refuse = [&](std::string reason) {
        if (why) *why = std::string(className()) + "." + info.signature() + ": " + reason;
        return false;
    };
    if (args.size() != info.params.size())
        return refuse("takes " + std::to_string(info.params.size()) + " argument" +
                      (info.params.size() == 1 ? "" : "s") + ", given " + std::to_string(args.size()));
    // A null passes only for an Object parameter: for parameters (object, float), two nulls are
    // refused at argument 2.
    for (std::size_t i = 0; i < args.size(); ++i)
        // A null is an empty object reference, and nothing else.
        if (std::holds_alternative<std::monostate>(args[i]) ? info.params[i] != ArgKind::Object
                                                            : !valueFits(info.params[i], args[i]))
            return refuse("argument " + std::to_string(i + 1) + " is " + describeValue(args[i]) + ", wants " +
                          argKindName(info.params[i]));
    // callList gets a bare pointer without a count, so the size check above must come first.
    info.callList(this, args.data());
    return true;
}

}  // namespace pw
