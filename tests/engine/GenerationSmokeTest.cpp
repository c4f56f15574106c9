/*
 * Checks that a default progression has no chords, 16 beats and seed 1.
 */
#include "engine/GenRecords.h"

#include <gtest/gtest.h>

TEST (GenerationRecords, DefaultProgressionIsEmptyFourBars)
{
    tv::Progression p;
    EXPECT_TRUE (p.chords.empty());
    EXPECT_DOUBLE_EQ (p.totalBeats, 16.0);
    EXPECT_EQ (p.seed, 1);
}
