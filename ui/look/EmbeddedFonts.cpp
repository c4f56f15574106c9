#include "ui/look/EmbeddedFonts.h"

// The font files' bytes, compiled in by the build (ui/CMakeLists.txt).
extern const unsigned char tvFontSansData[];
extern const unsigned int tvFontSansSize;
extern const unsigned char tvFontSansBoldData[];
extern const unsigned int tvFontSansBoldSize;
extern const unsigned char tvFontTitleData[];
extern const unsigned int tvFontTitleSize;
extern const unsigned char tvFontMonoData[];
extern const unsigned int tvFontMonoSize;

namespace tvui
{
namespace
{
struct FaceData
{
    const unsigned char* data;
    unsigned int size;
    const char* gdiFamily; // the file's legacy family name, by which GDI selects it
    const char* style;
};

const FaceData& faceData (EmbeddedFace face)
{
    static const FaceData table[] = {
        { tvFontSansData,     tvFontSansSize,     "Inter",        "Regular" },
        { tvFontSansBoldData, tvFontSansBoldSize, "Inter",        "Bold" },
        { tvFontTitleData,    tvFontTitleSize,    "GFS Didot Rg", "Bold" },
        { tvFontMonoData,     tvFontMonoSize,     "League Mono",  "Regular" },
    };
    return table[(size_t) face];
}

constexpr int numFaces = 4;

/** A carried face plus the one glyph of the interface's texts that none of
    the carried files has: the small down-pointing triangle of the scale
    button ("▾"). A file's missing character would draw as its empty-box
    glyph; this one is drawn from a path, the same on every platform.
    Everything else is the wrapped face's. */
class WithTriangle : public juce::Typeface
{
public:
    explicit WithTriangle (juce::Typeface::Ptr wrapped)
        : juce::Typeface (wrapped->getName(), wrapped->getStyle()), base (std::move (wrapped))
    {
        // In typeface units: height 1, baseline at 0, up is negative; a
        // triangle about the width of a lower-case letter, in the x-height.
        triangle.addTriangle (0.07f, -0.42f, 0.48f, -0.42f, 0.275f, -0.12f);
    }

    float getAscent() const override { return base->getAscent(); }
    float getDescent() const override { return base->getDescent(); }
    float getHeightToPointsFactor() const override { return base->getHeightToPointsFactor(); }
    bool isHinted() const override { return base->isHinted(); }

    float getStringWidth (const juce::String& text) override
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        getGlyphPositions (text, glyphs, offsets);
        return offsets.getLast();
    }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& offsets) override
    {
        // Runs of the face's own characters keep its kerning; the triangle
        // sits between them.
        offsets.add (0.0f);
        float x = 0.0f;
        for (auto t = text.getCharPointer(); ! t.isEmpty();)
        {
            const auto start = t;
            size_t length = 0;
            while (! t.isEmpty() && *t != triangleChar)
            {
                ++t;
                ++length;
            }
            if (length > 0)
            {
                juce::Array<int> runGlyphs;
                juce::Array<float> runOffsets;
                base->getGlyphPositions (juce::String (start, length), runGlyphs, runOffsets);
                for (int i = 0; i < runGlyphs.size(); ++i)
                {
                    glyphs.add (runGlyphs[i]);
                    offsets.add (x + runOffsets[i + 1]);
                }
                x += runOffsets.getLast();
            }
            if (! t.isEmpty())
            {
                ++t;
                glyphs.add (triangleGlyph);
                x += triangleAdvance;
                offsets.add (x);
            }
        }
    }

    bool getOutlineForGlyph (int glyph, juce::Path& path) override
    {
        if (glyph != triangleGlyph)
            return base->getOutlineForGlyph (glyph, path);
        path = triangle;
        return true;
    }

    juce::EdgeTable* getEdgeTableForGlyph (int glyph, const juce::AffineTransform& transform, float fontHeight) override
    {
        if (glyph != triangleGlyph)
            return base->getEdgeTableForGlyph (glyph, transform, fontHeight);
        return new juce::EdgeTable (triangle.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1, 0),
                                    triangle, transform);
    }

private:
    static constexpr juce::juce_wchar triangleChar = 0x25be;
    // Far above any glyph number a face uses (characters on Linux, glyph
    // indices on Windows).
    static constexpr int triangleGlyph = 0x7fff0000;
    static constexpr float triangleAdvance = 0.55f;

    juce::Typeface::Ptr base;
    juce::Path triangle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WithTriangle)
};

/** The carried faces for the life of JUCE's GUI run time. */
class EmbeddedTypefaces : private juce::DeletedAtShutdown
{
public:
    EmbeddedTypefaces()
    {
        for (int i = 0; i < numFaces; ++i)
        {
            const auto& d = faceData ((EmbeddedFace) i);
            fromMemory[(size_t) i] = juce::Typeface::createSystemTypefaceFor (d.data, d.size);
           #if JUCE_WINDOWS
            // A typeface made from memory registers the file with GDI but
            // selects it by name with the normal weight, so a bold face would
            // draw its family's regular glyphs. Asking GDI for the family and
            // style finds the registered file of that weight.
            juce::Typeface::Ptr face = juce::Typeface::createSystemTypefaceFor (juce::Font (d.gdiFamily, d.style, 10.0f));
           #else
            juce::Typeface::Ptr face = fromMemory[(size_t) i];
           #endif
            faces[(size_t) i] = new WithTriangle (face);
        }
    }

    ~EmbeddedTypefaces() override { clearSingletonInstance(); }

    juce::Typeface::Ptr get (EmbeddedFace face) const { return faces[(size_t) face]; }

    JUCE_DECLARE_SINGLETON (EmbeddedTypefaces, false)

private:
    std::array<juce::Typeface::Ptr, numFaces> fromMemory, faces;
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedTypefaces)
} // namespace

void registerEmbeddedFonts()
{
    EmbeddedTypefaces::getInstance();
}

juce::Typeface::Ptr embeddedTypeface (EmbeddedFace face)
{
    return EmbeddedTypefaces::getInstance()->get (face);
}

juce::Font namedOrEmbedded (const juce::String& family, float height, bool bold, EmbeddedFace fallback,
                            const juce::StringArray& installed)
{
    if (installed.contains (family))
        return juce::Font (family, height, bold ? juce::Font::bold : juce::Font::plain);
    return juce::Font (embeddedTypeface (fallback)).withHeight (height);
}
} // namespace tvui
