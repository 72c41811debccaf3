// The object behind a trigger contact reported by the physics service.
#pragma once
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"

namespace contact {

inline pw::SceneObject* objectOf(pw::Collider& c) { return &c.object(); }

}  // namespace contact
