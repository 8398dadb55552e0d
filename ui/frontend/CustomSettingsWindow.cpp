/*
 * Lets the end user change the global settings and lays out only the rows that are switched on.
 * The properties array decides which rows exist, and getSizeForShownRows(), resized() and paint()
 * each walk them in the same order in steps of 40 pixels, so a change to one has to be made in all
 * three. Filling the selectors sends no notifications; a choice by the user arrives in
 * comboBoxChanged(), which writes it to the settings and, where needed, to the running controller.
 */
#include "ui/frontend/CustomSettingsWindow.h"

#include "core/logging/DebugLogger.h"
#include "frontend/MainController.h"
#include "frontend/MidiControllerAutomationHandler.h"
#include "frontend/SampleManager.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/files/FrontendHandler.h"
#include "resources/settings/GlobalSettingManager.h"

namespace runa
{
namespace
{

// Same order as rowSelectors() and as the Properties values from Driver on, because paint() and
// resized() use one index for all three.
const char* rowLabels[] = {"Driver",     "Audio Device",   "Output",     "Buffer Size",    "Sample Rate",
                           "Global BPM", "UI Zoom Factor", "Use OpenGL", "Streaming Mode", "Max Voices"};

} // namespace

CustomSettingsWindow::CustomSettingsWindow(MainController* m, bool fillNow) : font(getCurrentBoldFont(14.0f)), mc(m)
{
    setColour(textColour, juce::Colours::white);

    // Entry i names property Driver + i, so "Driver" at 0 belongs to property 7 and
    // "ScaleFactorList" at 13 to property 20.
    propIds = {"Driver",      "Device",         "Output",    "BufferSize",     "SampleRate",
               "GlobalBPM",   "ScaleFactor",    "UseOpenGL", "StreamingMode",  "VoiceAmountMultiplier",
               "ClearMidiCC", "SampleLocation", "DebugMode", "ScaleFactorList"};
    // Also sets the slots below Driver, which stand for no row.
    properties.fill(true);
    properties[UseOpenGL] = false;
    scaleFactorList = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0};

    // This order only fixes the order of the children; the position on screen comes from
    // rowSelectors().
    for (auto* c : {&driverSelector, &deviceSelector, &outputSelector, &bufferSelector, &sampleRateSelector,
                    &bpmSelector, &openGLSelector, &scaleFactorSelector, &diskModeSelector, &voiceAmountSelector})
    {
        addAndMakeVisible(c);
        c->addListener(this);
    }

    for (auto* b : {&clearMidiLearn, &relocateButton, &debugButton})
    {
        addAndMakeVisible(b);
        b->addListener(this);
        b->setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        b->setColour(juce::TextButton::textColourOnId, juce::Colours::white);
    }

    // Runs after both loops above, so getChildren() holds the selectors as well as the buttons.
    for (auto* c : getChildren())
    {
        c->setColour(0xff123532, juce::Colours::transparentBlack);
        c->setColour(0xff123533, juce::Colour(0x66333333));
        c->setColour(0xff123534, juce::Colour(0xfb111111));
        c->setColour(0xff123535, juce::Colours::white.withAlpha(0.3f));
        c->setColour(0xff123536, juce::Colours::white);
    }

    // Zoom, streaming mode and sample folder are offered on desktop systems only.
    if (MainController::getCurrentDeviceType() != MainController::DeviceType::Desktop)
        properties[ScaleFactor] = properties[StreamingMode] = properties[SampleLocation] = false;

    if (fillNow)
        fillSelectors();

    for (auto* c : getChildren())
        c->setLookAndFeel(&defaultLaf);

    // Setting the size calls resized(), which reads the properties, so they have to be settled by
    // now. The height of 400 is independent of the shown rows until refreshSize() is called.
    setSize(320, 400);
}

CustomSettingsWindow::~CustomSettingsWindow()
{
    for (auto* c : rowSelectors())
        c->removeListener(this);

    for (auto* b : {&clearMidiLearn, &relocateButton, &debugButton})
        b->removeListener(this);

    // defaultLaf is declared after the selectors and buttons and so is destroyed before them; they
    // must not keep pointing to it.
    for (auto* c : getChildren())
        c->setLookAndFeel(nullptr);
}

std::array<juce::ComboBox*, 10> CustomSettingsWindow::rowSelectors()
{
    return {&driverSelector, &deviceSelector,      &outputSelector, &bufferSelector,   &sampleRateSelector,
            &bpmSelector,    &scaleFactorSelector, &openGLSelector, &diskModeSelector, &voiceAmountSelector};
}

void CustomSettingsWindow::fillSelectors()
{
    // The settings are reached through the controller. If it is not a GlobalSettingManager, the
    // selectors stay as they are.
    auto* settings = dynamic_cast<GlobalSettingManager*>(mc);

    if (settings == nullptr)
        return;

    fillScaleFactorSelector();

    diskModeSelector.clear(juce::dontSendNotification);
    diskModeSelector.addItem("Fast - SSD", 1);
    diskModeSelector.addItem("Slow - HDD", 2);

    voiceAmountSelector.clear(juce::dontSendNotification);

    // The item id is the divisor itself: ids 1, 2, 4 and 8 read 256, 128, 64 and 32 voices. The
    // stored multiplier can therefore be selected as an id, and comboBoxChanged() can store the id
    // directly.
    for (int id : {1, 2, 4, 8})
        voiceAmountSelector.addItem(juce::String(256 / id) + " voices", id);

    voiceAmountSelector.setSelectedId(settings->voiceAmountMultiplier, juce::dontSendNotification);

    openGLSelector.clear(juce::dontSendNotification);
    openGLSelector.addItemList({"Yes", "No"}, 1);
    // "Yes" is the first item, so index 0 means on, here and in comboBoxChanged().
    openGLSelector.setSelectedItemIndex(settings->useOpenGL ? 0 : 1, juce::dontSendNotification);

    diskModeSelector.setSelectedItemIndex(settings->diskMode, juce::dontSendNotification);
}

void CustomSettingsWindow::fillScaleFactorSelector()
{
    scaleFactorSelector.clear(juce::dontSendNotification);

    // Ids start at i + 1 because a ComboBox reserves id 0 for no selection. The factor 0.75 at
    // index 1 becomes "75%" with id 2.
    for (int i = 0; i < scaleFactorList.size(); ++i)
        scaleFactorSelector.addItem(juce::String(int(double(scaleFactorList[i]) * 100.0)) + "%", i + 1);

    auto* settings = dynamic_cast<GlobalSettingManager*>(mc);

    if (settings == nullptr)
        return;

    // compared as the float the setting holds, so 1.1 finds its entry
    const auto current = settings->getGlobalScaleFactor();
    // Stays -1 when the current factor is not in the list, which leaves the selector without a
    // selection.
    int index = -1;

    for (int i = 0; i < scaleFactorList.size() && index < 0; ++i)
        if (float(double(scaleFactorList[i])) == current)
            index = i;

    scaleFactorSelector.setSelectedItemIndex(index, juce::dontSendNotification);
}

juce::Rectangle<int> CustomSettingsWindow::getSizeForShownRows() const
{
    int h = 0;

    // Each row is 30 high with a gap of 10. The first starts at y = 10, so n rows end at 40 * n,
    // which is the height returned.
    for (int i = Driver; i <= DebugMode; ++i)
        h += properties[size_t(i)] ? 40 : 0;

    // The sample folder takes a second row for the path that paint() writes below its button.
    if (properties[SampleLocation])
        h += 40;

    return {0, 0, 320, h};
}

void CustomSettingsWindow::setFont(const juce::Font& f)
{
    font = f;
    repaint();
}

void CustomSettingsWindow::refreshSize()
{
    setSize(320, getSizeForShownRows().getHeight());
}

void CustomSettingsWindow::setOutputChannelPair(juce::AudioDeviceManager* deviceManager, int pairIndex)
{
    // The highest pair, 63, stands for channels 126 and 127. Anything outside the range changes
    // nothing.
    if (deviceManager == nullptr || pairIndex < 0 || pairIndex > 63)
        return;

    auto setup = deviceManager->getAudioDeviceSetup();
    // Clearing first leaves just the one pair enabled: index 3 gives channels 6 and 7.
    setup.outputChannels.clear();
    setup.outputChannels.setBit(2 * pairIndex, true);
    setup.outputChannels.setBit(2 * pairIndex + 1, true);
    // While this flag is set, the device manager picks the output channels itself and ignores the
    // bits above.
    setup.useDefaultOutputChannels = false;
    deviceManager->setAudioDeviceSetup(setup, true);
}

void CustomSettingsWindow::comboBoxChanged(juce::ComboBox* c)
{
    auto* settings = dynamic_cast<GlobalSettingManager*>(mc);

    if (settings == nullptr)
        return;

    // Only the four selectors below act on a change; for the others the call ends without effect.
    if (c == &scaleFactorSelector)
    {
        const auto index = c->getSelectedItemIndex();

        // The index is -1 when nothing is selected, and the list is public and may have been
        // changed since the selector was filled.
        if (juce::isPositiveAndBelow(index, scaleFactorList.size()))
            settings->setGlobalScaleFactor(double(scaleFactorList[index]), juce::sendNotificationSync);
    }
    else if (c == &openGLSelector)
    {
        // Only the stored value changes here, hence the message that asks for the window to be
        // reopened.
        settings->useOpenGL = c->getSelectedItemIndex() == 0;
        showMessageWithIcon("Open GL Setting changed", "Close this window and reopen it in order to apply the changes",
                            0);
    }
    else if (c == &diskModeSelector)
    {
        const auto index = c->getSelectedItemIndex();
        // Index 0 is the fast mode and 1 the slow one. The settings keep the choice and the sample
        // manager applies it to the running instance.
        settings->setDiskMode(index);
        mc->getSampleManager().setDiskMode(index);
    }
    else if (c == &voiceAmountSelector)
    {
        // The id is the divisor given in fillSelectors(), so "64 voices" stores 4.
        settings->setVoiceAmountMultiplier(c->getSelectedId());
        mc->rebuildVoiceLimits();
    }
}

void CustomSettingsWindow::buttonClicked(juce::Button* b)
{
    if (b == &clearMidiLearn)
    {
        if (auto* handler = mc->getMidiAutomationHandler())
        {
            // The MIDI assignments are cleared with the controller's lock held, and it is released
            // at the end of this block.
            const juce::ScopedLock sl(mc->getLock());
            handler->clear(juce::sendNotification);
        }
    }
    else if (b == &relocateButton)
    {
        const auto folder = DialogPresenter::getCurrent().chooseFile(DialogPresenter::ChooserKind::Folder,
                                                                     "Select new Sample folder", {});

        // An empty file is no directory either, so the stored folder stays as it was unless an
        // existing one was chosen.
        if (!folder.isDirectory())
            return;

        FrontendHandler::setGlobalSampleFolder(folder);
        auto& handler = mc->getSampleManager().getProjectHandler();
        // The references are checked against the new folder before the result is read. The message
        // appears only if every sample was found.
        handler.checkAllSampleReferences();

        if (handler.areAllSamplesFound())
            showMessageWithIcon("Sample Folder relocated",
                                "You need to close and reopen the plugin to complete this step", 0);
    }
    else if (b == &debugButton)
        mc->getDebugLogger().toggleLogging();
}

void CustomSettingsWindow::resized()
{
    const auto w = getWidth();
    int y = 10;

    for (size_t i = 0; i < 10; ++i)
    {
        auto* c = rowSelectors()[i];

        // a row shown again after being hidden comes back
        c->setVisible(properties[Driver + i]);

        if (properties[Driver + i])
        {
            // At a width of 320 the selector covers x = 140 to 300. The label in paint() ends at
            // 130, which leaves a gap of 10.
            c->setBounds(w / 2 - 20, y, w / 2, 30);
            y += 40;
        }
    }

    clearMidiLearn.setVisible(properties[ClearMidiCC]);

    if (properties[ClearMidiCC])
    {
        clearMidiLearn.setBounds(10, y, w - 20, 30);
        y += 40;
    }

    relocateButton.setVisible(properties[SampleLocation]);

    if (properties[SampleLocation])
    {
        relocateButton.setBounds(10, y, w - 20, 30);
        y += 40;
    }

    debugButton.setVisible(properties[DebugMode]);

    // With the sample folder shown, y already lies below its button, and the extra 40 skips the
    // row that holds the path.
    if (properties[DebugMode])
        debugButton.setBounds(10, properties[SampleLocation] ? y + 40 : y, w - 20, 30);
}

void CustomSettingsWindow::paint(juce::Graphics& g)
{
    const auto w = getWidth();
    g.setColour(findColour(textColour));
    g.setFont(font);
    int y = 10;

    for (size_t i = 0; i < 10; ++i)
    {
        if (properties[Driver + i])
        {
            g.drawText(rowLabels[i], 0, y, w / 2 - 30, 30, juce::Justification::centredRight, true);
            y += 40;
        }
    }

    // Clear button and folder button draw their own text, so paint() only steps over their rows to
    // reach the path.
    if (properties[ClearMidiCC])
        y += 40;

    if (properties[SampleLocation])
    {
        y += 40;
        const auto samples = mc->getSampleManager().getProjectHandler().getSubDirectory(FileHandlerBase::Samples);
        // Caption and path share one 30 pixel high row, one at its top and one at its bottom.
        g.drawText("Sample Location:", 15, y, w - 30, 30, juce::Justification::centredTop, true);
        g.drawText(samples.getFullPathName(), 10, y, w - 20, 30, juce::Justification::centredBottom, true);
    }
}

} // namespace runa
