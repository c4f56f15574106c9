// When the editor ticks: on blanks of any rate from 30 Hz up, 30 a second
// and never two close together; on the timer where blanks are too slow,
// missing or stop; every direct call a tick.

#include "ui/TickClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using tvui::TickClock;

struct Run
{
    std::vector<double> ticks;
    int lastTimerPeriod = 0;
};

/** Blanks every blankMs (with a little lateness) and the timer at whatever
    period the clock asks for, for seconds. */
Run drive (TickClock& clock, double blankMs, double fromMs, double seconds)
{
    Run run;
    double nextBlank = fromMs, nextTimer = fromMs + TickClock::timerTickMs;
    const double end = fromMs + seconds * 1000.0;
    int n = 0;
    while (true)
    {
        const bool blankFirst = blankMs > 0.0 && nextBlank <= nextTimer;
        const double now = blankFirst ? nextBlank : nextTimer;
        if (now >= end)
            break;
        if (blankFirst)
        {
            if (clock.onBlank (now + 0.7 * (double) (n++ % 3)))
                run.ticks.push_back (now);
            nextBlank += blankMs;
        }
        else
        {
            if (clock.onTimer (now))
                run.ticks.push_back (now);
            nextTimer = now + clock.timerPeriodMs();
        }
    }
    run.lastTimerPeriod = clock.timerPeriodMs();
    return run;
}

TEST (TickClock, BlanksOfAnyRateFromThirtyHertzUpTickThirtyASecond)
{
    for (const double hz : { 30.0, 48.0, 60.0, 75.0, 100.0, 120.0, 144.0, 240.0 })
    {
        TickClock clock;
        const auto run = drive (clock, 1000.0 / hz, 1000.0, 10.0);
        EXPECT_NEAR ((double) run.ticks.size(), 300.0, 3.0) << hz << " Hz";
        for (size_t i = 2; i < run.ticks.size(); ++i)
        {
            const auto gap = run.ticks[i] - run.ticks[i - 1];
            EXPECT_GT (gap, TickClock::tickPeriodMs - 1000.0 / hz - TickClock::earlyToleranceMs) << hz << " Hz";
            EXPECT_LT (gap, TickClock::tickPeriodMs + 1000.0 / hz + 2.0) << hz << " Hz";
        }
        // The timer only watches.
        EXPECT_EQ (run.lastTimerPeriod, TickClock::watchPeriodMs) << hz << " Hz";
    }
}

TEST (TickClock, TheTimerTicksWhenBlanksAreTooSlowMissingOrStop)
{
    {
        TickClock clock; // a 24 Hz display
        const auto run = drive (clock, 1000.0 / 24.0, 1000.0, 10.0);
        EXPECT_NEAR ((double) run.ticks.size(), 10000.0 / TickClock::timerTickMs, 4.0);
        EXPECT_EQ (run.lastTimerPeriod, TickClock::timerTickMs);
    }
    {
        TickClock clock; // no window: no blanks at all
        const auto run = drive (clock, 0.0, 1000.0, 10.0);
        EXPECT_NEAR ((double) run.ticks.size(), 10000.0 / TickClock::timerTickMs, 1.0);
    }
    {
        TickClock clock; // blanks for 5 s, then none (the window left the screen)
        const auto blanks = drive (clock, 10.0, 1000.0, 5.0);
        const auto after = drive (clock, 0.0, 6000.0, 5.0);
        ASSERT_FALSE (after.ticks.empty());
        EXPECT_LE (after.ticks.front() - blanks.ticks.back(), TickClock::watchPeriodMs + 2.0 * TickClock::tickPeriodMs);
        EXPECT_NEAR ((double) after.ticks.size(), 5000.0 / TickClock::timerTickMs, 10.0);
        EXPECT_EQ (after.lastTimerPeriod, TickClock::timerTickMs);

        // and back on screen: the blanks take over again.
        const auto again = drive (clock, 10.0, 11000.0, 5.0);
        EXPECT_NEAR ((double) again.ticks.size(), 150.0, 3.0);
        EXPECT_EQ (again.lastTimerPeriod, TickClock::watchPeriodMs);
    }
}

TEST (TickClock, EveryTimerCallIsATickWithoutBlanksEvenBackToBack)
{
    TickClock clock;
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE (clock.onTimer (500.0)) << i;
    // The schedule did not run off ahead: blanks that come now tick at once.
    EXPECT_FALSE (clock.onBlank (600.0)); // the first blank only shows they come
    int ticks = 0;
    for (double t = 610.0; t < 700.0; t += 10.0)
        ticks += clock.onBlank (t) ? 1 : 0;
    EXPECT_GE (ticks, 2);
}
} // namespace
