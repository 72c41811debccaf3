/*
 * Sets up one level button and starts its level when pressed. start() picks the pictures from the
 * stored world, takes the level number from the object's name and hands it to setUp(), which reads
 * the lock, stars and current level from LevelManger::ins. The manager must therefore have named
 * the button and filled its working copy before start() runs. Play() needs no manager: it stores
 * the number and loads the next scene.
 */
#include "quest/levels.h"

#include <charconv>

#include "game/stored_keys.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/ui/image.h"
#include "platform/ui/widgets.h"
#include "quest/level_data.h"
#include "quest/level_manger.h"
#include "quest/level_progress.h"

void Levels::describe(pw::Describe<Levels>& d) {
    d.field("Unlock", &Levels::Unlock);
    d.field("btn", &Levels::btn);
    d.field("LevelNo", &Levels::LevelNo);
    d.field("Stars", &Levels::Stars);
    d.field("CurrentLevel", &Levels::CurrentLevel);
    d.field("LockIcon", &Levels::LockIcon);
    d.field("ButtonIcon", &Levels::ButtonIcon);
    d.field("LockVillage", &Levels::LockVillage);
    d.field("LockCity", &Levels::LockCity);
    d.field("Village", &Levels::Village);
    d.field("City", &Levels::City);
    d.op("Play", &Levels::Play);
}

// Each level has exactly one accepted spelling. "12" gives 12; "007" fails on its leading zero,
// "5a" because parsing stops before the end, "-3" for being below 1, and a number too big for 32
// bits through ec.
std::optional<std::int32_t> Levels::levelNumber(const std::string& name) {
    std::int32_t n = 0;
    const char* end = name.data() + name.size();
    auto [p, ec] = std::from_chars(name.data(), end, n);
    if (name.empty() || ec != std::errc() || p != end || name[0] == '0' || n < 1 || n > level_data::kMaxLevels)
        return std::nullopt;
    return n;
}

namespace {
void setSprite(const pw::Ref<pw::SceneObject>& o, const std::string& sprite) {
    if (o)
        if (auto* image = o->get<pw::Image>()) image->sprite = sprite;
}
}  // namespace

void Levels::start() {
    const bool city = LevelProgress::worldOf(keys::Mode.get()) == "City";
    setSprite(ButtonIcon, city ? City : Village);
    setSprite(LockIcon, city ? LockCity : LockVillage);
    pw::Time::setTimeScale(1.0f);

    LevelManger* manager = LevelManger::ins;
    if (!manager) {
        pw::log::warn("quest", "level button \"{}\": no level manager; the button stays as it is", object().name());
        return;
    }
    const std::optional<std::int32_t> n = levelNumber(object().name());
    if (!n) {
        pw::log::warn("quest", "level button \"{}\": the name is no level number; the button stays as it is",
                      object().name());
        return;
    }
    // With both layouts on, setUp() runs twice and the second pass has the last word on the
    // picture.
    if (manager->zigzag) setUp(*n, true, nullptr);
    if (manager->icons) {
        const std::size_t i = std::size_t(*n - 1);
        // A level past the end of the picture list passes null, which keeps the world's sprite set
        // above.
        setUp(*n, false, i < manager->icon.size() ? &manager->icon[i] : nullptr);
    }
}

// Needs LevelManger::ins to be set, which start() has checked. Levels missing from the manager's
// lists count as locked and without stars.
void Levels::setUp(std::int32_t n, bool scroll, const std::string* picture) {
    LevelManger& m = *LevelManger::ins;
    const std::size_t i = std::size_t(n - 1);
    if (picture) setSprite(ButtonIcon, *picture);
    pw::widget::setText(LevelNo, object().name());
    Unlock = i < m.Levels.size() && m.Levels[i];
    const std::int32_t stars = i < m.Stars.size() ? m.Stars[i] : 0;
    if (Unlock) {
        pw::widget::show(LockIcon, false);
        pw::widget::setClickable(btn, true);
        // Each unlocked button scrolls the view, so the one that starts last decides where it
        // rests. Level 5 of 10 with offset 0 gives 4 / 10 = 0.4.
        if (scroll) m.ScrollPosition(int(n - 1));
        pw::widget::show(LevelNo, true);
    }
    // The highest unlocked level shows the marker instead of stars, unless it is the world's
    // last level and already has its stars.
    const bool marker = m.currentLevel == n && !(n == m.TotalLevels && stars > 0);
    // With 10 levels and level 10 current, 0 stars shows the marker, while 2 stars hides it and
    // shows the first two star pictures.
    pw::widget::show(CurrentLevel, marker);
    for (std::size_t s = 0; s < Stars.size(); ++s)
        pw::widget::show(Stars[s], !marker && std::int64_t(s) < std::int64_t(stars));
}

void Levels::Play() {
    const std::optional<std::int32_t> n = levelNumber(object().name());
    if (!n) {
        pw::log::warn("quest", "level button \"{}\": the name is no level number; nothing to play", object().name());
        return;
    }
    // Both keys are stored before the scene changes; LevelManger::LevelCompleted() later reads
    // Complete to know which level to credit.
    keys::CurrentLevel.set(*n);
    keys::Complete.set(*n);
    // A level picked from the grid is never a daily mission, nor free mode.
    if (keys::DM_Progress.get() == 1) keys::DM_Progress.set(0);
    keys::FreeMode.set(0);
    pw::engine().loadScene("Loading");
}

PW_COMPONENT(Levels)
