#include "quest/level_manger.h"

#include "game/stored_keys.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/ui/ui_rect.h"
#include "quest/level_progress.h"

void LevelManger::describe(pw::Describe<LevelManger>& d) {
    d.field("filename", &LevelManger::filename);
    d.field("villagelevels", &LevelManger::villagelevels).range(0, level_data::kMaxLevels);
    d.field("citylevels", &LevelManger::citylevels).range(0, level_data::kMaxLevels);
    d.field("TotalLevels", &LevelManger::TotalLevels);
    d.field("parentFirst", &LevelManger::parentFirst);
    d.field("IconPrefab", &LevelManger::IconPrefab);
    d.field("Stars", &LevelManger::Stars);
    d.field("highScore", &LevelManger::highScore);
    d.field("Levels", &LevelManger::Levels);
    d.field("IsGameStartedFirstTime", &LevelManger::IsGameStartedFirstTime);
    d.field("currentLevel", &LevelManger::currentLevel);
    d.field("Home_scene_name", &LevelManger::Home_scene_name);
    d.field("zigzag", &LevelManger::zigzag);
    d.field("icons", &LevelManger::icons);
    d.field("icon", &LevelManger::icon);
    d.field("scrollRect", &LevelManger::scrollRect);
    d.field("offset", &LevelManger::offset);
    d.op("InitializVariables", &LevelManger::InitializVariables);
    d.op("Load", &LevelManger::Load);
    d.op("Save", &LevelManger::Save);
    d.op("ScrollPosition", &LevelManger::ScrollPosition);
    d.op("LevelCompleted", &LevelManger::LevelCompleted);
    d.op("Completed", &LevelManger::Completed);
    d.op("Reset", &LevelManger::Reset);
    d.op("MainMenu", &LevelManger::MainMenu);
}

void LevelManger::awake() {
    // The stored world; a "Mode" other than the two worlds is the village.
    filename = LevelProgress::worldOf(keys::Mode.get());
    TotalLevels = filename == "City" ? citylevels : villagelevels;
    ins = this;

    // The buttons read the record in their own start, after InitializVariables below.
    auto build = [&] {
        for (int n = 1; n <= TotalLevels; ++n) {
            pw::SceneObject* button = pw::instantiate(IconPrefab, parentFirst.get());
            if (!button) return;  // no template, or its content did not load (the loader said why)
            button->setName(std::to_string(n));
            button->transform().setLocalScale({1, 1, 1});
            placeOnGrid(*button, n);
        }
    };
    if ((zigzag || icons) && !IconPrefab)
        pw::log::warn("quest", "LevelManger on \"{}\": no IconPrefab; the grid has no buttons", object().name());
    if (zigzag) build();
    if (icons) build();

    InitializVariables();
    scrollRect = object().get<pw::ScrollView>();
}

void LevelManger::placeOnGrid(pw::SceneObject& button, int n) const {
    // The engine's UI has no layout groups: the buttons go left to right from the grid's left
    // edge, a quarter of a button apart, alternately raised and lowered (the zigzag).
    auto* rect = button.get<pw::UiRect>();
    if (!rect || !parentFirst || !parentFirst->get<pw::UiRect>()) return;
    const pw::Vec2 size = rect->size;
    rect->anchorMin = rect->anchorMax = {0.0f, 0.5f};
    rect->position = {size.x * (0.75f + 1.25f * float(n - 1)), (n % 2 ? 0.2f : -0.2f) * size.y};
}

void LevelManger::onDestroy() {
    if (ins == this) ins = nullptr;
}

void LevelManger::InitializVariables() {
    // Opening the world loads its file, or starts it over (written at once) when there is no
    // usable one or the record is marked to be initialised.
    LevelProgress::get().open(filename, TotalLevels);
    takeWorkingCopy();
}

void LevelManger::takeWorkingCopy() {
    const LevelProgress& p = LevelProgress::get();
    data = p.record();
    Stars = data.Stars;
    highScore = data.highScore;
    Levels = data.Levels;
    IsGameStartedFirstTime = data.IsGameStartedFirstTime;
    currentLevel = p.currentLevel();
}

void LevelManger::Load() {
    LevelProgress& p = LevelProgress::get();
    if (!p.isOpenFor(filename)) p.open(filename, TotalLevels);
    else if (p.load()) data = p.record();
}

void LevelManger::Save() {
    LevelProgress& p = LevelProgress::get();
    if (!p.isOpenFor(filename)) p.open(filename, TotalLevels);
    data.Stars = Stars;
    data.highScore = highScore;
    data.Levels = Levels;
    data.IsGameStartedFirstTime = IsGameStartedFirstTime;
    p.setRecord(data);
    data = p.record();
}

void LevelManger::ScrollPosition(int level) {
    if (!scrollRect || TotalLevels <= 0) return;
    scrollRect->setHorizontalNormalizedPosition(offset + float(level) / float(TotalLevels));
}

void LevelManger::recordCompletion(int level, int star) {
    LevelProgress& p = LevelProgress::get();
    if (!p.isOpenFor(filename)) p.open(filename, TotalLevels);
    if (p.completeLevel(level, star)) {
        data = p.record();
        Stars = data.Stars;
        Levels = data.Levels;
    }
    // currentLevel is worked out again when the grid is built next.
    pw::engine().loadScene(pw::engine().sceneName());
}

void LevelManger::LevelCompleted(int star) { recordCompletion(keys::Complete.get(), star); }

void LevelManger::Completed(int star) { recordCompletion(currentLevel, star); }

void LevelManger::Reset() {
    LevelProgress& p = LevelProgress::get();
    if (!p.isOpenFor(filename)) p.open(filename, TotalLevels);
    p.reset();
    takeWorkingCopy();
    pw::engine().loadScene(pw::engine().sceneName());
}

void LevelManger::MainMenu() {
    if (Home_scene_name.empty()) {
        pw::log::warn("quest", "LevelManger: no Home_scene_name to go back to");
        return;
    }
    pw::engine().loadScene(Home_scene_name);
}

PW_COMPONENT(LevelManger)
