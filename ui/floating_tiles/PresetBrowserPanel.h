/*
 * Declares the tile around the preset browser: an enum of its property keys, the options read from
 * them and the browser they are applied to.
 */
#pragma once

#include "ui/floating_tiles/FloatingTileContent.h"
#include "ui/frontend/PresetBrowser.h"

#include <memory>

namespace runa
{

/** The end users' preset browser, configured from the panel's keys. */
class PresetBrowserPanel : public FloatingTileContent, public juce::Component
{
public:
    enum BrowserProperty
    {
        // Continues after the base properties. The order is tied to the name table in
        // getDefaultablePropertyId().
        ShowFolderButton = numBaseProperties,
        ShowSaveButton,
        ShowNotes,
        ShowEditButtons,
        ShowFavoriteIcon,
        ShowExpansionsAsColumn,
        NumColumns,
        ColumnWidthRatio,
        EditButtonOffset,
        ListAreaOffset,
        ShowAddButton,
        ShowRenameButton,
        ShowDeleteButton,
        ShowSearchBar,
        ButtonsInsideBorder,
        ColumnRowPadding,
        SearchBarBounds,
        SaveButtonBounds,
        MoreButtonBounds,
        FavoriteButtonBounds,
        FullPathFavorites,
        // Not a key but the end of the range, returned as the number of properties including the
        // base ones.
        numBrowserProperties
    };

    explicit PresetBrowserPanel(FloatingTile* parent);
    ~PresetBrowserPanel() override;

    static juce::Identifier getPanelId() { return "PresetBrowser"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
    bool wantsTitleBar() const override { return false; }

    juce::var toDynamicObject() const override;
    void fromDynamicObject(const juce::var& data) override;
    juce::var getDefaultProperty(int index) const override;
    int getNumDefaultableProperties() const override { return numBrowserProperties; }
    juce::Identifier getDefaultablePropertyId(int index) const override;

    void resized() override;

    // Returns the options held by the panel, which are also valid when no browser was created.
    const PresetBrowser::Options& getOptions() const noexcept { return options; }

private:
    // Stays null unless the controller has a script look and feel. Declared before the browser, so
    // it is destroyed after it.
    std::unique_ptr<juce::LookAndFeel> laf;
    PresetBrowser::Options options;
    // Null if the tile has no controller; check it before use.
    std::unique_ptr<PresetBrowser> browser;
};

} // namespace runa
