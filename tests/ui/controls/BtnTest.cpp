// The button's mouse handling as one table of synthetic event sequences, and
// what its looks paint.

#include "ui/controls/Btn.h"
#include "ui/PixelDifference.h"

#include <gtest/gtest.h>

namespace
{
// Each value names the handler that Harness::run calls directly. No JUCE event dispatch or hit
// testing takes part, so an event can lie outside the button and an up can come without a down.
enum class Ev
{
    enter,
    exit,
    down,
    drag,
    up
};

struct Step
{
    Ev event;
    float x, y;
};

/** A 100 × 42 button fed synthetic mouse events, counting its callbacks. */
struct Harness
{
    // The callbacks capture this, so a harness must stay where it was built. Without withDrag,
    // onDrag stays empty and the button has nothing to hand a drag to.
    explicit Harness (bool withDrag, bool enabled = true)
    {
        button.setBounds (0, 0, 100, 42);
        button.enabled = enabled;
        button.onClick = [this] { ++clicks; };
        if (withDrag)
            button.onDrag = [this] { ++drags; };
    }

    void run (const std::vector<Step>& steps)
    {
        for (const auto& s : steps)
        {
            // Stored before the event is built, because event() passes downAt on as the mouse-down
            // position; a down must carry its own point, not that of the press before.
            if (s.event == Ev::down)
                downAt = { s.x, s.y };
            // The dragged flag is true for a drag and for an up that follows one. A down gets
            // false even if moved is still set from a press whose release was lost.
            const auto e = event ({ s.x, s.y }, s.event == Ev::drag || (s.event == Ev::up && moved));
            switch (s.event)
            {
                case Ev::enter: button.mouseEnter (e); break;
                case Ev::exit: button.mouseExit (e); break;
                // Cleared on the down rather than on the up, so that a sequence without its up
                // cannot mark the next click as dragged.
                case Ev::down: moved = false; button.mouseDown (e); break;
                case Ev::drag: moved = true; button.mouseDrag (e); break;
                case Ev::up: button.mouseUp (e); break;
            }
        }
    }

    juce::MouseEvent event (juce::Point<float> at, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &button, &button,
                                 now, downAt, now, 1, dragged);
    }

    // Declared before the button, which takes its address: members are built in this order and
    // destroyed in reverse.
    tvui::Palette palette;
    tvui::Btn button { &palette, "MIDI", 0 };
    juce::Point<float> downAt;
    bool moved = false;
    int clicks = 0, drags = 0;
};

TEST (Btn, MouseSequences)
{
    struct Row
    {
        const char* name;
        bool withDrag, enabled;
        std::vector<Step> steps;
        int clicks, drags;
    };
    // The rows pin the limit between a click and a drag: from x = 10, 16 is 6 pixels and clicks,
    // 17 is 7 pixels and calls onDrag. Coming back to 12 neither undoes that nor calls it again.
    // The release point is rounded before it is tested: 99.4 becomes 99 and is inside a width of
    // 100, 99.6 becomes 100 and is not.
    const Row rows[] = {
        { "click inside", true, true, { { Ev::down, 10, 10 }, { Ev::up, 10, 10 } }, 1, 0 },
        { "6 pixel drag still clicks", true, true,
          { { Ev::down, 10, 10 }, { Ev::drag, 16, 10 }, { Ev::up, 16, 10 } }, 1, 0 },
        { "7 pixel drag hands over once, no click", true, true,
          { { Ev::down, 10, 10 }, { Ev::drag, 17, 10 }, { Ev::drag, 40, 20 }, { Ev::drag, 12, 10 }, { Ev::up, 12, 10 } },
          0, 1 },
        { "7 pixel drag without onDrag clicks", false, true,
          { { Ev::down, 10, 10 }, { Ev::drag, 17, 10 }, { Ev::up, 17, 10 } }, 1, 0 },
        { "release outside", true, true, { { Ev::down, 10, 10 }, { Ev::up, 150, 10 } }, 0, 0 },
        { "release on the right edge", false, true, { { Ev::down, 96, 10 }, { Ev::up, 100, 10 } }, 0, 0 },
        { "release on the bottom edge", false, true, { { Ev::down, 10, 38 }, { Ev::up, 10, 42 } }, 0, 0 },
        { "release just inside the corner", false, true, { { Ev::down, 96, 38 }, { Ev::up, 99.4f, 41.4f } }, 1, 0 },
        { "release rounds onto the edge", false, true, { { Ev::down, 96, 38 }, { Ev::up, 99.6f, 10 } }, 0, 0 },
        { "disabled never clicks", true, false, { { Ev::down, 10, 10 }, { Ev::up, 10, 10 } }, 0, 0 },
        { "disabled still hands over a drag", true, false,
          { { Ev::down, 10, 10 }, { Ev::drag, 30, 10 }, { Ev::up, 30, 10 } }, 0, 1 },
        { "a lost release does not swallow the next click", true, true,
          { { Ev::down, 10, 10 }, { Ev::drag, 30, 10 }, { Ev::down, 10, 10 }, { Ev::up, 10, 10 } }, 1, 1 },
        { "up without down", true, true, { { Ev::up, 10, 10 } }, 0, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        Harness h (row.withDrag, row.enabled);
        h.run (row.steps);
        EXPECT_EQ (h.clicks, row.clicks);
        EXPECT_EQ (h.drags, row.drags);
        // Each row ends in an up, and after it neither flag may remain set, whether the release
        // lay outside, followed a drag or had no down.
        EXPECT_FALSE (h.button.pressed);
        EXPECT_FALSE (h.button.dragStarted);
    }
}

TEST (Btn, DisabledButtonTracksHoverAndPress)
{
    Harness h (false, false);
    h.run ({ { Ev::enter, 5, 5 } });
    EXPECT_TRUE (h.button.hover);
    h.run ({ { Ev::down, 5, 5 } });
    EXPECT_TRUE (h.button.pressed);
    h.run ({ { Ev::up, 5, 5 }, { Ev::exit, 200, 5 } });
    EXPECT_FALSE (h.button.pressed);
    EXPECT_FALSE (h.button.hover);
    EXPECT_EQ (h.clicks, 0);
}

/** The button painted onto the window background colour. */
juce::Image paintButton (tvui::Btn& b)
{
    juce::Image image (juce::Image::ARGB, b.getWidth(), b.getHeight(), true);
    juce::Graphics g (image);
    // The opaque fill comes first, so that where the button paints nothing the picture reads
    // exactly palette->bg, which the check on the inactive text button needs.
    g.fillAll (b.palette->bg);
    b.paintEntireComponent (g, false);
    return image;
}

struct Looks
{
    Looks()
    {
        palette.accentTexture = juce::Image (juce::Image::RGB, 500, 90, false);
        juce::Graphics g (palette.accentTexture);
        g.setGradientFill (juce::ColourGradient (juce::Colours::orange, 0, 0, juce::Colours::purple, 500, 90, false));
        g.fillAll();
    }

    // The kinds used below are 0 for outline, 1 for primary and 2 for text. The button points at
    // this object's palette, so it must not outlive the Looks.
    std::unique_ptr<tvui::Btn> make (const juce::String& label, int kind, int icon = 0, bool active = false)
    {
        auto b = std::make_unique<tvui::Btn> (&palette, label, kind);
        b->setBounds (0, 0, 96, 42);
        b->icon = icon;
        b->active = active;
        return b;
    }

    tvui::Palette palette;
};

TEST (Btn, LooksFollowKindActiveAndIcon)
{
    Looks looks;

    // An icon-only button with icon 0 paints only its background.
    auto none = looks.make ({}, 0, 0);
    auto unknown = looks.make ({}, 0, 13);
    auto undo = looks.make ({}, 0, 1);
    EXPECT_TRUE (samePixels (paintButton (*none), paintButton (*unknown)));
    EXPECT_FALSE (samePixels (paintButton (*none), paintButton (*undo)));
    EXPECT_EQ (paintButton (*none).getPixelAt (48, 21), looks.palette.panel);

    // Active text and outline buttons are the same pill.
    auto activeText = looks.make ("75%", 2, 0, true);
    auto activeOutline = looks.make ("75%", 0, 0, true);
    EXPECT_TRUE (samePixels (paintButton (*activeText), paintButton (*activeOutline)));
    // Guards the line above: without active the text button looks different, so the match comes
    // from the active state.
    EXPECT_FALSE (samePixels (paintButton (*activeText), paintButton (*looks.make ("75%", 2))));

    // The primary button ignores active.
    EXPECT_TRUE (samePixels (paintButton (*looks.make ("NEW CHORDS", 1, 0, true)),
                             paintButton (*looks.make ("NEW CHORDS", 1, 0, false))));

    // An inactive text button has no background.
    EXPECT_EQ (paintButton (*looks.make ("75%", 2)).getPixelAt (3, 21), looks.palette.bg);
}

TEST (Btn, DisabledButtonIsDrawnAtAThirdOfItsStrength)
{
    Looks looks;
    for (const bool active : { false, true })
    {
        SCOPED_TRACE (active);
        auto b = looks.make ("PLAY", 0, 2, active);
        const auto enabled = paintButton (*b).getPixelAt (10, 21);
        b->enabled = false;
        const auto dimmed = paintButton (*b).getPixelAt (10, 21);
        // The dimmed pixel lies 35% of the way from the background to the enabled colour: a
        // channel at 20 behind one at 120 gives 20 + 0.35 × 100 = 55. The tolerance of 2 leaves
        // room for rounding.
        const auto expected = looks.palette.bg.interpolatedWith (enabled, 0.35f);
        EXPECT_NEAR (dimmed.getRed(), expected.getRed(), 2);
        EXPECT_NEAR (dimmed.getGreen(), expected.getGreen(), 2);
        EXPECT_NEAR (dimmed.getBlue(), expected.getBlue(), 2);
    }
}
} // namespace
