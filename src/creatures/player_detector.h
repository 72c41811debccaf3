// PlayerDetector: the detection volume (a sphere trigger) of a prey or a herding animal. Its
// radius is the animal's DetectRange; the dog entering calls the animal's PassTransform, leaving
// calls ExitCollider. Other bodies are ignored event by event; the dog is known by identity (the
// quest's dog), so it is reported again once it is back in play, whatever its tag was before.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

namespace pw {
class SphereCollider;
}

class MyPatrollingAIScript;
class HerdingAnimal;
class AIController;

class PlayerDetector : public pw::Component {
public:
    pw::Ref<MyPatrollingAIScript> AI;  // a prey, or none
    pw::Ref<HerdingAnimal> Herdable;   // a herding animal, or none
    pw::Ref<AIController> Hostile;     // a hostile creature of the navigation mesh, or none
    pw::Ref<pw::SphereCollider> myCollider;  // own sphere when empty

    static void describe(pw::Describe<PlayerDetector>& d);

    void start() override;
    void update() override;
    void onTriggerEnter(pw::Collider& other) override;
    void onTriggerExit(pw::Collider& other) override;

private:
    bool isDog(const pw::SceneObject& o) const;
    // Points the volume at the dog (the quest's, else the body tagged "Player") when it changed.
    void listenForDog();
    // Sets the volume's dog without rebuilding it; true when it changed.
    bool pointAtDog();
    void entered(pw::SceneObject& dog);
    void left(pw::SceneObject& dog);
    pw::Ref<pw::SceneObject> m_dogInside;  // the dog's body is within the volume
    bool m_reported = false;               // the dog inside has been reported in play
};
