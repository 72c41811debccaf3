// Copies a live scene object (with its children and components) into the running scene, as the
// quest manager does with the herdable animals of a quest. Field values are copied through each
// class's declared fields; references inside the copied tree point at the copy's own objects,
// references outside it keep their targets (found by name). awake and onEnable of the copy run
// when it is switched on, after every field is set.
#pragma once
#include "platform/core/math.h"
#include "platform/core/scene_object.h"

// The copy, switched on when the source is, at `position` and `rotation` with the source's
// parent; null when a component class cannot be created by name.
pw::SceneObject* copyObject(pw::SceneObject& source, const pw::Vec3& position, const pw::Quat& rotation);
