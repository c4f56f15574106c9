#pragma once

namespace tvui
{
/** When the editor's animation ticks: 30 times a second, on the display's
    vertical blanks while they come at least that often (a tick falls on the
    first blank within a few ms of its time, so that what the tick repaints
    is painted in the same message and the ticks keep 30 a second at any
    blank rate), and on a timer of its own otherwise (no window yet, a
    display slower than 30 Hz, or blanks that stopped). While the blanks
    tick, the timer only watches that they keep coming. Pure arithmetic on
    millisecond times; message thread. */
class TickClock
{
public:
    static constexpr double tickPeriodMs = 1000.0 / 30.0, earlyToleranceMs = 4.0;
    /** The timer's period while the blanks tick: about how long they may
        stop before it takes over. */
    static constexpr int watchPeriodMs = 250;

    /** Whether the blank at nowMs ticks. */
    bool onBlank (double nowMs)
    {
        const auto sinceLast = nowMs - lastBlankMs;
        lastBlankMs = nowMs;
        if (sinceLast > tickPeriodMs + earlyToleranceMs)
        {
            // Too far apart (or the first after a pause) to keep the ticks.
            blanksTick = false;
            return false;
        }
        blanksTick = true;
        if (nowMs + earlyToleranceMs < nextTickMs)
            return false;
        advance (nowMs);
        return true;
    }

    /** Whether the timer's call at nowMs ticks: always, unless the blanks
        are ticking and the last one is recent. */
    bool onTimer (double nowMs)
    {
        if (blanksTick && nowMs - lastBlankMs < 2.0 * tickPeriodMs)
            return false;
        blanksTick = false;
        advance (nowMs);
        return true;
    }

    /** The timer's period for now, in ms. */
    int timerPeriodMs() const noexcept { return blanksTick ? watchPeriodMs : timerTickMs; }

    /** The timer's period while it ticks: what startTimerHz (30) gives. */
    static constexpr int timerTickMs = 1000 / 30;

private:
    void advance (double nowMs)
    {
        // A tick that fell behind its schedule by more than a tick (a long
        // message, a stalled display) starts the schedule afresh rather than
        // catching up, and so does one run ahead of it (ticks asked for
        // directly, one after the other).
        const auto scheduled = nextTickMs + tickPeriodMs;
        const bool onSchedule = scheduled >= nowMs && scheduled <= nowMs + tickPeriodMs + earlyToleranceMs;
        nextTickMs = onSchedule ? scheduled : nowMs + tickPeriodMs;
    }

    double nextTickMs = 0.0, lastBlankMs = -1.0e9;
    bool blanksTick = false;
};
} // namespace tvui
