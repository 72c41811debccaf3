// LevelManger: the level-select manager, one per visit of the level-select scene. It opens the
// chosen world's progress (LevelProgress, kept by the engine), builds the grid of level buttons
// from its template and keeps a working copy of the record for the buttons to read. The progress
// itself outlives the scene, so a play scene records a completion through LevelProgress whether
// or not this scene was visited; LevelManger::ins is cleared when the scene ends.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/loader.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "platform/ui/scroll_view.h"
#include "quest/level_data.h"

class LevelManger : public pw::Component {
public:
    static inline LevelManger* ins = nullptr;  // the level manager of the level-select scene shown

    // ---- Fields (in declaration order) ----
    std::string filename;                       // "City" or "Village" (run time)
    std::int32_t villagelevels = 0;             // levels of each world
    std::int32_t citylevels = 0;
    LevelData data;                             // the record as last loaded or saved (run time)
    std::int32_t TotalLevels = 0;               // levels of the chosen world (run time)
    pw::Ref<pw::SceneObject> parentFirst;       // parent of the level buttons (the grid)
    pw::Asset<pw::ObjectTemplate> IconPrefab;   // a level button (carries a Levels component)
    std::vector<std::int32_t> Stars;            // working copy: stars earned by level i+1
    std::int32_t highScore = 0;                 // working copy (always 0)
    std::vector<bool> Levels;                   // working copy: level i+1 unlocked
    bool IsGameStartedFirstTime = false;        // working copy
    std::int32_t currentLevel = 1;              // highest unlocked level (1-based)
    std::string Home_scene_name;                // scene loaded by MainMenu()
    bool zigzag = false;                        // build the scrolling grid layout
    bool icons = false;                         // build the picture layout
    std::vector<std::string> icon;              // per-level button pictures (index = level - 1)
    pw::Ref<pw::ScrollView> scrollRect;         // the grid's scroll view, on this object
    float offset = 0.0f;                        // added to the scroll position

    static void describe(pw::Describe<LevelManger>& d);
    void awake() override;      // creation: the world, the buttons, the record
    void onDestroy() override;  // clears ins

    // Loads or creates the chosen world's record and takes the working copy from it.
    void InitializVariables();
    // Reads the world's file into `data` (left as it was when there is none usable).
    void Load();
    // Writes the working copy to the world's file (through `data`).
    void Save();
    // Horizontal position of the scroll view: offset + level / TotalLevels.
    void ScrollPosition(int level);
    // The level being played (stored "Complete") is done with `star` stars; the scene reloads.
    void LevelCompleted(int star);
    // The same for the highest unlocked level.
    void Completed(int star);
    // Back to level 1 only; the scene reloads.
    void Reset();
    // Loads the scene named by Home_scene_name.
    void MainMenu();

private:
    void placeOnGrid(pw::SceneObject& button, int n) const;
    void takeWorkingCopy();
    void recordCompletion(int level, int star);
};
