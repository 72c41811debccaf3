#include "platform/nav/nav_mesh_settings.h"

namespace pw {

PW_COMPONENT(NavMeshSettings)

}  // namespace pw
