/*
 * Holds two separate components: a compass that turns an arrow towards a target each frame until
 * it is near, and a minimap switch. The compass gets its arrow in start(), works in update() and
 * stops through its end flag, which nothing here clears again.
 */
#include "world/trget_compass.h"

#include "game/game_events.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/input/input.h"

#include <glm/geometric.hpp>

void TrgetCompass::describe(pw::Describe<TrgetCompass>& d) {
    d.field("Arrow", &TrgetCompass::Arrow);
    d.field("TargetPoint", &TrgetCompass::TargetPoint);
    d.field("DeactivateDistance", &TrgetCompass::DeactivateDistance).range(0, 1e6);
    d.field("end", &TrgetCompass::end);
}

void TrgetCompass::start() {
    // The receiver's arrow replaces the one set in the scene; without one, the scene's arrow
    // stays.
    if (GameEvents* events = GameEvents::receiver())
        if (pw::SceneObject* a = events->compassArrow()) Arrow = a;
    if (TargetPoint && !TargetPoint->activeSelf()) TargetPoint->setActive(true);
    if (Arrow) Arrow->setActive(true);
}

void TrgetCompass::update() {
    if (end) return;
    if (!Arrow || !TargetPoint) {
        pw::log::warn("world", "TrgetCompass on \"{}\": no {}; the compass is done", object().name(),
                      Arrow ? "target point" : "arrow");
        end = true;
        return;
    }
    pw::Transform& arrow = Arrow->transform();
    const pw::Vec3 target = TargetPoint->transform().position();
    // Measured from the arrow itself. A distance of exactly DeactivateDistance counts as reached,
    // and a target switched off ends the compass at any distance.
    if (glm::distance(arrow.position(), target) > DeactivateDistance && TargetPoint->activeSelf()) {
        // Brings the arrow back if something else hid it during the search.
        if (!Arrow->activeSelf()) Arrow->setActive(true);
        arrow.lookAt(target);
        // The heading only: the arrow lies flat whatever the height of the target.
        arrow.setLocalEulerAngles(pw::Vec3(0.0f, arrow.localEulerAngles().y, 0.0f));
        return;
    }
    if (Arrow->activeSelf()) Arrow->setActive(false);
    end = true;
}

void MinimapOnOffC::describe(pw::Describe<MinimapOnOffC>& d) {
    d.field("minimapCam", &MinimapOnOffC::minimapCam);
    d.op("OnOffCamera", &MinimapOnOffC::OnOffCamera);
}

void MinimapOnOffC::update() {
    if (pw::Input::getKeyDown(pw::Key::M) && minimapCam) OnOffCamera();
}

void MinimapOnOffC::OnOffCamera() {
    if (minimapCam) minimapCam->setActive(!minimapCam->activeSelf());
}

PW_COMPONENT(TrgetCompass)
PW_COMPONENT(MinimapOnOffC)
