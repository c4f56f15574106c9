#include "engine/PassingChords.h"
