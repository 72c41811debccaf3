// AnalyticsEvents: the game's event logger. Callers reach it through AnalyticsEvents::ins and
// skip the call when it does not exist. Declared here with the level events the quest manager
// sends; the analytics service builds the SDK link and the other events.
#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

class AnalyticsEvents : public pw::Component {
public:
    static inline AnalyticsEvents* ins = nullptr;

    static void describe(pw::Describe<AnalyticsEvents>& d);
    void awake() override;
    void onDestroy() override;

    void LogLevelSuccess(std::string levelName);  // event "level_Complete" + levelName
    void LogLevelFail(std::string levelName);     // event "level_fail" + levelName
};
