// QuestManager: the hub of a play scene. Owns the quest list and the choice of what to play
// (numbered quest, daily mission or free mode), the placement of the player, the briefing, the
// start of play, objective counting, success, failure and rewards, the in-play switch
// (TagPlayer) and the score of the current play. Exactly one exists per play scene; others reach
// it through QuestManager::ins; the lower subsystems report to it through GameEvents, which it
// implements, and never call it directly.
//
// Contents: scene references, run-time state, lifecycle operations, in-play switch and rewards,
// report hooks.
//
// Screens, panels and labels are scene objects: showing a panel is switching its object on; a
// label or button is the object that carries the UI widget.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "customization/characters.h"
#include "game/game_events.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "platform/storage/wallet.h"
#include "quest/daily_mission.h"
#include "quest/quest_reqs.h"
#include "story/cut_scene.h"
#include "story/cut_scene_manager.h"

class StatusC;
class MapCanvasController;

class QuestManager : public pw::Component, public GameEvents {
public:
    // The quest manager of the current play scene; null outside play scenes.
    static inline QuestManager* ins = nullptr;

    // ---- Scene references and settings (in declaration order) ----
    std::vector<Characters> Character;      // player characters
    std::int32_t character_index = 0;       // active entry of Character
    bool character = false;                 // an owned character matched "ActivePlayer"
    pw::Ref<pw::SceneObject> Player;        // the player character in play
    bool Test = false;                      // test override of the stored level and quest
    std::int32_t ForTestLevel = 1;
    std::int32_t ForTestQuest = 1;
    std::int32_t ForTestPlayer = 0;
    std::vector<QuestReqs> Quest;           // quests of this world, in play order
    std::vector<cutSceneManager> CutScenes;
    bool inFreeMode = false;
    pw::Ref<pw::SceneObject> FreeMode;      // player placement in free mode
    pw::Ref<pw::SceneObject> mapPnl;
    pw::Ref<pw::SceneObject> CareSystem;
    pw::Ref<pw::SceneObject> careCanvas;
    pw::Ref<pw::SceneObject> InstructionPanel;  // briefing; its OK calls StartGame
    pw::Ref<pw::SceneObject> QuestBtn;
    pw::Ref<pw::SceneObject> SuccessPanel;
    pw::Ref<pw::SceneObject> QuestEndPanel;  // success of the last quest
    pw::Ref<pw::SceneObject> MainCanvas;
    pw::Ref<pw::SceneObject> PopUpCanvas;
    pw::Ref<pw::SceneObject> pausePanel;
    pw::Ref<pw::SceneObject> RevivePanel;
    pw::Ref<pw::SceneObject> FailurePanel;
    pw::Ref<pw::SceneObject> MainCam;        // follow camera
    pw::Ref<pw::SceneObject> OtherCam;       // overview camera
    pw::Ref<pw::SceneObject> GameBtns;       // all in-play control buttons
    pw::Ref<pw::SceneObject> TargetPnl;      // objective counter; first child holds the label
    pw::Ref<pw::SceneObject> legendaryAnimalWarning;
    pw::Ref<pw::SceneObject> GetYourReward;  // hint shown when a reward item comes out
    pw::Ref<pw::SceneObject> Pet;
    pw::Ref<pw::SceneObject> Kid;
    std::vector<pw::Ref<pw::SceneObject>> companions;  // the clan
    pw::Ref<StatusC> status;                 // the player's status, taken when a quest loads
    pw::Ref<pw::SceneObject> InstructionalDiscription;  // briefing text label
    pw::Ref<pw::SceneObject> TargetText;     // counter text label
    pw::Ref<pw::SceneObject> scoreOnSuccess;
    pw::Ref<pw::SceneObject> scoreOnFail;
    pw::Ref<pw::SceneObject> CurrentScore;   // live score label
    pw::Ref<pw::SceneObject> pauseBtn;
    pw::Ref<pw::SceneObject> resumeBtn;
    pw::Ref<pw::SceneObject> nextLevelBtn;
    pw::Ref<pw::SceneObject> DblRwrd;
    pw::Ref<pw::SceneObject> ClanBtn;
    pw::Ref<pw::SceneObject> PetBtn;
    pw::Ref<pw::SceneObject> CareBtn;
    pw::Ref<pw::SceneObject> FireBallAttackBtn;
    pw::Ref<pw::SceneObject> EnergyBallAttackBtn;
    pw::Ref<pw::SceneObject> HowlButton;
    std::vector<pw::Ref<pw::SceneObject>> AttacksLeft;  // labels: special attacks left
    pw::Ref<pw::SceneObject> AtkWatchVideoPnl;

    // ---- Run-time state ----
    std::int32_t currentQuest = 0;     // index into Quest (or the daily mission number)
    std::int32_t TargetsAchieved = 0;  // objective counter of the current quest
    bool withFriends = false;          // companions to bring back at TagPlayer(true)
    bool withKid = false;
    bool withPet = false;
    bool isCompleted = false;          // the quest-end sequence has started
    bool Failed = false;               // the quest has failed for good
    std::int32_t currentScore = 0;     // score of this play of the scene
    bool isInDailyMission = false;
    std::int32_t cutSceneNo = 0;       // index into CutScenes of the cut scene playing
    std::int32_t textureValue = 0;
    std::int32_t hatNo = 0;
    std::int32_t GlassesNo = 0;
    std::int32_t TotalScore = 0;       // coins as last read by a revive
    std::int32_t UnlockSkill_1_At = 0;
    std::int32_t UnlockSkill_2_At = 0;
    std::int32_t Unlock_Clan_At = 0;
    std::int32_t Unlock_Pet_At = 0;
    pw::Ref<MapCanvasController> mapScript;  // receives the player's placement
    pw::Ref<pw::SceneObject> dialogPnl;
    pw::Ref<pw::SceneObject> dialogueText;
    bool inCutScene = false;
    std::int32_t PlayerLevel = 1;
    bool GameEnd = false;              // last quest done, or the stored quest lies beyond the list
    bool expGained = false;            // the level-up show ends by completing the quest
    bool inLevelUp = false;            // the level-up show runs (LevelUpShow)
    bool RewardCollected = false;
    std::vector<pw::Ref<pw::SceneObject>> BoneInMouth;  // reward of quest index 4
    pw::Ref<pw::SceneObject> MateWithHat;               // released at the end of quest index 10
    pw::Ref<pw::SceneObject> FoodToEat;                 // reward of quest index 13
    pw::Ref<pw::SceneObject> PlayerEatPosition;
    pw::Ref<pw::SceneObject> DayNightTime;  // object carrying the sky kit's time-of-day controller
    bool CS_Played = false;            // the end-of-quest cut scene has been played
    std::int32_t ad = 0;               // kind of the pending video reward
    bool reward = false;               // a video reward is pending
    // Experience reported through GainExp during this play, applied by the player's progress
    // when the quest ends.
    std::int32_t pendingExp = 0;

    static void describe(pw::Describe<QuestManager>& d);

    // ---- Engine hooks ----
    void awake() override;      // creation of the play scene
    void start() override;      // after every object of the scene exists
    void onDestroy() override;  // clears ins

    // ---- Lifecycle ----
    void StartUpChecks();       // free mode, a start cut scene, or the quest briefing
    void loadQuest();           // place and ready the player, show the briefing
    void loadFreeMode();
    void StartGame();           // briefing OK: starts play
    void CheckQuestProgress();  // after every change of TargetsAchieved or currentScore
    pw::Routine levelUp(float x);  // the quest-end sequence (runs once per quest)
    void QuestCompleted();      // pays the score, shows the success panel
    void QuestFail(bool canRevive);
    void RaceLost();
    void NextQuest();           // success panel's next: store progress, back to level select
    void RetryQuest();          // failure panel's retry: store progress, reload the scene
    void saveData();            // writes the player's level and statistics
    void ReadyPlayer();         // reads the cosmetic choices; sets the dog's attack bonus

    // ---- In-play switch, rewards, report hooks ----
    void TagPlayer(bool val);   // puts the player into play (true) or takes it out (false)
    void checkForQuest();       // end of the level-up show: restart the current quest
    void GetReward();           // the player picked up the quest's reward item
    void ActivateReward();      // makes the reward item appear
    void Oncap(int id);         // shows hat `id` of the active character
    pw::SceneObject* Setarrow();  // compass arrow of the active character
    void EatAnAnimal();         // eat button
    void DrinkWater();          // drink button
    void GainExp(int exp);      // experience earned (enemy killed, food eaten)
    // The level-up show: the dog out of play and the objective counter reset while the dog's
    // part of it (GamePlay::UpgradePlayer) plays, then back into play; it ends by completing the
    // quest (expGained) or by restarting it.
    pw::Routine LevelUpShow();

    // ---- Level progress ----
    // The level played (stored "Complete") is recorded as done with 3 stars in the world's
    // progress; once per success, whichever button leaves the success panel (next or home).
    void recordLevelCompleted();

    // ---- Reports of the lower subsystems (GameEvents) ----
    void enemyKilled(std::string_view name, int exp, int score) override;
    void experienceGained(int exp) override { GainExp(exp); }
    void dogDied() override;
    bool needRanOut() override;
    void objectiveReached(LevelType kind, int score) override;
    void rewardPicked(int score) override;
    void levelledUp() override;
    void dogLevelLoaded(int level) override { PlayerLevel = level; }
    void dogBusy(bool busy, bool cameras) override;
    void dogInWater(bool in) override;
    pw::SceneObject* dog() override { return Player.get(); }
    bool questOver() const override { return isCompleted || Failed; }
    // ---- combat ----
    pw::SceneObject* combatHud(CombatHud part) override;
    int playerLevel() const override { return PlayerLevel; }
    int skillUnlockLevel(int id) const override { return id == 0 ? UnlockSkill_1_At : UnlockSkill_2_At; }
    void tagPlayer(bool inPlay) override { TagPlayer(inPlay); }
    // ---- screens ----
    std::vector<pw::SceneObject*> clanCompanions() override;
    pw::SceneObject* petCompanion() override { return Pet.get(); }
    void companionsCalled(bool pet) override;
    // The howl button: the attack controller of Player howls.
    void Howl();
    // Hides `info` after `sec` seconds (the caller shows it first).
    pw::Routine TextInfo(pw::Ref<pw::SceneObject> info, float sec);
    // ---- creatures ----
    LevelType questType() const override;
    int questIndex() const override;
    void questLost(bool canRevive) override { QuestFail(canRevive); }
    void petSummoned(pw::SceneObject* pet) override { Pet = pet; }

    // ---- world ----
    void raceLost() override { RaceLost(); }
    bool objectiveMet() const override;
    int currentQuestIndex() const override { return currentQuest; }
    bool inDailyMission() const override { return isInDailyMission; }
    pw::SceneObject* legendaryWarning() override { return legendaryAnimalWarning.get(); }
    pw::SceneObject* compassArrow() override { return Setarrow(); }
    // ---- story ----
    pw::Ref<CutScene> CS_Script;  // the scripted cut scene playing, if any
    pw::SceneObject* storyHud(StoryHud part) override;
    void checkQuestProgress() override { CheckQuestProgress(); }
    pw::SceneObject* questRoot(int index) override;
    bool freeModePlaying() const override { return inFreeMode; }
    bool playStarted() const override { return m_playStarted; }
    void cutSceneFinished() override;
    // The next button of a scripted cut scene.
    void ShowNextCutSceneDialogue();
    // ---- care ----
    void careRefreshed() override { CheckQuestProgress(); }
    void careActionDone() override;
    void careHintShown(pw::SceneObject* hint, float sec) override;
    void careGuideEnded() override;
    // ---- customization ----
    bool playerModelChosen(pw::SceneObject* model) override;

    // ---- Cut-scene hooks ----
    // A cut scene found for the start (UseAtLevelEnd false) or the end of the current quest is
    // handed to the text cut-scene player; when no player is present it counts as ended at once.
    void playCutScene(int index);
    // The end-of-quest cut scene finished or was skipped: the reward comes out if one is
    // pending, else the quest-end sequence starts.
    void endCutSceneFinished();

    // ---- screens ----
    // The play scene's screens and buttons: pause, revive, video rewards, double reward, the
    // kid-care view, the text cut-scene player, the companion, attack and emote buttons, leaving.
    std::string rewardedAdUnit;  // the ad network's rewarded unit of the scene's video offers

    void Pause();
    // Back from the pause: what Pause saved (time scale, controls, minimap) comes back; nothing
    // while the revive, failure or success panel shows.
    void Resume();
    bool paused() const { return m_paused.has_value(); }  // Pause holds the game
    // The revive offer's pay button (true: 1000 coins, 70 %) and its video (false: 40 %).
    void RevivePlayer(bool paid);
    // A video offer's button: the reward of kind `val` (1 revive, 2 double reward, 3 three more
    // special attacks) waits for a rewarded video that this press requests.
    void WatchVideoForReviveAndReward(int val);
    // The requested video was watched to its end: the pending reward is granted while its offer
    // still shows, and is cleared either way.
    void videoWatched();
    void DoubleReward();
    void OpenCloseCare(bool val);
    // The text cut-scene player of entry `i`: the text typed out, then the quest's briefing (a
    // start cut scene) or its end.
    pw::Routine CutSceneController(int i);
    void SkipCutScene();
    void CallyourClan();
    void CallyourPet();
    void MagicAttack(int id);   // feedback of the fire-ball (0) and energy-ball (1) buttons
    void CallEmote(int val);
    void GotoHome();
    void ResetGame();
    // The final panel's button: after the last quest's success as NextQuest; when the stored
    // level lies beyond the list, straight back to the level select with nothing recorded.
    void QuestEndNext();
    // The offer of reward kind `kind` is on screen (revive panel of a quest not yet failed; the
    // success panel with its double-reward button; the attack offer).
    bool videoOfferShows(int kind) const;
    void lateUpdate() override;  // a pending video reward ends with its offer

    // ---- Queries used by the quest logic and its callers ----
    // The current quest record, or null when currentQuest lies outside the list.
    const QuestReqs* currentQuestReqs() const;
    bool questInList() const { return currentQuest >= 0 && currentQuest < std::int32_t(Quest.size()); }

    // ---- daily missions ----
    // The play scene's daily missions: mission n ("Current_DM") plays record n. Its kills and
    // check points are counted while it plays; meeting both ends it like a quest.
    std::vector<DailyMission> DailyMissions;
    std::int32_t dailyKills = 0;
    std::int32_t dailyCheckPoints = 0;
    std::int32_t dailyOwnMaxHealth = -1;  // the dog's own maximum health while a mission's applies
    // Record currentQuest of DailyMissions while a daily mission plays, else null.
    const DailyMission* dailyMission() const;
    // The briefing shows the mission's objective (loadQuest).
    void dailyMissionBriefing();
    // Play starts: the mission's objects, its counter and the dog's health for it (StartGame).
    void dailyMissionStart();
    // A kill or a check point was counted: the counter, and the end once both are met.
    void dailyMissionProgress();
    // A success is being paid: what it records with the payment (the daily mission's reward and
    // its keys; the village's last quest opens the city world).
    void successProgress(std::vector<pw::WalletStore::ProgressKey>& progress);
    static void describeDailyMissions(pw::Describe<QuestManager>& d);

private:
    pw::Routine hideAfter(pw::Ref<pw::SceneObject> obj, float seconds);
    void removeHerdCopies();
    // Adds currentScore to the wallet's coins; `progress` keys are stored with the payment so a
    // crash leaves both or neither.
    void payScore(const std::vector<pw::WalletStore::ProgressKey>& progress = {});

    std::vector<pw::Ref<pw::SceneObject>> m_herdCopies;  // copies the last StartGame made
    pw::RoutineId m_questEnd;                            // the running quest-end sequence
    pw::RoutineId m_drinking;                            // the running drinking sequence
    bool m_endCutScene = false;   // the end-of-quest cut scene is playing
    bool m_successPaid = false;   // QuestCompleted has paid this load of the quest
    bool m_levelRecorded = false; // recordLevelCompleted has run for this success
    // ---- screens ----
    // Shows a button's first child with `text` on the label `depth` levels below it (0: the child
    // itself) for 1.5 s; a child already shown is left alone, so pop-ups never stack.
    void popUp(const pw::Ref<pw::SceneObject>& button, std::string_view text, int depth = 0);
    void dropVideoListeners();
    void clearPendingReward();
    void endCutScene(int i);  // hides the cut scene and hands on to the briefing or the quest end
    struct PauseState {
        float timeScale = 1;
        bool map = false, buttons = false;
    };
    std::optional<PauseState> m_paused;  // what Pause changed, while the pause panel stands
    pw::RoutineId m_cutScene;            // the running text cut-scene player
    bool m_cutScenePlaying = false;
    int m_rewardListener = 0, m_hiddenListener = 0, m_failListener = 0;
    int m_mediationListener = 0;         // on the ad manager's reward event, for this scene's request
    std::string m_videoPlacement;        // placement of the video this scene requested
    // ---- story ----
    bool m_playStarted = false;  // StartGame has run for the quest now loaded
};
