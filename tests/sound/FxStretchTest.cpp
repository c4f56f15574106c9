#include "sound/FxTestSignals.h"
#include "sound/MultibandComp.h"
#include "sound/PingPongDelay.h"
#include "sound/ReverbUnit.h"
#include "sound/SynthPreset.h"
#include "sound/ToneEq.h"
#include "sound/WidthChorus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace tv
{
namespace
{
using test::StereoSignal;

/** The five units in chain order with fixed amounts, as the engine runs them. */
struct Chain
{
    ToneEq toneEq;
    MultibandComp multiband;
    WidthChorus width;
    PingPongDelay delay;
    ReverbUnit reverb;

    explicit Chain (double sampleRate)
    {
        toneEq.prepare (sampleRate);
        toneEq.selectPreset (4);
        multiband.prepare (sampleRate);
        width.prepare (sampleRate);
        delay.prepare (sampleRate);
        reverb.prepare (sampleRate);
    }
};

using Stage = std::function<void (Chain&, float*, float*, int)>;

struct StageCase
{
    const char* name;
    Stage run;
};

const StageCase stages[] = {
    { "tone eq", [] (Chain& c, float* l, float* r, int n) { c.toneEq.process (l, r, n); } },
    { "multiband", [] (Chain& c, float* l, float* r, int n) { c.multiband.process (l, r, n, 0.6f); } },
    { "width", [] (Chain& c, float* l, float* r, int n) { c.width.process (l, r, n, 0.35f); } },
    { "delay", [] (Chain& c, float* l, float* r, int n) { c.delay.process (l, r, n, 0.7f * 0.22f, 0.01); } },
    { "reverb", [] (Chain& c, float* l, float* r, int n) { c.reverb.process (l, r, n, 0.5f, 0.8f); } },
    { "whole chain", [] (Chain& c, float* l, float* r, int n)
      {
          c.toneEq.process (l, r, n);
          c.multiband.process (l, r, n, 0.6f);
          c.width.process (l, r, n, 0.35f);
          c.delay.process (l, r, n, 0.7f * 0.22f, 0.01);
          c.reverb.process (l, r, n, 0.5f, 0.8f);
      } },
};
} // namespace

TEST (EffectStretches, SplitAtEventsSoundsLikeOneCall)
{
    // The engine renders between MIDI events, down to single samples; each
    // unit keeps its state in members, so splitting a block changes nothing.
    const auto sr = 48000.0;
    const auto input = test::makeMusicLikeSignal (6000, sr);

    for (const auto& stage : stages)
    {
        SCOPED_TRACE (stage.name);
        Chain whole (sr), split (sr);

        auto a = input;
        stage.run (whole, a.left.data(), a.right.data(), a.size());

        auto b = input;
        int offset = 0;
        for (auto n : { 1, 7, 0, 16, 13, 512 })
        {
            stage.run (split, b.left.data() + offset, b.right.data() + offset, n);
            offset += n;
        }
        stage.run (split, b.left.data() + offset, b.right.data() + offset, b.size() - offset);

        EXPECT_EQ (a, b);
        EXPECT_NE (a, input);
    }
}
} // namespace tv

namespace tv
{
TEST (EffectStretches, AUnitFedAValueThatIsNotFiniteRecovers)
{
    // One bad sample must not silence (or poison) a unit for good: every
    // unit, and the chain, gives finite sound again once its input is finite,
    // at the latest after the longest echo has come round.
    const auto sr = 48000.0;
    const auto music = test::makeMusicLikeSignal (512, sr);

    for (const auto& stage : stages)
    {
        for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        {
            SCOPED_TRACE (std::string (stage.name) + (std::isnan (bad) ? " NaN" : " inf"));
            Chain chain (sr);

            auto poisoned = music;
            poisoned.left[100] = bad;
            stage.run (chain, poisoned.left.data(), poisoned.right.data(), poisoned.size());

            bool finite = true;
            for (int block = 0; block < 400; ++block) // a little over 4 s
            {
                auto b = music;
                stage.run (chain, b.left.data(), b.right.data(), b.size());
                if (block >= 300)
                    for (int i = 0; i < b.size(); ++i)
                        finite = finite && std::isfinite (b.left[(size_t) i]) && std::isfinite (b.right[(size_t) i]);
            }

            EXPECT_TRUE (finite);
        }
    }
}
} // namespace tv
