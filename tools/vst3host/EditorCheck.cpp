/*
 * Opens the plug-in's editor in a desktop window, runs the message loop so that it can paint,
 * reads the pixels back and judges them by size and number of colours. The pixels are also written
 * out as a PNG, and the editor is then closed and opened a second time. In both rounds the window
 * is destroyed before the editor it shows, and the editor before the session that holds the
 * plug-in.
 */
#include "EditorCheck.h"
#include "HostSession.h"
#include "WindowCapture.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace vst3host
{
namespace
{
int check (bool ok, const juce::String& what)
{
    std::printf ("%s %s\n", ok ? "ok  " : "FAIL", what.toRawUTF8());
    return ok ? 0 : 1;
}

/** A host's plug-in window: a top-level window holding the editor and
    following its size. */
class HostWindow : public juce::Component
{
public:
    // Borrows the editor: the caller owns it and must keep it alive longer than this window.
    explicit HostWindow (juce::AudioProcessorEditor& editorToShow) : editor (editorToShow)
    {
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        setTopLeftPosition (0, 0);
        setVisible (true);
    }

    ~HostWindow() override
    {
        // Detaches the editor, which lives on without a parent until the caller's unique_ptr
        // deletes it.
        removeChildComponent (&editor);
    }

    void childBoundsChanged (juce::Component* child) override
    {
        // An editor that resizes itself takes the window along; the size comparison in
        // runEditorCheck depends on that.
        if (child == &editor)
            setSize (editor.getWidth(), editor.getHeight());
    }

    void paint (juce::Graphics& g) override
    {
        // One flat colour behind the editor, so an area the editor leaves unpainted adds a single
        // colour to the count in colourSpread.
        g.fillAll (juce::Colours::black);
    }

private:
    juce::AudioProcessorEditor& editor;
};

void runMessageLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** How many distinct colours the pixels hold, and the share of the most common one. */
std::pair<size_t, double> colourSpread (const WindowPixels& pixels)
{
    std::unordered_map<std::uint32_t, size_t> counts;
    for (auto p : pixels.argb)
        ++counts[p];

    size_t most = 0;
    for (const auto& entry : counts)
        most = std::max (most, entry.second);

    // No pixels gives 0 colours and a share of 1.0, which avoids dividing by zero and fails the
    // colour check. With 100 pixels of which 90 are black the share is 0.9.
    return { counts.size(), pixels.argb.empty() ? 1.0 : (double) most / (double) pixels.argb.size() };
}

bool writePng (const WindowPixels& pixels, const juce::File& file)
{
    juce::Image image (juce::Image::RGB, pixels.width, pixels.height, false);
    {
        // The inner block ends the write access before the image is encoded below. The source
        // pixels lie row by row: in a picture 10 wide, x 3 and y 2 is entry 23.
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                data.setPixelColour (x, y, juce::Colour (pixels.argb[(size_t) (y * pixels.width + x)]));
    }

    file.getParentDirectory().createDirectory();
    // FileOutputStream continues at the end of an existing file, so an old snapshot would stay in
    // front of the new one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace

int runEditorCheck (const juce::File& bundle, const juce::File& snapshot)
{
    int failures = check (messageLoopDelivers(), "the host's message loop delivers messages (under wine it needs a display)");
    HostSession session (bundle);
    failures += check (session.loaded(), "loads " + bundle.getFullPathName() + (session.loaded() ? juce::String() : ": " + session.error()));

    if (! session.loaded())
        return failures;

    auto& plugin = session.plugin();
    failures += check (plugin.hasEditor(), "the plug-in says it has an editor");
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    failures += check (editor != nullptr, "it creates one");

    if (editor == nullptr)
        return failures;

    {
        HostWindow window (*editor);
        // Painting happens through messages, so without this wait the window would be read before
        // the editor had drawn.
        runMessageLoop (1500);

        const auto w = editor->getWidth(), h = editor->getHeight();
        failures += check (w >= 100 && h >= 100, "the editor has a size (" + juce::String (w) + " x " + juce::String (h) + ")");

        const auto pixels = captureNativeWindow (window.getPeer() != nullptr ? window.getPeer()->getNativeHandle() : nullptr);
        failures += check (pixels.width == w && pixels.height == h,
                           "the host window shows it at its size (" + juce::String (pixels.width) + " x " + juce::String (pixels.height) + " read back)");

        const auto [colours, commonest] = colourSpread (pixels);
        // An editor that never painted leaves the host's one colour; any
        // drawing with antialiased edges or text gives many.
        failures += check (colours >= 8,
                           "the editor paints its window (" + juce::String ((int) colours) + " colours, the commonest on "
                               + juce::String (commonest * 100.0, 1) + "% of it)");

        if (pixels.width > 0)
            failures += check (writePng (pixels, snapshot), "snapshot written to " + snapshot.getFullPathName());
    }

    // createEditorIfNeeded returns the active editor while one exists, so the first has to be gone
    // before the call below can make a new one.
    editor.reset();
    runMessageLoop (200);

    // Hosts close and reopen editors all the time.
    editor.reset (plugin.createEditorIfNeeded());
    failures += check (editor != nullptr, "after closing, the editor opens again");

    if (editor != nullptr)
    {
        HostWindow window (*editor);
        runMessageLoop (300);
    }

    editor.reset();
    runMessageLoop (200);
    return failures;
}
} // namespace vst3host
