#include "creatures/patrolling_ai_c.h"

PW_COMPONENT(PatrollingAiC)
