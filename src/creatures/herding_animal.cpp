#include "creatures/herding_animal.h"

PW_COMPONENT(HerdingAnimal)
