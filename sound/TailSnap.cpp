#include "sound/TailSnap.h"

#include "sound/ChainRest.h"
#include "sound/JuceStates.h"
#include "sound/SynthEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace tv
{
namespace
{
constexpr auto level = TailSnap::snapLevel;

/** True when every |x| is below the snap level (a value that is not a
    number is not). */
bool allBelow (const float* x, size_t n) noexcept
{
    bool below = true;
    for (size_t i = 0; i < n; ++i)
        below &= std::fabs (x[i]) < level;
    return below;
}

bool allBelow (juceStates::StateView v) noexcept { return allBelow (v.data, v.size); }
bool allBelow (std::initializer_list<float> values) noexcept { return allBelow (values.begin(), values.size()); }
template <size_t n> bool allBelow (const std::array<float, n>& a) noexcept { return allBelow (a.data(), n); }

bool outputBelow (const float* left, const float* right, int numSamples) noexcept
{
    return allBelow (left, (size_t) numSamples) && allBelow (right, (size_t) numSamples);
}

/** True when the count values written last into a circular buffer, the ones
    just before index end (its next write position), are below the level. */
bool writtenBelow (const std::vector<float>& buffer, int end, int count) noexcept
{
    const auto size = (int) buffer.size();
    if (count >= size)
        return allBelow (buffer.data(), buffer.size());

    if (end >= count)
        return allBelow (buffer.data() + end - count, (size_t) count);

    return allBelow (buffer.data(), (size_t) end) && allBelow (buffer.data() + size - (count - end), (size_t) (count - end));
}

void zero (std::vector<float>& buffer) noexcept { std::fill (buffer.begin(), buffer.end(), 0.0f); }

/** Adds numSamples to a quiet count when quiet, else starts it again; the
    count stops growing long after every buffer is covered. */
void countQuiet (int64_t& quietSamples, bool quiet, int numSamples) noexcept
{
    quietSamples = quiet ? std::min<int64_t> (quietSamples + numSamples, int64_t { 1 } << 40) : 0;
}

// What each line unit wrote in the last stretch of numSamples samples: that
// many values into each buffer, ending just before its next write position.

bool widthWroteBelow (const WidthChorus& w, int numSamples) noexcept
{
    return writtenBelow (w.leftLine, w.writeIndex, numSamples) && writtenBelow (w.rightLine, w.writeIndex, numSamples);
}

bool delayWroteBelow (const PingPongDelay& d, int numSamples) noexcept
{
    return writtenBelow (d.leftLine, d.position, numSamples) && writtenBelow (d.rightLine, d.position, numSamples);
}

bool reverbWroteBelow (const ReverbUnit& r, int numSamples) noexcept
{
    bool below = writtenBelow (r.preDelay, r.preDelayIndex, numSamples);
    for (size_t k = 0; below && k < r.diffusers.size(); ++k)
        below = writtenBelow (r.diffusers[k], r.diffuserIndices[k], numSamples);
    for (size_t j = 0; below && j < r.lines.size(); ++j)
        below = writtenBelow (r.lines[j], r.writeIndices[j], numSamples);
    return below;
}

size_t longestBuffer (const ReverbUnit& r) noexcept
{
    auto longest = r.preDelay.size();
    for (const auto& buffer : r.diffusers)
        longest = std::max (longest, buffer.size());
    for (const auto& line : r.lines)
        longest = std::max (longest, line.size());
    return longest;
}

} // namespace

void TailSnap::clear() noexcept
{
    watching = zeroed = false;
    widthQuietSamples = delayQuietSamples = reverbQuietSamples = 0;
}

void TailSnap::begin (bool noInput) noexcept
{
    zeroed = zeroed && noInput;
    watching = noInput && ! zeroed;
    outputsBelow = true;
}

void TailSnap::watch (const float* left, const float* right, int numSamples) noexcept
{
    if (watching && outputsBelow)
        outputsBelow = outputBelow (left, right, numSamples);
}

void TailSnap::end (SynthEngine& engine, const FxParams& fx, int numSamples) noexcept
{
    auto& eq = engine.toneEq;
    auto& mb = engine.multiband;
    auto& width = engine.widthChorus;
    auto& delay = engine.pingPongDelay;
    auto& reverb = engine.reverbUnit;

    const bool eqRuns = eq.currentSet >= 0;
    const bool multibandRuns = mb.runsAt (fx.ott);
    const bool widthRuns = width.runsAt (fx.width);
    const bool delayRuns = ! delay.leftLine.empty();
    const bool reverbRuns = reverb.runsAt (fx.reverb);
    const bool glueRuns = SynthEngine::glueRunsAt (fx.glue);

    // Zeroed tails with no input stay zero and write only zeros, unless other
    // amounts (or another tone set) wake a frozen memory.
    if (zeroed)
    {
        zeroed = ChainRest::amountBits (fx) == zeroedFor && eq.currentSet == zeroedForToneSet;
        countQuiet (widthQuietSamples, zeroed && widthRuns, numSamples);
        countQuiet (delayQuietSamples, zeroed && delayRuns, numSamples);
        countQuiet (reverbQuietSamples, zeroed && reverbRuns, numSamples);
        return;
    }

    // A count goes on only over renders without input in which its unit ran.
    countQuiet (widthQuietSamples, watching && widthRuns && widthWroteBelow (width, numSamples), numSamples);
    countQuiet (delayQuietSamples, watching && delayRuns && delayWroteBelow (delay, numSamples), numSamples);
    countQuiet (reverbQuietSamples, watching && reverbRuns && reverbWroteBelow (reverb, numSamples), numSamples);

    if (! (watching && outputsBelow))
        return;

    watching = false;
    bool below = std::fabs (engine.limiterEnvelope) < level;

    if (eqRuns)
        for (const auto* filter : eq.filters())
            below = below && allBelow (juceStates::iirState (*filter));

    if (multibandRuns)
    {
        // An envelope this small already gives a silent band's target (its
        // level is floored far above it), so the gains go on exactly as before.
        below = below && allBelow (mb.envelopes);
        for (const auto* crossover : { &mb.lowCrossover, &mb.highCrossover })
            for (const auto part : juceStates::crossoverStates (*crossover))
                below = below && allBelow (part);
    }

    // A whole line length of quiet writes also covers the echoes a slower
    // tempo could still read.
    below = below && (! widthRuns || widthQuietSamples >= (int64_t) width.leftLine.size());
    below = below && (! delayRuns || (delayQuietSamples >= delay.length
                                      && allBelow ({ delay.lowPassLeft, delay.lowPassRight, delay.highPassLeft, delay.highPassRight })));
    below = below && (! reverbRuns || (reverbQuietSamples >= (int64_t) longestBuffer (reverb) && allBelow (reverb.dampStates)
                                       && allBelow ({ reverb.inputHighPass, reverb.inputPrevious })));
    below = below && (! glueRuns || allBelow (juceStates::compressorEnvelope (engine.glueCompressor)));

    if (! below)
        return;

    if (eqRuns)
        for (auto* filter : eq.filters())
            filter->reset();

    if (multibandRuns)
    {
        mb.lowCrossover.reset();
        mb.highCrossover.reset();
        mb.envelopes.fill (0.0f);
    }

    if (widthRuns)
    {
        zero (width.leftLine);
        zero (width.rightLine);
    }

    if (delayRuns)
    {
        zero (delay.leftLine);
        zero (delay.rightLine);
        delay.lowPassLeft = delay.lowPassRight = delay.highPassLeft = delay.highPassRight = 0.0f;
    }

    if (reverbRuns)
    {
        // Not clearTail: the modulation phase is no tail and keeps running.
        zero (reverb.preDelay);
        for (auto& buffer : reverb.diffusers)
            zero (buffer);
        for (auto& line : reverb.lines)
            zero (line);
        reverb.dampStates.fill (0.0f);
        reverb.inputHighPass = reverb.inputPrevious = 0.0f;
    }

    if (glueRuns)
        engine.glueCompressor.reset();

    engine.limiterEnvelope = 0.0f;
    zeroed = true;
    zeroedFor = ChainRest::amountBits (fx);
    zeroedForToneSet = eq.currentSet;
}
} // namespace tv
