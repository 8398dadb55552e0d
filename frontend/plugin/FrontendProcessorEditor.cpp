#include "frontend/plugin/FrontendProcessorEditor.h"

#include "core/logging/DebugLogger.h"
#include "core/logging/DebugLoggerComponent.h"
#include "frontend/MainController.h"
#include "frontend/OverlayMessageBroadcaster.h"
#include "frontend/ProjectIdentity.h"
#include "frontend/SampleManager.h"
#include "frontend/plugin/FrontendProcessor.h"
#include "frontend/standalone/FrontendStandaloneApplication.h"
#include "resources/pools/PoolCollection.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/InterfaceContentPanel.h"
#include "ui/frontend/DeactiveOverlay.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"

namespace runa
{

FrontendProcessorEditor::FrontendProcessorEditor(FrontendProcessor& fp)
    : FrontendProcessorEditor(ProcessorConnection{fp, fp, fp,
                                                  [&fp]
                                                  {
                                                      // the interface this editor shows
                                                      fp.compileDeferredScripts();
                                                      fp.incActiveEditors();
                                                  },
                                                  [&fp] { fp.decActiveEditors(); }})
{
}

FrontendProcessorEditor::FrontendProcessorEditor(const ProcessorConnection& c)
    : juce::AudioProcessorEditor(c.processor), mc(c.mc), settings(c.settings), editorClosed(c.editorClosed)
{
    useOpenGL = settings.useOpenGL;

    if (useOpenGL)
        setEnableOpenGL(this);

    settings.addScaleFactorListener(this);

    if (c.editorOpened)
        c.editorOpened();

    decodePicturesAhead();

    lookAndFeel = std::make_unique<GlobalRunaLookAndFeel>();
    lookAndFeel->setPopupFont(mc.getGlobalFont());
    juce::Desktop::getInstance().setDefaultLookAndFeel(lookAndFeel.get());

    container = std::make_unique<FrontendEditorHolder>();
    addAndMakeVisible(*container);

    rootTile = std::make_unique<FloatingTile>(&mc, nullptr, juce::var());
    container->addAndMakeVisible(*rootTile);

    // The interface's widgets are built when the editor is shown, asked for
    // its tile, or a few messages later: a host that only probes for an
    // editor (and deletes it at once) does not pay for them.
    postBuild(this, buildHops);

    if (mc.getShowDefaultOverlay())
    {
        deactiveOverlay = std::make_unique<DeactiveOverlay>(&mc);
        container->addAndMakeVisible(*deactiveOverlay);
        deactiveOverlay->setVisible(deactiveOverlay->hasActiveStates());
    }

    progressOverlay = std::make_unique<ThreadWithQuasiModalProgressWindow::Overlay>();
    container->addAndMakeVisible(*progressOverlay);
    progressOverlay->setActiveWindow(nullptr);

    mc.setOverlay(progressOverlay.get());

    loggerComponent = std::make_unique<DebugLoggerComponent>(mc.getDebugLogger());
    container->addChildComponent(*loggerComponent);
    loggerComponent->setVisible(mc.getDebugLogger().isLogging());

    // a stored factor that setScaleFactor() would refuse leaves the normal scale
    if (const auto globalScale = settings.getGlobalScaleFactor(); globalScale > 0.2f)
        scaleFactor = globalScale;

    // Without an interface script the interface keeps its default size; with
    // one the editor takes the size the script set and follows its changes.
    setInterfaceSize(DefaultInterfaceWidth, DefaultInterfaceHeight);
    followFrontInterface();

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

    if (display != nullptr && needsSmallerScale(display->scale, display->userArea.getHeight(), getHeight()))
        setScaleFactor(0.85f, false);

    if (fullExpansionsEnabled())
        mc.getLockFreeDispatcher().addPresetLoadListener(this);
}

FrontendProcessorEditor::~FrontendProcessorEditor()
{
    detachOpenGl();

    if (fullExpansionsEnabled())
        mc.getLockFreeDispatcher().removePresetLoadListener(this);

    if (editorClosed)
        editorClosed();

    settings.removeScaleFactorListener(this);

    if (auto* sizes = getFollowedSizeBroadcaster())
        sizes->removeListener(this);

    container->removeChildComponent(rootTile.get());

    rootTile = nullptr;
    deactiveOverlay = nullptr;
    container = nullptr;
    progressOverlay = nullptr;
    loggerComponent = nullptr;

    masterReference.clear();

    // the desktop falls back to its own default rather than to a deleted one
    auto& desktop = juce::Desktop::getInstance();

    if (&desktop.getDefaultLookAndFeel() == lookAndFeel.get())
        desktop.setDefaultLookAndFeel(nullptr);

    lookAndFeel = nullptr;
}

void FrontendProcessorEditor::decodePicturesAhead()
{
    // the pictures the interface has loaded are the ones its first paint draws
    if (auto* pools = mc.getSampleManager().getProjectHandler().getPoolCollection())
        pools->decodeImagesAhead();
}

bool FrontendProcessorEditor::fullExpansionsEnabled()
{
    return getExpansionType() == "Full";
}

bool FrontendProcessorEditor::needsSmallerScale(double displayScale, int usableHeight, int editorHeight) noexcept
{
    return displayScale == 1.0 && usableHeight > 0 && usableHeight - editorHeight < 40;
}

void FrontendProcessorEditor::buildInterfaceContent()
{
    if (interfaceBuilt || rootTile == nullptr)
        return;

    interfaceBuilt = true;
    rootTile->setNewContent(InterfaceContentPanel::getPanelId());
    resized();
}

void FrontendProcessorEditor::postBuild(FrontendProcessorEditor* editor, int hopsLeft)
{
    // Each hop goes to the back of the queue, behind the lock request of a
    // host thread that is deleting the editor it has just made.
    juce::MessageManager::callAsync(
        [safe = juce::Component::SafePointer<FrontendProcessorEditor>(editor), hopsLeft]
        {
            if (safe == nullptr)
                return;

            if (hopsLeft > 0 && !safe->interfaceBuilt)
                postBuild(safe.getComponent(), hopsLeft - 1);
            else
                safe->buildInterfaceContent();
        });
}

FloatingTile* FrontendProcessorEditor::getRootTile()
{
    buildInterfaceContent();
    return rootTile.get();
}

void FrontendProcessorEditor::parentHierarchyChanged()
{
    if (isShowing())
        buildInterfaceContent();
}

void FrontendProcessorEditor::visibilityChanged()
{
    if (isShowing())
        buildInterfaceContent();
}

void FrontendProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
}

void FrontendProcessorEditor::resized()
{
    if (container == nullptr)
        return;

    const juce::Rectangle<int> area(0, 0, interfaceWidth, interfaceHeight);

    container->setBounds(area);
    rootTile->setBounds(area);

    if (deactiveOverlay != nullptr)
        deactiveOverlay->setBounds(area);

    progressOverlay->setBounds(area);
    loggerComponent->setBounds(0, interfaceHeight - LoggerHeight, interfaceWidth, LoggerHeight);
}

void FrontendProcessorEditor::setScaleFactor(float newScale, bool force)
{
    // 0.2 itself is refused, also as the float nearest to it
    if (!(newScale > 0.2f))
        return;

    if (newScale == scaleFactor && !force)
        return;

    scaleFactor = newScale;
    container->setTransform(juce::AffineTransform::scale(newScale));

    // single precision, truncated: 760 x 0.65 gives 493
    const auto w = static_cast<int>(static_cast<float>(interfaceWidth) * newScale);
    const auto h = static_cast<int>(static_cast<float>(interfaceHeight) * newScale);

    // in the standalone application the window content follows the editor
    if (auto* wrapper = findParentComponentOfClass<FrontendStandaloneApplication::AudioWrapper>())
        wrapper->setSize(w, h);

    setSize(w, h);
    resized();
}

void FrontendProcessorEditor::scaleFactorChanged(float newScale)
{
    setScaleFactor(newScale, false);
}

void FrontendProcessorEditor::setInterfaceSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;

    interfaceWidth = width;
    interfaceHeight = height;
    setScaleFactor(scaleFactor, true);
}

LambdaBroadcaster<int, int>* FrontendProcessorEditor::getFollowedSizeBroadcaster() const
{
    using Content = MainController::UserPresetHandler::FrontInterfaceContent;

    if (auto* content = dynamic_cast<Content*>(sizeSource.get()))
        return content->getInterfaceSizeBroadcaster();

    return nullptr;
}

void FrontendProcessorEditor::followFrontInterface()
{
    using Content = MainController::UserPresetHandler::FrontInterfaceContent;

    if (auto* previous = getFollowedSizeBroadcaster())
        previous->removeListener(this);

    sizeSource = Content::findFrontInterfaceProcessor(mc.getMainSynthChain());

    // called at once with the size the script set last
    if (auto* sizes = getFollowedSizeBroadcaster())
        sizes->addListener(*this, [](FrontendProcessorEditor& e, int w, int h) { e.setInterfaceSize(w, h); });
}

void FrontendProcessorEditor::newPresetLoaded()
{
    if (!fullExpansionsEnabled())
        return;

    // a full-instrument expansion may have brought another interface
    followFrontInterface();
    setScaleFactor(scaleFactor, true);
}

} // namespace runa
