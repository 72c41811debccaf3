// Tutorial: the step-by-step tutorial of its own scene. Hints (a pointing hand over a control
// and a text) advance with "next"; the last one, or "skip", returns to the main menu with the
// tutorial stored as done.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "story/btns_info.h"

class Tutorial : public pw::Component {
public:
    pw::Ref<pw::SceneObject> DialoguesPnl;  // kept for the scene; no operation reads it
    pw::Ref<pw::SceneObject> DialogueBox;   // likewise
    std::vector<std::string> dialogue;      // likewise
    pw::Ref<pw::SceneObject> InfoPnl;
    pw::Ref<pw::SceneObject> Nextbtn;
    std::int32_t x = 0;                     // the current hint
    std::vector<BtnsInfo> ins = std::vector<BtnsInfo>(5);

    static void describe(pw::Describe<Tutorial>& d);
    void start() override;

    void TutInfo(int a);
    void Next();          // the "next" control
    void SkipTutorial();  // the "skip" control

private:
    void finish();
};
