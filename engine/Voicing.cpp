#include "engine/Voicing.h"
