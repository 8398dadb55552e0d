#pragma once

#include "ui/frontend/ObjectWithDefaultProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

class FloatingTile;
class MainController;

/** The base of every panel a floating tile can hold. It is no component
    itself: each panel class adds juce::Component beside it.

    A panel's layout JSON holds the seven base keys ("Type", "Title",
    "StyleData", "ColourData", "LayoutData", "Font", "FontSize"); a panel's
    own keys are numbered from 7 on. */
class FloatingTileContent : public ObjectWithDefaultProperties
{
public:
    enum BaseProperty
    {
        TypeKey = 0,
        TitleKey,
        StyleDataKey,
        ColourDataKey,
        LayoutDataKey,
        FontKey,
        FontSizeKey,
        numBaseProperties
    };

    enum ColourId
    {
        bgColour = 0,
        textColour,
        itemColour1,
        itemColour2,
        itemColour3,
        numColourIds
    };

    /** The five style colours and their defaults, stored as hexadecimal text
        under "bgColour", "textColour", "itemColour1", "itemColour2" and
        "itemColour3" when they differ from their defaults. */
    class ColourHolder : public ObjectWithDefaultProperties
    {
    public:
        ColourHolder();

        juce::var toDynamicObject() const override;
        void fromDynamicObject(const juce::var& object) override;
        juce::var getDefaultProperty(int index) const override;
        int getNumDefaultableProperties() const override { return numColourIds; }
        juce::Identifier getDefaultablePropertyId(int index) const override;

        juce::Colour getColour(int index) const;
        void setColour(int index, juce::Colour c);
        juce::Colour getDefaultColour(int index) const;
        void setDefaultColour(int index, juce::Colour c);

        /** Lower-case hexadecimal without leading zeros; a text without letters
            of two or more digits gets the prefix "0x" so it reads back as
            hexadecimal. */
        static juce::String colourToText(juce::Colour c);

    private:
        juce::Colour colours[numColourIds];
        juce::Colour defaultColours[numColourIds];
    };

    explicit FloatingTileContent(FloatingTile* parent);
    ~FloatingTileContent() override;

    juce::var toDynamicObject() const override;
    void fromDynamicObject(const juce::var& data) override;
    juce::var getDefaultProperty(int index) const override;
    int getNumDefaultableProperties() const override { return numBaseProperties; }
    juce::Identifier getDefaultablePropertyId(int index) const override;

    /** The title the panel type gives itself; the type id by default. */
    virtual juce::String getTitle() const { return getTypeId().toString(); }

    /** The id written as "Type"; the registry creates the panel under it. */
    virtual juce::Identifier getTypeId() const = 0;

    virtual bool wantsTitleBar() const { return true; }
    virtual void siblingsChanged() {}
    virtual int getFixedWidth() const { return 0; }
    virtual int getFixedHeight() const { return 0; }

    /** The holding tile; null when it no longer exists. */
    FloatingTile* getParentShell() const;

    /** The holding tile's controller, or null. */
    MainController* getMainController() const;

    /** The built-in bold font at 14 while no font is named; else the
        controller's font of that name at the font size. */
    juce::Font getFont() const;

    juce::Colour getStyleColour(int index) const { return colourHolder.getColour(index); }
    juce::Colour getDefaultStyleColour(int index) const { return colourHolder.getDefaultColour(index); }

    /** Sets the colour and its default, so the panel's own default is not
        written. */
    void setStyleColour(int index, juce::Colour c);
    void setCurrentStyleColour(int index, juce::Colour c) { colourHolder.setColour(index, c); }

    /** The custom title, else the stored title, else getTitle(). */
    juce::String getBestTitle() const;

    void setTitle(const juce::String& newTitle) { title = newTitle; }
    const juce::String& getStoredTitle() const noexcept { return title; }

    /** A title kept at run time only; repaints the tile. */
    void setCustomTitle(const juce::String& newTitle);

    const juce::String& getFontName() const noexcept { return fontName; }
    float getFontSize() const noexcept { return fontSize; }
    const juce::var& getStyleData() const noexcept { return styleData; }

    ColourHolder& getColourHolder() noexcept { return colourHolder; }

private:
    ColourHolder colourHolder;
    juce::String fontName;
    float fontSize = 14.0f;
    juce::var styleData;
    juce::Component::SafePointer<FloatingTile> parentTile;
    juce::String title;
    juce::String customTitle;

    JUCE_DECLARE_NON_COPYABLE(FloatingTileContent)
};

} // namespace runa
