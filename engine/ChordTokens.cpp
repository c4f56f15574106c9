#include "engine/ChordTokens.h"
