// QuestManager: creation, start-up checks, briefing, play, objective progress, the quest-end
// sequence, success, failure, leaving, the in-play switch and the rewards.
//
// Contents: 1. helpers  2. fields  3. creation  4. loading and start of play  5. progress and the
// quest end  6. failure and leaving  7. in-play switch  8. rewards and report hooks
// 9. cut-scene hooks  10. screens
#include "quest/quest_manager.h"

#include <algorithm>
#include <climits>
#include <string>

#include "combat/attack_trigger_c.h"
#include "creatures/ai_controller.h"
#include "creatures/ai_friend_c.h"
#include "creatures/ai_set_c.h"
#include "creatures/follow_player.h"
#include "creatures/herding_animal.h"
#include "game/stored_keys.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/loader.h"  // copyObject
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect_json.h"
#include "platform/core/saturate.h"
#include "platform/kits/sky.h"
#include "platform/sdk/ad_network.h"
#include "platform/storage/wallet.h"
#include "platform/ui/widgets.h"
#include "player/game_play.h"
#include "player/player_emotes.h"
#include "player/player_status.h"
#include "player/status_c.h"
#include "quest/level_manger.h"
#include "quest/level_progress.h"
#include "services/ad_mediation.h"
#include "services/analytics_events.h"
#include "world/active_enemy_after_time.h"
#include "world/map_canvas_controller.h"
#include "world/map_marker.h"
#include "world/race_controller.h"
#include "world/spawn_system.h"

using pw::Ref;
using pw::SceneObject;

// ---- 1. Helpers -----------------------------------------------------------------------------

namespace {

// Writes the flag on whichever of the two following components the object carries, and on both
// when it has both. An object with neither is left as it is, without an error.
void setFrozen(SceneObject& o, bool frozen) {
    if (auto* f = o.get<AIfriendC>()) f->freeze = frozen;
    if (auto* f = o.get<FollowPlayer>()) f->freeze = frozen;
}

// One frozen component is enough for true. An object with neither component counts as not frozen.
bool isFrozen(const SceneObject& o) {
    if (auto* f = o.get<AIfriendC>(); f && f->freeze) return true;
    if (auto* f = o.get<FollowPlayer>(); f && f->freeze) return true;
    return false;
}

// The minimap marker on the object or among its parts, switched off or not.
MapMarker* markerOf(SceneObject& o) { return o.getInChildren<MapMarker>(true); }

}  // namespace

// ---- 2. Fields ------------------------------------------------------------------------------

void QuestReqs::describe(pw::Describe<QuestReqs>& d) {
    d.field("Quest", &QuestReqs::Quest);
    d.field("QuestType", &QuestReqs::QuestType);
    d.field("snake_StartPoint", &QuestReqs::snake_StartPoint);
    d.field("QuestObjective", &QuestReqs::QuestObjective);
    d.field("TargetName", &QuestReqs::TargetName);
    // Zero lies inside the declared range: StartGame then leaves the target panel hidden and makes
    // no progress check at the start.
    d.field("Targets", &QuestReqs::Targets).range(0, 1e9);
    d.field("NotDiableonend", &QuestReqs::NotDiableonend);
    d.field("AnimalsInLevel", &QuestReqs::AnimalsInLevel);
    d.field("AnimalPositions", &QuestReqs::AnimalPositions);
    d.field("Isanimalshowonmap", &QuestReqs::Isanimalshowonmap);
    d.field("TargetPosition", &QuestReqs::TargetPosition);
    d.field("CanGetReward", &QuestReqs::CanGetReward);
    d.field("RewardItem", &QuestReqs::RewardItem);
}

// The m_ members that guard a play, such as m_successPaid, m_endCutScene and m_paused, are not in
// this list, so code that works through declared fields does not carry them along.
void QuestManager::describe(pw::Describe<QuestManager>& d) {
    d.showInStateDump();
    using Q = QuestManager;
    d.field("Character", &Q::Character);
    d.field("character_index", &Q::character_index);
    d.field("character", &Q::character);
    d.field("Player", &Q::Player);
    d.field("Test", &Q::Test);
    d.field("ForTestLevel", &Q::ForTestLevel);
    d.field("ForTestQuest", &Q::ForTestQuest);
    d.field("ForTestPlayer", &Q::ForTestPlayer);
    d.field("Quest", &Q::Quest);
    d.field("CutScenes", &Q::CutScenes);
    d.field("inFreeMode", &Q::inFreeMode);
    d.field("FreeMode", &Q::FreeMode);
    d.field("mapPnl", &Q::mapPnl);
    d.field("CareSystem", &Q::CareSystem);
    d.field("careCanvas", &Q::careCanvas);
    d.field("InstructionPanel", &Q::InstructionPanel);
    d.field("QuestBtn", &Q::QuestBtn);
    d.field("SuccessPanel", &Q::SuccessPanel);
    d.field("QuestEndPanel", &Q::QuestEndPanel);
    d.field("MainCanvas", &Q::MainCanvas);
    d.field("PopUpCanvas", &Q::PopUpCanvas);
    d.field("pausePanel", &Q::pausePanel);
    d.field("RevivePanel", &Q::RevivePanel);
    d.field("FailurePanel", &Q::FailurePanel);
    d.field("MainCam", &Q::MainCam);
    d.field("OtherCam", &Q::OtherCam);
    d.field("GameBtns", &Q::GameBtns);
    d.field("TargetPnl", &Q::TargetPnl);
    d.field("legendaryAnimalWarning", &Q::legendaryAnimalWarning);
    d.field("GetYourReward", &Q::GetYourReward);
    d.field("Pet", &Q::Pet);
    d.field("Kid", &Q::Kid);
    d.field("companions", &Q::companions);
    d.field("status", &Q::status);
    d.field("InstructionalDiscription", &Q::InstructionalDiscription);
    d.field("TargetText", &Q::TargetText);
    d.field("scoreOnSuccess", &Q::scoreOnSuccess);
    d.field("scoreOnFail", &Q::scoreOnFail);
    d.field("CurrentScore", &Q::CurrentScore);
    d.field("pauseBtn", &Q::pauseBtn);
    d.field("resumeBtn", &Q::resumeBtn);
    d.field("nextLevelBtn", &Q::nextLevelBtn);
    d.field("DblRwrd", &Q::DblRwrd);
    d.field("ClanBtn", &Q::ClanBtn);
    d.field("PetBtn", &Q::PetBtn);
    d.field("CareBtn", &Q::CareBtn);
    d.field("FireBallAttackBtn", &Q::FireBallAttackBtn);
    d.field("EnergyBallAttackBtn", &Q::EnergyBallAttackBtn);
    d.field("HowlButton", &Q::HowlButton);
    d.field("AttacksLeft", &Q::AttacksLeft);
    d.field("AtkWatchVideoPnl", &Q::AtkWatchVideoPnl);
    d.field("currentQuest", &Q::currentQuest);
    d.field("TargetsAchieved", &Q::TargetsAchieved);
    d.field("withFriends", &Q::withFriends);
    d.field("withKid", &Q::withKid);
    d.field("withPet", &Q::withPet);
    d.field("isCompleted", &Q::isCompleted);
    d.field("Failed", &Q::Failed);
    d.field("currentScore", &Q::currentScore);
    d.field("isInDailyMission", &Q::isInDailyMission);
    d.field("cutSceneNo", &Q::cutSceneNo);
    d.field("textureValue", &Q::textureValue);
    d.field("hatNo", &Q::hatNo);
    d.field("GlassesNo", &Q::GlassesNo);
    d.field("TotalScore", &Q::TotalScore);
    d.field("UnlockSkill_1_At", &Q::UnlockSkill_1_At);
    d.field("UnlockSkill_2_At", &Q::UnlockSkill_2_At);
    d.field("Unlock_Clan_At", &Q::Unlock_Clan_At);
    d.field("Unlock_Pet_At", &Q::Unlock_Pet_At);
    d.field("mapScript", &Q::mapScript);
    d.field("dialogPnl", &Q::dialogPnl);
    d.field("dialogueText", &Q::dialogueText);
    d.field("inCutScene", &Q::inCutScene);
    d.field("PlayerLevel", &Q::PlayerLevel);
    d.field("GameEnd", &Q::GameEnd);
    d.field("expGained", &Q::expGained);
    d.field("inLevelUp", &Q::inLevelUp);
    d.field("RewardCollected", &Q::RewardCollected);
    d.field("BoneInMouth", &Q::BoneInMouth);
    d.field("MateWithHat", &Q::MateWithHat);
    d.field("FoodToEat", &Q::FoodToEat);
    d.field("PlayerEatPosition", &Q::PlayerEatPosition);
    d.field("DayNightTime", &Q::DayNightTime);
    d.field("CS_Played", &Q::CS_Played);
    d.field("ad", &Q::ad);
    d.field("reward", &Q::reward);
    d.field("pendingExp", &Q::pendingExp);

    d.op("StartUpChecks", &Q::StartUpChecks);
    d.op("loadQuest", &Q::loadQuest);
    d.op("loadFreeMode", &Q::loadFreeMode);
    d.op("StartGame", &Q::StartGame);
    d.op("CheckQuestProgress", &Q::CheckQuestProgress);
    d.op("levelUp", &Q::levelUp);
    d.op("QuestCompleted", &Q::QuestCompleted);
    d.op("QuestFail", &Q::QuestFail);
    d.op("RaceLost", &Q::RaceLost);
    d.op("NextQuest", &Q::NextQuest);
    d.op("RetryQuest", &Q::RetryQuest);
    d.op("saveData", &Q::saveData);
    d.op("ReadyPlayer", &Q::ReadyPlayer);
    d.op("TagPlayer", &Q::TagPlayer);
    d.op("checkForQuest", &Q::checkForQuest);
    d.op("GetReward", &Q::GetReward);
    d.op("ActivateReward", &Q::ActivateReward);
    d.op("Oncap", &Q::Oncap);
    d.op("EatAnAnimal", &Q::EatAnAnimal);
    d.op("DrinkWater", &Q::DrinkWater);
    d.op("GainExp", &Q::GainExp);
    d.op("LevelUpShow", &Q::LevelUpShow);
    d.op("endCutSceneFinished", &Q::endCutSceneFinished);
    d.op("Howl", &Q::Howl);
    d.op("TextInfo", &Q::TextInfo);
    describeDailyMissions(d);
    // ---- screens ----
    d.field("rewardedAdUnit", &Q::rewardedAdUnit);
    d.op("Pause", &Q::Pause);
    d.op("Resume", &Q::Resume);
    d.op("RevivePlayer", &Q::RevivePlayer);
    d.op("WatchVideoForReviveAndReward", &Q::WatchVideoForReviveAndReward);
    d.op("videoWatched", &Q::videoWatched);
    d.op("DoubleReward", &Q::DoubleReward);
    d.op("OpenCloseCare", &Q::OpenCloseCare);
    d.op("CutSceneController", &Q::CutSceneController);
    d.op("SkipCutScene", &Q::SkipCutScene);
    d.op("ShowNextCutSceneDialogue", &Q::ShowNextCutSceneDialogue);
    d.field("CS_Script", &Q::CS_Script);
    d.op("CallyourClan", &Q::CallyourClan);
    d.op("CallyourPet", &Q::CallyourPet);
    d.op("MagicAttack", &Q::MagicAttack);
    d.op("CallEmote", &Q::CallEmote);
    d.op("GotoHome", &Q::GotoHome);
    d.op("ResetGame", &Q::ResetGame);
    d.op("QuestEndNext", &Q::QuestEndNext);
}

// Null when questInList() says no, so callers test the result before use. During a daily mission
// currentQuest holds the mission's index, so a non-null result does not prove that a normal quest
// is running; callers that care test isInDailyMission as well. The pointer goes into the Quest
// vector and must not be kept across a change of its size.
const QuestReqs* QuestManager::currentQuestReqs() const {
    return questInList() ? &Quest[std::size_t(currentQuest)] : nullptr;
}

// ---- 3. Creation ----------------------------------------------------------------------------

void QuestManager::awake() {
    // Sky time: the first play scene starts the day at 0.28; later ones restore the stored time.
    if (keys::IsFirstTimeGame.get() == 0) {
        // With the flag at 1, the next awake takes the other branch and restores the stored time.
        // A value other than 0 or 1 leaves the sky as the scene has it.
        keys::IsFirstTimeGame.set(1);
        pw::setSkyTime(DayNightTime, 0.28f);
        // Stores what the sky reports after the set, not the literal.
        keys::DayNightTime.set(pw::skyTime(DayNightTime, 0.28f));
    } else if (keys::IsFirstTimeGame.get() == 1) {
        pw::setSkyTime(DayNightTime, keys::DayNightTime.get());
    }

    // The player character: the owned character matching the stored choice, else the scene's.
    if (Test) {
        // An index outside the list, or an entry without an object, keeps the Player set in the
        // scene.
        if (ForTestPlayer >= 0 && ForTestPlayer < int(Character.size()) && Character[std::size_t(ForTestPlayer)].Character)
            Player = Character[std::size_t(ForTestPlayer)].Character;
    } else {
        // The candidates go off first, so that the chosen one does not stand beside the others.
        // readyBriefing switches Player on again once it has been placed.
        for (auto& c : Character)
            if (c.Character) c.Character->setActive(false);
        const int active = keys::ActivePlayer.get();
        character_index = 0;
        for (int i = 0; i < int(Character.size()); ++i) {
            // Ownership has to be stored as exactly 1 and the index has to match the stored
            // choice. With ActivePlayer at 2 and character 2 owned, i = 0 and i = 1 are passed
            // over and character_index becomes 2. If character 2 is not owned nothing matches:
            // character_index stays 0 and Player stays the scene's.
            if (keys::IsCharacterPurchased(i).get() == 1 && active == i) {
                character = true;
                character_index = i;
                if (Character[std::size_t(i)].Character) Player = Character[std::size_t(i)].Character;
                break;
            }
        }
    }

    pw::Time::setTimeScale(1.0f);
    // ins and the receiver are set before StartUpChecks, which can already start a cut scene or a
    // briefing. onDestroy takes both back.
    ins = this;
    setReceiver(this);
    pw::widget::show(mapPnl, true);

    if (Test) {
        // The test values go through the stored keys, so the code below reads them like normal
        // progress. They overwrite what was stored there.
        keys::Level.set(ForTestLevel);
        // CurrentLevel counts from 1, so a ForTestQuest of 3 plays Quest[2], unless a stored daily
        // mission takes precedence below.
        keys::CurrentLevel.set(ForTestQuest);
        keys::Exp.set(0);
        character_index = ForTestPlayer;
    }

    pw::widget::show(QuestEndPanel, false);

    if (keys::DM_Progress.get() == 1) {
        isInDailyMission = true;
        // The mission index is used as stored, without the step from 1-based to 0-based that
        // CurrentLevel gets.
        currentQuest = keys::Current_DM.get();
    } else {
        // The stored level counts from 1 and the list from 0: level 1 gives index 0, and a stored
        // 0 gives -1, which the test below treats as outside the list.
        currentQuest = pw::satSub(keys::CurrentLevel.get(), 1);
    }
    // A stored index outside the list never indexes it: it takes the end-of-game path.
    if (!questInList()) GameEnd = true;

    PlayerLevel = keys::Level.get();
    TargetsAchieved = 0;
    currentScore = 0;
    // The pause button stays dead through cut scene and briefing; StartGame makes it clickable.
    pw::widget::setClickable(pauseBtn, false);

    // The tag "Player" means "in play": the dog waits out of play until the briefing's OK.
    TagPlayer(false);
    // Comes last because it may place the player, start a cut scene or open the briefing, and
    // these need Player, currentQuest and isInDailyMission as settled above.
    StartUpChecks();
}

// Hands the chosen Player to the map and hides the map panel that awake had shown; StartGame
// brings the panel back.
void QuestManager::start() {
    if (!mapScript) mapScript = MapCanvasController::Instance();
    if (mapScript) mapScript->playerTransform = Player;
    pw::widget::show(mapPnl, false);
}

void QuestManager::onDestroy() {
    // Another manager may have put itself into ins by the time this one is destroyed, so the
    // pointer is cleared only while it still points here.
    if (ins == this) ins = nullptr;
    // The listeners sit in ad objects that are not part of this component, so they have to be
    // taken out before it goes.
    dropVideoListeners();
    clearReceiver(this);
}

// ---- 4. Loading and start of play -----------------------------------------------------------

void QuestManager::StartUpChecks() {
    // Chooses how the play begins, the first match winning: free mode, the end of the game when
    // the quest is not in the list, a cut scene for the start of the quest, and otherwise the
    // briefing. checkForQuest comes through here again after a level-up during play.
    pw::widget::show(TargetPnl, false);
    if (keys::FreeMode.get() == 1) {
        inFreeMode = true;
        loadFreeMode();
        return;
    }
    if (!questInList()) {
        // Nothing left to play (the list is empty, or the stored level lies beyond it): the
        // final panel shows and the player stays out of play.
        GameEnd = true;
        pw::log::warn("quest", "QuestManager: quest {} is not in the list of {} quests; showing the end of the game",
                      currentQuest, Quest.size());
        pw::widget::show(InstructionPanel, false);
        pw::widget::show(GameBtns, false);
        pw::widget::show(QuestEndPanel, true);
        return;
    }
    for (std::size_t i = 0; i < CutScenes.size(); ++i) {
        const auto& cs = CutScenes[i];
        // Three conditions have to hold: the entry is meant for the same kind of play (daily
        // mission or not), its UseInLevel equals the 0-based quest index, and it is not an end
        // scene. The first such entry in list order is played, so a second one for the same quest
        // is not reached.
        if (cs.ForDailyMission == isInDailyMission && cs.UseInLevel == currentQuest && !cs.UseAtLevelEnd) {
            inCutScene = true;
            cutSceneNo = int(i);
            // The briefing waits for the scene: endCutScene calls loadQuest when a scene that is
            // not an end scene is over.
            playCutScene(int(i));
            return;
        }
    }
    loadQuest();
}

// Steps shared by loadQuest and loadFreeMode once the player is placed.
static void readyBriefing(QuestManager& q) {
    if (q.Player) q.Player->setActive(true);
    q.TagPlayer(false);
    // The cameras come from the chosen character's attack component. Without that component the
    // cameras set on the manager stay in use.
    if (q.Player)
        if (auto* atk = q.Player->getInChildren<AttackTriggerC>(true)) {
            q.MainCam = atk->Maincam;
            q.OtherCam = atk->OtherCam;
        }
    // The other camera shows the briefing; StartGame swaps the two and shows the buttons.
    pw::widget::show(q.MainCam, false);
    pw::widget::show(q.OtherCam, true);
    pw::widget::show(q.GameBtns, false);
    // ReadyPlayer writes the attack bonus into status, so both callers run takeStatus before they
    // come here.
    q.ReadyPlayer();
}

static void takeStatus(QuestManager& q) {
    // With a player that has no StatusC, status becomes null; without a player it keeps its old
    // value. That is why users of status test it.
    if (q.Player) q.status = q.Player->getInChildren<StatusC>(true);
}

void QuestManager::loadQuest() {
    currentScore = 0;
    m_playStarted = false;
    pw::Time::setTimeScale(1.0f);
    pw::widget::show(QuestBtn, false);
    const QuestReqs* qr = currentQuestReqs();
    if (!qr) {
        // This does not loop: currentQuestReqs and StartUpChecks both rely on questInList(), so
        // StartUpChecks returns before it would reach its own call of loadQuest.
        StartUpChecks();  // the end-of-game path
        return;
    }
    // The quest's objects stay off during the briefing and are switched on by StartGame. A daily
    // mission leaves them alone, since its index does not stand for the quest at that place.
    if (!isInDailyMission && qr->Quest) qr->Quest->setActive(false);
    takeStatus(*this);
    // Without a start point the player keeps the place it has in the scene.
    if (Player && qr->snake_StartPoint) {
        Player->transform().setPosition(qr->snake_StartPoint->transform().position());
        Player->transform().setRotation(qr->snake_StartPoint->transform().rotation());
    }
    readyBriefing(*this);
    if (InstructionPanel) {
        InstructionPanel->setActive(true);
        pw::widget::setText(InstructionalDiscription, qr->QuestObjective);
    }
    if (isInDailyMission) dailyMissionBriefing();
    // These two guards are lifted together: isCompleted lets levelUp run for the new play, and
    // m_successPaid lets QuestCompleted pay for it. Clearing only one would either block the end
    // sequence or end it without payment.
    isCompleted = false;
    m_successPaid = false;
}

// The counterpart of loadQuest for play without an objective: the FreeMode object serves as the
// start point, and the instruction panel opens with the text it already holds.
void QuestManager::loadFreeMode() {
    currentScore = 0;
    pw::Time::setTimeScale(1.0f);
    pw::widget::show(QuestBtn, false);
    takeStatus(*this);
    if (Player && FreeMode) {
        Player->transform().setPosition(FreeMode->transform().position());
        Player->transform().setRotation(FreeMode->transform().rotation());
    }
    readyBriefing(*this);
    if (InstructionPanel) InstructionPanel->setActive(true);
    isCompleted = false;
}

void QuestManager::removeHerdCopies() {
    // A copy may have been destroyed during play, so each reference is tested before the destroy.
    // The list is then emptied, which makes a second call harmless.
    for (auto& c : m_herdCopies)
        if (c) pw::destroy(c.get());
    m_herdCopies.clear();
}

// Leaves the briefing and begins play. The animals and the quest's objects are set up first, then
// the cameras, the map and the in-play state follow, and the opponents start last, when the dog
// can already move.
void QuestManager::StartGame() {
    pw::widget::show(InstructionPanel, false);
    m_playStarted = true;
    const QuestReqs* qr = currentQuestReqs();
    if (!isInDailyMission && !inFreeMode && qr) {
        // A restart of the quest replaces the copies of the previous start.
        removeHerdCopies();
        for (std::size_t i = 0; i < qr->AnimalsInLevel.size(); ++i) {
            SceneObject* animal = qr->AnimalsInLevel[i].get();
            if (!animal) continue;
            // Positions pair with animals by index, and their list may be shorter. With three
            // animals and two positions, the third gets no place: a warning is logged, and the
            // animal is used where it already stands.
            SceneObject* place = i < qr->AnimalPositions.size() ? qr->AnimalPositions[i].get() : nullptr;
            if (!place)
                pw::log::warn("quest", "QuestManager: animal {} of quest {} has no start position", animal->name(),
                              currentQuest);
            // An animal with HerdingAnimal serves as a template: a copy goes into play and the
            // original keeps its state for the next start. Other animals are moved and switched on
            // themselves.
            if (animal->get<HerdingAnimal>()) {
                const pw::Vec3 at = place ? place->transform().position() : animal->transform().position();
                // Only the position is taken from the place. The copy starts with the rotation
                // Quat(1, 0, 0, 0), whatever the place or the template has.
                SceneObject* copy = pw::copyObject(*animal, at, pw::Quat(1, 0, 0, 0), animal->parent());
                // A failed copy costs only this one animal; the others are still set up.
                if (!copy) continue;
                // The copy takes over the on or off state of its source, so it is switched on here
                // in case the template is kept off.
                copy->setActive(true);
                // Remembered so that removeHerdCopies can destroy it at the next start.
                m_herdCopies.emplace_back(copy);
                MapMarker* marker = markerOf(*copy);
                // A herding quest gives the copy its destination and turns its marker on. In other
                // quest types the marker is only ever turned off, when the quest does not show its
                // animals; otherwise it keeps the state copied from the template.
                if (qr->QuestType == LevelType::Herding) {
                    copy->setName(copy->name() + "_Herdable");
                    if (auto* h = copy->get<HerdingAnimal>()) h->TargetPoint = qr->TargetPosition;
                    if (marker) marker->isActive = true;
                } else if (!qr->Isanimalshowonmap && marker) {
                    marker->isActive = false;
                }
            } else {
                if (place) {
                    animal->transform().setPosition(place->transform().position());
                    animal->transform().setRotation(place->transform().rotation());
                }
                animal->setActive(true);
                // For animals that are not copied the marker goes off whatever Isanimalshowonmap
                // says.
                if (MapMarker* marker = markerOf(*animal)) marker->isActive = false;
            }
        }
        if (qr->Quest) qr->Quest->setActive(true);
        if (qr->Targets > 0) {
            // The panel has to be visible before the check, because CheckQuestProgress writes the
            // target name and the counter only while it is shown.
            pw::widget::show(TargetPnl, true);
            CheckQuestProgress();
        }
    }
    if (isInDailyMission) dailyMissionStart();
    if (!mapScript) mapScript = MapCanvasController::Instance();
    if (mapScript) mapScript->playerTransform = Player;
    pw::widget::show(OtherCam, false);
    pw::widget::show(MainCam, true);
    pw::widget::show(mapPnl, true);
    TagPlayer(true);
    pw::widget::show(GameBtns, true);
    pw::widget::setClickable(pauseBtn, true);
    // The race opponents of the quest set off with the dog.
    RaceController::startAll();
}

// ---- 5. Progress and the quest end ----------------------------------------------------------

void QuestManager::CheckQuestProgress() {
    // Runs after each report that can move the quest forward. The coin text is written in every
    // mode; then free mode stops here and a daily mission goes to its own check. For a normal
    // quest the counter is updated, and once the target is met the end follows in a fixed order:
    // end cut scene, reward to pick up, success sequence.
    pw::widget::setText(CurrentScore, std::to_string(currentScore) + " coins");
    if (inFreeMode) return;
    if (isInDailyMission) {
        dailyMissionProgress();
        return;
    }
    const QuestReqs* qr = currentQuestReqs();
    if (qr && pw::widget::shown(TargetPnl)) {
        // The target name goes into the panel's first child, the count into TargetText.
        if (pw::Transform* first = TargetPnl->transform().child(0))
            pw::widget::setText(Ref<SceneObject>(&first->object()), qr->TargetName);
        // Three of five targets read "3 - 5".
        pw::widget::setText(TargetText, std::to_string(TargetsAchieved) + " - " + std::to_string(qr->Targets));
    }
    if (isInDailyMission) return;
    // A count above the target is as good as an exact one, so a report that overshoots still ends
    // the quest. After a failure the quest can no longer be won.
    if (!qr || TargetsAchieved < qr->Targets || Failed) return;
    // Once the end has begun (sequence, end cut scene), further reports change nothing.
    if (isCompleted || m_endCutScene) return;

    inCutScene = false;
    // CS_Played is set when the end scene is over but a reward still waits. The check made after
    // the pick-up then passes this block instead of playing the scene a second time.
    if (!CS_Played) {
        for (std::size_t i = 0; i < CutScenes.size(); ++i) {
            const auto& cs = CutScenes[i];
            if (cs.UseInLevel == currentQuest && cs.UseAtLevelEnd) {
                inCutScene = true;
                cutSceneNo = int(i);
                // Set before the scene starts, so that reports arriving while it runs stop at the
                // test above. endCutSceneFinished clears it.
                m_endCutScene = true;
                playCutScene(int(i));
                return;
            }
        }
    }
    // The success sequence waits for the pick-up: rewardPicked sets RewardCollected and runs this
    // check again, which then passes on to levelUp.
    if (qr->CanGetReward && qr->RewardItem && !RewardCollected) {
        ActivateReward();
        return;
    }
    m_questEnd = startRoutine(levelUp(0.5f));
}

pw::Routine QuestManager::levelUp(float x) {
    // The end sequence: controls off and the dog out of play, then after x seconds the other
    // camera and the quest's objects off, then three seconds later the completion. With x = 0.5,
    // QuestCompleted comes about 3.5 seconds after the start.
    pw::widget::show(GameBtns, false);
    pw::widget::show(mapPnl, false);
    if (currentQuest == 10 && MateWithHat) {
        // Detached first, so that switching off its former parent later does not hide it.
        MateWithHat->setParent(nullptr);
        MateWithHat->setActive(true);
    }
    if (isCompleted) co_return;  // the sequence runs once per quest
    // Set before the first wait: CheckQuestProgress, QuestFail and RaceLost all test it, so
    // nothing can start a second end or a failure while the sequence waits.
    isCompleted = true;
    if (Player && Player->activeInHierarchy()) TagPlayer(false);

    co_await pw::wait(x);

    pw::widget::show(MainCam, false);
    pw::widget::show(TargetPnl, false);
    pw::widget::show(OtherCam, true);
    if (const QuestReqs* qr = currentQuestReqs(); qr && !isInDailyMission && qr->Quest) {
        // Children go dark with their parent, so the objects that must stay visible are detached
        // before the quest object is switched off.
        for (auto& keep : qr->NotDiableonend)
            if (keep) keep->setParent(nullptr);
        qr->Quest->setActive(false);
    }

    co_await pw::wait(3.0);

    // CheckQuestProgress and endCutSceneFinished clear inCutScene before they start this sequence,
    // so the completion is held back only when a cut scene has begun in the meantime.
    if (!inCutScene) QuestCompleted();
}

void QuestManager::QuestCompleted() {
    // One success per play: the score is paid once even when the level-up show also ends here.
    if (m_successPaid) return;
    // The experience of the quest goes to the dog now. A level-up plays its show first; the show
    // ends by completing the quest again (expGained), so a level-up never restarts a quest.
    if (!expGained && pendingExp > 0) {
        int gain = pendingExp;
        // Emptied before it is granted, so that the second call, at the end of the level-up show,
        // does not give the same experience again.
        pendingExp = 0;
        if (StatusC* s = Player ? Player->get<StatusC>() : nullptr) {
            s->gainEXP(gain);
            // Experience beyond the limit is carried over: exp 120 with maxExp 100 hands 20 to
            // LevelUp. A maxExp of 0 gives no level-up at all.
            if (s->maxExp > 0 && s->exp >= s->maxExp) {
                // Set before LevelUp, because LevelUpShow reads it at its end to choose between
                // completing the quest and starting it over. If no show is running after LevelUp,
                // the payment below follows at once.
                expGained = true;
                s->LevelUp(s->exp - s->maxExp);
                if (inLevelUp) return;  // the show is running and comes back here
            }
        }
    }
    m_successPaid = true;
    expGained = false;
    if (OtherCam && !OtherCam->activeSelf()) OtherCam->setActive(true);
    // The quest reached is recorded with the payment, so a crash cannot leave the score paid
    // and the quest to be played (and paid) again.
    std::vector<pw::WalletStore::ProgressKey> progress;
    // The last entry of the list ends the game instead. With 20 quests, index 18 still shows the
    // success panel and index 19 the end panel. A daily mission takes the success panel whatever
    // its index.
    if (isInDailyMission || currentQuest < int(Quest.size()) - 1) {
        pw::widget::setClickable(pauseBtn, false);
        pw::widget::show(SuccessPanel, true);
        if (!isInDailyMission) {
            // The bonus is added to currentScore before payScore, so the amount paid and the
            // amount shown agree. A daily mission gets no bonus here.
            currentScore = pw::satAdd(currentScore, pw::Random::range(100, 300));
            progress.push_back({keys::CurrentQuest.name, currentQuest});
        }
    } else {
        GameEnd = true;
        pw::widget::show(QuestEndPanel, true);
        // The last quest adds a fixed 1000 in place of the random bonus and adds no CurrentQuest
        // entry here.
        currentScore = pw::satAdd(currentScore, 1000);
    }
    successProgress(progress);
    payScore(progress);
    pw::widget::setText(scoreOnSuccess, std::to_string(currentScore));
}

void QuestManager::payScore(const std::vector<pw::WalletStore::ProgressKey>& progress) {
    // A refused payment is logged and play goes on; currentScore is not changed by it.
    auto r = pw::Wallet::pay("coins", currentScore, progress);
    if (!r) pw::log::error("quest", "QuestManager: the wallet refused {} coins: {}", currentScore, r.error);
}

// ---- 6. Failure and leaving -----------------------------------------------------------------

void QuestManager::QuestFail(bool canRevive) {
    // After the end has begun or the quest has failed, a play pays its score once and no revive
    // offer covers an end panel.
    if (isCompleted || Failed) return;
    // Without a revive panel there is no offer to wait on: the quest fails at once.
    if (canRevive && RevivePanel && !RevivePanel->activeSelf()) {
        // The offer pays nothing and leaves Failed false, so RevivePlayer can still bring the dog
        // back. A further QuestFail while the panel is open does not pass the activeSelf test and
        // falls through to the real failure below.
        RevivePanel->setActive(true);
        pw::widget::show(FailurePanel, false);
        TagPlayer(false);
        pw::widget::show(mapPnl, false);
        pw::widget::show(GameBtns, false);
        // Holds the game while the offer stands. Both ways out, RevivePlayer and the failure
        // below, set the scale back to 1.
        pw::Time::setTimeScale(0.0f);
        return;
    }
    pw::Time::setTimeScale(1.0f);
    pw::widget::show(RevivePanel, false);
    pw::widget::show(FailurePanel, true);
    pw::widget::setText(scoreOnFail, std::to_string(currentScore));
    // From here on TagPlayer(true), the progress check and a second failure are refused.
    Failed = true;
    // The score collected so far is paid on failure too, without the bonus of a success.
    payScore();
    TagPlayer(false);
    pw::widget::show(GameBtns, false);
    pw::widget::show(mapPnl, false);
    pw::widget::setClickable(pauseBtn, false);
}

void QuestManager::RaceLost() {
    // Differs from QuestFail in three ways: there is no revive offer, no score is paid, and the
    // time scale is left alone.
    if (isCompleted || Failed) return;
    pw::widget::show(FailurePanel, true);
    pw::widget::show(mapPnl, false);
    pw::widget::show(GameBtns, false);
    pw::widget::show(QuestBtn, false);
    Failed = true;
    TagPlayer(false);
    pw::widget::setClickable(pauseBtn, false);
}

void QuestManager::NextQuest() {
    pw::widget::show(SuccessPanel, false);
    // Status and level record are stored before loadScene, since both read state that belongs to
    // this scene.
    saveData();
    pw::Time::setTimeScale(1.0f);
    recordLevelCompleted();
    pw::engine().loadScene("LevelSelection");
    // The index counts from 0, so the first quest is logged as "Level0".
    if (AnalyticsEvents::ins) AnalyticsEvents::ins->LogLevelSuccess("Level" + std::to_string(currentQuest));
}

void QuestManager::RetryQuest() {
    pw::Time::setTimeScale(1.0f);
    // The reload runs awake again, which takes the level from the stored keys, so the current
    // status has to be written first.
    saveData();
    pw::engine().loadScene(pw::engine().sceneName());
    if (AnalyticsEvents::ins) AnalyticsEvents::ins->LogLevelFail("Level" + std::to_string(currentQuest));
}

void QuestManager::saveData() {
    // A daily mission leaves the stored status as it was.
    if (!Player || isInDailyMission) return;
    if (!status) takeStatus(*this);
    // Without a status nothing is written, so the older values stay instead of being replaced by
    // zeros.
    if (!status) return;
    keys::Level.set(status->level);
    // The maxima are stored here and below, not the current health and mana.
    keys::HP.set(status->maxHealth);
    keys::MP.set(status->maxMana);
    keys::Exp.set(status->exp);
    keys::MaxExp.set(status->maxExp);
}

void QuestManager::ReadyPlayer() {
    // Reads the stored look. The texture number counts twice, as a look and as strength: level 5
    // with texture 2 gives a quest attack bonus of 7.
    textureValue = keys::setTexture.get();
    hatNo = keys::setHat.get();
    GlassesNo = keys::setGlasses.get();
    // The dog's attack bonus is set whole at every load, so a reload or a buff keeps it once.
    if (status) status->setQuestAtk(pw::satAdd(PlayerLevel, textureValue));
}

// ---- 7. In-play switch ----------------------------------------------------------------------

void QuestManager::TagPlayer(bool val) {
    // Moves the dog into or out of play together with its companions. A call with false notes who
    // was active, and the next call with true brings them back. The eat and drink buttons go off
    // either way, except while an action is running.
    if (GamePlay* gp = GamePlay::ins; gp && !gp->inAction) {
        pw::widget::show(gp->EatBtn, false);
        pw::widget::show(gp->DrinkBtn, false);
    }
    if (val) {
        // A completed or failed quest does not come back into play (drinking, emotes, the
        // level-up show and the super attack all end with TagPlayer(true)).
        if (isCompleted || Failed) return;
        if (Player) Player->setTag("Player");
        AIController::dogInPlay(true);
        // One flag serves the whole list: once withFriends is set, every companion that is off
        // comes on again.
        if (withFriends)
            for (auto& c : companions)
                if (c && !c->activeSelf()) {
                    c->setActive(true);
                    setFrozen(*c, false);
                }
        if (withPet && Pet) {
            Pet->setActive(true);
            setFrozen(*Pet, false);
        }
        if (Kid && withKid) {
            Kid->setActive(true);
            if (isFrozen(*Kid)) setFrozen(*Kid, false);
        }
        return;
    }
    if (Player) Player->setTag("Untagged");
    AIController::dogInPlay(false);
    // Enemies let go of their target when the dog leaves play, so they do not keep following it
    // through a panel or a cut scene.
    for (SceneObject* e : pw::engine().findAllWithTag("Enemy"))
        if (auto* ai = e->get<AIsetC>()) ai->followTarget.reset();
    // The flag is set only when an active companion is found and is not cleared otherwise. A
    // second call with false finds them off and changes nothing, so repeated calls do not forget
    // who has to return. Pet and Kid below work the same way.
    for (auto& c : companions)
        if (c && c->activeSelf()) {
            c->setActive(false);
            withFriends = true;
        }
    if (Pet && Pet->activeSelf()) {
        // Frozen before being switched off; the branch above lifts the freeze on return.
        setFrozen(*Pet, true);
        Pet->setActive(false);
        withPet = true;
    }
    if (Kid && Kid->activeSelf()) {
        setFrozen(*Kid, true);
        Kid->setActive(false);
        withKid = true;
    }
}

void QuestManager::checkForQuest() {
    if (GamePlay* gp = GamePlay::ins; gp && gp->C_Effect && gp->C_Effect->activeSelf()) gp->C_Effect->setActive(false);
    // Taken over before StartUpChecks, because the briefing computes the attack bonus from
    // PlayerLevel, and the clan and pet buttons compare it with their unlock levels.
    if (status) PlayerLevel = status->level;
    pw::widget::show(mapPnl, false);
    StartUpChecks();
}

// ---- 8. Rewards and report hooks ------------------------------------------------------------

void QuestManager::ActivateReward() {
    const QuestReqs* qr = currentQuestReqs();
    // An item that is already out ends the call, so repeated progress checks while it waits do not
    // show the message again.
    if (!qr || !qr->RewardItem || qr->RewardItem->activeSelf()) return;
    qr->RewardItem->setActive(true);
    if (GetYourReward) {
        GetYourReward->setActive(true);
        pw::widget::show(TargetPnl, false);
        startRoutine(hideAfter(GetYourReward, 4.0f));
    }
}

void QuestManager::GetReward() {
    const QuestReqs* qr = currentQuestReqs();
    if (!qr || !qr->CanGetReward) return;
    // The cases are 0-based quest indexes. The other quests with CanGetReward get nothing beyond
    // the score given by rewardPicked.
    switch (currentQuest) {
        case 4:
            for (auto& b : BoneInMouth)
                if (b) b->setActive(true);
            break;
        case 7:
            // The three writes belong together: the hat is stored as owned, shown on the current
            // character, and its number stored under that character's ItemId. Case 19 does the
            // same for hat 7.
            keys::ownedItem(1, "Hats 9").set(1);
            Oncap(9);
            keys::ItemId(character_index, 0).set(9);
            break;
        case 13:
            if (Player)
                if (auto* anim = Player->getInChildren<pw::Animator>()) anim->setBool("isEating", true);
            if (FoodToEat) {
                FoodToEat->transform().setLocalScale(pw::Vec3(0.5f));
                // Without PlayerEatPosition the food is still shrunk and detached, but stays where
                // it is.
                if (PlayerEatPosition) FoodToEat->transform().setPosition(PlayerEatPosition->transform().position());
                FoodToEat->setParent(nullptr);
            }
            break;
        case 19:
            keys::ownedItem(1, "Hats 7").set(1);
            keys::ItemId(character_index, 0).set(7);
            Oncap(7);
            break;
        default:
            break;
    }
}

void QuestManager::Oncap(int id) {
    // Shows item id of the first category and switches its other items off, so at most one is
    // visible. An id outside the list switches all of them off.
    if (character_index < 0 || character_index >= int(Character.size())) return;
    auto& cats = Character[std::size_t(character_index)].Category;
    if (cats.empty()) return;
    auto& items = cats[0].Item;
    for (int k = 0; k < int(items.size()); ++k)
        if (items[std::size_t(k)].Object) items[std::size_t(k)].Object->setActive(k == id);
}

SceneObject* QuestManager::Setarrow() {
    if (character_index < 0 || character_index >= int(Character.size())) return nullptr;
    return Character[std::size_t(character_index)].Arrow.get();
}

void QuestManager::EatAnAnimal() {
    if (!Player) return;
    if (auto* gp = Player->getInChildren<GamePlay>(true)) gp->StartEating(false);
}

void QuestManager::DrinkWater() {
    if (!Player) return;
    auto* gp = Player->getInChildren<GamePlay>(true);
    if (!gp) return;
    // An earlier drink starts over; a quest-end sequence that has begun keeps running.
    stopRoutine(m_drinking);
    // The handle is kept apart from m_questEnd, so stopping a drink touches nothing else.
    m_drinking = startRoutine(gp->StartDrinking());
}

// Only collects. QuestCompleted hands the sum to the dog, so a quest that ends in QuestFail or
// RaceLost does not grant it.
void QuestManager::GainExp(int exp) { pendingExp = pw::satAdd(pendingExp, exp); }

pw::Routine QuestManager::LevelUpShow() {
    // Set before the first wait, because QuestCompleted reads it right after LevelUp to learn
    // whether a show is running.
    inLevelUp = true;
    TagPlayer(false);
    pw::widget::show(mapPnl, false);
    pw::widget::show(GameBtns, false);
    // The count starts over because a level-up in the middle of a quest leads to checkForQuest,
    // which begins the quest again.
    TargetsAchieved = 0;
    if (GamePlay* gp = GamePlay::ins) co_await gp->UpgradePlayer();
    TagPlayer(true);
    pw::widget::show(mapPnl, true);
    pw::widget::show(GameBtns, true);
    inLevelUp = false;
    co_await pw::wait(0.5);
    // expGained tells the two uses apart. Set, the level came from the experience paid at the
    // quest's end, and the completion resumes. Not set, the level came during play, and the
    // start-up checks run again.
    if (expGained) QuestCompleted();
    else checkForQuest();
}

// ---- Reports of the lower subsystems --------------------------------------------------------

void QuestManager::enemyKilled(std::string_view name, int exp, int score) {
    if (isInDailyMission) dailyKills = pw::satAdd(dailyKills, 1);
    const QuestReqs* cur = currentQuestReqs();
    if (!isInDailyMission && cur && cur->QuestType == LevelType::Fight) {
        // A fight quest counts the enemies its target names; big cats, hunts and kills count all.
        const std::string& target = cur->TargetName;
        auto has = [](std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; };
        // The match is by part of the name and respects case. The target "Wolf" counts "Grey
        // Wolf", "BigCat" counts "Jaguar" although that name does not contain it, and a target
        // such as "Hunt Deer" counts every kill.
        bool counts = has(name, target) ||
                      (has(target, "BigCat") && (has(name, "Cougar") || has(name, "Jaguar") || has(name, "Leopard"))) ||
                      has(target, "Hunt") || has(target, "Kill") || has(target, "Animals");
        if (counts) TargetsAchieved = pw::satAdd(TargetsAchieved, 1);
    }
    // Experience and score are credited for every kill, counted or not. This comes before the
    // check, which may end the quest.
    GainExp(exp);
    currentScore = pw::satAdd(currentScore, score);
    CheckQuestProgress();
}

void QuestManager::dogDied() {
    // Play is about to stop for the revive offer or the failure panel; RevivePlayer makes the
    // button clickable again.
    pw::widget::setClickable(pauseBtn, false);
    if (!isCompleted) QuestFail(true);
}

bool QuestManager::needRanOut() {
    // QuestFail called while the revive offer is open would turn the offer into a failure. A need
    // that keeps reporting therefore gets false here until the panel is gone.
    if (pw::widget::shown(FailurePanel) || pw::widget::shown(RevivePanel)) return false;
    QuestFail(true);
    return true;
}

void QuestManager::objectiveReached(LevelType kind, int score) {
    if (isInDailyMission) dailyCheckPoints = pw::satAdd(dailyCheckPoints, 1);
    // The target counts only when the kind matches the quest's type, while the score below is
    // added for any kind.
    if (const QuestReqs* r = currentQuestReqs(); r && r->QuestType == kind) TargetsAchieved = pw::satAdd(TargetsAchieved, 1);
    currentScore = pw::satAdd(currentScore, score);
    CheckQuestProgress();
}

void QuestManager::rewardPicked(int score) {
    // Set before the check below, which would otherwise go back to ActivateReward and never reach
    // the success sequence.
    RewardCollected = true;
    GetReward();
    currentScore = pw::satAdd(currentScore, score);
    CheckQuestProgress();
}

void QuestManager::levelledUp() {
    // The show is the dog's: without its contacts component there is none.
    if (GamePlay::ins) startRoutine(LevelUpShow());
}

void QuestManager::dogBusy(bool busy, bool cameras) {
    // With cameras false the current view stays and only the controls, the map and the in-play
    // state change.
    if (cameras) {
        pw::widget::show(MainCam, !busy);
        pw::widget::show(OtherCam, busy);
    }
    pw::widget::show(GameBtns, !busy);
    pw::widget::show(mapPnl, !busy);
    TagPlayer(!busy);
}

void QuestManager::dogInWater(bool in) {
    if (!SpawnSystem::ins) return;
    if (in) SpawnSystem::ins->DestroyAllEnemies();
    else SpawnSystem::ins->CheckEnemiesLeft();
}

// ---- combat ----

SceneObject* QuestManager::combatHud(CombatHud part) {
    switch (part) {
        case CombatHud::FireBallAttackBtn: return FireBallAttackBtn.get();
        case CombatHud::EnergyBallAttackBtn: return EnergyBallAttackBtn.get();
        case CombatHud::HowlButton: return HowlButton.get();
        // The list may hold fewer than two entries; a missing one gives null, the same result as
        // an unset reference.
        case CombatHud::AttacksLeft0: return AttacksLeft.size() > 0 ? AttacksLeft[0].get() : nullptr;
        case CombatHud::AttacksLeft1: return AttacksLeft.size() > 1 ? AttacksLeft[1].get() : nullptr;
        case CombatHud::AtkWatchVideoPnl: return AtkWatchVideoPnl.get();
        case CombatHud::GameBtns: return GameBtns.get();
        case CombatHud::mapPnl: return mapPnl.get();
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators points at it
    // when a part is added.
    return nullptr;
}

void QuestManager::Howl() {
    if (!Player) return;
    if (auto* atk = Player->getInChildren<AttackTriggerC>(true)) atk->Howl();
}

// ---- screens ----

std::vector<SceneObject*> QuestManager::clanCompanions() {
    // The result holds plain pointers without ownership and includes companions that are switched
    // off, so callers should not keep it across frames in which objects may be destroyed.
    std::vector<SceneObject*> out;
    for (auto& c : companions)
        if (c) out.push_back(c.get());
    return out;
}

void QuestManager::companionsCalled(bool pet) {
    if (pet) {
        if (!Pet) return;
        // The with flags make TagPlayer(true) bring the called animals back after the next time
        // out of play. Only active companions are released below, since TagPlayer releases the
        // others when it switches them on.
        withPet = true;
        setFrozen(*Pet, false);
        return;
    }
    withFriends = true;
    for (auto& c : companions)
        if (c && c->activeSelf()) setFrozen(*c, false);
}

pw::Routine QuestManager::TextInfo(Ref<SceneObject> info, float sec) { return hideAfter(std::move(info), sec); }
// ---- creatures ----
LevelType QuestManager::questType() const {
    const QuestReqs* r = currentQuestReqs();
    // None in a daily mission or in free mode, where currentQuest can still point at a list entry
    // that is not being played.
    return !isInDailyMission && !inFreeMode && r ? r->QuestType : LevelType::None;
}

// -1 stands for no normal quest. Comparisons with a fixed index, as in careActionDone, then fail
// by themselves.
int QuestManager::questIndex() const { return !isInDailyMission && !inFreeMode && questInList() ? currentQuest : -1; }

// ---- world ----

bool QuestManager::objectiveMet() const {
    const QuestReqs* qr = currentQuestReqs();
    // isCompleted has to be tested as well, because LevelUpShow sets TargetsAchieved back to 0
    // while a won quest is still finishing. A quest with zero targets counts as met from the
    // start.
    return isCompleted || (qr && TargetsAchieved >= qr->Targets);
}

pw::Routine QuestManager::hideAfter(Ref<SceneObject> obj, float seconds) {
    co_await pw::wait(seconds);
    // The object may have been destroyed during the wait, so the reference is tested afterwards.
    if (obj) obj->setActive(false);
}

// ---- care ----

void QuestManager::careActionDone() {
    // The care quests count the actions done on the care screen.
    const int q = questIndex();
    // Only counts. The progress check follows in careGuideEnded, so the quest does not end here
    // while the care view is still open.
    if (q == 5 || q == 15) TargetsAchieved = pw::satAdd(TargetsAchieved, 1);
}

void QuestManager::careHintShown(SceneObject* hint, float sec) { startRoutine(TextInfo(Ref<SceneObject>(hint), sec)); }

void QuestManager::careGuideEnded() {
    // Play is restored before the check, because the check can start the end of the quest, which
    // hides the controls again.
    pw::widget::show(MainCam, true);
    pw::widget::show(mapPnl, true);
    TagPlayer(true);
    CheckQuestProgress();
}

// ---- customization ----

bool QuestManager::playerModelChosen(SceneObject* model) {
    if (!model) return false;
    // The map keeps its own reference to the player, so it has to be told of the new model too. A
    // null model changes nothing and returns false.
    Player = Ref<SceneObject>(model);
    if (mapScript) mapScript->playerTransform = Player;
    return true;
}

// ---- 9. Cut-scene hooks ---------------------------------------------------------------------

void QuestManager::playCutScene(int index) {
    if (index < 0 || index >= int(CutScenes.size())) {
        pw::log::warn("quest", "QuestManager: no cut scene {}", index);
        // A bad index must not leave the player without a game, so the briefing opens directly.
        loadQuest();
        return;
    }
    // A replay (the quest restarted by the level-up show) replaces the one before.
    stopRoutine(m_cutScene);
    // The handle lets SkipCutScene stop exactly this routine.
    m_cutScene = startRoutine(CutSceneController(index));
}

void QuestManager::endCutSceneFinished() {
    // Must be cleared here: while it is set CheckQuestProgress returns early, and the check after
    // a picked-up reward would never finish the quest.
    m_endCutScene = false;
    inCutScene = false;
    const QuestReqs* qr = currentQuestReqs();
    if (qr && qr->CanGetReward && qr->RewardItem && !RewardCollected) {
        CS_Played = true;
        pw::widget::show(MainCam, true);
        pw::widget::show(GameBtns, true);
        // Puts the dog back into play so that it can reach the reward. The rest of the end follows
        // from rewardPicked.
        TagPlayer(true);
        ActivateReward();
        return;
    }
    m_questEnd = startRoutine(levelUp(0.5f));
}

// ---- Level progress ----

void QuestManager::recordLevelCompleted() {
    // Once per success, and never for a daily mission: its level is no level of the grid.
    if (!m_successPaid || m_levelRecorded || isInDailyMission) return;
    // Shared by NextQuest and GotoHome; set before the work, so whichever leaves first makes the
    // one record.
    m_levelRecorded = true;
    // The world's progress may not be open yet when the level select was not visited in this
    // run: this world's quests are its levels.
    LevelProgress& progress = LevelProgress::get();
    const std::string mode = keys::Mode.get();
    if (!progress.isOpenFor(mode)) progress.open(mode, std::int32_t(Quest.size()));
    progress.completeLevel(keys::Complete.get(), 3);
}

// ---- 10. Screens ----------------------------------------------------------------------------

namespace {

constexpr std::int64_t kRevivePrice = 1000;  // coins of a paid revive
constexpr int kPaidRevivePercent = 70;
constexpr int kVideoRevivePercent = 40;
constexpr float kPopUpSeconds = 1.5f;
constexpr double kLetterSeconds = 0.05;  // typing speed of a text cut scene

bool living(const SceneObject& o) {
    const StatusC* s = o.get<StatusC>();
    // An object without StatusC counts as living, since nothing marks it dead.
    return !s || !s->dead;
}

// Where each kind of video reward is requested, so a completion is known as this scene's own.
std::string_view videoPlacement(int kind) {
    switch (kind) {
        case 1: return "QuestManager.Revive";
        case 2: return "QuestManager.DoubleReward";
        case 3: return "QuestManager.MoreAttacks";
        default: return "QuestManager";
    }
}

// Bytes of the UTF-8 character starting at s[i] (a stray continuation byte counts alone).
std::size_t characterLength(const std::string& s, std::size_t i) {
    // Continuation bytes have 10 as their top two bits. For C3 A9 the second byte gives A9 & C0 =
    // 80, so the length is 2. The result is at least 1, which guarantees that the typing loop
    // moves forward.
    std::size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    return n;
}

}  // namespace

bool QuestManager::videoOfferShows(int kind) const {
    using pw::widget::shown;
    // An offer is good only while the panel that makes it is visible. RevivePlayer, DoubleReward,
    // videoWatched and lateUpdate all ask here, so closing the panel withdraws the reward
    // everywhere. An unknown kind is never offered.
    switch (kind) {
        case 1: return shown(RevivePanel) && !Failed;
        // The button is part of the test because DoubleReward hides it after paying, which closes
        // the offer while the panel stays open.
        case 2: return shown(SuccessPanel) && shown(DblRwrd);
        case 3: return shown(AtkWatchVideoPnl);
        default: return false;
    }
}

void QuestManager::popUp(const Ref<SceneObject>& button, std::string_view text, int depth) {
    if (!button) return;
    pw::Transform* first = button->transform().child(0);
    if (!first) {
        pw::log::debug("quest", "QuestManager: {} has no pop-up child", button->name());
        return;
    }
    SceneObject& child = first->object();
    if (child.activeSelf()) return;  // never stacked
    child.setActive(true);
    // The label lies depth steps down the chain of first children: 0 is the pop-up itself, 1 its
    // first child. If the chain ends early the pop-up still shows, with the text it already had.
    SceneObject* label = &child;
    for (int k = 0; k < depth && label; ++k) {
        pw::Transform* t = label->transform().child(0);
        label = t ? &t->object() : nullptr;
    }
    if (label) pw::widget::setText(Ref<SceneObject>(label), text);
    startRoutine(hideAfter(Ref<SceneObject>(&child), kPopUpSeconds));
}

// ---- Pause --------------------------------------------------------------------------------

void QuestManager::Pause() {
    using pw::widget::shown;
    if (m_paused) return;
    // The revive, failure and success panels hold the game themselves.
    if (shown(RevivePanel) || shown(FailurePanel) || shown(SuccessPanel) || shown(QuestEndPanel)) return;
    // Taken before anything is hidden, or the map and the buttons would be remembered as hidden.
    // The stored value also serves as the mark that the game is paused.
    m_paused = PauseState{pw::Time::timeScale(), shown(mapPnl), shown(GameBtns)};
    pw::widget::show(pausePanel, true);
    pw::widget::setClickable(pauseBtn, false);
    pw::widget::show(mapPnl, false);
    pw::widget::show(GameBtns, false);
    pw::Time::setTimeScale(0.0f);
}

void QuestManager::Resume() {
    using pw::widget::shown;
    if (!m_paused) return;
    // While one of these panels is up the pause is kept, together with its saved state, so a later
    // Resume can still restore it.
    if (shown(RevivePanel) || shown(FailurePanel) || shown(SuccessPanel) || shown(QuestEndPanel)) return;
    // Copied out first, because reset() destroys the stored state.
    const PauseState was = *m_paused;
    m_paused.reset();
    // A super attack's slow motion, or controls that were hidden, come back as they were.
    pw::Time::setTimeScale(was.timeScale);
    pw::widget::show(mapPnl, was.map);
    pw::widget::show(GameBtns, was.buttons);
    pw::widget::setClickable(pauseBtn, true);
    pw::widget::show(pausePanel, false);
}

// ---- Revive and video rewards -------------------------------------------------------------

void QuestManager::RevivePlayer(bool paid) {
    // Only the revive offer of a quest not yet failed brings the dog back.
    if (!videoOfferShows(1)) return;
    const std::int64_t balance = pw::Wallet::get("coins");
    // The wallet counts in 64 bits and TotalScore in 32, so a larger balance is capped instead of
    // wrapping: 3000000000 becomes 2147483647.
    TotalScore = std::int32_t(std::clamp<std::int64_t>(balance, INT32_MIN, INT32_MAX));
    int percent = kVideoRevivePercent;
    if (paid) {
        // Exactly 1000 coins are enough.
        if (balance < kRevivePrice) return;  // the offer stays
        // The coins are taken before anything is restored, so a refusal leaves the dog down and
        // the offer open.
        auto r = pw::Wallet::increase("coins", -kRevivePrice);
        if (!r) {
            pw::log::error("quest", "QuestManager: the wallet refused the revive: {}", r.error);
            return;
        }
        TotalScore = std::int32_t(std::clamp<std::int64_t>(pw::Wallet::get("coins"), INT32_MIN, INT32_MAX));
        percent = kPaidRevivePercent;
    }
    if (!status) takeStatus(*this);
    pw::Time::setTimeScale(1.0f);
    if (Player) Player->setActive(true);
    if (StatusC* s = status.get()) {
        // Multiplied before the division, since percent / 100 alone would be 0 in integers. A
        // maxHealth of 250 gives 175 for a paid revive and 100 for a video.
        s->Heal(pw::satMul(s->maxHealth, percent) / 100, pw::satMul(s->maxMana, percent) / 100);
        s->revive();
    }
    // A dog that starved would fail again at once: the need that ran out comes back too.
    PlayerStatus* needs = Player ? Player->getInChildren<PlayerStatus>(true) : nullptr;
    if (!needs) needs = PlayerStatus::ins;
    if (needs) needs->refillEmptyNeeds(percent);
    TagPlayer(true);
    pw::widget::setClickable(pauseBtn, true);
    pw::widget::show(RevivePanel, false);
    if (Player)
        if (auto* anim = Player->getInChildren<pw::Animator>()) anim->setTrigger("Revive");
    pw::widget::show(GameBtns, true);
    pw::widget::show(mapPnl, true);
    // Drops a video still pending for the same offer, so that its late completion does not revive
    // a second time.
    if (ad == 1) clearPendingReward();
}

void QuestManager::WatchVideoForReviveAndReward(int val) {
    // reward and ad together form the pending request that the callbacks and lateUpdate look at.
    // It is withdrawn at once when the matching offer is not visible.
    reward = true;
    ad = val;
    if (!videoOfferShows(val)) {
        pw::log::debug("quest", "QuestManager: no offer of video reward {} shows", val);
        clearPendingReward();
        return;
    }
    pw::AdNetwork& ads = pw::AdNetwork::get();
    // Two routes lead to a video. With an AdMediation present the request and its completion go
    // through it; otherwise this class talks to the ad network itself and recognises its own
    // request by unit and placement.
    if (AdMediation* mediation = AdMediation::ins) {
        // The ad manager raises its reward for this scene's request only.
        dropVideoListeners();
        const std::string unit = mediation->RewardedAdUnitId;
        if (!ads.isRewardedAdReady(unit)) {
            mediation->ShowRewardedAd(*this);  // "Ad not ready"; the offer stays
            return;
        }
        // The callbacks can run after this component is gone, so they hold a reference they can
        // test instead of a bare this.
        Ref<QuestManager> self(this);
        m_mediationListener = AdMediation::onRewardedVideoAdCompletedEvent.add([self](pw::Component* r) {
            if (self && r == self.get() && self->reward) self->videoWatched();
        });
        m_hiddenListener = ads.rewarded.onHidden.add([self, unit](const std::string& id, const pw::AdInfo&) {
            if (self && id == unit) self->dropVideoListeners();
        });
        m_failListener = ads.rewarded.onDisplayFailed.add(
            [self, unit](const std::string& id, const pw::AdError&, const pw::AdInfo&) {
                if (self && id == unit) self->dropVideoListeners();
            });
        // The listeners are in place before the ad is shown, so nothing raised during the call is
        // missed.
        mediation->ShowRewardedAd(*this);
        return;
    }
    if (!ads.isRewardedAdReady(rewardedAdUnit)) {
        // The offer stays; a later press asks again.
        pw::log::info("quest", "QuestManager: no rewarded video is ready");
        if (ads.isInitialized() && pw::AdNetwork::validAdUnit(rewardedAdUnit)) ads.loadRewardedAd(rewardedAdUnit);
        return;
    }
    // Listeners of an earlier request go first; otherwise their ids would be overwritten below and
    // they could no longer be removed.
    dropVideoListeners();
    Ref<QuestManager> self(this);
    const std::string unit = rewardedAdUnit;
    m_videoPlacement = std::string(videoPlacement(val));
    const std::string placement = m_videoPlacement;
    // Unit and placement are captured by value, because the callbacks outlive this call. Both have
    // to match: a revive request ignores a completion for "QuestManager.DoubleReward" even when
    // the ad unit is the same.
    auto ours = [unit, placement](const std::string& id, const pw::AdInfo& info) {
        return id == unit && info.placement == placement;
    };
    m_rewardListener = ads.rewarded.onRewardReceived.add(
        [self, ours](const std::string& id, const pw::AdReward&, const pw::AdInfo& info) {
            if (self && ours(id, info) && self->reward) self->videoWatched();
        });
    m_hiddenListener = ads.rewarded.onHidden.add([self, ours](const std::string& id, const pw::AdInfo& info) {
        if (self && ours(id, info)) self->dropVideoListeners();
    });
    m_failListener = ads.rewarded.onDisplayFailed.add(
        [self, ours](const std::string& id, const pw::AdError&, const pw::AdInfo& info) {
            if (self && ours(id, info)) self->dropVideoListeners();
        });
    ads.show(pw::AdFormat::Rewarded, rewardedAdUnit, m_videoPlacement);
}

void QuestManager::videoWatched() {
    // The request is copied and then cleared before the reward is given, so a second completion
    // finds nothing pending.
    const int kind = ad;
    const bool pending = reward;
    clearPendingReward();
    // The panel may have closed while the video ran, so the offer is tested once more.
    if (!pending || !videoOfferShows(kind)) {
        pw::log::debug("quest", "QuestManager: video reward {} no longer offered", kind);
        return;
    }
    switch (kind) {
        case 1: RevivePlayer(false); break;
        case 2: DoubleReward(); break;
        case 3:
            if (Player)
                if (auto* atk = Player->getInChildren<AttackTriggerC>(true)) atk->watchVideoReward();
            break;
        default: break;
    }
}

void QuestManager::DoubleReward() {
    // Once per success: the button goes with the payment.
    if (!videoOfferShows(2)) return;
    // QuestCompleted has already paid currentScore once, so adding the same amount doubles it: 250
    // paid, 250 more, and 500 on the panel.
    auto r = pw::Wallet::increase("coins", currentScore);
    if (!r) {
        pw::log::error("quest", "QuestManager: the wallet refused the double reward: {}", r.error);
        return;
    }
    // Only after the wallet has accepted, so the text does not promise coins that were not paid.
    currentScore = pw::satMul(currentScore, 2);
    pw::widget::setText(scoreOnSuccess, std::to_string(currentScore));
    pw::widget::show(DblRwrd, false);
}

void QuestManager::clearPendingReward() {
    // ad keeps its value; with reward false it has no effect on the callbacks or on lateUpdate.
    reward = false;
    dropVideoListeners();
}

void QuestManager::dropVideoListeners() {
    if (m_mediationListener) AdMediation::onRewardedVideoAdCompletedEvent.remove(m_mediationListener);
    m_mediationListener = 0;
    if (!m_rewardListener && !m_hiddenListener && !m_failListener) return;
    // onDestroy also comes here, possibly while the engine is shutting down, so its existence is
    // tested before the service is looked up.
    if (pw::AdNetwork* ads = pw::Engine::exists() ? pw::engine().findService<pw::AdNetwork>() : nullptr) {
        ads->rewarded.onRewardReceived.remove(m_rewardListener);
        ads->rewarded.onHidden.remove(m_hiddenListener);
        ads->rewarded.onDisplayFailed.remove(m_failListener);
    }
    // The ids are zeroed so that a second call has nothing left to remove.
    m_rewardListener = m_hiddenListener = m_failListener = 0;
}

void QuestManager::lateUpdate() {
    // A pending reward lasts as long as its offer: a completion after the panel closed is late.
    if (reward && !videoOfferShows(ad)) clearPendingReward();
}

// ---- Kid care -----------------------------------------------------------------------------

void QuestManager::OpenCloseCare(bool val) {
    // Only opening is restricted; closing works in any quest. Quest 3 shows the pop-up "12", quest
    // 9 shows "25", and from quest 16 on the button goes dead.
    if (val && currentQuest != 5 && currentQuest != 15) {
        // The care view belongs to quests 5 and 15; earlier quests tell when it comes.
        if (currentQuest >= 0 && currentQuest <= 4) popUp(CareBtn, "12", 1);
        else if (currentQuest >= 6 && currentQuest <= 14) popUp(CareBtn, "25", 1);
        else if (currentQuest >= 16) pw::widget::setClickable(CareBtn, false);
        return;
    }
    // The play view follows off and the care view follows val, so the two are never both switched
    // on by this call.
    const bool off = !val;
    pw::widget::show(mapPnl, off);
    pw::widget::show(Player, off);
    // The parent is switched rather than GameBtns itself, so the buttons keep their own on or off
    // state for when the view returns.
    if (GameBtns)
        if (pw::Transform* parent = GameBtns->transform().parent()) parent->object().setActive(off);
    pw::widget::show(MainCam, off);
    if (GamePlay* gp = GamePlay::ins) {
        pw::widget::show(gp->EatBtn, false);
        pw::widget::show(gp->DrinkBtn, false);
    }
    pw::widget::show(CareSystem, val);
    pw::widget::show(careCanvas, val);
}

// ---- Text cut scenes ----------------------------------------------------------------------

pw::Routine QuestManager::CutSceneController(int i) {
    if (i < 0 || i >= int(CutScenes.size())) co_return;
    m_cutScenePlaying = true;
    pw::Time::setTimeScale(1.0f);
    if (pw::widget::shown(OtherCam)) OtherCam->setActive(false);
    pw::widget::show(MainCam, false);
    pw::widget::show(GameBtns, false);
    TagPlayer(false);
    // A scripted cut scene plays itself from its switch-on and hands back through
    // cutSceneFinished; it is handed its id before it starts.
    if (SceneObject* root = CutScenes[std::size_t(i)].CutScene.get())
        if (auto* script = root->get<CutScene>()) {
            CS_Script = script;
            script->CutScene_ID = CutScenes[std::size_t(i)].id;
            root->setActive(true);
            // The routine ends but m_cutScenePlaying stays true: cutSceneFinished or SkipCutScene
            // calls endCutScene later.
            co_return;
        }
    pw::widget::show(CutScenes[std::size_t(i)].CutScene, true);

    pw::widget::show(dialogPnl, true);
    pw::widget::setText(dialogueText, "");
    // A copy, so the text stays valid across the waits below whatever happens to the list.
    const std::string text = CutScenes[std::size_t(i)].Dialogues;
    // Each character is due a whole number of letter times after the start, so the typing
    // takes exactly 0.05 s per character whatever the frame step.
    const double begun = pw::engine().time().time;
    int typed = 0;
    for (std::size_t k = 0; k < text.size();) {
        // Moves by whole characters, so the substring never ends in the middle of a multi-byte
        // one.
        k += characterLength(text, k);
        pw::widget::setText(dialogueText, std::string_view(text).substr(0, k));
        ++typed;
        // The third character is due 0.15 s after the start: with 0.12 s gone the wait is 0.03 s.
        // When the frame is late the difference is negative and max makes it 0, so the typing
        // catches up.
        co_await pw::wait(std::max(0.0, begun + kLetterSeconds * typed - pw::engine().time().time));
    }
    co_await pw::wait(2.0);
    // Together with the wait above, the finished text stands for 7 seconds in the first quest and
    // for 4 in the others.
    co_await pw::wait(currentQuest == 0 ? 5.0 : 2.0);
    endCutScene(i);
}

void QuestManager::endCutScene(int i) {
    // Cleared together with CS_Script before anything else, so a script that reports its end
    // afterwards is ignored by cutSceneFinished.
    m_cutScenePlaying = false;
    CS_Script = {};
    if (i < 0 || i >= int(CutScenes.size())) return;
    const cutSceneManager& cs = CutScenes[std::size_t(i)];
    if (cs.CutScene) {
        cs.CutScene->setActive(false);
        if (auto* waker = cs.CutScene->get<ActiveEnemyAfterTime>()) waker->DeactivateAll();
    }
    pw::widget::show(dialogPnl, false);
    // An end scene continues with the reward or the success sequence, a start scene with the
    // briefing.
    if (cs.UseAtLevelEnd) endCutSceneFinished();
    else loadQuest();
}

void QuestManager::SkipCutScene() {
    if (!m_cutScenePlaying) return;
    // Only the cut scene stops: pop-up hides and the quest's own sequences keep running.
    stopRoutine(m_cutScene);
    if (CS_Script) {
        CS_Script->Skip();
        CS_Script = {};
    }
    if (cutSceneNo >= 0 && cutSceneNo < int(CutScenes.size()))
        pw::widget::setText(dialogueText, CutScenes[std::size_t(cutSceneNo)].Dialogues);
    // The stopped routine no longer reaches its own endCutScene, so the scene is ended here, along
    // the same path as one watched to the end.
    endCutScene(cutSceneNo);
}

// ---- Companion, attack and emote buttons --------------------------------------------------

void QuestManager::CallyourClan() {
    if (!Player || PlayerLevel < Unlock_Clan_At) {
        popUp(ClanBtn, "You can't Call the Clan.");
        return;
    }
    GamePlay* gp = Player->getInChildren<GamePlay>(true);
    bool shownOne = false, hiddenOne = false;
    for (auto& c : companions) {
        // Dead companions are left out, so they neither disable the button nor trigger a call.
        if (!c || !living(*c)) continue;
        if (auto* f = c->get<AIfriendC>(); f && gp) f->master = gp->Master;
        (c->activeSelf() ? shownOne : hiddenOne) = true;
    }
    // Both lines can apply to one press: companions already out turn the button off, while others
    // still switched off are called through GamePlay.
    if (shownOne) pw::widget::setClickable(ClanBtn, false);
    if (hiddenOne && gp) gp->CallYourClan();
}

void QuestManager::CallyourPet() {
    if (!Player || PlayerLevel < Unlock_Pet_At) {
        popUp(PetBtn, "Unlocks at Level " + std::to_string(Unlock_Pet_At));
        return;
    }
    // A pet that is already out needs no call, so only the button is turned off.
    if (Pet && Pet->activeSelf()) {
        pw::widget::setClickable(PetBtn, false);
        return;
    }
    GamePlay* gp = Player->getInChildren<GamePlay>(true);
    if (!gp) return;
    if (Pet)
        if (auto* f = Pet->get<AIfriendC>()) f->master = gp->Master;
    gp->CallYourPet();
}

void QuestManager::MagicAttack(int id) {
    if (id == 0) popUp(FireBallAttackBtn, "You have No Power.");
    else if (id == 1) popUp(EnergyBallAttackBtn, "You have No Power.");
}

void QuestManager::CallEmote(int val) {
    if (!Player) return;
    if (auto* emotes = Player->getInChildren<PlayerEmotes>(true)) emotes->PlayEmote(val);
}

// ---- Leaving ------------------------------------------------------------------------------

void QuestManager::GotoHome() {
    // Home from the success panel records the won level as next does (once, whichever leaves).
    recordLevelCompleted();
    // A pause leaves the scale at 0, so it is set back before the next scene loads.
    pw::Time::setTimeScale(1.0f);
    m_paused.reset();
    saveData();
    pw::widget::show(FailurePanel, false);
    pw::widget::show(SuccessPanel, false);
    pw::engine().loadScene("MainMenu");
}

void QuestManager::ResetGame() {
    keys::CurrentQuest.set(0);
    pw::engine().loadScene(pw::engine().sceneName());
}

void QuestManager::QuestEndNext() {
    // The end panel shows in two situations. After the last quest the index is still in the list,
    // and leaving goes through NextQuest, which saves and records. With an index outside the list
    // only the panel closes and the level selection loads.
    if (questInList()) {
        NextQuest();
        return;
    }
    // Nothing was played: nothing to record or pay.
    pw::Time::setTimeScale(1.0f);
    pw::widget::show(QuestEndPanel, false);
    pw::engine().loadScene("LevelSelection");
}

PW_COMPONENT(QuestManager)

// ---- story ----------------------------------------------------------------------------------

pw::SceneObject* QuestManager::storyHud(StoryHud part) {
    switch (part) {
    case StoryHud::MainCanvas: return MainCanvas.get();
    case StoryHud::mapPnl: return mapPnl.get();
    case StoryHud::GameBtns: return GameBtns.get();
    case StoryHud::TargetPnl: return TargetPnl.get();
    case StoryHud::pauseBtn: return pauseBtn.get();
    case StoryHud::MainCam: return MainCam.get();
    }
    return nullptr;
}

pw::SceneObject* QuestManager::questRoot(int index) {
    // Null for an index outside the list, and also for an entry that has no quest object.
    if (index < 0 || index >= int(Quest.size())) return nullptr;
    return Quest[std::size_t(index)].Quest.get();
}

void QuestManager::cutSceneFinished() {
    // Reports that come after the scene has ended or been skipped are ignored, because endCutScene
    // clears both values. A text cut scene has no script and so cannot be ended from here.
    if (!m_cutScenePlaying || !CS_Script) return;
    endCutScene(cutSceneNo);
}

void QuestManager::ShowNextCutSceneDialogue() {
    if (CS_Script) CS_Script->NextDialogue();
}
