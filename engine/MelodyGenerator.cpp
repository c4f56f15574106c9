#include "engine/MelodyGenerator.h"
