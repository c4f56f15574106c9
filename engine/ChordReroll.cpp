#include "engine/ChordReroll.h"
