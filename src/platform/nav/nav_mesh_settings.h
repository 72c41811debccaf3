// NavMeshSettings: put on one object of a scene to tune how that scene's navigation mesh is
// built (agent size, climb, slope, voxel size...). Without it the defaults of NavBuildSettings
// apply. The fields are those of NavBuildSettings, flat in the component.
#pragma once
#include "platform/core/component.h"
#include "platform/nav/nav_build_settings.h"

namespace pw {

class NavMeshSettings : public Component, public NavBuildSettings {
public:
    static void describe(Describe<NavMeshSettings>& d);
    // A scene that declares its navigation gets its mesh as it loads (read from the cache or
    // built), not in the frame its first agent appears.
    void awake() override;
    const NavBuildSettings& settings() const { return *this; }
};

}  // namespace pw
