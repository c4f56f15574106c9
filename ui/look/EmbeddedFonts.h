#pragma once

#include <juce_graphics/juce_graphics.h>

// The typefaces the plug-in carries in its binary, so that its texts look the
// same on every machine: the interface's named families are rarely installed,
// and a missing family would otherwise fall back to whatever the platform
// substitutes.

namespace tvui
{
/** One carried face: the interface sans (plain and bold), the title's
    Didone (bold) and the logs' monospaced face. */
enum class EmbeddedFace
{
    sans,
    sansBold,
    title,
    mono
};

/** Makes the carried faces known to JUCE (on Windows also to GDI, for this
    process only). Idempotent and cheap after the first call; the faces live
    until JUCE's GUI run time shuts down and are made again if it restarts.
    The painting helpers call it on first use, so the first editor opening
    does it. Message thread. */
void registerEmbeddedFonts();

/** The carried face (registering the faces first when needed); never null. */
juce::Typeface::Ptr embeddedTypeface (EmbeddedFace face);

/** A font of `family` at `height` in bold or plain when `installed` lists the
    family; otherwise the carried `fallback` face at that height. */
juce::Font namedOrEmbedded (const juce::String& family, float height, bool bold, EmbeddedFace fallback,
                            const juce::StringArray& installed);
} // namespace tvui
