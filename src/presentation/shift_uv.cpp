#include "presentation/shift_uv.h"

#include "platform/core/random.h"
#include "platform/core/scene_object.h"
#include "platform/render/mesh_renderer.h"
#include "platform/core/reflect_json.h"

void ShiftUV::describe(pw::Describe<ShiftUV>& d) {
    d.field("random_U", &ShiftUV::random_U);
    d.field("random_V", &ShiftUV::random_V);
    d.field("U_Offset", &ShiftUV::U_Offset);
    d.field("V_Offset", &ShiftUV::V_Offset);
}

void ShiftUV::awake() {
    const float u = random_U ? pw::Random::range(0.0f, 1.0f) : U_Offset;
    const float v = random_V ? pw::Random::range(0.0f, 1.0f) : V_Offset;
    // The renderer's own offset is this object's copy of the coordinates: other users of the
    // same mesh and material keep theirs.
    if (pw::MeshRenderer* r = get<pw::MeshRenderer>()) r->uvOffset += pw::Vec2(u, v);
}

PW_COMPONENT(ShiftUV)
