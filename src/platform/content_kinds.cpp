// The asset kinds of the engine's services that --check-content checks file by file.
#include "platform/anim/animator_controller.h"
#include "platform/audio/sound_clip.h"
#include "platform/core/assets.h"
#include "platform/render/gltf_model.h"
#include "platform/render/material.h"

namespace pw {
namespace {
[[maybe_unused]] const bool kRegistered = registerContentKind<AnimatorController>() &&
                                          registerContentKind<SoundClip>() && registerContentKind<Material>();
[[maybe_unused]] const bool kModelsRegistered = registerContentKind<ModelAsset>();
}  // namespace
}  // namespace pw
