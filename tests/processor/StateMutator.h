#pragma once

#include "processor/BinaryXml.h"

#include <juce_core/juce_core.h>

#include <string>

namespace tvtest
{
/** Seeded damage to a saved-state text, as a corrupted project file or a
    hostile host delivers it: flipped bits, odd bytes, cuts, lost and repeated
    stretches, and snippets that have broken parsers before (instructions,
    deep or stray tags, references to no character, hostile numbers, long
    runs). Deterministic for a seed. */
class StateMutator
{
public:
    explicit StateMutator (juce::int64 seed) : random (seed) {}

    /** The text with one to four kinds of damage. */
    std::string mutate (std::string text)
    {
        const int count = 1 + random.nextInt (4);
        for (int i = 0; i < count && ! text.empty(); ++i)
            damage (text);
        return text;
    }

    /** JUCE's binary XML form of the text; now and then with a wrong length
        in its header. */
    juce::MemoryBlock blockFor (const std::string& text)
    {
        auto length = (int) text.size();
        if (random.nextInt (16) == 0)
            length = random.nextInt (juce::jmax (1, 2 * length));

        return tv::binaryXmlBlock (text, length);
    }

private:
    std::string::size_type at (const std::string& text) { return (std::string::size_type) random.nextInt ((int) text.size() + 1); }

    void damage (std::string& text)
    {
        static const char* const snippets[] = {
            "<?x?>", "<?x?>b", "<a>", "</a>", "/>", "<!DOCTYPE a>", "<![CDATA[", "]]>", "<!--", "-->",
            "&#xD800;", "&#x7FFFFFFF;", "&#0;", "&#60;", "&amp;", "&unknown;", "'", "\"",
            "\xba", "\xe2\x82", "\xc0\xbc", "\xf4\x90\x80\x80", "\xc2\xb0",
            "nan", "inf", "-1e39", "1e39", "99999999999", "-", "|", "||||", ":", "#", "#1:2:3:1:", "#99:99:99:1:X",
            "<PARAM id=\"volume\" value=\"nan\"/>", "<PARAM id=\"spice\" value=\"7\"/>", "<GEN id=\"melody\"/>",
            "<GEN locks=\"1111\" overrides=\"#3:7:-1:1:IV7|IV\"/>", " value=\"nan\"", " id=\"preset\"",
        };
        static const unsigned char oddBytes[] = { 0x00, 0xff, 0xba, 0xc3, 0x80, '<', '>', '"', '&', '|', ':', '#', '?', '/', '=' };

        switch (random.nextInt (7))
        {
            case 0: // a flipped bit
            {
                const auto i = at (text) % text.size();
                text[i] = (char) (text[i] ^ (1 << random.nextInt (8)));
                break;
            }
            case 1: // an odd byte
                text[at (text) % text.size()] = (char) oddBytes[random.nextInt ((int) sizeof (oddBytes))];
                break;
            case 2: // cut off
                text.resize (at (text));
                break;
            case 3: // a stretch lost
            {
                const auto i = at (text);
                text.erase (i, (std::string::size_type) random.nextInt (64));
                break;
            }
            case 4: // a stretch repeated
            {
                const auto i = at (text);
                const auto piece = text.substr (i, (std::string::size_type) random.nextInt (256));
                std::string copies;
                for (int r = 1 + random.nextInt (random.nextInt (10) == 0 ? 2000 : 4); --r >= 0;)
                    copies += piece;
                text.insert (i, copies);
                break;
            }
            case 5: // a snippet
            {
                const auto* snippet = snippets[random.nextInt ((int) (sizeof (snippets) / sizeof (snippets[0])))];
                for (int r = 1 + (random.nextInt (8) == 0 ? random.nextInt (600) : 0); --r >= 0;)
                    text.insert (at (text), snippet);
                break;
            }
            default: // a long run of one character
                text.insert (at (text), (std::string::size_type) random.nextInt (120000), "b1x<"[random.nextInt (4)]);
                break;
        }
    }

    juce::Random random;
};
} // namespace tvtest
