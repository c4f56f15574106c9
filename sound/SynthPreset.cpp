/*
 * Holds the factory sounds as constant tables and joins them into full preset records. The first
 * call of presetTable walks the oscillator, filter, envelope, motion and effect tables in step and
 * packs row i of each into one SynthPreset; later calls return the same vector. The extras table
 * stays apart and is read through presetExtras with the same index. Row order is therefore the one
 * link between all the tables: adding, removing or moving a preset means the same change at the
 * same position in each.
 */
#include "sound/SynthPreset.h"

#include <array>
#include <cstddef>

namespace tv
{
namespace
{
// The preset data is kept as five tables of 15 rows, one row per preset, so
// that each column group reads like the sound designer's sheet.

struct OscRow
{
    // Points at a string literal, so copies of a preset can share the pointer for the life of the
    // program.
    const char* name;
    // The voice clamps unison to 1..9, and a wave code outside 0..4 makes that oscillator silent.
    int32_t category, osc1Wave, unison;
    // With detune at 0.5, a unisonDetune of 0.52 puts the outermost copies at 58 × 0.52, about 30
    // cents either side. With unison 1 the voice ignores detune and spread and sits in the centre.
    float unisonDetune, stereoSpread, osc1Level;
    int32_t osc1Octave, osc2Wave;
    float osc2Level;
    int32_t osc2Octave;
    float osc2Detune;
};

struct FilterRow
{
    // The modulation index reaches the sound through wave code 4 alone, so fmDepth does nothing in
    // a row whose oscillators use other waves.
    float subLevel, noiseLevel, fmFreqRatio, fmDepth, fmDecay, cutoff, resonance, filterEnvAmount, keyTrack;
};

struct EnvRow
{
    float filterAttack, filterDecay, filterSustain, filterRelease, ampAttack, ampDecay, ampSustain, ampRelease;
};

struct MotionRow
{
    bool glide;
    float glideTime, vibratoRate, vibratoDepth, pitchEnvSemis, pitchEnvDecay;
};

struct FxRow
{
    float width, defaultDelay, defaultReverb, reverbSize, defaultPump, defaultGlue, outputLevel;
};

// A table with more rows than this fails to compile, but one with fewer still builds and fills the
// rest with zeros, which in oscRows means a null name.
constexpr int numPresets = 15;

// clang-format off
constexpr std::array<OscRow, numPresets> oscRows {{
    // name                  cat wave uni  detune spread lvl1  oct1 wave2 lvl2  oct2 det2
    { "Platinum Supersaw",   0,  0,   9,   0.52f, 1.0f,  1.0f, 0,   0,    0.38f, 1,  0.2f  },
    { "Heartbreak Wall",     0,  0,   9,   0.62f, 1.0f,  1.0f, 0,   0,    0.45f, 1,  0.25f },
    { "Hyper Saws",          0,  0,   9,   0.85f, 1.0f,  1.0f, 0,   1,    0.3f,  1,  0.35f },
    { "Future Chop Chords",  0,  0,   7,   0.45f, 0.9f,  1.0f, 0,   1,    0.4f,  0,  0.15f },
    { "Glass Chords",        0,  0,   7,   0.4f,  1.0f,  0.8f, 0,   4,    0.55f, 1,  0.0f  },
    { "Future Pluck",        1,  0,   5,   0.34f, 0.9f,  1.0f, 0,   1,    0.35f, 1,  0.1f  },
    { "Crystal Pluck",       1,  1,   3,   0.15f, 0.8f,  0.8f, 1,   2,    0.7f,  2,  0.0f  },
    { "Kawaii Pluck",        1,  1,   1,   0.0f,  0.0f,  0.9f, 1,   2,    0.6f,  1,  0.0f  },
    { "Bell Pluck",          1,  4,   1,   0.0f,  0.0f,  1.0f, 1,   4,    0.4f,  2,  0.08f },
    { "Supersaw Lead",       2,  0,   7,   0.4f,  0.7f,  1.0f, 0,   0,    0.4f,  1,  0.15f },
    { "Chip Square Lead",    2,  1,   2,   0.1f,  0.4f,  1.0f, 0,   1,    0.3f,  1,  0.05f },
    { "Soft Sine Lead",      2,  2,   1,   0.0f,  0.0f,  1.0f, 0,   3,    0.45f, 1,  0.0f  },
    { "Dreamy Pad",          3,  0,   7,   0.38f, 1.0f,  0.9f, 0,   3,    0.5f,  1,  0.15f },
    { "Warm Keys",           3,  4,   1,   0.0f,  0.0f,  1.0f, 0,   2,    0.35f, 1,  0.0f  },
    { "Dark Choir Pad",      3,  0,   5,   0.3f,  1.0f,  0.8f, 0,   1,    0.3f,  0,  0.1f  },
}};

// The envelope amount is multiplied by up to 4 at full velocity before it becomes an exponent. For
// cutoff 900 and amount 3.6, note 60 at velocity 1 and neutral tone starts from 900 × 1.25 = 1125
// Hz; at envelope level 0.25 that is raised by 2^3.6 to about 13.6 kHz, and higher levels soon
// meet the clamp at 0.45 of the sample rate. The filter is bypassed when cutoff is 15000 or more
// and the amount is 0.
constexpr std::array<FilterRow, numPresets> filterRows {{
    // sub    noise  fmRatio fmDepth fmDecay cutoff    reso   envAmt keyTrack
    { 0.22f,  0.0f,  1.0f,   0.0f,   0.2f,   10500.0f, 0.12f, 0.6f,  0.2f },
    { 0.25f,  0.02f, 1.0f,   0.0f,   0.2f,   7600.0f,  0.1f,  0.4f,  0.2f },
    { 0.18f,  0.03f, 1.0f,   0.0f,   0.2f,   13000.0f, 0.05f, 0.3f,  0.1f },
    { 0.2f,   0.0f,  1.0f,   0.0f,   0.2f,   3200.0f,  0.18f, 2.0f,  0.3f },
    { 0.1f,   0.0f,  3.0f,   1.2f,   0.6f,   8000.0f,  0.08f, 0.5f,  0.1f },
    { 0.25f,  0.02f, 1.0f,   0.0f,   0.2f,   900.0f,   0.22f, 3.6f,  0.4f },
    { 0.0f,   0.0f,  1.0f,   0.0f,   0.2f,   1800.0f,  0.15f, 3.0f,  0.5f },
    { 0.0f,   0.0f,  1.0f,   0.0f,   0.2f,   2400.0f,  0.1f,  2.4f,  0.4f },
    { 0.0f,   0.0f,  3.5f,   2.2f,   0.35f,  14000.0f, 0.0f,  0.0f,  0.0f },
    { 0.3f,   0.0f,  1.0f,   0.0f,   0.2f,   6500.0f,  0.15f, 0.8f,  0.3f },
    { 0.2f,   0.0f,  1.0f,   0.0f,   0.2f,   7000.0f,  0.1f,  0.3f,  0.3f },
    { 0.0f,   0.0f,  1.0f,   0.0f,   0.2f,   9000.0f,  0.0f,  0.0f,  0.0f },
    { 0.15f,  0.04f, 1.0f,   0.0f,   0.2f,   2400.0f,  0.12f, 0.9f,  0.1f },
    { 0.1f,   0.0f,  1.0f,   1.6f,   0.9f,   6000.0f,  0.05f, 0.6f,  0.4f },
    { 0.25f,  0.06f, 1.0f,   0.0f,   0.2f,   1300.0f,  0.2f,  0.6f,  0.1f },
}};

// Where envAmt in filterRows is 0, the four filter columns here have no effect on the sound.
constexpr std::array<EnvRow, numPresets> envRows {{
    // fA      fD     fS     fR     aA      aD     aS     aR
    { 0.004f,  0.6f,  0.75f, 0.5f,  0.004f, 0.4f,  0.92f, 0.42f },
    { 0.05f,   1.2f,  0.85f, 0.8f,  0.025f, 0.5f,  0.95f, 0.7f  },
    { 0.002f,  0.4f,  0.9f,  0.4f,  0.002f, 0.3f,  0.95f, 0.35f },
    { 0.002f,  0.32f, 0.35f, 0.2f,  0.002f, 0.5f,  0.7f,  0.2f  },
    { 0.006f,  0.8f,  0.7f,  0.6f,  0.006f, 0.8f,  0.85f, 0.65f },
    { 0.001f,  0.28f, 0.0f,  0.25f, 0.001f, 0.55f, 0.0f,  0.3f  },
    { 0.001f,  0.18f, 0.0f,  0.2f,  0.001f, 0.35f, 0.0f,  0.3f  },
    { 0.001f,  0.15f, 0.0f,  0.15f, 0.001f, 0.22f, 0.0f,  0.18f },
    { 0.001f,  0.3f,  1.0f,  0.3f,  0.001f, 0.9f,  0.0f,  0.6f  },
    { 0.003f,  0.5f,  0.7f,  0.3f,  0.003f, 0.3f,  0.95f, 0.25f },
    { 0.002f,  0.4f,  0.9f,  0.2f,  0.002f, 0.2f,  0.92f, 0.15f },
    { 0.01f,   0.5f,  1.0f,  0.3f,  0.012f, 0.4f,  0.9f,  0.35f },
    { 0.9f,    1.8f,  0.7f,  1.5f,  0.7f,   1.0f,  1.0f,  1.6f  },
    { 0.001f,  1.2f,  0.3f,  0.4f,  0.002f, 2.2f,  0.25f, 0.4f  },
    { 0.6f,    2.0f,  0.8f,  1.2f,  0.45f,  1.0f,  1.0f,  1.4f  },
}};

// Vibrato is silent for the first 0.25 s of a note and reaches full depth at 0.75 s. A pitch
// envelope of 12 semitones with decay 0.025 starts an octave high and is about 4.4 semitones high
// after 25 ms; with 0 semitones its decay time does not matter.
constexpr std::array<MotionRow, numPresets> motionRows {{
    // glide  time    vibRate vibDepth pEnvSemis pEnvDecay
    { false,  0.0f,   5.0f,   0.0f,    0.0f,     0.1f   },
    { false,  0.0f,   5.0f,   0.0f,    0.0f,     0.1f   },
    { false,  0.0f,   5.0f,   0.0f,    0.0f,     0.1f   },
    { false,  0.0f,   5.0f,   0.0f,    0.0f,     0.1f   },
    { false,  0.0f,   5.0f,   0.0f,    0.0f,     0.1f   },
    { false,  0.0f,   5.0f,   0.0f,    0.0f,     0.1f   },
    { false,  0.0f,   5.0f,   0.0f,    0.0f,     0.1f   },
    { false,  0.0f,   5.0f,   0.0f,    12.0f,    0.025f },
    { false,  0.0f,   5.0f,   0.0f,    0.0f,     0.1f   },
    { true,   0.045f, 5.5f,   18.0f,   0.0f,     0.1f   },
    { true,   0.03f,  6.0f,   22.0f,   0.0f,     0.1f   },
    { true,   0.06f,  5.0f,   25.0f,   0.0f,     0.1f   },
    { false,  0.0f,   4.0f,   6.0f,    0.0f,     0.1f   },
    { false,  0.0f,   5.0f,   0.0f,    0.0f,     0.1f   },
    { false,  0.0f,   4.0f,   8.0f,    0.0f,     0.1f   },
}};

// Width and size belong to the preset itself, while delay, reverb, pump and glue are starting
// values for parameters.
constexpr std::array<FxRow, numPresets> fxRows {{
    // width  delay  reverb size   pump  glue   output
    { 0.15f,  0.12f, 0.3f,  0.62f, 0.0f, 0.45f, 0.95f },
    { 0.25f,  0.18f, 0.45f, 0.78f, 0.0f, 0.4f,  0.95f },
    { 0.1f,   0.1f,  0.25f, 0.55f, 0.0f, 0.55f, 0.92f },
    { 0.2f,   0.2f,  0.3f,  0.6f,  0.0f, 0.5f,  1.0f  },
    { 0.35f,  0.22f, 0.5f,  0.8f,  0.0f, 0.35f, 0.95f },
    { 0.15f,  0.3f,  0.32f, 0.55f, 0.0f, 0.45f, 1.05f },
    { 0.2f,   0.35f, 0.4f,  0.6f,  0.0f, 0.35f, 1.1f  },
    { 0.1f,   0.45f, 0.3f,  0.5f,  0.0f, 0.3f,  1.1f  },
    { 0.15f,  0.35f, 0.45f, 0.7f,  0.0f, 0.25f, 0.95f },
    { 0.1f,   0.28f, 0.3f,  0.55f, 0.0f, 0.45f, 1.1f  },
    { 0.0f,   0.25f, 0.22f, 0.45f, 0.0f, 0.4f,  1.0f  },
    { 0.15f,  0.35f, 0.4f,  0.65f, 0.0f, 0.3f,  1.15f },
    { 0.45f,  0.1f,  0.6f,  0.9f,  0.0f, 0.3f,  1.0f  },
    { 0.4f,   0.12f, 0.35f, 0.6f,  0.0f, 0.4f,  0.75f },
    { 0.5f,   0.15f, 0.7f,  0.95f, 0.0f, 0.3f,  1.0f  },
}};

// A drive of 0.15 gives the voice a gain of 1 + 2.5 × 0.15 = 1.375 into the saturator and divides
// by tanh(1.375), about 0.88, afterwards; a drive of 0 skips that stage.
constexpr std::array<PresetExtras, numPresets> extrasRows {{
    // drive  defaultOtt highShelfDb lowMidCutDb
    { 0.15f,  0.35f,     2.5f,       2.0f },
    { 0.2f,   0.4f,      2.0f,       2.5f },
    { 0.3f,   0.45f,     3.0f,       2.0f },
    { 0.25f,  0.5f,      2.5f,       2.0f },
    { 0.1f,   0.3f,      3.0f,       1.5f },
    { 0.2f,   0.45f,     2.5f,       1.5f },
    { 0.0f,   0.35f,     3.0f,       1.0f },
    { 0.0f,   0.3f,      2.0f,       1.0f },
    { 0.0f,   0.25f,     2.0f,       0.5f },
    { 0.25f,  0.35f,     2.0f,       1.5f },
    { 0.1f,   0.2f,      1.0f,       1.0f },
    { 0.0f,   0.15f,     1.0f,       0.0f },
    { 0.1f,   0.25f,     2.0f,       2.0f },
    { 0.15f,  0.1f,      0.0f,       1.5f },
    { 0.1f,   0.2f,      1.0f,       2.5f },
}};
// clang-format on

SynthPreset makePreset (const OscRow& o, const FilterRow& f, const EnvRow& e, const MotionRow& m, const FxRow& x)
{
    // The values are matched to SynthPreset by position, so this list must follow the field order
    // of that struct exactly. Two swapped floats would still compile and quietly change the sound.
    return SynthPreset { o.name, o.category, o.osc1Wave, o.unison, o.unisonDetune, o.stereoSpread, o.osc1Level,
                         o.osc1Octave, o.osc2Wave, o.osc2Level, o.osc2Octave, o.osc2Detune,
                         f.subLevel, f.noiseLevel, f.fmFreqRatio, f.fmDepth, f.fmDecay,
                         f.cutoff, f.resonance, f.filterEnvAmount, f.keyTrack,
                         e.filterAttack, e.filterDecay, e.filterSustain, e.filterRelease,
                         e.ampAttack, e.ampDecay, e.ampSustain, e.ampRelease,
                         m.glide, m.glideTime, m.vibratoRate, m.vibratoDepth, m.pitchEnvSemis, m.pitchEnvDecay,
                         x.width, x.defaultDelay, x.defaultReverb, x.reverbSize, x.defaultPump, x.defaultGlue,
                         x.outputLevel };
}
} // namespace

const std::vector<SynthPreset>& presetTable()
{
    // A function-local static is initialised once even when several threads arrive together. That
    // first call allocates, so it must happen before the audio thread needs the table.
    static const std::vector<SynthPreset> table = []
    {
        std::vector<SynthPreset> presets;
        presets.reserve (numPresets);

        for (std::size_t i = 0; i < (std::size_t) numPresets; ++i)
            presets.push_back (makePreset (oscRows[i], filterRows[i], envRows[i], motionRows[i], fxRows[i]));

        return presets;
    }();

    return table;
}

const PresetExtras& presetExtras (int32_t index)
{
    // The clamp comes before the cast to size_t, which would turn -1 into a huge index.
    if (index < 0)
        index = 0;

    // Index 15 becomes 14, the last row.
    if (index >= numPresets)
        index = numPresets - 1;

    return extrasRows[(std::size_t) index];
}
} // namespace tv
