#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "frontend/MacroControlBroadcaster.h"
#include "ui/floating_tiles/TableFloatingTileBase.h"

#include <vector>

namespace runa
{

/** The connections of the eight macros while macros are enabled on the
    front interface: macro, parameter, inversion and range; delete removes a
    connection from its macro. */
class FrontendMacroPanel : public TableFloatingTileBase, public MacroControlBroadcaster::MacroConnectionListener
{
public:
    using Connection = MacroControlBroadcaster::MacroControlledParameterData;

    explicit FrontendMacroPanel(FloatingTile* parent);
    ~FrontendMacroPanel() override;

    static juce::Identifier getPanelId() { return "FrontendMacroPanel"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }

    /** Builds the connection list again from the macros. */
    int getNumRows() override;

    void removeRow(int row) override;
    bool setRange(int row, Range newRange) override;
    Range getRange(int row) const override;
    bool isValidRow(int row) const override;
    bool isInverted(int row) const override;
    Range getFullRange(int row) const override;
    ValueToTextConverter getValueToTextConverter(int row) const override;
    void setInverted(int row, bool shouldBeInverted) override;
    juce::String getIndexName() const override { return "Source"; }
    juce::String getCellText(int row, int columnId) const override;

    void macroConnectionUpdated(int, Processor*, int, bool) override { refreshContent(); }

    void paintOverChildren(juce::Graphics& g) override;

    bool macrosEnabled() const;

private:
    /** The connection of the row, or null when it has gone; takes the list's
        read lock. */
    template <typename F>
    auto withConnection(int row, F&& f) const;

    MacroControlBroadcaster* broadcaster = nullptr;
    mutable ReadWriteSpinLock listLock;
    std::vector<juce::WeakReference<Connection>> connections;
};

} // namespace runa
