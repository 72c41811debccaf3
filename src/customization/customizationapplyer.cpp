/*
 * Dresses the chosen character when a play scene starts, runs the packs that rewarded videos
 * unlock, and draws random skins. The three components share no members; choices, counts and
 * ownership flags are read from and written to the stored keys. Dressing happens once, in start,
 * and follows the order pick a model, report it to the quest, then apply its items. A pack's video
 * goes from watchAnAd to the shop service, back through the callback registered by listen, and on
 * to rewardAfterAdd, which counts it and may unlock.
 */
#include "customization/customizationapplyer.h"

#include <algorithm>
#include <string>

#include "game/game_events.h"
#include "game/shop_services.h"
#include "game/stored_keys.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/core/random.h"
#include "platform/core/transform.h"
#include "platform/ui/widgets.h"
#include "player/status_c.h"

using pw::Ref;
using pw::SceneObject;
using pw::widget::show;

// ---- Customizationapplyer -------------------------------------------------------------------

namespace {
// The object that plays a look: a world's dog is one play object (motor, status, attack, the
// HUD's bindings) wearing one of the builds as a child, so the quest plays the nearest of the
// model and its parents with a character status; a model with none plays itself.
SceneObject* playerOf(SceneObject* model) {
    // The search begins at the model itself, so its own StatusC wins over a parent's. A null model
    // skips the loop and comes back as null.
    for (SceneObject* o = model; o; o = o->parent())
        if (o->get<StatusC>()) return o;
    return model;
}
}  // namespace

void Customizationapplyer::describe(pw::Describe<Customizationapplyer>& d) {
    d.field("Character", &Customizationapplyer::Character);
    d.field("character_index", &Customizationapplyer::character_index).range(0, keys::kMaxIndex);
    d.field("character", &Customizationapplyer::character);
    d.showInStateDump();
}

void Customizationapplyer::start() {
    // Every model is hidden first, so whatever the scene had visible, only the one picked below
    // ends up shown.
    for (Characters& c : Character) show(c.Character, false);
    character = false;
    character_index = 0;
    const int active = keys::ActivePlayer.get();
    for (std::size_t c = 0; c < Character.size(); ++c) {
        // Being the active player is not enough: if the stored choice is 2 but character 2 is not
        // owned, nothing matches and character_index stays 0.
        if (keys::IsCharacterPurchased(int(c)).get() == 1 && active == int(c)) {
            show(Character[c].Character, true);
            character = true;
            character_index = int(c);
            // Reached only for an owned choice; the fallback to character 0 below does not call
            // the quest.
            if (GameEvents* q = GameEvents::receiver()) q->playerModelChosen(playerOf(Character[c].Character.get()));
            break;
        }
    }
    // Guards the indexing below, since even the fallback needs a character 0.
    if (Character.empty()) return;
    if (!character) show(Character[0].Character, true);

    Characters& ch = Character[std::size_t(character_index)];
    const int c = character_index;
    // The stored count is trusted only as far as this character's categories go.
    const int count = std::min(keys::TotalCategories.get(), int(ch.Category.size()));
    // A negative stored count becomes an empty array here instead of converting to a huge size.
    // For example, a stored 5 with 3 categories gives 3 entries, and -1 gives none.
    temp.assign(std::size_t(std::max(count, 0)), 0);
    for (int k = 0; k < count; ++k) temp[std::size_t(k)] = keys::ItemId(c, k).get();
    for (int k = 0; k < count; ++k) {
        Categories& cat = ch.Category[std::size_t(k)];
        if (cat.Item.empty()) continue;
        int s = temp[std::size_t(k)];
        if (s < 0 || std::size_t(s) >= cat.Item.size()) s = 0;  // a damaged store: the default item
        const Items& it = cat.Item[std::size_t(s)];
        // The chosen item's type decides how the whole category is handled.
        if (it.Type == Customize_Type::Object) {
            // Hides all the category's objects before showing the chosen one, so two accessories
            // of a category are not worn together. Stored colours go on every recolourable item,
            // worn or not; putColour ignores an index the item lacks.
            for (std::size_t i = 0; i < cat.Item.size(); ++i) {
                show(cat.Item[i].Object, false);
                if (cat.Item[i].is_colorizeable) customization::putColour(cat.Item[i], keys::HairColor(c, int(i)).get());
            }
            show(it.Object, true);
        } else if (it.Type == Customize_Type::Texture) {
            customization::putTextures(it);
        }
    }
}

// ---- collectionsController ------------------------------------------------------------------

void PackInfo::describe(pw::Describe<PackInfo>& d) {
    d.field("PackID", &PackInfo::PackID);
    d.field("AdsToWatch", &PackInfo::AdsToWatch).range(0, keys::kMaxCount);
    d.field("infoField", &PackInfo::infoField);
    d.field("Btn", &PackInfo::Btn);
    d.field("UnlockItems", &PackInfo::UnlockItems);
}

void collectionsController::describe(pw::Describe<collectionsController>& d) {
    d.field("Collection", &collectionsController::Collection);
    d.field("ad", &collectionsController::ad);
    d.op("watchAnAd", &collectionsController::watchAnAd);
    d.showInStateDump();
}

namespace {
// Child indices start at 0, so 2 is the third child; a button with fewer children is left alone.
void hideThirdChild(const Ref<SceneObject>& btn) {
    if (!btn) return;
    if (pw::Transform* t = btn->transform().child(2)) t->object().setActive(false);
}
}  // namespace

void collectionsController::start() {
    for (std::size_t n = 0; n < Collection.size(); ++n) {
        PackInfo& p = Collection[n];
        // The stored unlock flag takes precedence over the video count. A pack without a PackID
        // has no flag to read, so it shows its count, such as "2 / 5".
        if (!p.PackID.empty() && keys::packUnlocked(p.PackID).get() != 0) {
            pw::widget::setText(p.infoField, "Unlocked");
            pw::widget::setClickable(p.Btn, false);
            hideThirdChild(p.Btn);
        } else {
            pw::widget::setText(p.infoField, std::to_string(keys::Pack(int(n)).get()) + " / " + std::to_string(p.AdsToWatch));
        }
    }
}

void collectionsController::onEnable() { listen(true); }

void collectionsController::onDisable() {
    // Drops the outstanding request, so a video that completes after the panel is disabled earns
    // nothing, even if the panel is enabled again by then.
    m_pending = false;
    listen(false);
}

void collectionsController::onDestroy() { listen(false); }

// m_listener is 0 while nothing is registered, which makes repeated calls harmless, as when
// onDestroy follows onDisable. Registering twice would overwrite the first id and leave that
// callback impossible to remove.
void collectionsController::listen(bool on) {
    ShopServices* s = ShopServices::get();
    if (!s) return;
    if (!on) {
        if (m_listener) s->removeVideoCompleted(m_listener);
        m_listener = 0;
        return;
    }
    if (m_listener) return;
    Ref<collectionsController> self(this);
    m_listener = s->onVideoCompleted([self](pw::Component* requester) {
        collectionsController* me = self.get();
        // Completions for other requesters arrive here too, so the requester must be this
        // component and a request must be open. Clearing m_pending before the reward makes one
        // request pay once.
        if (!me || requester != me || !me->m_pending) return;
        me->m_pending = false;
        me->rewardAfterAdd();
    });
}

void collectionsController::watchAnAd(int x) {
    ad = x;
    ShopServices* s = ShopServices::get();
    if (!s) return;
    // Set before the call so that a completion raised while showRewardedVideo is still running is
    // accepted; a refused request takes it back.
    m_pending = true;
    if (!s->showRewardedVideo(*this)) m_pending = false;
}

void collectionsController::rewardAfterAdd() {
    // watchAnAd stores its argument unchecked, so the index is validated here before it reaches a
    // key or the list.
    if (ad < 0 || std::size_t(ad) >= Collection.size()) return;
    // The new count is stored before the threshold test, so partial progress is kept. With
    // AdsToWatch 3 and 2 stored, v becomes 3 and the pack unlocks; with 1 stored, the label reads
    // "2 / 3".
    const int v = keys::Pack(ad).get() + 1;
    keys::Pack(ad).set(v);
    PackInfo& p = Collection[std::size_t(ad)];
    if (v < p.AdsToWatch) {
        pw::widget::setText(p.infoField, std::to_string(v) + " / " + std::to_string(p.AdsToWatch));
        return;
    }
    // In a list of 4, finishing pack 3 unlocks all four, including those whose own counts are
    // still short.
    if (std::size_t(ad) + 1 == Collection.size())
        for (PackInfo& each : Collection) unlock(each);
    else
        unlock(p);
}

// Only writes 1 to flags and sets the same label and button state, so repeating it on an unlocked
// pack changes nothing. The pack flag is what start reads to show the pack as unlocked next time.
void collectionsController::unlock(PackInfo& p) {
    if (!p.PackID.empty()) keys::packUnlocked(p.PackID).set(1);
    for (const std::string& item : p.UnlockItems)
        if (!item.empty()) keys::wardrobeItem(item).set(1);
    pw::widget::setText(p.infoField, "Unlocked");
    pw::widget::setClickable(p.Btn, false);
    hideThirdChild(p.Btn);
}

// ---- RandomSkinChanger ----------------------------------------------------------------------

void RandomSkinChanger::describe(pw::Describe<RandomSkinChanger>& d) {
    d.field("BodyRenderer", &RandomSkinChanger::BodyRenderer);
    d.field("Skins", &RandomSkinChanger::Skins);
    d.field("x", &RandomSkinChanger::x);
}

void RandomSkinChanger::start() {
    // Without skins there would be no valid index to draw.
    if (Skins.empty() || BodyRenderer.empty()) return;
    // One draw serves all the renderers, so the parts of a model match. Only material slot 0 of
    // each is replaced.
    x = pw::Random::range(0, int(Skins.size()));
    for (auto& r : BodyRenderer)
        if (pw::MeshRenderer* m = r.get()) m->setSharedMaterial(0, Skins[std::size_t(x)]);
}

PW_COMPONENT(Customizationapplyer)
PW_COMPONENT(collectionsController)
PW_COMPONENT(RandomSkinChanger)
