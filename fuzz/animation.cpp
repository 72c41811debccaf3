// Animation controllers: loaded as the asset cache loads them, then bound to an animator that
// runs for a second while every parameter changes, so transitions, conditions and clip events
// of the file are taken.
#include "fuzz_targets.h"
#include "scratch.h"

#include "platform/anim/animator.h"
#include "platform/core/engine.h"

namespace pw::fuzz::animation {

int fuzzOne(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = writeBytes(scratchDir() / "animation" / "fuzz.json", data, size);
    std::string error;
    std::shared_ptr<AnimatorController> controller = AssetTraits<AnimatorController>::load(file, error);
    if (!controller) return 0;

    Engine engine;
    SceneObject* dog = engine.create("Dog");
    Animator* animator = dog->add<Animator>();
    animator->controller = Asset<AnimatorController>("fuzz", controller);
    animator->rebind();
    for (int frame = 0; frame < 30; ++frame) {
        for (const auto& p : controller->parameters) {
            switch (p.type) {
                case AnimatorParameterType::Float: animator->setFloat(p.name, float(frame % 7) - 2.5f); break;
                case AnimatorParameterType::Int: animator->setInteger(p.name, frame % 5 - 1); break;
                case AnimatorParameterType::Bool: animator->setBool(p.name, frame % 2 == 0); break;
                case AnimatorParameterType::Trigger: animator->setTrigger(p.name); break;
            }
        }
        if (frame == 15 && !controller->states.empty()) animator->crossFade(controller->states.back().name, 0.2f);
        engine.frame(1.0f / 30);
    }
    return 0;
}

}  // namespace pw::fuzz::animation
