/*
 * A new note is marked neither as bass nor as melody.
 */
#include "engine/GenRecords.h"

#include <gtest/gtest.h>

TEST (GenerationRecords, NoteDefaults)
{
    tv::NoteEv n;
    EXPECT_FALSE (n.isBass);
    EXPECT_FALSE (n.isMelody);
}
