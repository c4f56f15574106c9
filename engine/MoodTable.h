#pragma once

#include "engine/GenRecords.h"

namespace tv
{

/** One record of the eight-mood table. */
struct Mood
{
    const char* name;
    const char* tagLine;
    uint32_t accentColour;
    uint32_t darkColour;
    uint32_t lightColour;
    std::vector<juce::String> majorProgressions;
    std::vector<juce::String> minorProgressions;
    std::vector<juce::String> majorSubstitutions;
    std::vector<juce::String> minorSubstitutions;
    std::vector<int32_t> majorTriadQualities;
    std::vector<int32_t> minorTriadQualities;
    std::vector<int32_t> majorKeys;
    std::vector<int32_t> minorKeys;
    int32_t voicingLow;
    int32_t voicingHigh;
    int32_t voicingCentre;
    int32_t maxVoices;
    int32_t bassFloor;
    float rootTopWeight;
    bool lowRootDoubling;
};

/** The eight moods in index order; built on first use, read-only, any thread. */
const std::vector<Mood>& moodTable();

} // namespace tv
