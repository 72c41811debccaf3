#include "creatures/ai_set_c.h"

PW_COMPONENT(AIsetC)
