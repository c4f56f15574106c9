#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace uitest
{
/** Plays a mouse on a component tree the way JUCE's own dispatch would,
    without a window (there is none in a headless run): the component under
    a point gets enter, exit and move; the component pressed gets every drag
    and the release, wherever the pointer is let go; positions reach each
    component in its own coordinates, through any transforms (the editor
    scales its content). Points are given in the root's coordinates.
    Message thread. */
class PointerDriver
{
public:
    explicit PointerDriver (juce::Component& rootToUse) : root (rootToUse) {}

    /** Moves the pointer without a button held. */
    void move (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        auto* target = targetAt (p);
        if (target != hovered.getComponent())
        {
            if (auto* old = hovered.getComponent())
                old->mouseExit (eventFor (*old, p, mods, false));
            hovered = target;
            if (target != nullptr)
                target->mouseEnter (eventFor (*target, p, mods, false));
        }

        if (target != nullptr)
            target->mouseMove (eventFor (*target, p, mods, false));
    }

    /** Presses the left button at p (moving there first). */
    void press (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        move (p, mods);
        pressed = targetAt (p);
        pressPoint = p;
        pressTime = juce::Time::getCurrentTime();
        if (auto* target = pressed.getComponent())
            target->mouseDown (eventFor (*target, p, withButton (mods), false));
    }

    /** Drags the held button to p; the pressed component gets it. */
    void drag (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        dragged = true;
        if (auto* target = pressed.getComponent())
            target->mouseDrag (eventFor (*target, p, withButton (mods), true));
    }

    /** Drags in `steps` even steps from the press point to p. */
    void dragTo (juce::Point<float> p, int steps, juce::ModifierKeys mods = {})
    {
        for (int i = 1; i <= steps; ++i)
            drag (pressPoint + (p - pressPoint) * ((float) i / (float) steps), mods);
    }

    /** Lets go at p; the pressed component gets the release. */
    void release (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        if (auto* target = pressed.getComponent())
            target->mouseUp (eventFor (*target, p, mods, dragged));
        pressed = nullptr;
        dragged = false;
        move (p, mods);
    }

    /** Press and release at p. */
    void click (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        press (p, mods);
        release (p, mods);
    }

    /** Press at from, drag in steps to to, release there. */
    void dragAndDrop (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {}, int steps = 8)
    {
        press (from, mods);
        dragTo (to, steps, mods);
        release (to, mods);
    }

    /** The deepest visible component under p (root's coordinates). */
    juce::Component* targetAt (juce::Point<float> p) const
    {
        return root.getComponentAt (p.roundToInt());
    }

    /** The centre of component c in root's coordinates. */
    juce::Point<float> centreOf (const juce::Component& c) const
    {
        return root.getLocalPoint (&c, c.getLocalBounds().toFloat().getCentre());
    }

    /** A point given in c's coordinates, in root's coordinates. */
    juce::Point<float> pointIn (const juce::Component& c, juce::Point<float> local) const
    {
        return root.getLocalPoint (&c, local);
    }

private:
    static juce::ModifierKeys withButton (juce::ModifierKeys mods)
    {
        return mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    }

    juce::MouseEvent eventFor (juce::Component& target, juce::Point<float> p, juce::ModifierKeys mods,
                               bool wasDragged) const
    {
        const auto local = target.getLocalPoint (&root, p);
        const auto downLocal = target.getLocalPoint (&root, pressPoint);
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), local, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, juce::Time::getCurrentTime(), downLocal, pressTime, 1,
                                 wasDragged);
    }

    juce::Component& root;
    juce::Component::SafePointer<juce::Component> hovered, pressed;
    juce::Point<float> pressPoint;
    juce::Time pressTime;
    bool dragged = false;
};
} // namespace uitest
