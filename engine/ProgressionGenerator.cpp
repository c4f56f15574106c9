#include "engine/ProgressionGenerator.h"
