#include "player/character_motor_c.h"

PW_COMPONENT(CharacterMotorC)
