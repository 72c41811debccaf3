#include "platform/nav/nav_mesh_settings.h"

#include "platform/core/reflect_json.h"
#include "platform/nav/nav_mesh_service.h"

namespace pw {

void NavMeshSettings::describe(Describe<NavMeshSettings>& d) {
    d.base<NavBuildSettings>();
}

// The service made now hears this load's end (sceneLoaded) and makes the mesh then.
void NavMeshSettings::awake() { engine().service<NavMeshService>(); }

PW_COMPONENT(NavMeshSettings)

}  // namespace pw
