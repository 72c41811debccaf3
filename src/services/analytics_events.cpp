#include "services/analytics_events.h"

#include "platform/core/log.h"
#include "platform/core/reflect_json.h"

void AnalyticsEvents::describe(pw::Describe<AnalyticsEvents>& d) {
    d.op("LogLevelSuccess", &AnalyticsEvents::LogLevelSuccess);
    d.op("LogLevelFail", &AnalyticsEvents::LogLevelFail);
}

void AnalyticsEvents::awake() { ins = this; }

void AnalyticsEvents::onDestroy() {
    if (ins == this) ins = nullptr;
}

void AnalyticsEvents::LogLevelSuccess(std::string levelName) {
    pw::log::info("analytics", "event {}", "level_Complete" + levelName);
}

void AnalyticsEvents::LogLevelFail(std::string levelName) {
    pw::log::info("analytics", "event {}", "level_fail" + levelName);
}

PW_COMPONENT(AnalyticsEvents)
