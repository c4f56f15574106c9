#include "engine/NoteRenderer.h"
