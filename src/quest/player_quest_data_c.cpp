#include "quest/player_quest_data_c.h"

PW_COMPONENT(PlayerQuestDataC)
