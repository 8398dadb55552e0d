#pragma once

#include "core/gui/ModalBaseWindow.h"
#include "core/gui/ThreadWithQuasiModalProgressWindow.h"
#include "core/gui/TopLevelWindowWithOptionalOpenGL.h"
#include "frontend/LockFreeDispatcher.h"
#include "resources/settings/GlobalSettingManager.h"
#include "ui/floating_tiles/ComponentWithBackendConnection.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace runa
{

class DeactiveOverlay;
class DebugLoggerComponent;
class FloatingTile;
class GlobalRunaLookAndFeel;
class FrontendProcessor;
class MainController;
class Processor;

/** The plain component inside the editor that holds every other child and
    carries the scale transform. */
class FrontendEditorHolder : public juce::Component
{
};

/** The window the host shows for the plug-in: a root floating tile with the
    interface panel, the overlay of the controller's messages, the progress
    overlay of background tasks and the debug-log strip, all scaled by the
    global scale factor.

    The host may open several editors on one processor, one after another or
    at the same time. The interface panel is built once the editor shows, its
    tile is asked for, or a message later, whichever comes first.
*/
class FrontendProcessorEditor : public juce::AudioProcessorEditor,
                                public ModalBaseWindow,
                                public ComponentWithBackendConnection,
                                public GlobalSettingManager::ScaleFactorListener,
                                public TopLevelWindowWithOptionalOpenGL,
                                public MainController::LockFreeDispatcher::PresetLoadListener
{
public:
    /** The interface size while no interface script reports one. */
    static constexpr int DefaultInterfaceWidth = 1280;
    static constexpr int DefaultInterfaceHeight = 760;

    static constexpr int LoggerHeight = 90;

    /** The editor of the plug-in's processor. */
    explicit FrontendProcessorEditor(FrontendProcessor& fp);

    ~FrontendProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    /** Ignored for scales not above 0.2, and for the current scale unless
        force is set; otherwise scales the content and sets the size. */
    void setScaleFactor(float newScale, bool force);

    float getScaleFactor() const noexcept { return scaleFactor; }

    void scaleFactorChanged(float newScale) override;

    void newPresetLoaded() override;

    /** The interface-size callback of the script content: the unscaled size,
        applied with the current scale. A size not above 0 in either
        direction (a content that has not set one) is ignored. */
    void setInterfaceSize(int width, int height);

    /** Follows the size of the module tree's front interface from now on,
        starting with its current size; the one followed before is let go.
        The constructor calls it, and so does a preset load when a
        full-instrument expansion may have replaced the module tree. */
    void followFrontInterface();

    /** The open check: whether a display of the scale and usable height
        leaves too little room (under 40 pixels) for an editor this high. */
    static bool needsSmallerScale(double displayScale, int usableHeight, int editorHeight) noexcept;

    BackendRootWindow* getBackendRootWindow() override { return nullptr; }
    const BackendRootWindow* getBackendRootWindow() const override { return nullptr; }
    /** The root tile, with the interface panel built in it. */
    FloatingTile* getRootTile() override;

    /** Builds the interface panel in the root tile unless it is there. */
    void buildInterfaceContent();

    /** Whether the interface panel is built yet. */
    bool isInterfaceBuilt() const noexcept { return interfaceBuilt; }

    void parentHierarchyChanged() override;
    void visibilityChanged() override;

    FrontendEditorHolder* getContainer() const noexcept { return container.get(); }
    DeactiveOverlay* getDeactiveOverlay() const noexcept { return deactiveOverlay.get(); }
    ThreadWithQuasiModalProgressWindow::Overlay* getProgressOverlay() const noexcept { return progressOverlay.get(); }
    DebugLoggerComponent* getLoggerComponent() const noexcept { return loggerComponent.get(); }

private:
    /** What the editor uses of its plug-in processor: the audio processor,
        which is at once the controller and the global settings manager, and
        the processor's count of open editors. */
    struct ProcessorConnection
    {
        juce::AudioProcessor& processor;
        MainController& mc;
        GlobalSettingManager& settings;
        std::function<void()> editorOpened;
        std::function<void()> editorClosed;
    };

    explicit FrontendProcessorEditor(const ProcessorConnection& connection);

    /** Messages the build waits through after the editor is made. */
    static constexpr int buildHops = 4;

    /** Posts the build to run after hopsLeft more messages. */
    static void postBuild(FrontendProcessorEditor* editor, int hopsLeft);

    /** Starts decoding the pictures of the image pool that are not decoded yet. */
    void decodePicturesAhead();

    /** Expansions of the full-instrument kind may replace the module tree. */
    static bool fullExpansionsEnabled();

    /** The size broadcaster of the front interface followed, while it exists. */
    LambdaBroadcaster<int, int>* getFollowedSizeBroadcaster() const;

    MainController& mc;
    GlobalSettingManager& settings;
    std::function<void()> editorClosed;

    std::unique_ptr<GlobalRunaLookAndFeel> lookAndFeel;
    std::unique_ptr<FrontendEditorHolder> container;
    std::unique_ptr<FloatingTile> rootTile;
    std::unique_ptr<DeactiveOverlay> deactiveOverlay;
    std::unique_ptr<ThreadWithQuasiModalProgressWindow::Overlay> progressOverlay;
    std::unique_ptr<DebugLoggerComponent> loggerComponent;

    // the front interface whose size the editor follows
    juce::WeakReference<Processor> sizeSource;

    float scaleFactor = 1.0f;
    int interfaceWidth = 0;
    int interfaceHeight = 0;
    bool useOpenGL = false;
    bool interfaceBuilt = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(FrontendProcessorEditor)
    JUCE_DECLARE_NON_COPYABLE(FrontendProcessorEditor)
};

} // namespace runa
