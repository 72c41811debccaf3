#include "creatures/follow_player.h"

PW_COMPONENT(FollowPlayer)
