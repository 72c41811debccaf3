#include "world/global_condition_c.h"

PW_COMPONENT(GlobalConditionC)
