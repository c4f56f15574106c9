/*
 * Vets a block in two stages: xmlTextOf takes off the eight-byte header and yields a view of the
 * text, and checkXmlText walks that text once, markup by markup, without building a tree. Start
 * tags go to readStartTag, which adds to the same reference count as the walk. A position of npos
 * from a helper means that the markup had no usable end, and the walk turns it into a refusal. The
 * returned views point into the caller's bytes, which must outlive them.
 */
#include "processor/StateBlockGuard.h"
#include "processor/BinaryXml.h"

#include <cstdint>

namespace tv::stateguard
{
namespace
{
// Built byte by byte, so p needs no alignment and the host's byte order does not matter: 10 01 00
// 00 (hex) gives 0x110.
std::uint32_t littleEndian32 (const unsigned char* p) noexcept
{
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}

bool startsWith (std::string_view text, std::size_t at, std::string_view prefix) noexcept
{
    // at must not exceed text.size(), or the unsigned subtraction wraps; checkXmlText calls this
    // only with a position inside the text.
    return text.size() - at >= prefix.size() && text.compare (at, prefix.size(), prefix) == 0;
}

/** Position just past the first end after from, or npos. */
std::size_t skipPast (std::string_view text, std::size_t from, std::string_view end) noexcept
{
    const auto found = text.find (end, from);
    return found == std::string_view::npos ? found : found + end.size();
}

bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isNameStart (char c) noexcept
{
    // ASCII only, so a tag or attribute name that starts with any other letter is refused as
    // malformed.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

bool isNameChar (char c) noexcept
{
    return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

/** Reads a start tag whose name begins at i, in the plain form JUCE's writer
    uses (name, then name="value" or name='value' attributes, then ">" or
    "/>"), counting "&" references into references and noting a value above
    maxValueBytes. Returns the position
    after the tag, or npos when the tag is anything else: quotes anywhere but
    around a value, or "<" inside one, are where JUCE's lenient parser and
    this reading could disagree about where the tag ends. */
std::size_t readStartTag (std::string_view text, std::size_t i, bool& selfClosing, int& references, bool& valueTooLong) noexcept
{
    const auto n = text.size();

    while (i < n && isNameChar (text[i]))
        ++i;

    for (;;)
    {
        while (i < n && isSpace (text[i]))
            ++i;

        if (i >= n)
            return std::string_view::npos;

        if (text[i] == '>')
        {
            selfClosing = false;
            return i + 1;
        }

        if (text[i] == '/')
        {
            // The slash must be followed directly by ">"; "/ >" is refused.
            if (i + 1 < n && text[i + 1] == '>')
            {
                selfClosing = true;
                return i + 2;
            }
            return std::string_view::npos;
        }

        if (! isNameStart (text[i]))
            return std::string_view::npos;

        while (i < n && isNameChar (text[i]))
            ++i;
        while (i < n && isSpace (text[i]))
            ++i;
        if (i >= n || text[i] != '=')
            return std::string_view::npos;
        ++i;
        while (i < n && isSpace (text[i]))
            ++i;
        if (i >= n || (text[i] != '"' && text[i] != '\''))
            return std::string_view::npos;

        // Only the same kind of quote ends the value, so "it's" in double quotes is one value.
        const auto quote = text[i++];
        const auto valueStart = i;

        for (;; ++i)
        {
            if (i >= n || text[i] == '<')
                return std::string_view::npos;
            if (text[i] == quote)
                break;
            if (text[i] == '&')
                ++references;
        }

        // Counts raw bytes with references unexpanded; exactly maxValueBytes still passes. The
        // flag lets the caller tell this npos from a malformed tag.
        if (i - valueStart > maxValueBytes)
        {
            valueTooLong = true;
            return std::string_view::npos;
        }
        ++i;
    }
}
} // namespace

bool isValidUtf8 (const char* bytes, std::size_t size) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    std::size_t i = 0;

    while (i < size)
    {
        const auto lead = p[i];

        if (lead == 0)
            return false;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        int extra = 0;
        std::uint32_t lowest = 0;
        std::uint32_t code = 0;

        // The lead byte fixes the length and gives the top bits: E2 82 AC starts with code 2,
        // becomes 0x82 after the second byte and 0x20AC after the third.
        if (lead >= 0xc2 && lead <= 0xdf)      { extra = 1; lowest = 0x80;    code = lead & 0x1fu; }
        else if (lead >= 0xe0 && lead <= 0xef) { extra = 2; lowest = 0x800;   code = lead & 0x0fu; }
        else if (lead >= 0xf0 && lead <= 0xf4) { extra = 3; lowest = 0x10000; code = lead & 0x07u; }
        else return false; // a continuation byte, an overlong lead or beyond U+10FFFF

        // The whole sequence must fit: a three-byte lead with two bytes left (2 <= 2) is refused
        // before the loop could read past the end.
        if (size - i <= (std::size_t) extra)
            return false;

        for (int k = 1; k <= extra; ++k)
        {
            const auto next = p[i + (std::size_t) k];
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3fu);
        }

        // Catches what the lead ranges let through: E0 80 80 decodes to 0 (below 0x800), ED A0 80
        // to the surrogate 0xD800, F4 90 80 80 to 0x110000.
        if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        i += (std::size_t) extra + 1;
    }

    return true;
}

std::optional<std::string_view> xmlTextOf (const void* data, std::size_t size) noexcept
{
    // The header takes eight bytes, so a ninth is the least that leaves any text.
    if (data == nullptr || size <= 8)
        return std::nullopt;

    const auto* bytes = static_cast<const unsigned char*> (data);

    if (littleEndian32 (bytes) != binaryXmlMagic)
        return std::nullopt;

    const auto length = (std::size_t) littleEndian32 (bytes + 4);

    // A cut-off block would parse as far as it goes and reset the rest to
    // defaults, so a block shorter than its own header says is refused.
    if (length == 0 || size - 8 < length)
        return std::nullopt;

    // The view ends where the header says; bytes after that are ignored.
    return std::string_view (reinterpret_cast<const char*> (bytes + 8), length);
}

Verdict checkXmlText (std::string_view text) noexcept
{
    if (text.size() > maxTextBytes)
        return Verdict::tooLarge;

    if (! isValidUtf8 (text.data(), text.size()))
        return Verdict::notUtf8;

    int depth = 0, references = 0;
    bool inBody = false, valueTooLong = false;
    std::size_t i = 0, textRun = 0;

    while (i < text.size())
    {
        const auto c = text[i];

        if (c != '<')
        {
            references += c == '&' ? 1 : 0;
            // A run ends at the next "<" of whatever kind, so text on both sides of a comment
            // counts as two runs.
            if (++textRun > maxValueBytes)
                return Verdict::valueTooLong;
            ++i;
            continue;
        }

        textRun = 0;

        // The longer openings must be tested first, since "<!--" and "<![CDATA[" also begin with
        // "<!", which is refused.
        if (startsWith (text, i, "<!--"))
        {
            i = skipPast (text, i + 4, "-->");
        }
        else if (startsWith (text, i, "<![CDATA["))
        {
            const auto start = i;
            i = inBody ? skipPast (text, i + 9, "]]>") : std::string_view::npos;
            // The length measured here includes the twelve bytes of "<![CDATA[" and "]]>".
            if (i != std::string_view::npos && i - start > maxValueBytes)
                return Verdict::valueTooLong;
        }
        else if (startsWith (text, i, "<!"))
        {
            return Verdict::malformed;
        }
        else if (startsWith (text, i, "<?"))
        {
            if (inBody)
                return Verdict::instructionInBody;
            i = skipPast (text, i + 2, "?>");
        }
        else if (startsWith (text, i, "</"))
        {
            // JUCE's parser ends the open element at any end tag, whatever its name.
            i = skipPast (text, i + 2, ">");
            // Stops at zero, so surplus end tags cannot drive depth negative and make room for
            // deeper nesting later.
            depth = depth > 0 ? depth - 1 : 0;
        }
        else if (i + 1 < text.size() && isNameStart (text[i + 1]))
        {
            bool selfClosing = false;
            i = readStartTag (text, i + 1, selfClosing, references, valueTooLong);
            inBody = true;

            if (valueTooLong)
                return Verdict::valueTooLong;

            // A self-closing tag adds no level. With maxDepth 8, the ninth element open at once is
            // refused.
            if (! selfClosing && ++depth > maxDepth)
                return Verdict::tooDeep;
        }
        else
        {
            return Verdict::malformed;
        }

        // This must come before the loop condition is tested again: npos is larger than any size,
        // so the loop would end and the text would count as accepted.
        if (i == std::string_view::npos)
            return Verdict::malformed;

        if (references > maxReferences)
            return Verdict::tooManyReferences;
    }

    return Verdict::accepted;
}

std::vector<std::string_view> splitKeepingEmpty (std::string_view text, char separator, std::size_t maxPieces)
{
    // For example, "a,,b" gives "a", "" and "b", and "a," gives "a" and ""; with maxPieces 2,
    // "a,b,c" gives "a" and "b".
    std::vector<std::string_view> pieces;

    if (text.empty())
        return pieces;

    std::size_t start = 0;

    while (pieces.size() < maxPieces)
    {
        const auto end = text.find (separator, start);

        if (end == std::string_view::npos)
        {
            pieces.push_back (text.substr (start));
            break;
        }

        pieces.push_back (text.substr (start, end - start));
        start = end + 1;
    }

    return pieces;
}

std::string_view firstChars (std::string_view text, std::size_t maxChars) noexcept
{
    std::size_t chars = 0, i = 0;

    while (i < text.size() && chars < maxChars)
    {
        ++i;
        // Continuation bytes (10xxxxxx) stay with their lead byte, so a cut never splits a
        // character: the first character of "éa" is two bytes long.
        while (i < text.size() && (static_cast<unsigned char> (text[i]) & 0xc0) == 0x80)
            ++i;
        ++chars;
    }

    return text.substr (0, i);
}
} // namespace tv::stateguard
