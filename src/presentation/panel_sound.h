// PanelSound: sounds heard each time a panel is shown (the quest's success and failure panels):
// its clips in order, `interval` seconds of real time apart (end panels may stand game time
// still), in the Effects group. Hiding the panel cuts the sequence short.
#pragma once
#include <vector>

#include "platform/audio/sound_clip.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"

class PanelSound : public pw::Component {
public:
    std::vector<pw::Asset<pw::SoundClip>> Sounds;
    float interval = 0.5f;  // seconds between two sounds (0 to 10)
    float volume = 1.0f;

    static void describe(pw::Describe<PanelSound>& d);
    void onEnable() override;

private:
    pw::Routine Playing();
};
