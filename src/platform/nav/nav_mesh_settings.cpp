#include "platform/nav/nav_mesh_settings.h"

#include "platform/core/reflect_json.h"

namespace pw {

void NavMeshSettings::describe(Describe<NavMeshSettings>& d) {
    d.base<NavBuildSettings>();
}

PW_COMPONENT(NavMeshSettings)

}  // namespace pw
