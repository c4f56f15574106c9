#include "sound/ChainRest.h"

#include "sound/JuceStates.h"
#include "sound/SynthEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

namespace tv
{
namespace
{
uint32_t bitsOf (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

/** True when every value is +0.0 (a -0.0 or a tiny value is not at rest).
    Looks in runs of 256 and stops at the first run holding anything else:
    a line that still carries a tail fails in its first run. */
bool allPositiveZero (const float* x, size_t n) noexcept
{
    for (size_t start = 0; start < n; start += 256)
    {
        uint32_t any = 0;
        for (size_t i = start, end = std::min (n, start + 256); i < end; ++i)
            any |= bitsOf (x[i]);
        if (any != 0)
            return false;
    }
    return true;
}

bool allPositiveZero (juceStates::StateView v) noexcept { return allPositiveZero (v.data, v.size); }
bool allPositiveZero (const std::vector<float>& v) noexcept { return allPositiveZero (v.data(), v.size()); }
template <size_t n> bool allPositiveZero (const std::array<float, n>& a) noexcept { return allPositiveZero (a.data(), n); }
bool allPositiveZero (std::initializer_list<float> values) noexcept { return allPositiveZero (values.begin(), values.size()); }

/** Appends bit patterns to a fixed array; remembers when they did not fit. */
template <size_t capacity>
struct StateWriter
{
    std::array<uint32_t, capacity>& bits;
    size_t count = 0;
    bool fits = true;

    void add (const float* x, size_t n) noexcept
    {
        if (count + n > bits.size())
        {
            fits = false;
            return;
        }

        for (size_t i = 0; i < n; ++i)
            bits[count++] = bitsOf (x[i]);
    }

    void add (float x) noexcept { add (&x, 1); }
    void add (juceStates::StateView v) noexcept { add (v.data, v.size); }
    void add (const std::vector<float>& v) noexcept { add (v.data(), v.size()); }
    template <size_t n> void add (const std::array<float, n>& a) noexcept { add (a.data(), n); }
};

} // namespace

std::array<uint32_t, 8> ChainRest::amountBits (const FxParams& fx) noexcept
{
    return { bitsOf (fx.width), bitsOf (fx.delay), bitsOf (fx.reverb), bitsOf (fx.reverbSize),
             bitsOf (fx.pump), bitsOf (fx.glue), bitsOf (fx.ott), bitsOf (fx.volumeGain) };
}

namespace
{
// Whether a unit runs at these amounts, as the units and SynthEngine::render
// decide it (so that an amount that is not a number counts as running
// wherever the unit would run with it).
bool widthRuns (const SynthEngine& e, const FxParams& fx) noexcept { return e.widthChorus.runsAt (fx.width); }
bool reverbRuns (const SynthEngine& e, const FxParams& fx) noexcept { return e.reverbUnit.runsAt (fx.reverb); }
bool multibandRuns (const SynthEngine& e, const FxParams& fx) noexcept { return e.multiband.runsAt (fx.ott); }
bool glueRuns (const FxParams& fx) noexcept { return SynthEngine::glueRunsAt (fx.glue); }

/** True when the filter and envelope memories of every unit that runs at
    these amounts are +0.0. The multiband's smoothed gains and targets are no
    such memory: they rest at their targets, which the state comparison
    covers. */
bool runningMemoriesAreZero (const SynthEngine& engine, const FxParams& fx) noexcept
{
    const auto& eq = engine.toneEq;
    if (eq.currentSet >= 0)
        for (const auto* filter : eq.filters())
            if (! allPositiveZero (juceStates::iirState (*filter)))
                return false;

    if (multibandRuns (engine, fx))
    {
        const auto& mb = engine.multiband;
        for (const auto* crossover : { &mb.lowCrossover, &mb.highCrossover })
            for (const auto part : juceStates::crossoverStates (*crossover))
                if (! allPositiveZero (part))
                    return false;
        if (! allPositiveZero (mb.envelopes))
            return false;
    }

    const auto& delay = engine.pingPongDelay;
    if (! delay.leftLine.empty()
        && ! allPositiveZero ({ delay.lowPassLeft, delay.lowPassRight, delay.highPassLeft, delay.highPassRight }))
        return false;

    const auto& reverb = engine.reverbUnit;
    if (reverbRuns (engine, fx)
        && ! (allPositiveZero (reverb.dampStates) && allPositiveZero ({ reverb.inputHighPass, reverb.inputPrevious })))
        return false;

    if (glueRuns (fx) && ! allPositiveZero (juceStates::compressorEnvelope (engine.glueCompressor)))
        return false;

    return allPositiveZero ({ engine.limiterEnvelope });
}

/** True when the lines, diffusers and pre-delay of every unit that runs at
    these amounts hold only +0.0. */
bool runningLinesAreEmpty (const SynthEngine& engine, const FxParams& fx) noexcept
{
    const auto& w = engine.widthChorus;
    if (widthRuns (engine, fx) && ! (allPositiveZero (w.leftLine) && allPositiveZero (w.rightLine)))
        return false;

    const auto& d = engine.pingPongDelay;
    if (! (allPositiveZero (d.leftLine) && allPositiveZero (d.rightLine)))
        return false;

    const auto& r = engine.reverbUnit;
    if (! reverbRuns (engine, fx))
        return true;

    if (! allPositiveZero (r.preDelay))
        return false;

    for (const auto& line : r.lines)
        if (! allPositiveZero (line))
            return false;

    for (const auto& diffuser : r.diffusers)
        if (! allPositiveZero (diffuser))
            return false;

    return true;
}

} // namespace

void ChainRest::clear() noexcept
{
    atRest = false;
    checking = false;
    rescanDelay = 0;
}

float ChainRest::advancePhase (float phase, float step, int numSamples) noexcept
{
    const auto stepOnce = [step] (float p) noexcept
    {
        p += step;
        if (p >= 1.0f)
            p -= 1.0f;
        return p;
    };

    // Inside one binade of the phase, [2^(e-1), 2^e) with e <= 0, the floats
    // are the multiples of one ulp u = 2^(e-24), so phase + step rounds to the
    // phase plus step/u rounded to whole ulps: the same d each time, unless
    // step/u ends in exactly one half, where rounding to even alternates.
    // While the sum stays inside the binade it neither wraps nor changes its
    // rounding, so k steps add exactly k·d. Everything else (zero, a step
    // into the next binade, the wrap, unusual values) goes one step at a time.
    const bool usual = step > 0.0f && step < 0.5f && phase >= 0.0f && phase < 1.0f;

    while (numSamples > 0)
    {
        if (usual && phase >= std::numeric_limits<float>::min())
        {
            int exponent = 0;
            std::frexp (phase, &exponent);
            const double ulp = std::ldexp (1.0, exponent - 24);
            const double stepInUlps = (double) step / ulp;

            if (stepInUlps < 16777216.0 && stepInUlps - std::floor (stepInUlps) != 0.5)
            {
                const auto d = (int64_t) std::nearbyint (stepInUlps);
                if (d == 0)
                    return phase; // the step rounds away: the phase stands still

                const auto m = (int64_t) ((double) phase / ulp);
                const auto room = (16777215 - m) / d;

                if (room > 0)
                {
                    const auto k = std::min<int64_t> (room, numSamples);
                    phase = (float) ((double) (m + k * d) * ulp);
                    numSamples -= (int) k;
                    continue;
                }
            }
        }

        phase = stepOnce (phase);
        --numSamples;
    }

    return phase;
}

bool ChainRest::allowsSkip (const SynthEngine& engine, const FxParams& fx, double ppq, double bpm) const noexcept
{
    if (! atRest || engine.toneEq.currentSet != toneSet || amountBits (fx) != fxBits || engine.anyVoiceSounds())
        return false;

    // The pump multiplies by a gain between 0.08 and 1 for a depth up to 1
    // and a finite position; +0.0 stays +0.0 then.
    return fx.pump <= 0.001f || (fx.pump <= 1.0f && std::isfinite (ppq) && std::isfinite (bpm));
}

void ChainRest::skip (SynthEngine& engine, int numSamples) noexcept
{
    const auto n = numSamples;

    if (widthOn)
    {
        auto& w = engine.widthChorus;
        w.writeIndex = (w.writeIndex + n) & ((int) w.leftLine.size() - 1);
        w.modPhase = ChainRest::advancePhase (w.modPhase, 0.35f / w.sampleRate, n);
    }

    auto& delay = engine.pingPongDelay;
    if (! delay.leftLine.empty())
        delay.position = (delay.position + n) % delay.length;

    if (reverbOn)
    {
        auto& r = engine.reverbUnit;
        r.preDelayIndex = (r.preDelayIndex + n) % r.preDelayLength;
        for (size_t k = 0; k < r.diffusers.size(); ++k)
            r.diffuserIndices[k] = (r.diffuserIndices[k] + n) % r.diffuserLengths[k];
        for (size_t j = 0; j < r.lines.size(); ++j)
            r.writeIndices[j] = (r.writeIndices[j] + n) % (int) r.lines[j].size();
        r.modPhase = ChainRest::advancePhase (r.modPhase, 0.27f / r.sampleRate, n);
    }

    if (multibandOn)
        engine.multiband.sampleCounter = (engine.multiband.sampleCounter + n) % (1 << 30);
}

void ChainRest::beforeRender (const SynthEngine& engine, const FxParams& fx, int numSamples) noexcept
{
    atRest = false;
    // The multiband updates its gain targets every 16 samples; while it runs,
    // a shorter render could not show that they hold.
    checking = engine.prepared && (numSamples >= 16 || ! multibandRuns (engine, fx)) && ! engine.anyVoiceSounds()
               && collectStates (engine, before);
}

void ChainRest::afterRender (const SynthEngine& engine, const float* left, const float* right, int numSamples,
                             const FxParams& fx) noexcept
{
    if (! checking)
        return;

    checking = false;
    StateBits after {};

    if (! allPositiveZero (left, (size_t) numSamples) || ! allPositiveZero (right, (size_t) numSamples)
        || ! collectStates (engine, after) || after != before || ! runningMemoriesAreZero (engine, fx))
        return;

    // The lines are long (seconds of samples); while a tail still travels
    // through them, they are looked at only every 16th full render.
    if (rescanDelay > 0)
    {
        --rescanDelay;
        return;
    }

    if (! runningLinesAreEmpty (engine, fx))
    {
        rescanDelay = 16;
        return;
    }

    atRest = true;
    fxBits = amountBits (fx);
    toneSet = engine.toneEq.currentSet;
    widthOn = widthRuns (engine, fx);
    reverbOn = reverbRuns (engine, fx);
    multibandOn = multibandRuns (engine, fx);
}

bool ChainRest::collectStates (const SynthEngine& engine, StateBits& into) noexcept
{
    into.fill (0);
    StateWriter<maxStates> out { into };

    const auto& eq = engine.toneEq;
    for (const auto* filter : eq.filters())
        out.add (juceStates::iirState (*filter));

    const auto& mb = engine.multiband;
    for (const auto* crossover : { &mb.lowCrossover, &mb.highCrossover })
        for (const auto part : juceStates::crossoverStates (*crossover))
            out.add (part);
    out.add (mb.envelopes);
    out.add (mb.gains);
    out.add (mb.targets);

    const auto& delay = engine.pingPongDelay;
    for (const auto x : { delay.lowPassLeft, delay.lowPassRight, delay.highPassLeft, delay.highPassRight })
        out.add (x);

    const auto& reverb = engine.reverbUnit;
    out.add (reverb.dampStates);
    out.add (reverb.inputHighPass);
    out.add (reverb.inputPrevious);

    out.add (juceStates::compressorEnvelope (engine.glueCompressor));
    out.add (engine.limiterEnvelope);
    return out.fits;
}

} // namespace tv
