/*
 * Builds an overlay for the connected MIDI player through the factory singleton and dresses it in
 * the panel's style colours and font. The factory's id list supplies the index names, and
 * createContent hands the chosen index back to the factory together with the player. Once an
 * overlay exists, getFixedHeight takes the height from it.
 */
#include "ui/display_panels/MidiOverlayPanel.h"

#include "modules/midi/MidiPlayer.h"
#include "ui/display_panels/MidiOverlayFactory.h"

namespace runa
{

MidiOverlayPanel::MidiOverlayPanel(FloatingTile* parent) : PanelWithProcessorConnection(parent)
{
    setStyleColour(bgColour, juce::Colour(0x25000000));
    setStyleColour(itemColour1, juce::Colour(0xff888888));
    setStyleColour(itemColour2, juce::Colour(0xff444444));
    setStyleColour(itemColour3, juce::Colour(0xffffffff));
    setStyleColour(textColour, juce::Colour(0xffffffff));
}

void MidiOverlayPanel::fillModuleIds(juce::StringArray& ids)
{
    fillModuleIdsOfType<MidiPlayer>(ids);
}

void MidiOverlayPanel::fillIndexNames(juce::StringArray& names)
{
    for (const auto& id : MidiOverlayFactory::getInstance().getIdList())
        names.add(id.toString());
}

juce::Component* MidiOverlayPanel::createContent(int index)
{
    auto* player = dynamic_cast<MidiPlayer*>(getConnectedModule());

    if (player == nullptr)
        return nullptr;

    auto& factory = MidiOverlayFactory::getInstance();
    // Held here until the overlay proves to be a component, so the early return below destroys one
    // that isn't.
    std::unique_ptr<MidiPlayerBaseType> overlay(factory.create(factory.getIdAt(index), player));
    auto* c = MidiOverlayFactory::asComponent(overlay.get());

    if (c == nullptr)
        return nullptr;

    overlay->setFont(getFont());
    c->setColour(MidiOverlayFactory::backgroundColour, getStyleColour(bgColour));
    c->setColour(MidiOverlayFactory::itemColour1, getStyleColour(itemColour1));
    c->setColour(MidiOverlayFactory::itemColour2, getStyleColour(itemColour2));
    c->setColour(MidiOverlayFactory::textColour, getStyleColour(textColour));
    c->setColour(MidiOverlayFactory::itemColour3, getStyleColour(itemColour3));
    // Ownership passes to the caller through c; kept here, the overlay would be destroyed on
    // return.
    overlay.release();
    return c;
}

int MidiOverlayPanel::getFixedHeight() const
{
    if (auto* overlay = dynamic_cast<MidiPlayerBaseType*>(getContent()))
        return overlay->getPreferredHeight();

    // No content, or content that is no overlay.
    return 0;
}

} // namespace runa
