// CutScene: a scripted cut scene of dialogue lines, each with a speaker icon, typed out letter
// by letter while the view cuts between cameras. The quest hands a cut scene over by switching
// its object on; every switch-on plays it from the first line, and the last line hands back to
// the quest (its briefing, or its end for a cut scene after the quest).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"

class GameEvents;

// One dialogue line.
struct CS_Dialogues {
    std::string icon;       // sprite of the speaker
    std::string Diaglogue;  // the line
    bool switchCam = false;
    pw::Ref<pw::SceneObject> newCam;  // the camera to cut to with this line

    static void describe(pw::Describe<CS_Dialogues>& d);
};

// Four free lines of text kept with a scene; nothing reads them.
struct TextDialogue {
    std::string textLine1, textLine2, textLine3, textLine4;

    static void describe(pw::Describe<TextDialogue>& d);
};

class CutScene : public pw::Component {
public:
    static constexpr double kLetterSeconds = 0.05;
    static constexpr double kLineHoldSeconds = 2.5;

    GameEvents* QM = nullptr;  // taken at each start
    std::int32_t CutScene_ID = 0;
    pw::Ref<pw::SceneObject> IconImage;
    pw::Ref<pw::SceneObject> DialoguesPnl;
    pw::Ref<pw::SceneObject> PlayerPosition;
    pw::Ref<pw::SceneObject> DiaglogueFieldl;
    std::int32_t C_Dialogue = -1;
    pw::Ref<pw::SceneObject> tempCam;
    pw::Ref<pw::SceneObject> Player;
    std::vector<CS_Dialogues> Dialogues;

    static void describe(pw::Describe<CutScene>& d);
    void onEnable() override;
    void onDisable() override;

    // The next line, or the end after the last; also the panel's "next" control.
    void NextDialogue();
    // The quest skipped the cut scene: typing stops and its camera goes.
    void Skip();
    bool finished() const { return m_finished; }

private:
    pw::Routine typeLine(std::string line);
    pw::RoutineId m_typing;
    bool m_finished = false;
};
