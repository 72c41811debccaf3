// The object behind a trigger contact reported by the physics service.
#pragma once
#include "platform/core/scene_object.h"
#if __has_include("platform/physics/collider.h")
#include "platform/physics/collider.h"
#define PAWPRINT_PHYSICS 1
#endif

namespace contact {

#ifdef PAWPRINT_PHYSICS
inline pw::SceneObject* objectOf(pw::Collider& c) { return &c.object(); }
#else
inline pw::SceneObject* objectOf(pw::Collider&) { return nullptr; }
#endif

}  // namespace contact
