/*
 * Plays a list of clips from a routine started on each enable, at one shared volume.
 */
#include "presentation/panel_sound.h"

#include "platform/audio/audio_service.h"
#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"

void PanelSound::describe(pw::Describe<PanelSound>& d) {
    d.field("Sounds", &PanelSound::Sounds);
    d.field("interval", &PanelSound::interval).range(0, 10);
    d.field("volume", &PanelSound::volume).range(0, 1);
}

void PanelSound::onEnable() {
    if (!Sounds.empty()) startRoutine(Playing());
}

pw::Routine PanelSound::Playing() {
    for (std::size_t i = 0; i < Sounds.size(); ++i) {
        // The first clip plays without a wait. An empty slot is silent but still takes its
        // interval, so later clips keep their timing.
        if (i > 0) co_await pw::waitRealtime(interval);
        if (Sounds[i]) pw::engine().service<pw::AudioService>().playSound(Sounds[i].shared(), pw::SoundGroup::Effects, volume);
    }
}

PW_COMPONENT(PanelSound)
