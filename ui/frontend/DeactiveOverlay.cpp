/*
 * Covers the plug-in's editor with a blurred picture of itself while something needs the user's
 * attention, such as missing samples or an error message. Messages from the controller reach
 * overlayChanged() and set one bit per state in activeStates; setState() then updates visibility,
 * text, buttons and background together. The background is made later, in handleAsyncUpdate(),
 * from a snapshot that is kept until the overlay hides. The buttons clear states, start the sample
 * installation or pick another sample folder, whose result is again expressed as states.
 */
#include "ui/frontend/DeactiveOverlay.h"

#include "core/gui/ModalBaseWindow.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "frontend/dialogs/SampleDataImporter.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/files/FrontendHandler.h"
#include "resources/files/ProjectSampleArchiveContext.h"
#include "ui/raster/ImageNeighbourhoodPasses.h"

namespace runa
{
namespace
{

using Overlay = OverlayMessageBroadcaster;

/** Adds grey noise of the amount (0 to 1) to every pixel, the same noise each time. */
void addNoise(juce::Image& image, float amount)
{
    // An amount of 0.03 gives a range of 7, so d lies between -7/255 and 7/255.
    if (!image.isValid() || amount <= 0.0f)
        return;

    juce::Random r(4711);
    juce::Image::BitmapData data(image, juce::Image::BitmapData::readWrite);
    const auto range = juce::jlimit(0, 255, int(amount * 255.0f));

    for (int y = 0; y < data.height; ++y)
    {
        for (int x = 0; x < data.width; ++x)
        {
            const auto c = data.getPixelColour(x, y);
            // One offset serves all three colour channels, which keeps the noise grey; alpha is
            // left alone.
            const auto d = (r.nextInt(2 * range + 1) - range) / 255.0f;
            data.setPixelColour(x, y,
                                juce::Colour::fromFloatRGBA(juce::jlimit(0.0f, 1.0f, c.getFloatRed() + d),
                                                            juce::jlimit(0.0f, 1.0f, c.getFloatGreen() + d),
                                                            juce::jlimit(0.0f, 1.0f, c.getFloatBlue() + d),
                                                            c.getFloatAlpha()));
        }
    }
}

// These states show the text sent along with them; the others have a fixed text from
// getStateText().
bool hasCustomMessage(int state)
{
    return state == Overlay::CriticalCustomErrorMessage || state == Overlay::CustomErrorMessage ||
           state == Overlay::CustomInformation;
}

} // namespace

DeactiveOverlay::DeactiveOverlay(MainController* controller) : mc(controller)
{
    laf.reset(createAlertWindowLookAndFeel(mc));

    addAndMakeVisible(descriptionLabel);
    if (auto* alertLaf = dynamic_cast<juce::AlertWindow::LookAndFeelMethods*>(laf.get()))
        descriptionLabel.setFont(alertLaf->getAlertWindowMessageFont());

    descriptionLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    descriptionLabel.setEditable(false);
    descriptionLabel.setJustificationType(juce::Justification::centredTop);

    // The buttons start hidden. resized() shows those that fit the active states.
    for (auto* b : {&installButton, &chooseFolderButton, &ignoreButton})
    {
        addChildComponent(b);
        b->setLookAndFeel(laf.get());
        b->addListener(this);
    }

    setVisible(false);

    // Registration comes last because overlayChanged() uses the label and the buttons.
    if (auto* b = getBroadcaster())
    {
        b->registerOverlayListener(this);

        // a message sent before this overlay existed is shown at once
        if (b->hasOverlayMessage())
            overlayChanged(b->getCurrentOverlayState(), b->getCurrentOverlayMessage());
    }
}

DeactiveOverlay::~DeactiveOverlay()
{
    if (auto* b = getBroadcaster())
        b->unregisterOverlayListener(this);

    // The buttons must let go of laf, which this object owns, before it is destroyed.
    for (auto* b : {&installButton, &chooseFolderButton, &ignoreButton})
    {
        b->removeListener(this);
        b->setLookAndFeel(nullptr);
    }
}

OverlayMessageBroadcaster* DeactiveOverlay::getBroadcaster() const noexcept
{
    // The controller is itself the broadcaster, so a null controller gives a null result, which
    // the callers check.
    return mc;
}

void DeactiveOverlay::overlayChanged(int newState, const juce::String& message)
{
    if (newState < 0 || newState >= MaxStates)
        return;

    // Stored before setState(), which refreshes the label from it. One string serves all three
    // custom states, so a later message replaces an earlier one.
    if (hasCustomMessage(newState))
        customMessage = message;

    setState(newState, true);
}

void DeactiveOverlay::setState(int state, bool shouldBeActive)
{
    if (state < 0 || state >= MaxStates)
        return;

    // Taken before the bit changes: showing and hiding depend on the step between no state and at
    // least one, not on the single state. State 3, for example, is bit 8.
    const bool wasActive = hasActiveStates();
    const auto bit = 1u << static_cast<uint32_t>(state);

    if (shouldBeActive)
        activeStates |= bit;
    else
        activeStates &= ~bit;

    const bool isActive = hasActiveStates();

    if (!wasActive && isActive)
    {
        // Full blur and dimming. Stopping the timer cancels a hide that is still pending, which
        // would otherwise take the new message off the screen.
        fadeLevel = 10;
        stopTimer();
        setVisible(true);
    }
    else if (wasActive && !isActive)
    {
        // The first tick takes the level from 1 to 0, so the overlay goes away after about 30 ms.
        fadeLevel = 1;
        startTimer(30);
    }
    else if (!isActive)
        setVisible(false);

    refreshLabel();
    // Called directly because the button layout depends on the states, even when the size has not
    // changed. With the overlay visible inside a parent, it also requests the background picture.
    resized();
    repaint();
}

bool DeactiveOverlay::isStateActive(int state) const noexcept
{
    return state >= 0 && state < MaxStates && (activeStates & (1u << static_cast<uint32_t>(state))) != 0;
}

void DeactiveOverlay::clearAllStates()
{
    // Hides at once, without the timer. Dropping the snapshot makes the next message start from a
    // fresh picture of the editor.
    activeStates = 0;
    fadeLevel = 0;
    stopTimer();
    setVisible(false);
    snapshot = {};
    refreshLabel();
}

int DeactiveOverlay::getShownState() const noexcept
{
    // With several states active the lowest number wins; -1 means that none is active.
    for (int i = 0; i < MaxStates; ++i)
        if (isStateActive(i))
            return i;

    return -1;
}

juce::String DeactiveOverlay::getTextForState(int state) const
{
    if (state < 0 || state >= MaxStates)
        return {};

    return hasCustomMessage(state) ? customMessage : OverlayMessageBroadcaster::getStateText(state);
}

void DeactiveOverlay::refreshLabel()
{
    descriptionLabel.setText(hasActiveStates() ? getShownText() : juce::String(), juce::dontSendNotification);
}

void DeactiveOverlay::startHiding()
{
    // Starts the hide without touching activeStates, so the states remain set after the overlay
    // has gone.
    fadeLevel = 1;
    startTimer(30);
}

void DeactiveOverlay::timerCallback()
{
    --fadeLevel;

    if (fadeLevel >= 1)
    {
        // While a level is left, the background is made again with the weaker blur. The work is
        // posted, so several requests can merge into one update.
        triggerAsyncUpdate();
        return;
    }

    stopTimer();
    setVisible(false);
    // The editor may look different the next time, so the old picture is not kept.
    snapshot = {};
}

void DeactiveOverlay::handleAsyncUpdate()
{
    auto* parent = getParentComponent();
    const bool first = !snapshot.isValid();

    if (first && parent != nullptr)
    {
        // The overlay is a child of the component being captured and would appear in its own
        // background, so it is hidden for the snapshot and shown again afterwards.
        setVisible(false);
        snapshot = parent->createComponentSnapshot(parent->getLocalBounds(), true, 1.0f);
        setVisible(true);
    }

    if (!snapshot.isValid())
        return;

    // JUCE images share their pixels when assigned. A real copy keeps the snapshot sharp, so
    // repeated updates do not blur what is already blurred.
    processed = snapshot.createCopy();

    if (first)
    {
        // At level 10 the first noise has an amount of 0.1 and the two blurs use radius 6 and 10.
        // The last noise is added after them and so stays crisp.
        addNoise(processed, fadeLevel * 0.01f);
        stackBlurImage(processed, 6);
        stackBlurImage(processed, unsigned(juce::jmax(0, fadeLevel)));
        addNoise(processed, 0.03f);
    }
    else
        stackBlurImage(processed, unsigned(juce::jmax(0, fadeLevel)));

    repaint();
}

void DeactiveOverlay::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);

    if (processed.isValid())
        g.drawImageAt(processed, 0, 0);

    // The dimming follows the level: 10 gives an alpha of 0.66, 1 gives 0.066.
    g.fillAll(juce::Colours::black.withAlpha(juce::jlimit(0.0f, 1.0f, fadeLevel * 0.066f)));
}

void DeactiveOverlay::resized()
{
    // Only SamplesNotInstalled needs this button, and its block below turns it on again.
    installButton.setVisible(false);

    if (getParentComponent() != nullptr && isVisible())
        triggerAsyncUpdate();

    const auto area = getLocalBounds();

    if (hasActiveStates())
    {
        descriptionLabel.setSize(juce::jmax(0, getWidth() - 20), 150);
        // The label ends at half the height minus 30 and the buttons start at half the height
        // minus 25. At a height of 400 that is y = 170 and y = 175.
        descriptionLabel.setTopLeftPosition(10, juce::jmax(0, getHeight() / 2 - 180));
    }

    const auto x0 = (area.getWidth() - 200) / 2;
    const auto y0 = (area.getHeight() - 50) / 2;

    // The blocks from here on are not exclusive. When several states are active, the later block
    // overrides what the earlier ones set, so their order is a ranking of the button layouts.
    if (isStateActive(Overlay::CustomInformation))
    {
        chooseFolderButton.setVisible(false);
        ignoreButton.setVisible(true);
        ignoreButton.setBounds(x0, y0, 200, 32);
        ignoreButton.setButtonText("OK");
    }

    if (isStateActive(Overlay::CustomErrorMessage))
    {
        chooseFolderButton.setVisible(false);
        ignoreButton.setVisible(true);
        ignoreButton.setBounds(x0, y0, 200, 32);
        ignoreButton.setButtonText("Ignore");
    }

    if (isStateActive(Overlay::SamplesNotFound))
    {
        // the folder button under the text, Ignore below it
        chooseFolderButton.setVisible(true);
        ignoreButton.setVisible(true);
        chooseFolderButton.setBounds(x0, y0, 200, 32);
        ignoreButton.setBounds(x0, y0 + 40, 200, 32);
        ignoreButton.setButtonText("Ignore");
    }

    if (isStateActive(Overlay::SamplesNotInstalled))
    {
        installButton.setVisible(true);
        installButton.setBounds(x0, y0, 200, 32);
        chooseFolderButton.setVisible(true);
        // The folder button sits directly under the install button; 32 and 18 together make the 50
        // pixels that y0 is centred for.
        chooseFolderButton.setBounds(x0, y0 + 32, 200, 18);
        ignoreButton.setVisible(false);
    }

    // Comes last so that a critical error removes every button, whatever other states are active,
    // and cannot be dismissed here.
    if (isStateActive(Overlay::CriticalCustomErrorMessage))
        for (auto* b : {&installButton, &chooseFolderButton, &ignoreButton})
            b->setVisible(false);
}

void DeactiveOverlay::buttonClicked(juce::Button* b)
{
    if (b == &installButton)
        installSamples();
    else if (b == &chooseFolderButton)
        chooseSampleFolder();
    else if (b == &ignoreButton)
    {
        // One click clears both custom messages. If SamplesNotFound is active as well, it stays
        // and takes a second click.
        if (isStateActive(Overlay::CustomErrorMessage) || isStateActive(Overlay::CustomInformation))
        {
            clearState(Overlay::CustomErrorMessage);
            clearState(Overlay::CustomInformation);
        }
        else if (isStateActive(Overlay::SamplesNotFound))
        {
            // Ignoring marks the samples as found in the project handler, without checking the
            // files.
            if (mc != nullptr)
                mc->getSampleManager().getProjectHandler().setAllSamplesFound(true);

            clearState(Overlay::SamplesNotFound);
        }
    }
}

namespace deactive_overlay_cpp
{

// Being the first base class, it is constructed before SampleDataImporter, which takes a reference
// to the context, and destroyed after it. A plain member would be created too late for that.
struct ContextHolder
{
    std::unique_ptr<SampleArchiveContext> projectContext;
};

/** The import dialog with the project context it works through, which goes
    after the dialog. */
class ProjectSampleImporter : private ContextHolder, public SampleDataImporter
{
public:
    ProjectSampleImporter(ModalBaseWindow* window, MainController* mc)
        : ContextHolder{std::make_unique<ProjectSampleArchiveContext>(mc)}, SampleDataImporter(window, *projectContext)
    {
    }
};

} // namespace deactive_overlay_cpp

void DeactiveOverlay::installSamples()
{
    // the import dialog of the editor the overlay covers, shown over it
    auto* window = findParentComponentOfClass<ModalBaseWindow>();

    if (window == nullptr)
        return;

    // The window's own controller takes precedence; the overlay's is the fallback.
    auto* controller = window->getMainController() != nullptr ? window->getMainController() : mc;
    auto* importer = new deactive_overlay_cpp::ProjectSampleImporter(window, controller);
    importer->showInModalWindow(this, 300);

    // An importer that did not get into a window has nobody else to free it here. One that is
    // shown must stay alive after this function returns.
    if (!importer->isShownInWindow())
        delete importer;
}

void DeactiveOverlay::chooseSampleFolder()
{
    // Asked only when the samples count as not installed, since picking a folder helps only after
    // they were extracted. Declining leads to the installation instead.
    if (isStateActive(Overlay::SamplesNotInstalled) &&
        !askYesNoWithIcon("Have you installed the samples yet",
                          "Use this only if you have previously installed and extracted all samples from the .rr1 "
                          "file.\nIf you don't have installed them yet, press cancel to open the sample install "
                          "dialogue instead",
                          1))
    {
        installSamples();
        return;
    }

    // A folderChooser may answer after this function has returned, when the overlay could be gone;
    // the safe pointer is null then. An empty file means that nothing was chosen.
    juce::Component::SafePointer<DeactiveOverlay> safeThis(this);

    auto onChosen = [safeThis](const juce::File& folder)
    {
        if (safeThis != nullptr && folder != juce::File())
            safeThis->relocateSampleFolder(folder);
    };

    if (folderChooser)
        folderChooser(onChosen);
    else
        onChosen(DialogPresenter::getCurrent().chooseFile(DialogPresenter::ChooserKind::Folder,
                                                          "Select Sample Location", "*.*"));
}

void DeactiveOverlay::relocateSampleFolder(const juce::File& folder)
{
    if (mc == nullptr || folder == juce::File())
        return;

    auto& handler = mc->getSampleManager().getProjectHandler();
    handler.setGlobalSampleFolder(folder);

    // Tests the folder that is now stored, not the argument, so a location that was not taken over
    // is noticed as well.
    if (!FrontendHandler::getGlobalSampleFolder().isDirectory())
    {
        setState(Overlay::SamplesNotFound, true);
        return;
    }

    // The check against the new folder has to come before the result is read in the next line.
    handler.checkAllSampleReferences();
    const bool allFound = handler.areAllSamplesFound();

    if (allFound)
    {
        const juce::String text = "The sample folder was relocated, but you might need to open a new instance of "
                                  "this plugin before it can be used.";

        // A notifier, if set, replaces the message box.
        if (notifier)
            notifier(text);
        else
            showMessageWithIcon("Sample Folder changed", text, 0);
    }

    // Both states follow the same result: if all samples were found, both are cleared, which hides
    // the overlay unless another state is active. Otherwise both are set, and the
    // SamplesNotInstalled layout applies because resized() handles it later.
    setState(Overlay::SamplesNotFound, !allFound);
    setState(Overlay::SamplesNotInstalled, !allFound);
}

} // namespace runa
