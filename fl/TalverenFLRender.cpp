// The render operation: FL's tempo and song position into the play head, the
// host's voices into note events, the processor's output into the host's
// interleaved buffer.

#include "fl/TalverenFL.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void TalverenFL::renderOutput (float* buffer, int32_t* length)
{
    if (length == nullptr)
        return;

    if (processor == nullptr || buffer == nullptr || *length < 1)
    {
        *length = 0;
        return;
    }

    const int frames = *length;

    try
    {
        prepareFor (frames);
        followHostTransport();

        renderMidi.clear();
        const int ended = voices.takeQueuedEvents (renderMidi);

        // The host is told after the voice lock is released.
        if (abiOk && host != nullptr && host->table != nullptr && host->table->hostVoiceEnded != nullptr)
        {
            for (int i = 0; i < ended; ++i)
            {
                host->table->hostVoiceEnded (host, voices.endedTags[(size_t) i], 1);
                ++voices.counters.endedToldHost;
            }
        }

        renderChunks (buffer, frames);
    }
    catch (...)
    {
        // Nothing may escape into the host's audio thread: a render that
        // failed (the preparation could not allocate) is silence.
        std::fill (buffer, buffer + 2 * (size_t) frames, 0.0f);
    }
}

void TalverenFL::prepareFor (int frames)
{
    // The host's numbers size buffers here, on the audio thread: never more
    // than maxBlockSize; a longer request is rendered in chunks.
    const int needed = std::min (maxBlockSize, std::max ({ 64, (int) blockSize.load(), frames }));
    const double rate = sampleRate.load();

    if (rate == preparedRate && preparedBlock >= needed)
        return;

    // Until the preparation is complete nothing counts as prepared, so a
    // failed one is tried again by the next render.
    preparedRate = 0.0;
    preparedBlock = 0;

    processor->setRateAndBufferSizeDetails (rate, needed);
    processor->prepareToPlay (rate, needed);
    renderBuffer.setSize (2, needed, false, false, false);

    preparedRate = rate;
    preparedBlock = needed;
}

void TalverenFL::followHostTransport()
{
    const float ticksSamples = samplesPerTick.load();

    if (ticksSamples > 0.0f)
    {
        const double bpm = sampleRate.load() * 60.0 / ((double) ppq.load() * (double) ticksSamples);
        playHead.bpm.store (bpm < 20.0 ? 20.0 : std::min (bpm, 999.0));
    }

    if (abiOk && playHead.playing.load())
    {
        alignas (8) uint8_t position[16] = {};
        dispatch (fl::hostmsg::songPositionMessage, reinterpret_cast<intptr_t> (position));

        double beats = 0.0;
        std::memcpy (&beats, position, sizeof (beats));

        if (std::isfinite (beats) && beats >= 0.0)
            playHead.ppqPosition.store (beats);
    }
}

void TalverenFL::renderChunks (float* buffer, int frames)
{
    // FL gives one song position per call. While it plays, each chunk after
    // the first plays where the chunks before it have brought the song, at
    // FL's tempo, as if FL had asked for each chunk in a call of its own;
    // otherwise the loop would jump back to the call's position every chunk.
    // The play head gets FL's own answer back afterwards.
    const bool playing = playHead.playing.load();
    const double songPosition = playHead.ppqPosition.load();
    const double beatsPerFrame = playHead.bpm.load() / 60.0 / preparedRate;

    for (int done = 0; done < frames;)
    {
        const int n = std::min (frames - done, renderBuffer.getNumSamples());

        if (n <= 0)
        {
            std::fill (buffer + 2 * (size_t) done, buffer + 2 * (size_t) frames, 0.0f);
            break;
        }

        if (playing && done > 0)
            playHead.ppqPosition.store (songPosition + (double) done * beatsPerFrame);

        juce::AudioBuffer<float> chunk (renderBuffer.getArrayOfWritePointers(), 2, n);
        chunk.clear();

        processor->processBlock (chunk, renderMidi);

        // The voice events reach the first chunk only; what the processor
        // hands back (the loop's notes) has no place to go in FL.
        renderMidi.clear();

        const float* left = renderBuffer.getReadPointer (0);
        const float* right = renderBuffer.getReadPointer (1);
        float* out = buffer + 2 * (size_t) done;

        for (int i = 0; i < n; ++i)
        {
            out[2 * i] = left[i];
            out[2 * i + 1] = right[i];
        }

        done += n;
    }

    if (playing)
        playHead.ppqPosition.store (songPosition);
}
