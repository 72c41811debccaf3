// CinematicTutorial: the first-play introduction of the tutorial level. A cinematic of scenes
// (a character walking a path of target points while the view cuts from camera to camera, a
// closing camera and a line of dialogue, "next" to go on), then an interactive lesson: the dog
// in play, hints leading it to a sheep and through herding it. The end stores that the
// tutorial and the herding guide are done, so neither plays again.
//
// Contents: records, fields, hooks, operations.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"

class GameEvents;
namespace pw {
class Animator;
class NavAgent;
}  // namespace pw

// One cinematic scene.
struct MoverData {
    pw::Ref<pw::SceneObject> Character;
    bool useMove = false;  // the character walks the path
    bool Guide = false;    // the lesson starts after this scene
    std::vector<pw::Ref<pw::SceneObject>> TargetPosition;  // the path
    std::vector<pw::Ref<pw::SceneObject>> Cams;            // one camera per target point
    pw::Ref<pw::SceneObject> EndCam;
    pw::Ref<pw::SceneObject> Dialogue;  // the line shown at the end

    static void describe(pw::Describe<MoverData>& d);
};

// One lesson hint.
struct TutorialData {
    pw::Ref<pw::SceneObject> Obj;  // optional
    pw::Ref<pw::SceneObject> animatedHand;
    pw::Ref<pw::SceneObject> Dialogue;

    static void describe(pw::Describe<TutorialData>& d);
};

class CinematicTutorial : public pw::Component {
public:
    // A target the agent cannot reach whole counts as reached after this long.
    static constexpr float kUnreachableSeconds = 10.0f;
    static constexpr float kSheepNear = 5.0f;  // lesson step 1 ends this close to Sheep2

    GameEvents* QM = nullptr;  // the quest of the scene, taken at start-up
    pw::Ref<pw::SceneObject> Player;
    pw::Ref<pw::SceneObject> ForQuest;
    pw::Ref<pw::SceneObject> PlayerPos;
    pw::Ref<pw::SceneObject> InfoPnl;
    pw::Ref<pw::SceneObject> Sheep1;
    pw::Ref<pw::SceneObject> Sheep2;
    std::vector<MoverData> MoveInfo;
    std::vector<TutorialData> Info;
    std::vector<pw::Ref<pw::SceneObject>> BtnsToDeactivate;
    std::int32_t c_state = 0;  // 0 not started, 1 go to the sheep, 2 herd it, 3 done
    pw::Ref<pw::SceneObject> MainCam;
    pw::Ref<pw::SceneObject> CinematicCam;
    pw::Ref<pw::NavAgent> Agent;
    pw::Ref<pw::Animator> Anim;
    std::int32_t c_pos = 0;
    std::int32_t c_val = 0;
    std::int32_t c_Tut = 0;
    bool isMoving = false;
    bool inAction = false;
    bool inTutorial = false;

    static void describe(pw::Describe<CinematicTutorial>& d);
    void start() override;
    void update() override;

    void CinematicEffect(int val);
    pw::Routine DestinationReached(float time);
    void NextScene();
    void StartTutorial();
    void SetTutorial(int val);
    void Herded();

private:
    MoverData* scene();
    pw::SceneObject* camera(int index, const char* why);
    TutorialData* hint(int index);
    void sendAgent();
    void stopAgent();
    float m_walking = 0;  // seconds the agent has walked toward its current target
    pw::RoutineId m_reached;  // the running DestinationReached
};
