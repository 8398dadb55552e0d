#pragma once

#include "ui/floating_tiles/FloatingTileContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** The product's name, versions, build date, copyright and web address,
    optionally over the project's "about.png". */
class AboutPagePanel : public FloatingTileContent, public juce::Component
{
public:
    enum AboutProperty
    {
        ShowProductName = numBaseProperties,
        UseCustomImage,
        CopyrightNotice,
        ShowVersion,
        BuildDate,
        WebsiteURL,
        numAboutProperties
    };

    explicit AboutPagePanel(FloatingTile* parent);

    static juce::Identifier getPanelId() { return "AboutPagePanel"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }

    juce::var toDynamicObject() const override;
    void fromDynamicObject(const juce::var& data) override;
    juce::var getDefaultProperty(int index) const override;
    int getNumDefaultableProperties() const override { return numAboutProperties; }
    juce::Identifier getDefaultablePropertyId(int index) const override;

    void paint(juce::Graphics& g) override;

    /** The whole panel, or with the custom image a strip of at most 150 at the bottom, inset by 10. */
    juce::Rectangle<float> getTextArea() const;
    const juce::AttributedString& getText() const noexcept { return text; }

private:
    void rebuild();

    juce::Image customImage;
    juce::AttributedString text;
    juce::String copyright, website;
    bool showProductName = true, useCustomImage = false, showVersion = true, showBuildDate = true;
};

} // namespace runa
