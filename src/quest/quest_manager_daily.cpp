// QuestManager: daily missions (the mission record, its counter, its end and what a success
// records), and the city world opened by the village's last quest.
#include <string>

#include "game/stored_keys.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/core/saturate.h"
#include "platform/kits/calendar.h"
#include "platform/ui/widgets.h"
#include "player/status_c.h"
#include "quest/quest_manager.h"
#include "quest/scene_flow.h"

void QuestManager::describeDailyMissions(pw::Describe<QuestManager>& d) {
    d.field("DailyMissions", &QuestManager::DailyMissions);
    d.field("dailyKills", &QuestManager::dailyKills);
    d.field("dailyCheckPoints", &QuestManager::dailyCheckPoints);
    d.field("dailyOwnMaxHealth", &QuestManager::dailyOwnMaxHealth);
}

const DailyMission* QuestManager::dailyMission() const {
    if (!isInDailyMission || currentQuest < 0 || currentQuest >= int(DailyMissions.size())) return nullptr;
    return &DailyMissions[std::size_t(currentQuest)];
}

void QuestManager::dailyMissionBriefing() {
    const DailyMission* m = dailyMission();
    if (!m) {
        pw::log::warn("quest", "QuestManager: no daily mission record {} (the scene has {})", currentQuest,
                      DailyMissions.size());
        return;
    }
    pw::widget::setText(InstructionalDiscription, m->Objective);
}

void QuestManager::dailyMissionStart() {
    const DailyMission* m = dailyMission();
    if (!m) return;
    dailyKills = 0;
    dailyCheckPoints = 0;
    pw::widget::show(m->Mission, true);
    // The mission's own health for the dog; nothing of it is stored (saveData skips daily
    // missions).
    if (status) {
        dailyOwnMaxHealth = status->maxHealth;
        status->maxHealth = m->PlayerMaxLife;
        status->health = m->PlayerMaxLife;
    }
    pw::widget::show(TargetPnl, true);
    dailyMissionProgress();
}

void QuestManager::dailyMissionProgress() {
    const DailyMission* m = dailyMission();
    if (!m) return;
    if (pw::widget::shown(TargetPnl)) {
        if (pw::Transform* first = TargetPnl->transform().child(0))
            pw::widget::setText(pw::Ref<pw::SceneObject>(&first->object()), m->TargetName);
        std::string counter;
        if (m->EnemyKillInLevel > 0) counter = std::to_string(dailyKills) + " - " + std::to_string(m->EnemyKillInLevel);
        if (m->CheckPointsInLevel > 0) {
            if (!counter.empty()) counter += ", ";
            counter += std::to_string(dailyCheckPoints) + " - " + std::to_string(m->CheckPointsInLevel);
        }
        pw::widget::setText(TargetText, counter);
    }
    if (dailyKills < m->EnemyKillInLevel || dailyCheckPoints < m->CheckPointsInLevel) return;
    if (isCompleted || Failed) return;
    m_questEnd = startRoutine(levelUp(0.5f));
}

void QuestManager::successProgress(std::vector<pw::WalletStore::ProgressKey>& progress) {
    if (isInDailyMission) {
        const DailyMission* m = dailyMission();
        if (!m) return;
        currentScore = pw::satAdd(currentScore, m->MissionReward);
        // A level-up during the mission stored the mission's health plus its gain as the dog's
        // own: the dog keeps the gain on its own maximum instead.
        if (status && dailyOwnMaxHealth >= 0 && status->maxHealth != m->PlayerMaxLife)
            keys::HP.set(pw::satAdd(dailyOwnMaxHealth, pw::satSub(status->maxHealth, m->PlayerMaxLife)));
        progress.push_back({keys::DM_Progress.name, 2});
        progress.push_back({keys::Current_DM.name, (currentQuest + 1) % kDailyMissions});
        // The day is stored before the payment, whose flush makes it durable with the keys.
        keys::C_Date.set(pw::Calendar::get().today().text());
        return;
    }
    // The village's last quest opens the city world.
    if (currentQuest == int(Quest.size()) - 1 && menus::chosenWorld() == "Village")
        progress.push_back({keys::IsUnlockcityMode.name, 1});
}
