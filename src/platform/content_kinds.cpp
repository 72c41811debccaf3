// The asset kinds of the engine's services that --check-content checks file by file.
#include "platform/anim/animator_controller.h"
#include "platform/audio/sound_clip.h"
#include "platform/core/assets.h"
#include "platform/render/gltf_model.h"
#include "platform/render/material.h"

namespace pw {
namespace {

// Music tracks are sound clips too, found by the same names; each file is checked as a track.
bool registerMusic() {
    contentKinds().push_back({AssetTraits<SoundClip>::musicFolder, AssetTraits<SoundClip>::extension, [](const std::string& name) {
                                  std::string error;
                                  auto path = Engine::current().contentDir() / AssetTraits<SoundClip>::musicFolder /
                                              (name + AssetTraits<SoundClip>::extension);
                                  return SoundClip::fromFile(path, error, SoundClip::Load::Stream) ? std::string() : error;
                              }});
    return true;
}

[[maybe_unused]] const bool kRegistered = registerContentKind<AnimatorController>() &&
                                          registerContentKind<SoundClip>() && registerMusic() &&
                                          registerContentKind<Material>();
[[maybe_unused]] const bool kModelsRegistered = registerContentKind<ModelAsset>();
}  // namespace
}  // namespace pw
