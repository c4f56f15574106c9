#include "engine/ChordRhythm.h"
