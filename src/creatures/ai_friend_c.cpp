#include "creatures/ai_friend_c.h"

PW_COMPONENT(AIfriendC)
