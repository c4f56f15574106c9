#include "engine/MoodTable.h"
