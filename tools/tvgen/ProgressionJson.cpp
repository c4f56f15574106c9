/*
 * Turns the options and result of a tvgen run into one JSON text. toolOutputJson lays out the
 * outer objects by hand, while the params, each chord and each note become one-line objects
 * through Fields, so the output has one chord or note per line. String values go through
 * jsonString for escaping and numbers through number(). Keys appear in the order of the calls, and
 * each helper returns finished JSON text that its caller inserts unchanged.
 */
#include "tools/tvgen/ProgressionJson.h"

#include <charconv>
#include <cmath>

namespace tvgen
{
namespace
{
/** Shortest text that reads back as the same value; JSON has no NaN or
    infinity, so those become null. */
template <typename Number>
std::string number (Number value)
{
    if (! std::isfinite (value))
        return "null";

    // The shortest form of a double takes at most 24 characters, so 64 leave room and the error
    // code is not needed. to_chars ignores the locale and writes no terminator, hence the string
    // built from two pointers. A float 0.1f comes out as 0.1.
    char buffer[64];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    return std::string (buffer, result.ptr);
}

// For int32_t this overload wins over the template, so no finite test is made.
std::string number (int32_t value) { return std::to_string (value); }
std::string flag (bool value)      { return value ? "true" : "false"; }
std::string text (const juce::String& value) { return jsonString (value.toStdString()); }

/** A one-line JSON array, items joined by commas. */
template <typename Item, typename Writer>
std::string list (const std::vector<Item>& values, Writer writer)
{
    std::string out = "[";

    // The writer must return a std::string, since two character pointers cannot be added. 60, 64,
    // 67 become [60,64,67], and an empty vector gives [].
    for (size_t i = 0; i < values.size(); ++i)
        out += (i > 0 ? "," : "") + writer (values[i]);

    return out + "]";
}

std::string intList (const std::vector<int32_t>& values)
{
    // The lambda picks the overload; number by itself is ambiguous as an argument, unlike text.
    return list (values, [] (int32_t value) { return number (value); });
}

/** Writes "key":value pairs joined by commas. */
class Fields
{
public:
    // Only the key is quoted here. The value must already be JSON, so strings have to come through
    // text() first. Returning the object itself allows the chained calls.
    Fields& add (const char* key, const std::string& value)
    {
        out += (out.empty() ? "" : ", ") + jsonString (key) + ": " + value;
        return *this;
    }

    std::string object() const { return "{" + out + "}"; }

private:
    std::string out;
};

std::string paramsJson (const TvgenOptions& o)
{
    const auto& p = o.params;
    const auto overrides = list (p.overrides, text);

    return Fields()
        .add ("mood", number (p.mood)).add ("key", number (p.key)).add ("bars", number (p.bars))
        .add ("flow", number (p.flow)).add ("spice", number (p.spice)).add ("seed", number (p.seed))
        .add ("overrides", overrides).add ("lockTonic", number (p.lockTonic)).add ("lockMinor", flag (p.lockMinor))
        .add ("rhythmSeed", number (p.rhythmSeed)).add ("rhythm", number ((int32_t) o.rhythm))
        .add ("bass", flag (o.bass)).add ("melody", flag (o.melody)).add ("melSeed", number (o.melSeed))
        .object();
}

std::string specJson (const tv::ChordSpec& s)
{
    return Fields()
        .add ("rootOffset", number (s.rootOffset)).add ("quality", number (s.quality))
        .add ("bassInterval", number (s.bassInterval)).add ("roman", text (s.roman))
        .add ("upperCase", flag (s.upperCase)).add ("hasSuffix", flag (s.hasSuffix)).add ("fixed", flag (s.fixed))
        .object();
}

std::string chordJson (const tv::ChordEvent& c)
{
    return Fields()
        .add ("spec", specJson (c.spec)).add ("rootPc", number (c.rootPc))
        .add ("notes", intList (c.notes)).add ("voicing", intList (c.voicing)).add ("bassNote", number (c.bassNote))
        .add ("start", number (c.start)).add ("length", number (c.length)).add ("offBar", flag (c.offBar))
        .add ("name", text (c.name)).add ("romanLabel", text (c.romanLabel))
        .object();
}

std::string noteJson (const tv::NoteEv& n)
{
    return Fields()
        .add ("start", number (n.start)).add ("length", number (n.length)).add ("note", number (n.note))
        .add ("velocity", number (n.velocity)).add ("chordIndex", number (n.chordIndex))
        .add ("isBass", flag (n.isBass)).add ("isMelody", flag (n.isMelody))
        .object();
}

// Like list, but with one item per line. The indent is that of the line holding the opening
// bracket: items go two spaces deeper and the closing bracket lines up with it.
template <typename Item, typename Writer>
std::string lines (const std::vector<Item>& items, Writer writer, const std::string& indent)
{
    if (items.empty())
        return "[]";

    std::string out = "[\n";

    // JSON allows no comma after the last item, so that one gets only the line break.
    for (size_t i = 0; i < items.size(); ++i)
        out += indent + "  " + writer (items[i]) + (i + 1 < items.size() ? ",\n" : "\n");

    return out + indent + "]";
}
} // namespace

std::string jsonString (const std::string& utf8)
{
    std::string out = "\"";

    for (const auto ch : utf8)
    {
        // Where char is signed, the bytes of multi-byte UTF-8 characters are negative and would
        // pass the test for control characters below.
        const auto byte = (unsigned char) ch;

        if (ch == '"' || ch == '\\')
        {
            out += '\\';
            out += ch;
        }
        else if (byte < 0x20)
        {
            static const char* hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
        else
        {
            out += ch; // UTF-8 passes through, so "°" stays readable
        }
    }

    return out + "\"";
}

// The indents passed to lines() have to match the spaces typed before their keys. The last member
// of each object goes without a comma.
std::string toolOutputJson (const TvgenOptions& options, const TvgenResult& result)
{
    const auto& p = result.progression;
    std::string out = "{\n";
    out += "  \"params\": " + paramsJson (options) + ",\n";
    out += "  \"progression\": {\n";
    out += "    \"mood\": " + number (p.mood) + ",\n";
    out += "    \"tonic\": " + number (p.tonic) + ",\n";
    out += "    \"minor\": " + flag (p.minor) + ",\n";
    out += "    \"keyName\": " + text (p.keyName) + ",\n";
    out += "    \"chords\": " + lines (p.chords, chordJson, "    ") + ",\n";
    out += "    \"totalBeats\": " + number (p.totalBeats) + ",\n";
    out += "    \"progressionIndex\": " + number (p.progressionIndex) + ",\n";
    out += "    \"seed\": " + number (p.seed) + "\n";
    out += "  },\n";
    out += "  \"notes\": " + lines (result.notes, noteJson, "  ") + "\n";
    out += "}\n";
    return out;
}

} // namespace tvgen
