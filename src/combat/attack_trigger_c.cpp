#include "combat/attack_trigger_c.h"

PW_COMPONENT(AttackTriggerC)
