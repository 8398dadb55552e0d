/*
 * Declares a table view over the MIDI automation handler, to which it listens for changes. It
 * stores just a pointer to the handler, so what it shows is read from there on demand.
 */
#pragma once

#include "core/threads/SafeChangeBroadcaster.h"
#include "ui/floating_tiles/TableFloatingTileBase.h"

namespace runa
{

class MidiControllerAutomationHandler;

/** The MIDI-learn assignments of the controller: controller number,
    parameter, inversion and range; delete removes a parameter's
    assignments. */
class MidiLearnPanel : public TableFloatingTileBase, public SafeChangeListener
{
public:
    explicit MidiLearnPanel(FloatingTile* parent);
    ~MidiLearnPanel() override;

    static juce::Identifier getPanelId() { return "MidiLearnPanel"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }

    // Asks the handler for the current count at each call and stores it in cachedRowCount; without
    // a handler it is 0.
    int getNumRows() override;

    void removeRow(int row) override;
    bool setRange(int row, Range newRange) override;
    Range getRange(int row) const override;
    bool isValidRow(int row) const override;
    bool isInverted(int row) const override;
    Range getFullRange(int row) const override;
    ValueToTextConverter getValueToTextConverter(int row) const override;
    void setInverted(int row, bool shouldBeInverted) override;
    juce::String getIndexName() const override { return "CC #"; }
    juce::String getCellText(int row, int columnId) const override;

    void changeListenerCallback(SafeChangeBroadcaster*) override { refreshContent(); }

private:
    // Not owned. Stays null when there is no main controller, so methods check it before use.
    MidiControllerAutomationHandler* handler = nullptr;
};

} // namespace runa
