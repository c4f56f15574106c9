#pragma once

#include "processor/TalverenProcessor.h"
#include "ScratchFolders.h"
#include "engine/RenderFixtures.h"

#include <gtest/gtest.h>

#include <memory>

/** A fresh processor in a scratch home without FL Studio, so nothing a test
    does reaches the real home, documents or temporary folders. */
class ProcessorFixture : public ::testing::Test
{
protected:
    explicit ProcessorFixture (bool withFlStudio = false)
        : folders (withFlStudio), processor (std::make_unique<TalverenProcessor>()) {}

    TalverenProcessor& p() { return *processor; }

    /** Runs the asynchronous parameter update now, as the message loop would. */
    void settle() { processor->handleUpdateNowIfNeeded(); }

    float param (const char* id) const { return processor->rawParam (id); }

    juce::StringArray chordNames() const
    {
        juce::StringArray names;
        for (const auto& c : processor->progression.chords)
            names.add (c.name);
        return names;
    }

    ScratchFolders folders;
    std::unique_ptr<TalverenProcessor> processor;
};
