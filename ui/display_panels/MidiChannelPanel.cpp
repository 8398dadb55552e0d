/*
 * Shows a scrolling list of 17 toggles that edit the MIDI channel filter of the main synth chain.
 * The constructor builds the list, hands it to the viewport and copies the filter's state into the
 * toggles once; from then on a click travels through onToggleClicked into the filter. The static
 * helpers showList, layOutList and releaseList get everything they touch as arguments, and
 * releaseList has to run before the look-and-feel is freed.
 */
#include "ui/display_panels/MidiChannelPanel.h"

#include "frontend/MainController.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/dialogs/DialogUtilities.h"

namespace runa
{

namespace
{

// Null when there is no controller or no chain yet; both callers then leave the filter alone.
MidiChannelFilter* findChannelFilter(MainController* mc)
{
    auto* chain = mc != nullptr ? mc->getMainSynthChain() : nullptr;
    return chain != nullptr ? &chain->getChannelFilter() : nullptr;
}

} // namespace

MidiChannelPanel::MidiChannelPanel(FloatingTile* parent) : FloatingTileContent(parent)
{
    setStyleColour(bgColour, juce::Colour(0xff000000));
    setStyleColour(textColour, juce::Colour(0xffffffff));

    juce::StringArray names{"All Channels"};

    for (int i = 1; i <= 16; ++i)
        names.add("Channel " + juce::String(i));

    list = std::make_unique<ToggleButtonList>(names, this);
    auto* mc = getMainController();
    showList(*this, mc, viewport, *list, laf);

    if (auto* filter = findChannelFilter(mc))
    {
        // Toggle 0 is the switch for all channels and toggles 1 to 16 stand for the filter's
        // zero-based channels, so "Channel 10" is toggle 10 and filter channel 9. Filling them
        // sends no notification, as the values just came from the filter.
        list->setToggleAt(0, filter->isAllChannels(), juce::dontSendNotification);

        for (int i = 1; i <= 16; ++i)
            list->setToggleAt(i, filter->isChannelEnabled(i - 1), juce::dontSendNotification);
    }
}

MidiChannelPanel::~MidiChannelPanel()
{
    releaseList(viewport, list);
}

void MidiChannelPanel::showList(juce::Component& owner, MainController* mc, juce::Viewport& viewport,
                                ToggleButtonList& list, std::unique_ptr<juce::LookAndFeel>& laf)
{
    owner.addAndMakeVisible(viewport);
    // False leaves ownership with the unique_ptr; otherwise the viewport would delete the list a
    // second time.
    viewport.setViewedComponent(&list, false);
    viewport.setScrollBarsShown(true, false, true, false);

    if (mc != nullptr && mc->getCurrentScriptLookAndFeel() != nullptr)
    {
        laf.reset(createAlertWindowLookAndFeel(mc));
        viewport.setLookAndFeel(laf.get());
        list.setLookAndFeel(laf.get());
    }
}

void MidiChannelPanel::releaseList(juce::Viewport& viewport, std::unique_ptr<ToggleButtonList>& list)
{
    // The list is detached first so that the viewport never points at a deleted component, and
    // both look-and-feel pointers are cleared while the object behind them still exists.
    viewport.setViewedComponent(nullptr, false);
    list->setLookAndFeel(nullptr);
    list.reset();
    viewport.setLookAndFeel(nullptr);
}

void MidiChannelPanel::onToggleClicked(ToggleButtonList*, int index, bool value)
{
    auto* filter = findChannelFilter(getMainController());

    if (filter == nullptr)
        return;

    if (index == 0)
        filter->setAllChannels(value);
    else
        filter->setChannelEnabled(index - 1, value);
}

void MidiChannelPanel::resized()
{
    layOutList(*this, viewport, *list);
}

void MidiChannelPanel::layOutList(FloatingTileContent& panel, juce::Viewport& viewport, ToggleButtonList& list)
{
    const auto area = panel.getParentContentBounds();
    viewport.setBounds(area.reduced(5));

    const auto scrollBar = viewport.isVerticalScrollBarShown() ? viewport.getScrollBarThickness() : 0;
    // The width leaves room for the scroll bar and the margin: an area of 200 with a bar of 8
    // gives 187. A very narrow tile gives 0 instead of a negative width, and the height stays as
    // the list had it.
    list.setSize(juce::jmax(0, area.getWidth() - scrollBar - 5), list.getHeight());
    list.setTextColour(panel.getStyleColour(FloatingTileContent::textColour));
    list.setFont(panel.getFont());
}

} // namespace runa
