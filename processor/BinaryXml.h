#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

namespace tv
{
/** The first four bytes (little-endian) of a block in JUCE's binary XML
    form, the form AudioProcessor::copyXmlToBinary writes saved states in. */
constexpr std::uint32_t binaryXmlMagic = 0x21324356;

/** A block in JUCE's binary XML form holding exactly `text`, whatever its
    bytes. Its header claims `claimedLength` bytes of text (the text's own
    length when negative), so checks can hand out blocks that lie about it. */
inline juce::MemoryBlock binaryXmlBlock (const std::string& text, int claimedLength = -1)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) binaryXmlMagic);
    out.writeInt (claimedLength < 0 ? (int) text.size() : claimedLength);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace tv
