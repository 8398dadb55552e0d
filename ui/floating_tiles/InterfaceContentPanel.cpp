/*
 * Hosts the front interface's script content and replaces it when a preset is loaded.
 * connectToScript() does the linking: it looks up the processor, builds the content component and
 * hides the refresh button. The constructor, the button and newPresetLoaded() all lead to it. It
 * does not set bounds, so resized() has to run before new content has a size. While there is no
 * content, paint() draws a notice instead.
 */
#include "ui/floating_tiles/InterfaceContentPanel.h"

#include "frontend/GlobalTypefaces.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/ProjectIdentity.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/wrappers/ScriptContentComponent.h"
#include "ui/floating_tiles/FloatingTile.h"

namespace runa
{

InterfaceContentPanel::InterfaceContentPanel(FloatingTile* parent) : FloatingTileContent(parent)
{
    // paint() fills no background, and JUCE expects an opaque component to cover its whole area.
    setOpaque(false);

    if (auto* mc = getMainController())
    {
        // The editor applies the scale factor; the panel's notice would do nothing, so it is not registered.
        mc->addScriptListener(this, false);

        // Calls newPresetLoaded() at once, which makes the content: built
        // once here, a second build of every widget would only double the
        // time the editor takes to open.
        mc->getLockFreeDispatcher().addPresetLoadListener(this);

        if (auto* expansions = mc->getExpansionHandlerIfAlive())
            expansions->addListener(this);
    }

    // The button is made only when this attempt fails too, so refreshButton can stay null for the
    // panel's whole life and is checked wherever it is used.
    if (content == nullptr && !connectToScript())
    {
        refreshButton = std::make_unique<juce::TextButton>("Refresh");
        addAndMakeVisible(*refreshButton);
        refreshButton->setLookAndFeel(&buttonLookAndFeel);
        refreshButton->setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        refreshButton->setColour(juce::TextButton::textColourOnId, juce::Colours::white);
        refreshButton->addListener(this);
        resized();
    }
}

InterfaceContentPanel::~InterfaceContentPanel()
{
    if (auto* mc = getMainController())
    {
        mc->removeScriptListener(this);
        mc->getLockFreeDispatcher().removePresetLoadListener(this);

        if (auto* expansions = mc->getExpansionHandlerIfAlive())
            expansions->removeListener(this);
    }

    // The content goes first, then the button is detached from the look and feel that this panel
    // owns before it is deleted.
    content = nullptr;

    if (refreshButton != nullptr)
        refreshButton->setLookAndFeel(nullptr);

    refreshButton = nullptr;
}

bool InterfaceContentPanel::fullExpansionsEnabled()
{
    return getExpansionType() == "Full";
}

bool InterfaceContentPanel::connectToScript()
{
    if (content != nullptr)
        return true;

    auto* mc = getMainController();

    if (mc == nullptr)
        return false;

    JavascriptMidiProcessor* front = nullptr;

    {
        // The lock covers only the search for the processor. If it is refused, front stays null,
        // the cast below gives null as well, and the method returns false so that a later call can
        // try again.
        LockHelpers::SafeLock sl(mc, LockHelpers::Type::IteratorLock);

        if (!sl.isRefused())
            front = JavascriptMidiProcessor::findFrontInterfaceProcessor(mc);
    }

    auto* withContent = dynamic_cast<ProcessorWithScriptingContent*>(front);

    if (withContent == nullptr)
        return false;

    // Deletion is watched only with full expansions, the same condition onProcessorDeleted() tests
    // before it drops the content.
    if (fullExpansionsEnabled())
        front->addDeleteListener(this);

    content = std::make_unique<ScriptContentComponent>(withContent);
    addAndMakeVisible(*content);
    connectedProcessor = front;

    if (refreshButton != nullptr)
        refreshButton->setVisible(false);

    repaint();
    return true;
}

void InterfaceContentPanel::paint(juce::Graphics& g)
{
    if (content != nullptr)
        return;

    auto typeface = GlobalTypefaces::globalBoldTypeface();
    g.setFont(typeface != nullptr ? juce::Font(typeface).withHeight(14.0f) : juce::Font(14.0f, juce::Font::bold));
    g.setColour(juce::Colours::white);
    // The notice keeps to the top 40 pixels, or to the panel's height if that is less.
    g.drawText("No interface found", getLocalBounds().withHeight(juce::jmin(getHeight(), 40)),
               juce::Justification::centred, true);
}

void InterfaceContentPanel::resized()
{
    if (content != nullptr)
        content->setBounds(getLocalBounds());
    else if (refreshButton != nullptr)
        refreshButton->setBounds(getLocalBounds().withSizeKeepingCentre(200, 30));
}

void InterfaceContentPanel::buttonClicked(juce::Button*)
{
    connectToScript();
    resized();
}

void InterfaceContentPanel::onProcessorDeleted(Processor*)
{
    if (fullExpansionsEnabled() && content != nullptr)
    {
        content = nullptr;
        repaint();
    }
}

void InterfaceContentPanel::newPresetLoaded()
{
    // The old content must be cleared first, since connectToScript() returns at once while content
    // exists. If no interface is found, the panel is left empty and shows its notice.
    content = nullptr;
    connectToScript();
    resized();
}

} // namespace runa
