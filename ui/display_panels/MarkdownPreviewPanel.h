#pragma once

#include "markdown/MarkdownStyle.h"
#include "ui/floating_tiles/FloatingTileContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

class RunaMarkdownPreview;

/** A floating-tile panel that shows the project's documentation, or a
    markdown text of its own, in a markdown preview. The preview is made on
    the first read of the layout; later reads do not reach it. */
class MarkdownPreviewPanel : public juce::Component, public FloatingTileContent
{
public:
    enum PanelProperty
    {
        ShowToc = numBaseProperties,
        ShowSearch,
        ShowBack,
        BoldFontName,
        FixTocWidth,
        StartURL,
        ServerUpdateURL,
        CustomContent,
        numPanelProperties
    };

    explicit MarkdownPreviewPanel(FloatingTile* parent);
    ~MarkdownPreviewPanel() override;

    static juce::Identifier getPanelId() { return "MarkdownPanel"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }

    juce::var toDynamicObject() const override;
    void fromDynamicObject(const juce::var& data) override;
    juce::var getDefaultProperty(int index) const override;
    int getNumDefaultableProperties() const override { return numPanelProperties; }
    juce::Identifier getDefaultablePropertyId(int index) const override;

    /** Makes the preview unless there is one. */
    void createPreview();

    RunaMarkdownPreview* getPreview() const noexcept { return preview.get(); }
    const MarkdownStyle& getStyle() const noexcept { return style; }

    /** The options handed to the preview. */
    int getViewOptions() const noexcept { return viewOptions; }

    /** 0x08, with 0x80 for search or back, 0x04 for search, 0x02 for back and 0x40 for the table of contents. */
    static int makeViewOptions(bool search, bool back, bool toc) noexcept;

    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    bool showSearch = true;
    bool showBack = true;
    bool showToc = true;
    int tocWidth = -1;
    juce::String boldFontName;
    MarkdownStyle style;
    juce::String startURL;
    juce::String serverUpdateURL;
    juce::String customContent;
    int viewOptions = 0;
    std::unique_ptr<RunaMarkdownPreview> preview;

    JUCE_DECLARE_NON_COPYABLE(MarkdownPreviewPanel)
};

} // namespace runa
