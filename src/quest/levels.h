// Levels: one button of the level grid. Its object name is its level number ("1", "2", ...).
// When it starts it shows the world's pictures, its number, its lock or its stars, and the
// marker of the current (highest unlocked) level, from the level manager's working copy; a
// press plays its level.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

class Levels : public pw::Component {
public:
    // ---- Fields (in declaration order) ----
    bool Unlock = false;                          // the level is unlocked (run time)
    pw::Ref<pw::SceneObject> btn;                 // the button itself
    pw::Ref<pw::SceneObject> LevelNo;             // label with the level number
    std::vector<pw::Ref<pw::SceneObject>> Stars;  // the star pictures, in order
    pw::Ref<pw::SceneObject> CurrentLevel;        // marker of the current level
    pw::Ref<pw::SceneObject> LockIcon;            // lock picture
    pw::Ref<pw::SceneObject> ButtonIcon;          // the button's picture
    std::string LockVillage, LockCity;            // lock sprite of each world
    std::string Village, City;                    // button sprite of each world

    static void describe(pw::Describe<Levels>& d);
    void start() override;  // creation: pictures and the grid set-up
    // Button press: plays this button's level.
    void Play();

    // The level number an object name gives: a plain decimal 1..kMaxLevels, else none.
    static std::optional<std::int32_t> levelNumber(const std::string& name);

private:
    void setUp(std::int32_t n, bool scroll, const std::string* picture);
};
