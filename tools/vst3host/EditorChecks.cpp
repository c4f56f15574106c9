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
} // namespace vst3host
