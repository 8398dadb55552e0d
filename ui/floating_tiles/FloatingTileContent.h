#pragma once

#include "ui/frontend/ObjectWithDefaultProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace runa
{

class BackendRootWindow;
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

    /** The registry of panel types every tile owns: type ids, their menu
        options (icon keys and menu item ids) and their create functions, in
        registration order. An id that is not registered creates the first
        registered type. */
    class Factory
    {
    public:
        using CreateFunction = std::function<FloatingTileContent*(FloatingTile*)>;
        using CreateFunctionList = std::function<void(Factory&)>;

        template <typename T>
        void registerType(int menuOption)
        {
            registerType(T::getPanelId(), menuOption, [](FloatingTile* p) -> FloatingTileContent* { return new T(p); });
        }

        void registerType(const juce::Identifier& id, int menuOption, CreateFunction f);

        /** "Spacer", "VisibilityToggleBar", "HorizontalTile", "VerticalTile", "Tabs". */
        void registerLayoutPanelTypes();

        /** The 23 types a script interface's floating tile offers, "Empty" to "MatrixPeakMeter". */
        void registerFrontendPanelTypes();

        /** All 40 types, then the extra registrations; every tile's registry
            holds them. */
        void registerAllPanelTypes();

        /** A function that registers panel types of later layers (the
            editors); applied after the types of registerAllPanelTypes(). Added
            once during the process set-up. */
        static void addExtraRegistration(CreateFunctionList f);

        /** A new panel of the type for the tile (the caller owns it); null only
            when nothing is registered. */
        FloatingTileContent* createFromId(const juce::Identifier& id, FloatingTile* parent) const;

        /** 1 for a tile without a panel, 0 for an unregistered type, else the type's option. */
        int getOptionForPanel(const FloatingTile* tile) const;

        /** The option of a registered id, 0 when it is not registered. */
        int getOptionForId(const juce::Identifier& id) const;

        const juce::Array<juce::Identifier>& getIdList() const noexcept { return ids; }

        /** The icon of a menu option; empty for options without one. */
        static juce::Path getIconPath(int menuOption);

        /** A drawable of the option's icon, or null when it has none. */
        static std::unique_ptr<juce::Drawable> createIconDrawable(int menuOption);

        /** Adds an item whose id is the option, with the option's icon. */
        static void addToPopupMenu(juce::PopupMenu& m, int menuOption, const juce::String& text, bool isEnabled = true,
                                   bool isTicked = false);

    private:
        void registerEveryType();

        juce::Array<juce::Identifier> ids;
        juce::Array<int> options;
        std::vector<CreateFunction> functions;
    };

    /** A panel for the tile from tile JSON: an empty panel for a value that is
        no object or has no "Type", else the tile's registry's panel of that
        type. The panel has not read the JSON yet. */
    static FloatingTileContent* createPanel(const juce::var& data, FloatingTile* parent);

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

    /** The holding tile's content area (FloatingTile::getContentBounds). */
    juce::Rectangle<int> getParentContentBounds() const;

    /** The authoring window of the window above the root tile; null in the plug-in. */
    BackendRootWindow* findAuthoringWindow();
    const BackendRootWindow* findAuthoringWindow() const;

    /** The fixed width inside a VerticalTile, the fixed height inside a HorizontalTile, else 0. */
    int getFixedSizeForOrientation() const;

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

    /** The custom title, else the stored title, else getTitle(), else a
        container's first child's best title. */
    juce::String getBestTitle() const;

    void setTitle(const juce::String& newTitle) { title = newTitle; }
    const juce::String& getStoredTitle() const noexcept { return title; }

    /** A title kept at run time only; repaints the tile. */
    void setCustomTitle(const juce::String& newTitle);

    const juce::String& getFontName() const noexcept { return fontName; }
    float getFontSize() const noexcept { return fontSize; }
    const juce::var& getStyleData() const noexcept { return styleData; }

    /** Only for a tile that takes the panel over from another tile. */
    void setParentShell(FloatingTile* newParent);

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
