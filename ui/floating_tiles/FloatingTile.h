#pragma once

#include "core/util/StoredNumber.h"
#include "ui/floating_tiles/FloatingTileContent.h"
#include "ui/frontend/ObjectWithDefaultProperties.h"
#include "ui/laf/PopupLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace runa
{

class FloatingTileContainer;
class FloatingTilePopup;
class MainController;

/** A tile of the floating-tile layout. It holds exactly one panel, draws an
    optional 18-pixel title bar with its close, move, fold and resize
    buttons, folds, and as the root of its tree hosts the popups of it. */
class FloatingTile : public juce::Component
{
public:
    enum class ParentType
    {
        Root = 0,
        Horizontal, ///< children side by side (a VerticalTile)
        Vertical,   ///< children stacked (a HorizontalTile)
        Tabs,
        Other
    };

    /** Tiles nested deeper than this get empty panels whatever their JSON says. */
    static constexpr int MaxNestingDepth = 32;

    /** Tile text of more tiles than this is refused: each tile is kilobytes
        of components (a tab container over a hundred), far more than its
        text, and no interface needs this many. */
    static constexpr int MaxNumTiles = 4096;

    /** While one lives, tiles being read or taken down refresh no layout and
        notify no siblings; when the outermost ends, the tile it names has its
        containers notified and its whole tree laid out once. Message thread. */
    class LayoutBatch
    {
    public:
        explicit LayoutBatch(FloatingTile* tileToFinish);
        ~LayoutBatch();

        static bool isOpen() noexcept;

    private:
        juce::Component::SafePointer<FloatingTile> tile;
        const bool outermost;

        JUCE_DECLARE_NON_COPYABLE(LayoutBatch)
    };

    /** A typed view on the tile's layout object, which is shared, never copied. */
    class LayoutData : public ObjectWithDefaultProperties
    {
    public:
        enum Index
        {
            ID = 0,
            Size,
            Folded,
            Visible,
            ForceFoldButton,
            ForceShowTitle,
            MinSize,
            FocusKeyPress,
            FoldKeyPress,
            numProperties
        };

        LayoutData() { reset(); }

        juce::var toDynamicObject() const override { return layoutObject; }
        void fromDynamicObject(const juce::var& data) override;
        juce::var getDefaultProperty(int index) const override;
        int getNumDefaultableProperties() const override { return numProperties; }
        juce::Identifier getDefaultablePropertyId(int index) const override;

        /** A fresh object with the nine defaults in index order; clears the swapping flag. */
        void reset();

        juce::Identifier getID() const;
        double getCurrentSize() const { return (double)get(Size); }
        bool isAbsolute() const { return getCurrentSize() > 0.0; }
        bool isFolded() const { return StoredNumber::toInt(get(Folded)) > 0; }
        bool canBeFolded() const { return StoredNumber::toInt(get(Folded)) >= 0; }
        bool isVisible() const { return (bool)get(Visible); }
        bool mustShowFoldButton() const { return (bool)get(ForceFoldButton); }
        int getForceTitleState() const { return StoredNumber::toInt(get(ForceShowTitle)); }
        int getMinSize() const { return StoredNumber::toInt(get(MinSize), -1); }
        const juce::var& getLayoutDataObject() const noexcept { return layoutObject; }

        juce::KeyPress getFocusKeyPress(juce::Component* c) const;
        juce::KeyPress getFoldKeyPress(juce::Component* c) const;

        void setID(const juce::String& id) { set(ID, id); }
        void setCurrentSize(double size) { set(Size, size); }
        void setFoldState(int state) { set(Folded, state); }
        void setVisible(bool shouldBeVisible) { set(Visible, shouldBeVisible); }
        void setForceFoldButton(bool force) { set(ForceFoldButton, force); }
        void setForceShowTitle(int state) { set(ForceShowTitle, state); }
        void setMinSize(int minSize) { set(MinSize, minSize); }
        void setKeyPress(bool forFocus, const juce::String& commandId);

        bool isSwapping() const noexcept { return swapping; }
        void setSwapping(bool shouldSwap) noexcept { swapping = shouldSwap; }

    private:
        static juce::KeyPress resolveKeyPress(juce::Component* c, const juce::String& text);
        juce::var get(int index) const { return getPropertyWithDefault(layoutObject, index); }

        /** Writes into the object, creating a default one first when there is none. */
        void set(int index, const juce::var& value);

        juce::var layoutObject;
        bool swapping = false;
    };

    /** Told whenever the root tile's current popup changes. */
    class PopupListener
    {
    public:
        virtual ~PopupListener() = default;

        /** The component now shown as popup; null when the popup closed. */
        virtual void popupChanged(juce::Component* newComponent) = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE(PopupListener)
    };

    /** The look of the move menu. */
    class TilePopupLookAndFeel : public PopupLookAndFeel
    {
    public:
        void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                       int& idealWidth, int& idealHeight) override;
        void drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                        const juce::String& sectionName) override;
    };

    class CloseButton;
    class MoveButton;
    class FoldButton;
    class ResizeButton;

    /** A tile without controller, parent or content (an empty panel). */
    FloatingTile();

    /** A tile of the controller's interface; parent is null for a root tile.
        Void data gives an empty panel. */
    FloatingTile(MainController* mc, FloatingTileContainer* parent, const juce::var& data);

    ~FloatingTile() override;

    // Content -----------------------------------------------------------------

    /** Replaces the panel from tile JSON; void, undefined or any value that is
        no object gives an empty panel. */
    void setContent(const juce::var& data);

    /** Replaces the panel by a new one of a registered type (an unknown id gives
        the first registered type); the layout data stays. */
    void setNewContent(const juce::Identifier& typeId);

    /** Replaces the panel by the given one, owned from now on. */
    void setNewContent(FloatingTileContent* newPanel);

    /** The panel, or null when the content is no panel. */
    FloatingTileContent* getCurrentPanel() const noexcept;

    juce::Component* getContent() const noexcept { return content.get(); }
    juce::Component* getContentComponent() const noexcept { return content.get(); }

    /** The type id of the panel, empty without one. */
    juce::String getCurrentContentType() const;

    MainController* getMainController() const noexcept { return mc; }
    FloatingTileContainer* getParentContainer() const noexcept { return parentContainer; }

    /** The tile whose panel is the parent container; null for a root. */
    FloatingTile* getParentTile() const;

    bool isRootTile() const noexcept { return parentContainer == nullptr; }
    ParentType getParentType() const;
    FloatingTile* getRootFloatingTile();
    const FloatingTile* getRootFloatingTile() const;

    LayoutData& getLayoutData() noexcept { return layoutData; }
    const LayoutData& getLayoutData() const noexcept { return layoutData; }

    FloatingTileContent::Factory& getPanelFactory() noexcept { return panelFactory; }

    /** Empty when folded, below the title bar when it shows, else the whole tile. */
    juce::Rectangle<int> getContentBounds() const;

    bool isEmpty() const;
    bool hasChildren() const;

    /** Lays a component over the content area; null only fades the old one out. */
    void setOverlayComponent(juce::Component* newOverlay, int fadeTimeMs);

    // Layout queries and commands ---------------------------------------------

    bool showTitle() const;
    bool shouldShowFoldButton() const;
    bool shouldShowMoveButton() const;
    bool shouldShowResizeButton() const;
    bool shouldShowCloseButton() const;

    bool isFolded() const { return layoutData.isFolded(); }
    bool canBeFolded() const { return layoutData.canBeFolded(); }
    void setFolded(bool shouldBeFolded);
    void setCanBeFolded(bool shouldBeFoldable);

    /** Folds or unfolds this tile or the tile the fold goes to; the tile whose state changed, or null. */
    FloatingTile* toggleFold();

    void setForceShowTitle(bool shouldShow) { layoutData.setForceShowTitle(shouldShow ? 2 : 1); }
    void setCloseTogglesVisibility(bool shouldToggle) { closeTogglesVisibility = shouldToggle; }

    /** The close button's action: hides the tile, or empties it, or removes an empty one. */
    void close();

    /** Shows this tile and its parents, selecting the tab of each one a tab
        container holds (and unfolding them with "AutoShowWorkspace"). */
    void ensureVisibility();
    void resetLayout();
    void refreshRootLayout();
    void refreshFoldButton();
    void refreshPinButton();
    void refreshTitleBarButtons();
    void refreshMouseClickTarget();

    // Layout editing ----------------------------------------------------------

    bool isLayoutModeEnabled() const;
    void setLayoutModeEnabled(bool shouldBeEnabled);
    bool canDoLayoutMode() const;
    void setSwapSource(bool active, FloatingTile* source);
    void swapWith(FloatingTile* other);
    void swapContainerType(const juce::Identifier& containerTypeId);

    /** The panel's JSON as several lines of text with at most 8 decimal places. */
    juce::String exportAsJSON() const;

    /** Loads text that parses (nesting no deeper than the layout limit, with
        at most MaxNumTiles tiles); other text changes nothing. */
    bool loadFromJSON(const juce::String& text);

    /** The JSON of tile text as loadFromJSON reads it: void for text that
        nests deeper than the layout limit, holds more than MaxNumTiles tiles
        or does not parse. */
    static juce::var parseJSON(const juce::String& text);

    /** Shows the panel's JSON editor as a popup at the move button. */
    juce::Component* editJSON();

    /** Shows alerts; tests put their own here. */
    std::function<void(const juce::String& title, const juce::String& message)> showAlert;

    // Popups ------------------------------------------------------------------

    /** With content: replaces the root tile's popup by a new one owning it, attached
        to attachedComponent at point (in its coordinates). With null: closes it. */
    FloatingTilePopup* showComponentAsPopup(juce::Component* newComponent, juce::Component* attachedComponent,
                                            juce::Point<int> point, bool shouldWrapInViewport = false,
                                            bool maximiseViewport = false);

    FloatingTilePopup* showComponentInDetachedPopup(juce::Component* newComponent, juce::Component* attachedComponent,
                                                    juce::Point<int> point, bool shouldWrapInViewport = false);

    bool isPopupShown() const;
    void toggleDetachPopup(FloatingTilePopup* popup);
    void detachCurrentPopupAsync();
    void removePopup(juce::Component* popup);
    void forEachDetachedPopup(const std::function<void(FloatingTilePopup*)>& f);
    void addPopupListener(PopupListener* l);
    void removePopupListener(PopupListener* l);
    bool toggleComponentPopup(juce::Component* source, bool* showingFlag);
    juce::Component* wrapInViewport(juce::Component* c, bool maximised);

    /** This tile's current popup (only the root's is used). */
    FloatingTilePopup* getCurrentPopup() const noexcept { return currentPopup.get(); }
    FloatingTilePopup* getCurrentFloatingPanel() const noexcept { return currentPopup.get(); }
    int getNumDetachedPopups() const noexcept { return (int)detachedPopups.size(); }

    // Tree walking ------------------------------------------------------------

    /** Depth first over this tile's panel and its children's; stops at the first true. */
    bool forEachPanel(const std::function<bool(FloatingTileContent*)>& f);

    FloatingTileContainer* findNearestContainer();
    FloatingTile* getChildTile(int index) const;

    /** Every panel of type T below the start tile, its own first, depth first. */
    template <typename T>
    static std::vector<T*> collectPanels(FloatingTile* start)
    {
        std::vector<T*> result;

        if (start != nullptr)
            start->forEachPanel(
                [&result](FloatingTileContent* p)
                {
                    if (auto* t = dynamic_cast<T*>(p))
                        result.push_back(t);

                    return false;
                });

        return result;
    }

    /** The icon of the panel (a container's first child's). */
    juce::Path getIcon() const;

    void setMouseOverCloseButton(bool isOver);

    bool getSettingsFlag() const noexcept { return settingsFlag; }
    void setSettingsFlag(bool shouldFill) noexcept { settingsFlag = shouldFill; }

    CloseButton* getCloseButton() const noexcept { return closeButton.get(); }
    MoveButton* getMoveButton() const noexcept { return moveButton.get(); }
    FoldButton* getFoldButton() const noexcept { return foldButton.get(); }
    ResizeButton* getResizeButton() const noexcept { return resizeButton.get(); }
    TilePopupLookAndFeel& getPopupLookAndFeel() noexcept { return popupLookAndFeel; }

    /** Gives the component the keyboard focus 100 ms later, when it still shows. */
    static void grabFocusLater(juce::Component* c);

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    /** The end of the outermost layout batch: siblings notified, the tree laid out. */
    void finishLayoutBatch();

    void replaceContent(FloatingTileContent* newPanel);
    void afterNewContent();
    int getNestingDepth() const;

    MainController* const mc = nullptr;
    FloatingTileContainer* const parentContainer = nullptr;

    FloatingTileContent::Factory panelFactory;
    LayoutData layoutData;
    TilePopupLookAndFeel popupLookAndFeel;

    std::unique_ptr<juce::Component> content;
    juce::Component::SafePointer<FloatingTile> swapSource;

    bool layoutMode = false;
    bool closeTogglesVisibility = false;
    bool mouseOverCloseButton = false;
    bool settingsFlag = true;
    int titleLeft = 0;
    int titleRight = 0;

    std::unique_ptr<CloseButton> closeButton;
    std::unique_ptr<MoveButton> moveButton;
    std::unique_ptr<FoldButton> foldButton;
    std::unique_ptr<ResizeButton> resizeButton;

    std::unique_ptr<FloatingTilePopup> currentPopup;
    std::vector<std::unique_ptr<FloatingTilePopup>> detachedPopups;
    juce::Array<juce::WeakReference<PopupListener>> popupListeners;

    juce::Component::SafePointer<juce::Component> toggleSource;
    bool* toggleFlag = nullptr;

    std::unique_ptr<juce::Component> overlay;

    JUCE_DECLARE_WEAK_REFERENCEABLE(FloatingTile)
    JUCE_DECLARE_NON_COPYABLE(FloatingTile)
};

/** Deletes the panel, or the empty tile, or hides the tile (FloatingTile::close). */
class FloatingTile::CloseButton : public juce::ShapeButton, public juce::Button::Listener
{
public:
    CloseButton();
    ~CloseButton() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void buttonClicked(juce::Button* b) override;
};

/** Opens the move menu: swap mode, the JSON editor and the container types. */
class FloatingTile::MoveButton : public juce::ShapeButton, public juce::Button::Listener
{
public:
    enum ItemId
    {
        SwapPosition = 1,
        EditJSON = 2,
        HorizontalTileItem = 5,
        VerticalTileItem = 6,
        TabsItem = 7
    };

    MoveButton();
    ~MoveButton() override;

    /** The menu for a tile's panel. */
    static juce::PopupMenu createMenu(FloatingTile& tile);

    /** Runs a chosen item, 0 for none, on the tile when it still exists. */
    static std::function<void(int)> createMenuCallback(FloatingTile& tile);

    static juce::Path createLayoutModeIcon();

    void buttonClicked(juce::Button* b) override;
};

/** Folds or unfolds the tile; it spans the whole title strip. */
class FloatingTile::FoldButton : public juce::ShapeButton, public juce::Button::Listener
{
public:
    FoldButton();
    ~FoldButton() override;

    /** A right-pointing triangle. */
    static juce::Path createTriangle();

    void buttonClicked(juce::Button* b) override;
};

/** Toggles the tile between an absolute and a relative size. Its name is
    "Move" too, so it is never looked up by name. */
class FloatingTile::ResizeButton : public juce::ShapeButton, public juce::Button::Listener
{
public:
    ResizeButton();
    ~ResizeButton() override;

    static juce::Path createPin();
    static juce::Path createExpand();

    /** The click's action on the tile; nothing outside a resizable container. */
    static void toggleAbsoluteSize(FloatingTile& tile);

    void buttonClicked(juce::Button* b) override;
};

} // namespace runa
