#include "sound/FxTestSignals.h"
#include "sound/MultibandComp.h"
#include "sound/PingPongDelay.h"
#include "sound/ReverbUnit.h"
#include "sound/SynthPreset.h"
#include "sound/ToneEq.h"
#include "sound/WidthChorus.h"

#include <gtest/gtest.h>

#include <functional>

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
