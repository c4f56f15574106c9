#include "sound/SynthVoice.h"
#include "sound/VoiceKernels.h"
#include "sound/Float4.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <type_traits>

#if defined(__has_include)
 #if __has_include(<valgrind/valgrind.h>)
  #include <valgrind/valgrind.h>
  #define TV_UNDER_VALGRIND_CHECK 1
 #endif
#endif
#ifndef TV_UNDER_VALGRIND_CHECK
 #define TV_UNDER_VALGRIND_CHECK 0
#endif

namespace tv
{
namespace
{
using namespace voicekernels;
using namespace float4;

/** Per-call values shared by the control pass. */
struct BlockSetup
{
    float osc1Mult = 1.0f, osc2Mult = 1.0f;
    float osc2Ratio[3] {};
    float fmEnvCoef = 0.0f, pitchEnvCoef = 0.0f;
    float cutoffBase = 0.0f, filterEnvScale = 0.0f, k1 = 2.0f, k2 = 2.0f;
    bool useOsc2 = false, useFm = false, useVibrato = false, usePitchEnv = false;
};

/** Every oscillator phase of a voice side by side for one render call, with
    the factors of their increments. A lane whose factors are 0 stands still. */
struct PhaseBank
{
    static constexpr int lanes = 16;
    // Oscillator 1's copies from lane 0, right after them the sub and the FM
    // modulators of oscillators 1 and 2 (so that few copies leave few groups
    // to walk), oscillator 2's copies in 12..14; the other lanes stand still.
    static constexpr int osc2Lane = 12;
    int subLane = 9, fmLane = 10, fm2Lane = 11;

    float phase[lanes] {};
    float m1[lanes] {}, m2[lanes] {}, m3[lanes] {}; ///< increment = ((f × m1) × m2) × m3 / rate
    int activeGroups[lanes / 4] {};                ///< the groups of four lanes that move
    int numActiveGroups = 0;
};

/** Per-sample values of one chunk. */
struct ChunkBuffers
{
    float f[chunkLength], amp[chunkLength], fmMod[chunkLength], fm2Mod[chunkLength], sub[chunkLength];
    float outL[chunkLength], outR[chunkLength], dcCoef[chunkLength];
    // Control values the vectorised passes read.
    float base[chunkLength], vibratoPhase[chunkLength], vibratoCents[chunkLength], pitchEnv[chunkLength];
    float fmEnv[chunkLength];
    // Per sample, per phase lane: the phase before the sample's increment, and
    // the increment. Rows past a chunk's end are read (and ignored) by the
    // passes that take several samples at a time.
    float phase[chunkLength][PhaseBank::lanes], dt[chunkLength][PhaseBank::lanes];
    int rowStep = 1; ///< 0: one row of increments serves the whole chunk
    float scratch[chunkLength];     ///< the noise draws
    float sines[PhaseBank::lanes][chunkLength]; ///< sin(2π · phase) of the lanes whose sines are used
    float filterLevel[chunkLength]; ///< the filter envelope after each sample

    /** A stretch of the chunk within one filter period; one that starts a
        period brings the filter its new coefficient g. */
    struct Segment
    {
        int start = 0, length = 0;
        bool startsPeriod = false;
        float g = 0.0f;
    };
    Segment segments[chunkLength / filterPeriod];
    int numSegments = 0;

    // The last filter coefficient worked out in this render call, and the
    // envelope level it came from.
    bool haveLastG = false;
    float lastGLevel = 0.0f, lastG = 0.0f;
};

/** Advances glide, vibrato clock, pitch and FM envelopes, the two ADSR
    envelopes and the filter coefficients over up to `room` samples. Returns
    the samples that sound: fewer than room when the amplitude envelope ended. */
int runEnvelopes (SynthVoice& v, const SynthPreset& preset, const BlockSetup& s, ChunkBuffers& b, int room) noexcept
{
    // Locals for the chunk, written back at the end: the chunk arrays could
    // otherwise alias the voice's and the preset's fields and force a reload
    // (and a division) every sample.
    const float rate = v.sampleRate;
    const float target = v.targetFrequency;
    const float glideCoef = v.glideCoef;
    const float timeStep = 1.0f / rate;
    const float vibratoStep = preset.vibratoRate / rate;
    const float vibratoDepth = preset.vibratoDepth;
    const float pitchEnvCoef = s.pitchEnvCoef;
    const float fmEnvCoef = s.fmEnvCoef;
    float frequency = v.frequency;
    float noteTime = v.noteTime;
    float vibratoPhase = v.vibratoPhase;
    float pitchEnvLevel = v.pitchEnvLevel;
    float fmEnvLevel = v.fmEnvLevel;
    auto counter = static_cast<uint32_t> (v.sampleCounter);
    Envelope ampEnv = v.ampEnv;
    Envelope filterEnv = v.filterEnv;

    // The amplitude envelope first: it says how many samples sound. The
    // sample in which it goes idle still moves everything else on (as it
    // always has), but neither sounds nor counts.
    const int moved = ampEnv.advance (room, b.amp);
    const int len = ampEnv.state == Envelope::idle ? moved - 1 : moved;

    // An envelope that has gone idle stays at its level from then on.
    const int filterMoved = filterEnv.advance (moved, b.filterLevel);
    std::fill (b.filterLevel + filterMoved, b.filterLevel + moved, filterEnv.level);

    // A glide comes to rest where a step no longer moves the frequency
    // (rounding may hold it a little off the target); from then on it stays.
    const bool gliding = glideCoef > 0.0f && (frequency - target) * glideCoef + target != frequency;
    const float resting = glideCoef > 0.0f ? frequency : target;

    for (int k = 0; k < moved; ++k)
    {
        frequency = gliding ? (frequency - target) * glideCoef + target : resting;
        noteTime += timeStep;
        vibratoPhase = wrapPhase (vibratoPhase + vibratoStep);
        pitchEnvLevel *= pitchEnvCoef;
        fmEnvLevel *= fmEnvCoef;
        b.base[k] = frequency;
        b.vibratoPhase[k] = vibratoPhase;
        b.vibratoCents[k] = limit01 ((noteTime - 0.25f) * 2.0f) * vibratoDepth;
        b.pitchEnv[k] = pitchEnvLevel;
        b.fmEnv[k] = fmEnvLevel;
    }

    // Chunks end on a filter period's end. A period starts at every sample
    // that sounds with the counter at a multiple of 16, and takes its cutoff
    // from the filter envelope after that sample.
    b.numSegments = 0;
    for (int start = 0; start < len;)
    {
        const int inPeriod = (int) ((counter + (uint32_t) start) & (uint32_t) (filterPeriod - 1));
        auto& segment = b.segments[b.numSegments++];
        segment.start = start;
        segment.length = std::min (len - start, filterPeriod - inPeriod);
        segment.startsPeriod = inPeriod == 0;

        if (segment.startsPeriod)
        {
            // Within a render call the cutoff follows the filter envelope
            // alone: a level that holds (a sustain, a decay at rest) gives
            // the coefficient it gave before.
            const float level = b.filterLevel[start];
            if (! b.haveLastG || level != b.lastGLevel)
            {
                float fc = s.cutoffBase * std::exp2 (preset.filterEnvAmount * level * s.filterEnvScale);
                fc = SynthVoice::clampCutoff (fc, rate);
                b.lastG = std::tan (pi * fc / rate);
                b.lastGLevel = level;
                b.haveLastG = true;
            }
            segment.g = b.lastG;
        }

        start += segment.length;
    }

    counter += (uint32_t) len;

    v.frequency = frequency;
    v.noteTime = noteTime;
    v.vibratoPhase = vibratoPhase;
    v.pitchEnvLevel = pitchEnvLevel;
    v.fmEnvLevel = fmEnvLevel;
    v.sampleCounter = static_cast<int32_t> (counter);
    v.ampEnv = ampEnv;
    v.filterEnv = filterEnv;
    return len;
}

/** The chunk's pitch, vibrato and pitch envelope applied, from the values
    runEnvelopes stored. Every phase increment follows from it, so it is
    worked out in double precision exactly as always: a last-bit change here
    would move every phase a little further each sample. Rows past the
    chunk's end are worked out and never read. */
template <typename Lanes>
void runPitch (const SynthPreset& preset, const BlockSetup& s, ChunkBuffers& b, int len) noexcept
{
    // A zero vibrato depth and pitch-envelope range add an exact 0 to the
    // exponent, so the power of two is skipped then; so do a vibrato that has
    // not started yet and a pitch envelope that has died away to 0.
    bool moves = false;
    for (int k = 0; k < len && ! moves; ++k)
        moves = (s.useVibrato && b.vibratoCents[k] != 0.0f) || (s.usePitchEnv && b.pitchEnv[k] != 0.0f);

    if (moves)
    {
        // A block of samples at a time, with f as the scratch space.
        const F4 semis = splat (preset.pitchEnvSemis);
        for (int k = 0; k < len; k += blockLength)
        {
            float* f = b.f + k;
            for (int i = 0; i < blockLength; i += 4)
                store (f + i, splat (twoPi) * load (b.vibratoPhase + k + i));
            Lanes::sin (f, f);
            for (int i = 0; i < blockLength; i += 4)
                store (f + i, load (f + i) * load (b.vibratoCents + k + i) / splat (1200.0f)
                                  + load (b.pitchEnv + k + i) * semis / splat (12.0f));
            Lanes::exp2 (f, f);
            for (int i = 0; i < blockLength; i += 4)
                store (f + i, load (b.base + k + i) * load (f + i));
        }
    }
    else
    {
        std::copy (b.base, b.base + len, b.f);
    }
}

/** The first lanes of the one or two groups a vector of the walk holds. */
struct WalkUnit
{
    int lo = 0, hi = 0;
};

/** Vectors of one group of four lanes. */
struct NarrowWalk
{
    using T = F4;
    static constexpr int groupsPerVector = 1;
    static T load (const float* row, WalkUnit u) noexcept { return float4::load (row + u.lo); }
    static void store (float* row, WalkUnit u, T v) noexcept { float4::store (row + u.lo, v); }
    static T splat (float x) noexcept { return float4::splat (x); }
    static T lessThan (T a, T b) noexcept { return float4::lessThan (a, b); }
    static T atLeast (T a, T b) noexcept { return float4::atLeast (a, b); }
    static T select (T m, T a, T b) noexcept { return float4::select (m, a, b); }
    static T keepWhere (T m, T a) noexcept { return float4::keepWhere (m, a); }
    static T allSet() noexcept { return laneMask (true, true, true, true); }
    static bool allLanes (T m) noexcept { return float4::allLanes (m); }
};

#if TV_VOICE_AVX2
 #define TV_WIDE_WALK [[gnu::target ("avx2")]] static
/** Vectors of two groups of four lanes, for the AVX2 render: the walk's
    steps are the same per lane, half as many instructions. */
struct WideWalk
{
    struct T
    {
        __m256 v;
    };
    static constexpr int groupsPerVector = 2;
    TV_WIDE_WALK T load (const float* row, WalkUnit u) noexcept
    {
        return { _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (row + u.lo)), _mm_loadu_ps (row + u.hi), 1) };
    }
    TV_WIDE_WALK void store (float* row, WalkUnit u, T a) noexcept
    {
        _mm_storeu_ps (row + u.lo, _mm256_castps256_ps128 (a.v));
        _mm_storeu_ps (row + u.hi, _mm256_extractf128_ps (a.v, 1));
    }
    TV_WIDE_WALK T splat (float x) noexcept { return { _mm256_set1_ps (x) }; }
    TV_WIDE_WALK T lessThan (T a, T b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_LT_OS) }; }
    TV_WIDE_WALK T atLeast (T a, T b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_GE_OS) }; }
    TV_WIDE_WALK T select (T m, T a, T b) noexcept { return { _mm256_blendv_ps (b.v, a.v, m.v) }; }
    TV_WIDE_WALK T keepWhere (T m, T a) noexcept { return { _mm256_and_ps (m.v, a.v) }; }
    TV_WIDE_WALK T allSet() noexcept { return { _mm256_castsi256_ps (_mm256_set1_epi32 (-1)) }; }
    TV_WIDE_WALK bool allLanes (T m) noexcept { return _mm256_movemask_ps (m.v) == 0xFF; }
};

[[gnu::target ("avx2")]] inline WideWalk::T operator+ (WideWalk::T a, WideWalk::T b) noexcept { return { _mm256_add_ps (a.v, b.v) }; }
[[gnu::target ("avx2")]] inline WideWalk::T operator- (WideWalk::T a, WideWalk::T b) noexcept { return { _mm256_sub_ps (a.v, b.v) }; }
[[gnu::target ("avx2")]] inline WideWalk::T operator* (WideWalk::T a, WideWalk::T b) noexcept { return { _mm256_mul_ps (a.v, b.v) }; }
[[gnu::target ("avx2")]] inline WideWalk::T operator/ (WideWalk::T a, WideWalk::T b) noexcept { return { _mm256_div_ps (a.v, b.v) }; }
 #undef TV_WIDE_WALK
#endif

/** The walk for a render's lanes: two groups per vector in the AVX2 one. */
template <typename Lanes>
struct WalkOf
{
    using type = NarrowWalk;
};
#if TV_VOICE_AVX2
template <>
struct WalkOf<WideLanes>
{
    using type = WideWalk;
};
#endif

/** Walks the phase lanes of the groups in use over a chunk: writes each
    lane's phase and increment at each sample and
    leaves the bank after the last one. The increments are
    ((f × m1) × m2) × m3 / rate, the same operations in the same order as each
    oscillator's own increment, so every phase takes the same values as when
    the oscillators were walked one by one. With one pitch over the chunk there
    is one row of increments (rowStep 0), else one per sample. The lanes go
    in vectors of one group of four (NarrowWalk) or two (WideWalk). */
template <typename Lanes>
void walkBank (PhaseBank& bank, ChunkBuffers& b, float rate, bool steady, int len) noexcept
{
    using W = typename WalkOf<Lanes>::type;
    using V = typename W::T;
    const V one = W::splat (1.0f);
    const V rateV = W::splat (rate);
    const int* groups = bank.activeGroups;
    const int numGroups = bank.numActiveGroups;
    float startPhase[PhaseBank::lanes];
    std::copy (bank.phase, bank.phase + PhaseBank::lanes, startPhase);

    // All lanes of all increments below one cycle per sample (not a number:
    // not below). Below one cycle per sample a phase that reaches 1 lies
    // below 2, and taking away 1 is what wrapPhase does then.
    V below = W::allSet();
    const auto wrap = [one] (V q) { return W::select (W::atLeast (q, one), q - one, q); };

    b.rowStep = steady ? 0 : 1;

    // The groups' vectors: with two groups to a vector, an odd group out
    // fills both halves, and its lanes are simply worked out twice.
    WalkUnit units[PhaseBank::lanes / 4];
    int numUnits = 0;
    for (int i = 0; i < numGroups; i += W::groupsPerVector)
    {
        const int next = std::min (i + W::groupsPerVector - 1, numGroups - 1);
        units[numUnits++] = { 4 * groups[i], 4 * groups[next] };
    }

    // The vectors advance side by side, sample by sample: each phase's
    // additions form a chain of their own, and walking the chains together
    // keeps the processor from waiting on one at a time.
    const auto walk = [&] (auto unitCount)
    {
        constexpr auto n = static_cast<std::size_t> (decltype (unitCount)::value);
        V m1[n], m2[n], m3[n], p[n], d[n];
        WalkUnit u[n];

        for (std::size_t i = 0; i < n; ++i)
        {
            u[i] = units[i];
            m1[i] = W::load (bank.m1, u[i]);
            m2[i] = W::load (bank.m2, u[i]);
            m3[i] = W::load (bank.m3, u[i]);
            p[i] = W::load (bank.phase, u[i]);
        }

        if (steady)
        {
            const V f = W::splat (b.f[0]);
            for (std::size_t i = 0; i < n; ++i)
            {
                d[i] = ((f * m1[i]) * m2[i]) * m3[i] / rateV;
                below = W::keepWhere (below, W::lessThan (d[i], one));
                W::store (b.dt[0], u[i], d[i]);
            }

            for (int k = 0; k < len; ++k)
            {
                for (std::size_t i = 0; i < n; ++i)
                {
                    W::store (b.phase[k], u[i], p[i]);
                    p[i] = wrap (p[i] + d[i]);
                }
            }
        }
        else
        {
            for (int k = 0; k < len; ++k)
            {
                const V f = W::splat (b.f[k]);
                for (std::size_t i = 0; i < n; ++i)
                {
                    d[i] = ((f * m1[i]) * m2[i]) * m3[i] / rateV;
                    below = W::keepWhere (below, W::lessThan (d[i], one));
                    W::store (b.dt[k], u[i], d[i]);
                    W::store (b.phase[k], u[i], p[i]);
                    p[i] = wrap (p[i] + d[i]);
                }
            }
        }

        for (std::size_t i = 0; i < n; ++i)
            W::store (bank.phase, u[i], p[i]);
    };

    switch (numUnits)
    {
        case 1: walk (std::integral_constant<int, 1> {}); break;
        case 2: walk (std::integral_constant<int, 2> {}); break;
        case 3: walk (std::integral_constant<int, 3> {}); break;
        case 4: walk (std::integral_constant<int, 4> {}); break;
        default: break;
    }

    if (W::allLanes (below))
        return;
    // A cycle or more per sample somewhere (a very high note with its pitch
    // envelope up): every lane again, one at a time, as wrapPhase says.
    const int step = b.rowStep;

    for (int i = 0; i < numGroups; ++i)
    {
        for (int lane = 4 * groups[i]; lane < 4 * groups[i] + 4; ++lane)
        {
            float p = startPhase[lane];
            for (int k = 0; k < len; ++k)
            {
                b.phase[k][lane] = p;
                p = wrapPhase (p + b.dt[k * step][lane]);
            }
            bank.phase[lane] = p;
        }
    }
}

/** The voice's noise source over a chunk: the values juce::Random::nextFloat
    would give, in the same order, left in `random` as if it had been called. */
void drawNoise (juce::Random& random, float* out, int len) noexcept
{
    auto seed = random.getSeed();

    for (int k = 0; k < len; ++k)
    {
        seed = (juce::int64) (((((juce::uint64) seed) * 0x5deece66dLL) + 11) & 0xffffffffffffLL);
        const auto result = static_cast<float> (static_cast<juce::uint32> ((int) (seed >> 16)))
                            / (static_cast<float> (std::numeric_limits<juce::uint32>::max()) + 1.0f);
        out[k] = result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

    random = juce::Random (seed);
}

/** sin(2π · phase (+ mod)) of `count` lanes from `first` over a chunk, into
    their rows of `sines`, a block of samples at a time. */
template <typename Lanes>
void sinesOfLanes (ChunkBuffers& b, int first, int count, const float* mod, int len) noexcept
{
    for (int l = first; l < first + count; ++l)
    {
        float* out = b.sines[l];
        for (int k = 0; k < len; k += blockLength)
        {
            for (int i = k; i < k + blockLength; i += 4)
            {
                const F4 p = make (b.phase[i][l], b.phase[i + 1][l], b.phase[i + 2][l], b.phase[i + 3][l]);
                store (out + i, mod != nullptr ? splat (twoPi) * p + load (mod + i) : splat (twoPi) * p);
            }
            Lanes::sin (out + k, out + k);
        }
    }
}

/** Band-limiting correction of four lanes: polyBlep in each. */
inline F4 polyBlep4 (F4 t, F4 dt) noexcept
{
    const F4 one = splat (1.0f), two = splat (2.0f);
    const F4 x1 = t / dt;
    const F4 x2 = (t - one) / dt;
    const F4 afterJump = two * x1 - x1 * x1 - one;
    const F4 beforeJump = x2 * x2 + two * x2 + one;
    return select (lessThan (t, dt), afterJump, keepWhere (greaterThan (t, one - dt), beforeJump));
}

/** Lanes whose phase t lies within one increment of a jump at 0 (or 1). */
inline F4 nearJump (F4 t, F4 dt) noexcept
{
    return orMask (lessThan (t, dt), greaterThan (t, splat (1.0f) - dt));
}

/** The values of wave Code (not a sine: waveRowsOf works those out lane by
    lane) in the four lanes from `lanes` at sample k. The
    saw and the square are corrected only in the samples where a lane is
    next to a jump (a few in a hundred); elsewhere the correction is 0, and
    leaving it out gives the same value. */
template <int Code>
inline F4 waveOf (const ChunkBuffers& b, int k, int lanes) noexcept
{
    static_assert (Code != 2 && Code != 4);
    const F4 one = splat (1.0f), half = splat (0.5f);
    const F4 p = load (b.phase[k] + lanes);

    if constexpr (Code == 0)
    {
        const F4 v = splat (2.0f) * p - one;
        const int row = k * b.rowStep;
        const F4 dt = load (b.dt[row] + lanes);
        return anyLane (nearJump (p, dt)) ? v - polyBlep4 (p, dt) : v;
    }
    else if constexpr (Code == 1)
    {
        const F4 h = p + half;
        const F4 shifted = select (atLeast (h, one), h - one, h);
        const F4 level = select (lessThan (p, half), one, splat (-1.0f));
        const int row = k * b.rowStep;
        const F4 dt = load (b.dt[row] + lanes);
        if (! anyLane (orMask (nearJump (p, dt), nearJump (shifted, dt))))
            return splat (0.8f) * level;
        return splat (0.8f) * (polyBlep4 (p, dt) + level - polyBlep4 (shifted, dt));
    }
    else if constexpr (Code == 3)
        return one - splat (4.0f) * abs (p - half);
    else
        return splat (0.0f);
}

/** The values of wave Code in the first `count` of the four lanes from
    `lanes` at samples k..k+3, turned so that result i holds lane i's four
    samples. The sines, the costly waves, were worked out before lane by lane
    (sinesOfLanes), so that lanes not in use cost nothing. */
template <int Code>
inline void waveRowsOf (const ChunkBuffers& b, int k, int lanes, int count, F4* rows) noexcept
{
    if constexpr (Code == 2 || Code == 4)
    {
        for (int i = 0; i < count; ++i)
            rows[i] = load (b.sines[lanes + i] + k);
    }
    else
    {
        for (int i = 0; i < 4; ++i)
            rows[i] = waveOf<Code> (b, k + i, lanes);
        transpose (rows[0], rows[1], rows[2], rows[3]);
    }
}

/** Calls fn with wave code `code` as a compile-time constant, so that each
    wave's loop is built on its own. */
template <typename Fn>
void withWaveCode (int code, Fn fn) noexcept
{
    switch (code)
    {
        case 0: fn (std::integral_constant<int, 0> {}); break;
        case 1: fn (std::integral_constant<int, 1> {}); break;
        case 2: fn (std::integral_constant<int, 2> {}); break;
        case 3: fn (std::integral_constant<int, 3> {}); break;
        case 4: fn (std::integral_constant<int, 4> {}); break;
        default: fn (std::integral_constant<int, -1> {}); break;
    }
}

// Float addition is not associative, so the two mixing passes below keep the
// order in which the copies were always summed: each sample's sum takes
// oscillator 1's copies one at a time in copy order from 0, then its level;
// oscillator 2's copies, each at its level and half and then its pan, follow
// in order. The copies are worked out side by side in lanes, and the sums
// four samples at a time.

/** Writes oscillator 1's copies (the first `copies` lanes, wave Code) mixed
    to outL and outR. */
template <int Code, typename Lanes>
void mixOsc1Of (ChunkBuffers& b, int copies, const float* gainL, const float* gainR, float level, float* outL,
                float* outR, int len) noexcept
{
    const int groups = (copies + 3) / 4;
    if constexpr (Code == 2 || Code == 4)
        sinesOfLanes<Lanes> (b, 0, copies, Code == 4 ? b.fmMod : nullptr, len);

    for (int k = 0; k < len; k += 4)
    {
        F4 sumL = splat (0.0f), sumR = splat (0.0f);

        for (int g = 0; g < groups; ++g)
        {
            F4 rows[4];
            const int count = std::min (4, copies - 4 * g);
            waveRowsOf<Code> (b, k, 4 * g, count, rows);

            for (int i = 0; i < count; ++i)
            {
                sumL = sumL + rows[i] * splat (gainL[4 * g + i]);
                sumR = sumR + rows[i] * splat (gainR[4 * g + i]);
            }
        }

        store (outL + k, sumL * splat (level));
        store (outR + k, sumR * splat (level));
    }
}

/** Adds oscillator 2's three copies (wave Code) to outL and outR. */
template <int Code, typename Lanes>
void addOsc2Of (ChunkBuffers& b, float level, const float* panL, const float* panR, float* outL, float* outR,
                int len) noexcept
{
    if constexpr (Code == 2 || Code == 4)
        sinesOfLanes<Lanes> (b, PhaseBank::osc2Lane, 3, Code == 4 ? b.fm2Mod : nullptr, len);
    for (int k = 0; k < len; k += 4)
    {
        F4 sumL = load (outL + k), sumR = load (outR + k);
        F4 rows[4];
        waveRowsOf<Code> (b, k, PhaseBank::osc2Lane, 3, rows);

        for (int i = 0; i < 3; ++i)
        {
            const F4 v = (rows[i] * splat (level)) * splat (0.5f);
            sumL = sumL + splat (panL[i]) * v;
            sumR = sumR + splat (panR[i]) * v;
        }

        store (outL + k, sumL);
        store (outR + k, sumR);
    }
}

/** The two low-pass stages of both channels over a chunk, as four lanes
    (left 1, right 1, left 2, right 2): the second stages run one sample
    behind the first, on the first stages' output of the sample before, so
    the four lanes have no dependency between them and each computes exactly
    what its stage would alone. input (k, left, right) gives sample k's input
    before it is overwritten by the output of sample k - 1. */
template <typename Input>
void runFilter (SvfStage* stages, Input input, float* outL, float* outR, int len) noexcept
{
    if (len <= 0)
        return;

    const SvfStage& l1 = stages[0];
    const SvfStage& l2 = stages[1];
    const SvfStage& r1 = stages[2];
    const SvfStage& r2 = stages[3];
    const F4 a1 = make (l1.a1, r1.a1, l2.a1, r2.a1);
    const F4 a2 = make (l1.a2, r1.a2, l2.a2, r2.a2);
    const F4 a3 = make (l1.a3, r1.a3, l2.a3, r2.a3);
    const F4 two = splat (2.0f);
    F4 s1 = make (l1.s1, r1.s1, l2.s1, r2.s1);
    F4 s2 = make (l1.s2, r1.s2, l2.s2, r2.s2);
    F4 low = splat (0.0f);

    const auto step = [&] (F4 x)
    {
        const F4 diff = x - s2;
        const F4 band = a1 * s1 + a2 * diff;
        low = s2 + a2 * s1 + a3 * diff;
        s1 = two * band - s1;
        s2 = two * low - s2;
    };

    // Only some lanes move at the ends of the pipeline.
    const auto partialStep = [&] (F4 x, F4 active)
    {
        const F4 oldS1 = s1, oldS2 = s2;
        step (x);
        s1 = select (active, s1, oldS1);
        s2 = select (active, s2, oldS2);
    };

    // Sample 0 through the first stages only.
    float inL = 0.0f, inR = 0.0f;
    input (0, inL, inR);
    partialStep (make (inL, inR, 0.0f, 0.0f), laneMask (true, true, false, false));

    for (int k = 1; k < len; ++k)
    {
        input (k, inL, inR);
        step (lowHalves (make (inL, inR, 0.0f, 0.0f), low));
        const F4 out = highHalf (low);
        outL[k - 1] = lane (out, 0);
        outR[k - 1] = lane (out, 1);
    }

    // The last sample through the second stages only.
    partialStep (lowHalves (splat (0.0f), low), laneMask (false, false, true, true));
    const F4 out = highHalf (low);
    outL[len - 1] = lane (out, 0);
    outR[len - 1] = lane (out, 1);

    float s1v[4], s2v[4];
    store (s1v, s1);
    store (s2v, s2);
    stages[0].s1 = s1v[0];
    stages[2].s1 = s1v[1];
    stages[1].s1 = s1v[2];
    stages[3].s1 = s1v[3];
    stages[0].s2 = s2v[0];
    stages[2].s2 = s2v[1];
    stages[1].s2 = s2v[2];
    stages[3].s2 = s2v[3];
}
} // namespace

UnisonLayout UnisonLayout::make (int copies, float spreadCents, float stereoSpread, float noteSpread) noexcept
{
    UnisonLayout layout;
    layout.count = std::min (std::max (copies, 1), 9);

    if (layout.count == 1)
    {
        layout.ratio[0] = 1.0f;
        layout.leftGain[0] = std::cos (pi / 4.0f);
        layout.rightGain[0] = std::sin (pi / 4.0f);
        layout.powerSum = 1.0f;
        return layout;
    }

    const int u = layout.count;
    float powerSum = 0.0f;

    for (int j = 0; j < u; ++j)
    {
        const float x = 2.0f * (float) j / (float) (u - 1) - 1.0f;
        const bool centre = std::fabs (x) < 0.01f;
        const float weight = centre ? 1.0f : 0.78f;

        // The side follows the distance from the nearer edge, so copy j and its
        // mirror copy u-1-j (same detune, opposite sign) always land on opposite
        // sides, for even as well as odd copy counts.
        const float sign = (std::min (j, u - 1 - j) % 2 == 0) ? 1.0f : -1.0f;
        const float angle = (x * 0.5f * stereoSpread * noteSpread * sign * (centre ? 0.0f : 1.0f) + 0.5f) * (pi / 2.0f);

        layout.ratio[j] = std::exp2 ((0.45f * std::fabs (x) + 0.55f) * spreadCents * x / 1200.0f);
        layout.leftGain[j] = std::cos (angle) * weight;
        layout.rightGain[j] = std::sin (angle) * weight;
        powerSum += weight * weight;
    }

    layout.powerSum = powerSum;
    return layout;
}

float SynthVoice::unisonSpreadCents (float detune, float unisonDetune) noexcept
{
    const float scale = std::min (std::max (2.0f * detune, 0.0f), 2.0f);
    return 58.0f * limit01 (scale * unisonDetune);
}

float SynthVoice::subAmountForNote (int32_t midiNote, float subLevel) noexcept
{
    return limit01 ((float) (56 - midiNote) * 0.125f) * subLevel;
}

float SynthVoice::toneMultiplier (float tone) noexcept
{
    return std::exp2 (2.6f * tone);
}

float SynthVoice::clampCutoff (float cutoffHz, float rate) noexcept
{
    if (cutoffHz < 20.0f)
        return 20.0f;

    return std::min (cutoffHz, 0.45f * rate);
}

void SynthVoice::reset() noexcept
{
    *this = SynthVoice();
}

void SynthVoice::noteOn (const SynthPreset& preset, int32_t midiNote, float noteVelocity, float rate, bool legato) noexcept
{
    const bool wasActive = isActive();
    const bool continuing = legato && wasActive;

    // A note number from outside the MIDI range would drive the oscillators
    // far past what they can render.
    midiNote = std::min (std::max (midiNote, 0), 127);
    note = midiNote;
    held = true;
    sampleRate = rate;
    velocity = noteVelocity;
    targetFrequency = 440.0f * std::exp2 ((float) (midiNote - 69) / 12.0f);

    if (! continuing)
    {
        frequency = targetFrequency;

        for (auto& phase : unisonPhase)
            phase = random.nextFloat();

        for (auto& drift : unisonDrift)
            drift = std::exp2 ((random.nextFloat() - 0.5f) * 7.0f / 1200.0f);

        for (auto& phase : osc2Phase)
            phase = random.nextFloat();

        subPhase = fmPhase = fm2Phase = noteTime = 0.0f;

        for (auto& stage : filterStages)
            stage.s1 = stage.s2 = 0.0f;

        dcOut[0] = dcOut[1] = dcIn[0] = dcIn[1] = 0.0f;
        pitchEnvLevel = 1.0f;
        fmEnvLevel = 1.0f;
    }

    glideCoef = (preset.glide && preset.glideTime > 0.0f) ? std::exp (-1.0f / (rate * preset.glideTime)) : 0.0f;

    if (! (preset.glide && continuing))
        frequency = targetFrequency;

    ampEnv.setup (preset.ampAttack, preset.ampDecay, preset.ampSustain, preset.ampRelease, rate);
    filterEnv.setup (preset.filterAttack, preset.filterDecay, preset.filterSustain, preset.filterRelease, rate);

    // Levels are kept: a retriggered or stolen voice attacks from where it is.
    const auto restart = [continuing] (Envelope& env)
    {
        const bool running = env.state == Envelope::attacking || env.state == Envelope::decaying
                             || env.state == Envelope::sustaining;
        if (! (continuing && running))
            env.state = Envelope::attacking;
    };

    restart (ampEnv);
    restart (filterEnv);
}

/** The two builds of render's body: the AVX2 one is flattened, so that every
    loop inlined into it is compiled for AVX2 while the functions themselves,
    used by the other build, stay plain x86-64 code. */
struct VoiceRenderPaths
{
    static void narrow (SynthVoice& v, const SynthPreset& preset, const VoiceControls& controls, float* left,
                        float* right, int numSamples) noexcept
    {
        v.renderWith<NarrowLanes> (preset, controls, left, right, numSamples);
    }

#if TV_VOICE_AVX2
    [[gnu::target ("avx2"), gnu::flatten]] static void wide (SynthVoice& v, const SynthPreset& preset,
                                                             const VoiceControls& controls, float* left,
                                                             float* right, int numSamples) noexcept
    {
        v.renderWith<WideLanes> (preset, controls, left, right, numSamples);
    }
#endif
};

#if TV_VOICE_AVX2
namespace voicekernels
{
namespace
{
bool detectAvx2() noexcept
{
 #if TV_UNDER_VALGRIND_CHECK
    // Valgrind's simulated processor says it has AVX2 but does not decode
    // every AVX instruction GCC emits; under it the SSE2 render, which gives
    // the same bits, is used.
    if (RUNNING_ON_VALGRIND)
        return false;
 #endif
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}

// Read once when the library loads, so that the audio thread only reads flags.
const bool cpuHasAvx2 = detectAvx2();
std::atomic<bool> wideAllowed { true };
} // namespace

bool wideLanesAvailable() noexcept { return cpuHasAvx2; }
void setWideLanesAllowed (bool allowed) noexcept { wideAllowed.store (allowed, std::memory_order_relaxed); }
bool wideLanesInUse() noexcept { return cpuHasAvx2 && wideAllowed.load (std::memory_order_relaxed); }
} // namespace voicekernels
#endif

void SynthVoice::render (const SynthPreset& preset, const VoiceControls& controls, float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0 || ! isActive())
        return;

#if TV_VOICE_AVX2
    if (voicekernels::wideLanesInUse())
    {
        VoiceRenderPaths::wide (*this, preset, controls, left, right, numSamples);
        return;
    }
#endif

    VoiceRenderPaths::narrow (*this, preset, controls, left, right, numSamples);
}

template <typename Lanes>
void SynthVoice::renderWith (const SynthPreset& preset, const VoiceControls& controls, float* left, float* right,
                             int numSamples) noexcept
{
    // Everything that depends only on the note, the preset and the controls is
    // worked out once per call.
    const int m = note;
    const float noteSpread = limit01 ((float) (m - 40) / 14.0f);

    const float driveGain = 1.0f + 2.5f * drive;
    const float driveNorm = 1.0f / std::tanh (driveGain);

    const float spreadCents = unisonSpreadCents (controls.detune, preset.unisonDetune);
    const auto unison = UnisonLayout::make (preset.unison, spreadCents, preset.stereoSpread, noteSpread);
    const float norm = std::sqrt (std::max (unison.powerSum, 1.0f));

    BlockSetup setup;
    setup.osc1Mult = std::exp2 ((float) preset.osc1Octave);
    setup.osc2Mult = std::exp2 ((float) preset.osc2Octave);
    setup.osc2Ratio[0] = std::exp2 (-20.0f * preset.osc2Detune / 1200.0f);
    setup.osc2Ratio[1] = 1.0f;
    setup.osc2Ratio[2] = std::exp2 (20.0f * preset.osc2Detune / 1200.0f);
    setup.fmEnvCoef = std::exp (-1.0f / std::max (sampleRate * preset.fmDecay, 0.001f));
    setup.pitchEnvCoef = std::exp (-1.0f / std::max (sampleRate * preset.pitchEnvDecay, 0.001f));
    setup.cutoffBase = std::exp2 ((float) (m - 60) * preset.keyTrack / 12.0f) * toneMultiplier (controls.tone)
                       * preset.cutoff * (0.75f + 0.5f * velocity);
    setup.filterEnvScale = 4.0f * (0.6f + 0.4f * velocity);
    setup.k1 = 2.0f - 1.9f * limit01 (preset.resonance);
    setup.k2 = 2.0f - 1.9f * limit01 (0.3f * preset.resonance);
    setup.useOsc2 = preset.osc2Level > 0.0f;
    setup.useFm = preset.fmDepth != 0.0f;
    setup.useVibrato = preset.vibratoDepth != 0.0f;
    setup.usePitchEnv = preset.pitchEnvSemis != 0.0f;

    const float subAmount = subAmountForNote (m, preset.subLevel);
    const float osc1Gain = preset.osc1Level / norm * 1.25f;
    const float velGain = 0.45f + 0.55f * velocity;
    const float osc2Pan = 0.4f * noteSpread;
    const float osc2Gain = preset.osc2Level;

    const bool useNoise = preset.noiseLevel > 0.0f;
    const bool useDrive = drive > 0.001f;
    const bool useDcBlocker = unison.count > 1;
    const bool useFilter = preset.cutoff < 15000.0f || preset.filterEnvAmount > 0.0f;
    const bool useSub = subAmount > 0.0f;

    PhaseBank bank;
    float gainL[PhaseBank::lanes] {}, gainR[PhaseBank::lanes] {};
    const auto setLane = [&] (int laneIndex, float phase, float m1, float m2, float m3)
    {
        bank.phase[laneIndex] = phase;
        bank.m1[laneIndex] = m1;
        bank.m2[laneIndex] = m2;
        bank.m3[laneIndex] = m3;
    };

    for (int j = 0; j < unison.count; ++j)
    {
        setLane (j, unisonPhase[j], setup.osc1Mult, unison.ratio[j], unisonDrift[j]);
        gainL[j] = unison.leftGain[j];
        gainR[j] = unison.rightGain[j];
    }

    bank.subLane = unison.count;
    bank.fmLane = unison.count + 1;
    bank.fm2Lane = unison.count + 2;
    setLane (bank.subLane, subPhase, useSub ? 0.5f : 0.0f, 1.0f, 1.0f);
    setLane (bank.fmLane, fmPhase, setup.osc1Mult, preset.fmFreqRatio, 1.0f);
    setLane (bank.fm2Lane, fm2Phase, setup.useOsc2 ? setup.osc2Mult : 0.0f, preset.fmFreqRatio, 1.0f);

    const float osc2PanL[3] = { 0.8f + osc2Pan, 0.8f, 0.8f - osc2Pan };
    const float osc2PanR[3] = { 0.8f - osc2Pan, 0.8f, 0.8f + osc2Pan };

    for (int j = 0; j < 3; ++j)
        setLane (PhaseBank::osc2Lane + j, osc2Phase[j], setup.useOsc2 ? setup.osc2Mult : 0.0f, setup.osc2Ratio[j], 1.0f);

    // Oscillator 1's FM modulator always walks, so its group always moves.
    for (int g = 0; g < PhaseBank::lanes / 4; ++g)
    {
        bool moves = false;
        for (int j = 4 * g; j < 4 * g + 4; ++j)
            moves = moves || bank.m1[j] != 0.0f;
        if (moves)
            bank.activeGroups[bank.numActiveGroups++] = g;
    }

    // The DC blocker's factor depends on the pitch only; it is recomputed
    // when the pitch moves (glide, vibrato, pitch envelope).
    float dcFrequency = -1.0f;
    float dcCoef = 0.0f;

    // The voice runs stage by stage over chunks of up to four 16-sample
    // filter-coefficient periods; inside a stage the oscillators' copies, and
    // the filter's stages, run side by side.
    ChunkBuffers b {};
    int done = 0;

    while (done < numSamples)
    {
        const int room = std::min (numSamples - done,
                                   chunkLength - (int) (static_cast<uint32_t> (sampleCounter) & (uint32_t) (filterPeriod - 1)));
        const int len = runEnvelopes (*this, preset, setup, b, room);

        if (len > 0)
        {
            runPitch<Lanes> (preset, setup, b, len);

            bool steady = true;
            for (int k = 0; k < len && steady; ++k)
                steady = b.f[k] == b.f[0];

            walkBank<Lanes> (bank, b, sampleRate, steady, len);

            if (useSub)
            {
                sinesOfLanes<Lanes> (b, bank.subLane, 1, nullptr, len);
                for (int k = 0; k < len; ++k)
                    b.sub[k] = b.sines[bank.subLane][k] * subAmount;
            }

            // Without FM depth the modulators walk but add nothing.
            if (setup.useFm)
            {
                sinesOfLanes<Lanes> (b, bank.fmLane, 1, nullptr, len);
                for (int k = 0; k < len; ++k)
                    b.fmMod[k] = b.sines[bank.fmLane][k] * preset.fmDepth * b.fmEnv[k] * 2.0f;

                if (setup.useOsc2)
                {
                    sinesOfLanes<Lanes> (b, bank.fm2Lane, 1, nullptr, len);
                    for (int k = 0; k < len; ++k)
                        b.fm2Mod[k] = b.sines[bank.fm2Lane][k] * preset.fmDepth * 0.6f * b.fmEnv[k] * 2.0f;
                }
            }
            else
            {
                std::fill (b.fmMod, b.fmMod + len, 0.0f);
                std::fill (b.fm2Mod, b.fm2Mod + len, 0.0f);
            }

            withWaveCode (preset.osc1Wave, [&] (auto code)
            { mixOsc1Of<decltype (code)::value, Lanes> (b, unison.count, gainL, gainR, osc1Gain, b.outL, b.outR, len); });

            if (setup.useOsc2)
                withWaveCode (preset.osc2Wave, [&] (auto code)
                { addOsc2Of<decltype (code)::value, Lanes> (b, osc2Gain, osc2PanL, osc2PanR, b.outL, b.outR, len); });

            if (useNoise)
            {
                drawNoise (random, b.scratch, len);

                for (int k = 0; k < len; ++k)
                {
                    const float v = (2.0f * b.scratch[k] - 1.0f) * preset.noiseLevel;
                    b.outL[k] += v;
                    b.outR[k] += v;
                }
            }

            if (useDrive)
            {
                const F4 gain = splat (driveGain), normal = splat (driveNorm);
                for (float* out : { b.outL, b.outR })
                {
                    for (int k = 0; k < len; k += blockLength)
                    {
                        for (int i = k; i < k + blockLength; i += 4)
                            store (out + i, load (out + i) * gain);
                        Lanes::saturate (out + k, out + k);
                        for (int i = k; i < k + blockLength; i += 4)
                            store (out + i, load (out + i) * normal);
                    }
                }
            }

            // The filter runs period by period, each with its coefficients.
            // They are taken on while the filter is off too, so that it would
            // go on from the right ones.
            const auto takeCoefficients = [&] (const ChunkBuffers::Segment& segment)
            {
                if (! segment.startsPeriod)
                    return;
                filterStages[0].setCoefficients (segment.g, setup.k1);
                filterStages[1].setCoefficients (segment.g, setup.k2);
                filterStages[2].copyCoefficientsFrom (filterStages[0]);
                filterStages[3].copyCoefficientsFrom (filterStages[1]);
            };
            const auto filterChunk = [&] (auto input)
            {
                for (int j = 0; j < b.numSegments; ++j)
                {
                    const auto& segment = b.segments[j];
                    takeCoefficients (segment);
                    const int offset = segment.start;
                    const auto shifted = [&input, offset] (int k, float& outLeft, float& outRight)
                    { input (offset + k, outLeft, outRight); };
                    runFilter (filterStages, shifted, b.outL + offset, b.outR + offset, segment.length);
                }
            };
            const auto keepCoefficients = [&]
            {
                for (int j = 0; j < b.numSegments; ++j)
                    takeCoefficients (b.segments[j]);
            };

            // The recursive stages keep their state in locals for the chunk:
            // the output arrays could otherwise alias the voice's fields.
            if (useDcBlocker)
            {
                // The factor follows the pitch: one value while it holds still,
                // otherwise one per sample (worked out in a vector loop).
                if (steady)
                {
                    if (b.f[0] != dcFrequency)
                    {
                        dcFrequency = b.f[0];
                        dcCoef = (float) expPrecise ((double) (-twoPi * 0.5f * dcFrequency / sampleRate));
                    }

                    std::fill (b.dcCoef, b.dcCoef + len, dcCoef);
                }
                else
                {
                    const F4 rate = splat (sampleRate);
                    for (int k = 0; k < len; k += blockLength)
                    {
                        for (int i = k; i < k + blockLength; i += 4)
                            store (b.dcCoef + i, splat (-twoPi * 0.5f) * load (b.f + i) / rate);
                        Lanes::exp (b.dcCoef + k, b.dcCoef + k);
                    }

                    dcFrequency = -1.0f;
                }

                float inL = dcIn[0], inR = dcIn[1], yL = dcOut[0], yR = dcOut[1];
                const auto dcBlock = [&] (int k, float& outLeft, float& outRight)
                {
                    const float xL = b.outL[k], xR = b.outR[k];
                    yL = (xL + yL - inL) * b.dcCoef[k];
                    yR = (xR + yR - inR) * b.dcCoef[k];
                    inL = xL;
                    inR = xR;
                    outLeft = yL;
                    outRight = yR;
                };

                // With the filter on, the blocker feeds it sample by sample in
                // one loop: the two recursions then run alongside each other.
                if (useFilter)
                {
                    filterChunk (dcBlock);
                }
                else
                {
                    for (int k = 0; k < len; ++k)
                        dcBlock (k, b.outL[k], b.outR[k]);
                    keepCoefficients();
                }

                dcIn[0] = inL;
                dcIn[1] = inR;
                dcOut[0] = yL;
                dcOut[1] = yR;
            }
            else if (useFilter)
            {
                const auto plain = [&b] (int k, float& outLeft, float& outRight)
                {
                    outLeft = b.outL[k];
                    outRight = b.outR[k];
                };
                filterChunk (plain);
            }
            else
            {
                keepCoefficients();
            }

            if (useSub)
            {
                for (int k = 0; k < len; ++k)
                {
                    b.outL[k] += b.sub[k];
                    b.outR[k] += b.sub[k];
                }
            }

            for (int k = 0; k < len; ++k)
            {
                left[done + k] += b.amp[k] * velGain * b.outL[k];
                right[done + k] += b.amp[k] * velGain * b.outR[k];
            }
        }

        done += len;

        // Once the amplitude envelope is idle the voice adds nothing; stopping
        // here keeps its state independent of where the block was split.
        if (len < room)
            break;
    }

    for (int j = 0; j < unison.count; ++j)
        unisonPhase[j] = bank.phase[j];

    for (int j = 0; j < 3; ++j)
        osc2Phase[j] = bank.phase[PhaseBank::osc2Lane + j];

    subPhase = bank.phase[bank.subLane];
    fmPhase = bank.phase[bank.fmLane];
    fm2Phase = bank.phase[bank.fm2Lane];

    // A state that is not finite would sound (or poison the chain) for as
    // long as the note lasts: the voice stops instead.
    if (! stateIsFinite())
        reset();
}

bool SynthVoice::stateIsFinite() const noexcept
{
    auto finite = std::isfinite (frequency) && std::isfinite (targetFrequency) && std::isfinite (glideCoef)
                  && std::isfinite (subPhase) && std::isfinite (fmPhase) && std::isfinite (fm2Phase)
                  && std::isfinite (vibratoPhase) && std::isfinite (noteTime) && std::isfinite (pitchEnvLevel)
                  && std::isfinite (fmEnvLevel) && std::isfinite (ampEnv.level) && std::isfinite (filterEnv.level);

    for (int j = 0; j < 9; ++j)
        finite = finite && std::isfinite (unisonPhase[j]) && std::isfinite (osc2Phase[j]);

    for (const auto& stage : filterStages)
        finite = finite && std::isfinite (stage.s1) && std::isfinite (stage.s2);

    for (int c = 0; c < 2; ++c)
        finite = finite && std::isfinite (dcOut[c]) && std::isfinite (dcIn[c]);

    return finite;
}
} // namespace tv
