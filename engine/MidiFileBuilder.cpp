#include "engine/MidiFileBuilder.h"
