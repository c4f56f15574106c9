// The plug-in's editor seen from a host: opened through the VST3 view
// interface without a display, and once in a real window under X (on
// Windows, a Win32 window; under wine the test stage gives it an X display).

#include "EditorChecks.h"
#include "HostSession.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#if JUCE_WINDOWS
 #include "WindowCapture.h"
#else
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
 #include <dlfcn.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>

namespace vst3host
{
namespace
{
using namespace Steinberg;

struct Tally
{
    void expect (bool ok, const juce::String& what)
    {
        std::printf ("%s %s\n", ok ? "ok  " : "FAIL", what.toRawUTF8());
        failures += ok ? 0 : 1;
    }

    int failures = 0;
};

/** A settings file with the given UI scale and a fresh update-check time,
    so that opening the editor contacts no server. */
juce::String scratchSettings (const juce::String& scale)
{
    return "scale=" + scale + "\r\nlastUpdateCheck=" + juce::String (juce::Time::currentTimeMillis()) + "\r\n";
}

#if JUCE_WINDOWS
/** On Windows the plug-in's settings live in the user's application data,
    which no environment variable moves (the checks run in wine's private
    prefix): the settings file is replaced for the checks and put back after. */
class ScratchHome
{
public:
    explicit ScratchHome (const juce::String& scale)
        : settings (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                        .getChildFile ("TALVEREN").getChildFile ("settings.txt"))
    {
        hadSettings = settings.existsAsFile() && settings.loadFileAsData (previous);
        settings.getParentDirectory().createDirectory();
        settings.replaceWithText (scratchSettings (scale));
    }

    ~ScratchHome()
    {
        if (hadSettings)
            settings.replaceWithData (previous.getData(), previous.getSize());
        else
            settings.deleteFile();
    }

private:
    juce::File settings;
    juce::MemoryBlock previous;
    bool hadSettings = false;
};
#else
/** Points the plug-in's settings, documents and temporary folders at a
    scratch home holding a settings file with the given UI scale (and a
    fresh update-check time, so opening the editor contacts no server). */
class ScratchHome
{
public:
    explicit ScratchHome (const juce::String& scale)
        : root (juce::File::createTempFile ("tv-editor-home"))
    {
        for (auto* name : { "HOME", "XDG_CONFIG_HOME", "TMPDIR" })
        {
            const char* value = std::getenv (name);
            saved.set (name, value != nullptr ? juce::String (value) : juce::String());
            wasSet.set (name, value != nullptr);
        }

        root.getChildFile ("tmp").createDirectory();
        const auto settings = root.getChildFile (".config/TALVEREN/settings.txt");
        settings.getParentDirectory().createDirectory();
        settings.replaceWithText (scratchSettings (scale));

        ::setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", root.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        ::setenv ("TMPDIR", root.getChildFile ("tmp").getFullPathName().toRawUTF8(), 1);
    }

    ~ScratchHome()
    {
        for (auto* name : { "HOME", "XDG_CONFIG_HOME", "TMPDIR" })
        {
            if (wasSet[name])
                ::setenv (name, saved[name].toRawUTF8(), 1);
            else
                ::unsetenv (name);
        }
        root.deleteRecursively();
    }

private:
    juce::File root;
    juce::StringPairArray saved;
    juce::HashMap<juce::String, bool> wasSet;
};
#endif

/** Restores the plug-in's current state with "uiScale" replaced, as a host
    restoring a project saved at another scale does. */
bool restoreWithScale (HostSession& s, double scale)
{
    juce::MemoryBlock hostBlock;
    s.plugin().getStateInformation (hostBlock);
    auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostBlock.getData(), (int) hostBlock.getSize());
    auto* componentText = hostXml != nullptr ? hostXml->getChildByName ("IComponent") : nullptr;
    if (componentText == nullptr)
        return false;

    juce::MemoryBlock componentBytes;
    componentBytes.fromBase64Encoding (componentText->getAllSubText());
    auto state = juce::AudioProcessor::getXmlFromBinary (componentBytes.getData(), (int) componentBytes.getSize());
    auto* gen = state != nullptr ? state->getChildByName ("GEN") : nullptr;
    if (gen == nullptr)
        return false;

    gen->setAttribute ("uiScale", scale);
    juce::MemoryBlock newComponentBytes, newHostBlock;
    juce::AudioProcessor::copyXmlToBinary (*state, newComponentBytes);
    componentText->deleteAllTextElements();
    componentText->addTextElement (newComponentBytes.toBase64Encoding());
    juce::AudioProcessor::copyXmlToBinary (*hostXml, newHostBlock);
    s.plugin().setStateInformation (newHostBlock.getData(), (int) newHostBlock.getSize());
    return true;
}

Vst::IComponent* hostedComponent (juce::AudioPluginInstance& plugin)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Vst::IComponent* component = nullptr;
    } visitor;
    plugin.getExtensions (visitor);
    return visitor.component;
}

/** An edit controller of our own for the hosted component: made by the
    bundle's factory and connected straight to the component, so it drives
    the very processor the session plays. Released in reverse order. */
class OwnController
{
public:
    OwnController (const juce::File& bundle, Vst::IComponent* component)
    {
        using GetFactory = IPluginFactory* (PLUGIN_API*) ();
       #if JUCE_WINDOWS
        // On Windows the session is given the module file itself. Already
        // loaded by the session: this only takes another reference.
        auto getFactory = module.open (bundle.getFullPathName()) ? reinterpret_cast<GetFactory> (module.getFunction ("GetPluginFactory")) : nullptr;
       #else
        const auto library = bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
        // Already loaded by the session: this only takes another reference.
        handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
        auto getFactory = handle != nullptr ? reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory")) : nullptr;
       #endif
        auto* factory = getFactory != nullptr ? getFactory() : nullptr;
        if (factory == nullptr || component == nullptr)
            return;

        TUID controllerId {};
        if (component->getControllerClassId (controllerId) == kResultOk)
        {
            void* object = nullptr;
            if (factory->createInstance (controllerId, Vst::IEditController::iid, &object) == kResultOk)
                controller = static_cast<Vst::IEditController*> (object);
        }
        factory->release();

        if (controller == nullptr || controller->initialize (nullptr) != kResultOk)
            return;
        initialised = true;

        controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
        component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
        connected = controllerPoint != nullptr && componentPoint != nullptr
                 && controllerPoint->connect (componentPoint) == kResultOk;
    }

    ~OwnController()
    {
        if (connected)
            controllerPoint->disconnect (componentPoint);
        if (componentPoint != nullptr)
            componentPoint->release();
        if (controllerPoint != nullptr)
            controllerPoint->release();
        if (initialised)
            controller->terminate();
        if (controller != nullptr)
            controller->release();
       #if ! JUCE_WINDOWS
        if (handle != nullptr)
            dlclose (handle);
       #endif
    }

    bool ready() const { return connected; }
    Vst::IEditController* get() const { return controller; }

private:
   #if JUCE_WINDOWS
    juce::DynamicLibrary module; ///< declared first, so it is closed last
   #else
    void* handle = nullptr;
   #endif
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    bool initialised = false, connected = false;
};

juce::String sizeText (const ViewRect& r)
{
    return juce::String (r.getWidth()) + " x " + juce::String (r.getHeight());
}

bool viewSizeIs (IPlugView* view, int w, int h, ViewRect& r)
{
    return view->getSize (&r) == kResultOk && r.getWidth() == w && r.getHeight() == h;
}

#if JUCE_WINDOWS
/** The window's pixels as Windows shows them, child windows included (the
    plug-in draws into a window of its own, which no component snapshot
    reaches). */
juce::Image captureWindow (void* window, int w, int h)
{
    const auto pixels = captureNativeWindow (window);
    if (pixels.width < w || pixels.height < h)
        return {};

    juce::Image result (juce::Image::RGB, w, h, false);
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
            result.setPixelAt (px, py, juce::Colour (pixels.argb[(size_t) (py * pixels.width + px)]));
    return result;
}
#else
//==============================================================================
// Xlib, reached at run time like JUCE reaches it, so the tool links no X library.

int ignoreXError (Display*, XErrorEvent*) { return 0; }

struct Xlib
{
    Xlib() : handle (dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL)) {}
    ~Xlib()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

    template <typename Fn>
    Fn get (const char* name) const
    {
        return handle != nullptr ? reinterpret_cast<Fn> (dlsym (handle, name)) : nullptr;
    }

    void* handle;
};

/** The window's pixels as the X server shows them (the plug-in draws into
    an X window of its own, which no component snapshot reaches). */
juce::Image captureWindow (void* nativeHandle, int w, int h)
{
    const auto window = (Window) (juce::pointer_sized_int) nativeHandle;
    const Xlib x;
    auto openDisplay = x.get<Display* (*) (const char*)> ("XOpenDisplay");
    auto closeDisplay = x.get<int (*) (Display*)> ("XCloseDisplay");
    auto getImage = x.get<XImage* (*) (Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)> ("XGetImage");
    if (openDisplay == nullptr || closeDisplay == nullptr || getImage == nullptr)
        return {};

    auto* display = openDisplay (nullptr);
    if (display == nullptr)
        return {};

    juce::Image result;
    if (auto* image = getImage (display, (Drawable) window, 0, 0, (unsigned) w, (unsigned) h, AllPlanes, ZPixmap))
    {
        result = juce::Image (juce::Image::RGB, w, h, false);
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px)
            {
                const auto pixel = image->f.get_pixel (image, px, py);
                result.setPixelAt (px, py, juce::Colour ((juce::uint8) ((pixel & image->red_mask) >> 16),
                                                         (juce::uint8) ((pixel & image->green_mask) >> 8),
                                                         (juce::uint8) (pixel & image->blue_mask)));
            }
        image->f.destroy_image (image);
    }
    closeDisplay (display);
    return result;
}
#endif

#if ! JUCE_WINDOWS
/** The pointer as the X server's input extension fakes it (XTest, reached
    at run time like Xlib): real button and motion events that the server
    hands to whatever window lies under the pointer, here the plug-in's. */
class FakePointer
{
public:
    /** Positions are given relative to window's top-left corner. */
    explicit FakePointer (unsigned long window)
        : xtst (dlopen ("libXtst.so.6", RTLD_NOW | RTLD_LOCAL))
    {
        auto openDisplay = x.get<Display* (*) (const char*)> ("XOpenDisplay");
        auto rootOf = x.get<::Window (*) (Display*)> ("XDefaultRootWindow");
        auto translate = x.get<Bool (*) (Display*, ::Window, ::Window, int, int, int*, int*, ::Window*)> ("XTranslateCoordinates");
        sync = x.get<int (*) (Display*, Bool)> ("XSync");
        closeDisplay = x.get<int (*) (Display*)> ("XCloseDisplay");
        if (xtst != nullptr)
        {
            fakeMotion = reinterpret_cast<decltype (fakeMotion)> (dlsym (xtst, "XTestFakeMotionEvent"));
            fakeButton = reinterpret_cast<decltype (fakeButton)> (dlsym (xtst, "XTestFakeButtonEvent"));
        }
        if (openDisplay == nullptr || rootOf == nullptr || translate == nullptr || sync == nullptr
            || closeDisplay == nullptr || fakeMotion == nullptr || fakeButton == nullptr)
            return;

        display = openDisplay (nullptr);
        ::Window child = 0;
        if (display != nullptr)
            translate (display, (::Window) window, rootOf (display), 0, 0, &originX, &originY, &child);
    }

    ~FakePointer()
    {
        if (display != nullptr)
            closeDisplay (display);
        if (xtst != nullptr)
            dlclose (xtst);
    }

    bool ready() const { return display != nullptr; }

    void moveTo (juce::Point<int> p)
    {
        fakeMotion (display, -1, originX + p.x, originY + p.y, 0);
        sync (display, False);
    }

    void button (bool down)
    {
        fakeButton (display, 1, down ? True : False, 0);
        sync (display, False);
    }

private:
    const Xlib x;
    void* xtst;
    Display* display = nullptr;
    int originX = 0, originY = 0;
    int (*fakeMotion) (Display*, int, int, int, unsigned long) = nullptr;
    int (*fakeButton) (Display*, unsigned int, Bool, unsigned long) = nullptr;
    int (*sync) (Display*, Bool) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
};
#endif

int distinctColours (const juce::Image& image)
{
    std::set<juce::uint32> seen;
    for (int y = 0; y < image.getHeight(); y += 5)
        for (int x = 0; x < image.getWidth(); x += 5)
            seen.insert (image.getPixelAt (x, y).getARGB());
    return (int) seen.size();
}
} // namespace

void prepareXlibForWindows()
{
   #if ! JUCE_WINDOWS
    static const Xlib x;
    if (auto initThreads = x.get<int (*)()> ("XInitThreads"))
        initThreads();
    if (auto setHandler = x.get<XErrorHandler (*) (XErrorHandler)> ("XSetErrorHandler"))
        setHandler (ignoreXError);
   #endif
}

int runEditorChecks (const juce::File& bundle)
{
    Tally t;
    const ScratchHome home ("0.75");
    {
        HostSession session (bundle);
        t.expect (session.loaded(), "editor checks: the bundle loads");
        if (! session.loaded())
            return t.failures;

        const OwnController controller (bundle, hostedComponent (session.plugin()));
        t.expect (controller.ready(), "an edit controller from the factory connects to the hosted component");
        if (! controller.ready())
            return t.failures;

        auto* view = controller.get()->createView (Vst::ViewType::kEditor);
        t.expect (view != nullptr, "the controller creates the editor view");
        if (view == nullptr)
            return t.failures;

       #if JUCE_WINDOWS
        t.expect (view->isPlatformTypeSupported (kPlatformTypeHWND) == kResultTrue,
                  "the view embeds into a Win32 window");
       #else
        t.expect (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) == kResultTrue,
                  "the view embeds into an X11 window");
       #endif
        t.expect (view->canResize() == kResultFalse, "the host cannot resize the view");

        struct Step
        {
            double restoredScale; ///< 0: none, just look
            int width, height;
            const char* what;
        };
        for (const auto& step : { Step { 0.0, 780, 540, "the view opens at the saved scale 0.75" },
                                  Step { 1.25, 1300, 900, "restoring a project saved at 1.25 resizes the open view" },
                                  Step { 2.0, 1300, 900, "a stored scale of 2 is kept at 1.25" },
                                  Step { 0.5, 520, 360, "and a project at 0.5 shrinks it" } })
        {
            const bool restored = step.restoredScale == 0.0 || restoreWithScale (session, step.restoredScale);
            ViewRect r;
            const bool sized = viewSizeIs (view, step.width, step.height, r);
            t.expect (restored && sized, juce::String (step.what) + ": " + juce::String (step.width) + " x "
                                             + juce::String (step.height) + " (" + sizeText (r) + ")");
        }

        // Host changes while the view is open: 32 chords cut to 4, then a
        // state restore; the plug-in plays on and the view still closes.
        const bool longer = session.setIndex ("Length", 3) && session.setIndex ("Chord flow", 1);
        session.settle (200);
        const bool shorter = session.setIndex ("Length", 0);
        session.settle (200);
        juce::MemoryBlock saved;
        session.plugin().getStateInformation (saved);
        session.plugin().setStateInformation (saved.getData(), (int) saved.getSize());
        session.settle (100);
        t.expect (longer && shorter && session.run (48000).finite,
                  "with the view open, bars 16 -> 2 and a state restore from the host leave it playing");

        // The view goes first, then our controller, then the plug-in.
        view->release();
        t.expect (true, "the view closes while the plug-in is alive");
    }
    t.expect (true, "the plug-in is released after its editor");
    return t.failures;
}

int runEditorWindowChecks (const juce::File& bundle, const juce::File& capturePng)
{
    Tally t;
    const ScratchHome home ("0.75");
    HostSession session (bundle);
    t.expect (session.loaded(), "window checks: the bundle loads");
    if (! session.loaded())
        return t.failures;

    t.expect (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr, "a display is there");
    session.prepare (48000.0, 512);

    std::unique_ptr<juce::AudioProcessorEditor> window (session.plugin().createEditorIfNeeded());
    t.expect (window != nullptr, "the host's editor window opens");
    if (window == nullptr)
        return t.failures;

    t.expect (window->getWidth() == 780 && window->getHeight() == 540,
              "the window opens at the saved scale: 780 x 540 (" + juce::String (window->getWidth()) + " x "
                  + juce::String (window->getHeight()) + ")");

    window->setTopLeftPosition (20, 20);
    window->addToDesktop (0);
    window->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (700); // the editor animates meanwhile

    auto* peer = window->getPeer();
    t.expect (peer != nullptr, "the window has a native peer");
    if (peer != nullptr)
    {
        const auto picture = captureWindow (peer->getNativeHandle(),
                                            window->getWidth(), window->getHeight());
        const int colours = distinctColours (picture);
        t.expect (picture.isValid() && colours > 40,
                  "the plug-in painted its window (" + juce::String (colours) + " distinct colours)");
        if (picture.isValid() && capturePng != juce::File())
        {
            capturePng.getParentDirectory().createDirectory();
            capturePng.deleteFile();
            juce::FileOutputStream out (capturePng);
            t.expect (out.openedOk() && juce::PNGImageFormat().writeImageToStream (picture, out),
                      "the capture is written to " + capturePng.getFullPathName());
        }
    }

    t.expect (restoreWithScale (session, 1.0), "a project saved at 1.0 restores");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    t.expect (window->getWidth() == 1040 && window->getHeight() == 720,
              "the open window follows the restored scale: 1040 x 720 (" + juce::String (window->getWidth()) + " x "
                  + juce::String (window->getHeight()) + ")");

    window.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    t.expect (session.plugin().getActiveEditor() == nullptr, "the window closes before the plug-in is released");
    return t.failures;
}

#if ! JUCE_WINDOWS
//==============================================================================
namespace
{
void dispatchFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** The plug-in's override tokens as its saved state holds them ("-" for a
    slot without one, joined by "|"). */
juce::String savedOverrides (juce::AudioPluginInstance& plugin)
{
    const auto bytes = componentState (plugin);
    auto state = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
    auto* gen = state != nullptr ? state->getChildByName ("GEN") : nullptr;
    return gen != nullptr ? gen->getStringAttribute ("overrides") : juce::String ("(no state)");
}

bool anyOverride (const juce::String& overrides)
{
    return overrides.removeCharacters ("-|").isNotEmpty();
}

/** Presses at from (window pixels), drags toward to in steps, runs
    whileHeld halfway with the button down, and lets go at to. */
void dragWithPointer (FakePointer& pointer, juce::Point<int> from, juce::Point<int> to,
                      const std::function<void()>& whileHeld)
{
    pointer.moveTo (from);
    dispatchFor (80);
    pointer.button (true);
    dispatchFor (80);

    constexpr int steps = 12;
    for (int i = 1; i <= steps; ++i)
    {
        pointer.moveTo (from + (to - from) * i / steps);
        dispatchFor (30);
        if (i == steps / 2 && whileHeld)
        {
            whileHeld();
            dispatchFor (200);
        }
    }

    pointer.button (false);
    dispatchFor (300);
}
} // namespace

int runEditorDragChecks (const juce::File& bundle)
{
    Tally t;
    const ScratchHome home ("1.0"); // window pixels are design pixels
    HostSession session (bundle);
    t.expect (session.loaded(), "drag checks: the bundle loads");
    if (! session.loaded())
        return t.failures;
    session.prepare (48000.0, 512);

    std::unique_ptr<juce::AudioProcessorEditor> window (session.plugin().createEditorIfNeeded());
    t.expect (window != nullptr && window->getWidth() == 1040, "the editor window opens at 1040 x 720");
    if (window == nullptr)
        return t.failures;

    window->setTopLeftPosition (20, 20);
    window->addToDesktop (0);
    window->setVisible (true);
    dispatchFor (600);

    auto* peer = window->getPeer();
    FakePointer pointer (peer != nullptr ? (unsigned long) (juce::pointer_sized_int) peer->getNativeHandle() : 0);
    t.expect (pointer.ready(), "the X server fakes pointer input (XTest)");
    if (! pointer.ready())
        return t.failures;

    // The timeline spans x 40..1000 at y 396..556; block bodies are below
    // y 436. A point at a fraction of the loop's length, on the block.
    const auto onTimeline = [] (float fraction) { return juce::Point<int> (40 + (int) (960.0f * fraction), 500); };

    // Four chords of a bar each: chord 1 dragged onto chord 2 moves it.
    dragWithPointer (pointer, onTimeline (0.05f), onTimeline (0.30f), {});
    const auto moved = savedOverrides (session.plugin());
    t.expect (anyOverride (moved), "a drag on the timeline moves a chord (overrides " + moved + ")");

    struct Case
    {
        const char* what;
        std::function<void()> whileHeld;
    };
    juce::MemoryBlock saved;
    const Case cases[] = {
        { "bars 16 -> 2 from the host while a chord is dragged",
          [&] { session.setIndex ("Length", 0); session.settle (150); } },
        { "a state restore while a chord is dragged",
          [&] { session.plugin().setStateInformation (saved.getData(), (int) saved.getSize()); } },
    };

    for (const auto& c : cases)
    {
        // 16 bars, a chord every half bar: 32 chords, no overrides.
        session.setIndex ("Length", 3);
        session.setIndex ("Chord flow", 1);
        session.settle (150);
        dispatchFor (200);
        session.plugin().getStateInformation (saved);

        dragWithPointer (pointer, onTimeline (0.62f), onTimeline (0.80f), c.whileHeld);
        const auto after = savedOverrides (session.plugin());
        const auto played = session.run (24000);
        t.expect (! anyOverride (after) && played.finite,
                  juce::String (c.what) + ": no crash, nothing moved, the plug-in plays on (overrides " + after + ")");
    }

    // A host's NaN into the float parameters while the window paints.
    session.setNormalised ("Spice", std::numeric_limits<float>::quiet_NaN());
    session.setNormalised ("Tone", std::numeric_limits<float>::quiet_NaN());
    session.settle (100);
    dispatchFor (300);
    t.expect (session.run (24000).finite, "NaN spice and tone from the host: the open window paints on");

    window.reset();
    dispatchFor (100);
    t.expect (session.plugin().getActiveEditor() == nullptr, "the window closes before the plug-in is released");
    return t.failures;
}
#endif
} // namespace vst3host
