/*
 * Runs one node of a tree of nested panels: a tile owns a single content component, which is
 * either a plain panel or a container holding more tiles. New content comes in through setContent
 * or setNewContent, both of which go through replaceContent and then refresh buttons, click
 * routing and layout. Parent links lead up to the root tile, whose layout mode flag and current
 * popup serve the whole tree; a swap mark is also handed down from there. LayoutData keeps size,
 * fold state, visibility and shortcuts as properties of a shared dynamic object. The button
 * classes find their tile through the component hierarchy and call back into it.
 */
#include "ui/floating_tiles/FloatingTile.h"

#include "core/gui/TopLevelWindowWithKeyMappings.h"
#include "frontend/GlobalTypefaces.h"
#include "frontend/MainController.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/settings/GlobalSettingManager.h"
#include "resources/settings/RunaSettings.h"
#include "scripting/interpreter/JsonReader.h"
#include "scripting/objects/ScriptComponentEditBroadcaster.h"
#include "scripting/wrappers/ScriptContentComponent.h"
#include "ui/floating_tiles/EmptyComponent.h"
#include "ui/floating_tiles/FloatingTabComponent.h"
#include "ui/floating_tiles/FloatingTileContainer.h"
#include "ui/floating_tiles/FloatingTilePopup.h"
#include "ui/floating_tiles/ResizableFloatingTileContainer.h"
#include "ui/floating_tiles/ResizableViewport.h"
#include "ui/frontend/JSONEditor.h"

#include <vector>

namespace runa
{

namespace floatingtile_detail
{

// Indexes the table directly, so the order of the keys must match the property enumerators and the
// caller must check the range first, as getDefaultablePropertyId does.
const juce::Identifier& getLayoutKey(int index)
{
    // Static because the function returns a reference into the table.
    static const juce::Identifier keys[] = {
        "ID",      "Size",          "Folded",      "Visible", "ForceFoldButton", "ForceShowTitle",
        "MinSize", "FocusKeyPress", "FoldKeyPress"};
    return keys[index];
}

// Falls back to the default bold font at the same 14 px height when the global typeface isn't
// available, so the title layout doesn't depend on it.
juce::Font getTitleFont()
{
    auto typeface = GlobalTypefaces::globalBoldTypeface();
    return typeface != nullptr ? juce::Font(typeface).withHeight(14.0f) : juce::Font(14.0f, juce::Font::bold);
}

} // namespace floatingtile_detail

//==============================================================================

void FloatingTile::LayoutData::fromDynamicObject(const juce::var& data)
{
    // A juce::var shares its object by reference, so a later set() also changes the data passed in
    // here. Anything but an object leaves the layout void until set() rebuilds it.
    layoutObject = data.getDynamicObject() != nullptr ? data : juce::var();
}

// Negative sizes are shares of the container and positive ones are pixels, as toggleAbsoluteSize
// writes them. For Folded, 0 means unfolded, 1 folded and -1 not foldable at all.
juce::var FloatingTile::LayoutData::getDefaultProperty(int index) const
{
    switch (index)
    {
    case ID:
        return "anonymous";
    case Size:
        return -0.5;
    case Folded:
        return 0;
    case Visible:
        return true;
    case ForceFoldButton:
        return 0;
    case ForceShowTitle:
        return 0;
    case MinSize:
        return -1;
    case FocusKeyPress:
    case FoldKeyPress:
        return juce::String();
    default:
        return {};
    }
}

// An index outside the table gives a null Identifier instead of reading past the key array.
juce::Identifier FloatingTile::LayoutData::getDefaultablePropertyId(int index) const
{
    if (juce::isPositiveAndBelow(index, (int)numProperties))
        return floatingtile_detail::getLayoutKey(index);

    return {};
}

// Starts a new object instead of clearing the old one, so data that still shares the old object
// keeps its values.
void FloatingTile::LayoutData::reset()
{
    auto* o = new juce::DynamicObject();
    // The var takes the reference that keeps the object alive; the raw pointer stays usable in the
    // loop because layoutObject holds it.
    layoutObject = juce::var(o);

    for (int i = 0; i < numProperties; ++i)
        o->setProperty(getDefaultablePropertyId(i), getDefaultProperty(i));

    swapping = false;
}

// An Identifier must not be built from empty text, so an empty ID falls back to the default name.
juce::Identifier FloatingTile::LayoutData::getID() const
{
    const auto text = get(ID).toString();
    return text.isEmpty() ? juce::Identifier("anonymous") : juce::Identifier(text);
}

// The component is the starting point for finding the window's key table. Empty text gives an
// invalid KeyPress, which keyPressed skips by testing isValid().
juce::KeyPress FloatingTile::LayoutData::resolveKeyPress(juce::Component* c, const juce::String& text)
{
    if (text.isEmpty())
        return {};

    // "$" names a command of the window's key-mapping table; other text describes the key itself
    if (text.startsWithChar('$'))
        return TopLevelWindowWithKeyMappings::getKeyPressFromString(c, text);

    return juce::KeyPress::createFromDescription(text);
}

juce::KeyPress FloatingTile::LayoutData::getFocusKeyPress(juce::Component* c) const
{
    return resolveKeyPress(c, get(FocusKeyPress).toString());
}

juce::KeyPress FloatingTile::LayoutData::getFoldKeyPress(juce::Component* c) const
{
    return resolveKeyPress(c, get(FoldKeyPress).toString());
}

// Stores the command with the "$" prefix that resolveKeyPress looks for: an id of "fold" is kept
// as "$fold" and looked up again at each query, so it follows changes of the key mapping.
void FloatingTile::LayoutData::setKeyPress(bool forFocus, const juce::String& commandId)
{
    set(forFocus ? FocusKeyPress : FoldKeyPress, "$" + commandId);
}

// Creates a full set of defaults first when no object is there, so that writing one property never
// leaves the others undefined.
void FloatingTile::LayoutData::set(int index, const juce::var& value)
{
    if (layoutObject.getDynamicObject() == nullptr)
    {
        // reset() clears the swap mark, which is transient state outside the object, so it is
        // carried across the rebuild.
        const auto wasSwapping = swapping;
        reset();
        swapping = wasSwapping;
    }

    layoutObject.getDynamicObject()->setProperty(getDefaultablePropertyId(index), value);
}

//==============================================================================

void FloatingTile::TilePopupLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                                                   int standardMenuItemHeight, int& idealWidth,
                                                                   int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    auto font = getPopupMenuFont();

    // Caps the font used for measuring: with a standard height of 26 the limit is 26 / 1.3 = 20.
    // The cap influences the width alone, as the row height below is fixed.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float)standardMenuItemHeight / 1.3f)
        font.setHeight((float)standardMenuItemHeight / 1.3f);

    idealHeight = 26;
    idealWidth = font.getStringWidth(text) + 52;
}

void FloatingTile::TilePopupLookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                                    const juce::String& sectionName)
{
    // The cast picks the 8-bit overload of withAlpha; a plain int would be ambiguous between that
    // and the float one. 0x1a of 255 is about ten percent.
    g.setColour(juce::Colours::white.withAlpha((juce::uint8)0x1a));
    g.fillRect(area);
    g.setColour(juce::Colours::white);
    g.setFont(getPopupMenuFont());
    // The text sits at the bottom of the upper 80 percent: in a header 25 px high it is aligned to
    // the lower edge of the first 20.
    g.drawFittedText(sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                     (int)((float)area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

//==============================================================================

FloatingTile::FloatingTile() : FloatingTile(nullptr, nullptr, juce::var()) {}

// The parent link is set in the initialiser list because setContent needs it to measure the
// nesting depth. The defaults, the panel factory and the buttons must also be in place before
// setContent builds and lays out the first panel.
FloatingTile::FloatingTile(MainController* controller, FloatingTileContainer* parent, const juce::var& data)
    : juce::Component("Empty"), mc(controller), parentContainer(parent)
{
    layoutData.reset();
    // An opaque component must cover its whole area itself, which is why paint() starts with a
    // fill.
    setOpaque(true);

    panelFactory.registerAllPanelTypes();

    closeButton = std::make_unique<CloseButton>();
    moveButton = std::make_unique<MoveButton>();
    foldButton = std::make_unique<FoldButton>();
    resizeButton = std::make_unique<ResizeButton>();

    addAndMakeVisible(*closeButton);
    addAndMakeVisible(*moveButton);
    addAndMakeVisible(*foldButton);
    addAndMakeVisible(*resizeButton);

    setContent(data);
}

// Tears the parts down in an explicit order: the current popup goes before the content, and the
// content while the buttons still exist.
FloatingTile::~FloatingTile()
{
    currentPopup = nullptr;
    content = nullptr;
    foldButton = nullptr;
    moveButton = nullptr;
    resizeButton = nullptr;
    closeButton = nullptr;
    overlay = nullptr;
    detachedPopups.clear();
}

// The root has depth 0 and each container level adds one. setContent compares this with
// MaxNestingDepth.
int FloatingTile::getNestingDepth() const
{
    int depth = 0;

    for (auto* t = getParentTile(); t != nullptr; t = t->getParentTile())
        ++depth;

    return depth;
}

// Takes ownership of newPanel in every case. The panel must also be a juce::Component; one that
// isn't is deleted, and like a null pointer it is replaced by an EmptyComponent, so content is
// never left null here.
void FloatingTile::replaceContent(FloatingTileContent* newPanel)
{
    auto* c = dynamic_cast<juce::Component*>(newPanel);
    jassert(c != nullptr);

    if (c == nullptr)
    {
        delete newPanel;
        c = new EmptyComponent(this);
    }

    // The old panel is deleted after the new one took its place.
    content.reset(c);
    // This puts the new panel above the buttons. Callers run refreshTitleBarButtons afterwards to
    // raise them again.
    addAndMakeVisible(c);
}

namespace
{
// Counts the open batches of all tiles together. It isn't locked, so batches belong on a single
// thread.
int layoutBatchDepth = 0;
}

// Reads the counter before raising it, so a batch knows whether it is the first. When a loaded
// container creates child tiles, their constructors open nested batches through setContent, and
// those leave the final layout to the outer one.
FloatingTile::LayoutBatch::LayoutBatch(FloatingTile* tileToFinish)
    : tile(tileToFinish), outermost(layoutBatchDepth == 0)
{
    ++layoutBatchDepth;
}

FloatingTile::LayoutBatch::~LayoutBatch()
{
    // Lowered before the final pass, so isOpen() is already false again for code that
    // finishLayoutBatch triggers.
    --layoutBatchDepth;

    if (outermost && tile != nullptr)
        tile->finishLayoutBatch();
}

// Tells of a batch on any tile, not of one on a particular tile.
bool FloatingTile::LayoutBatch::isOpen() noexcept
{
    return layoutBatchDepth > 0;
}

// Sends the postponed notices first and lays out last, so the layout pass works with containers
// that already know their final children.
void FloatingTile::finishLayoutBatch()
{
    for (auto* c : collectPanels<FloatingTileContainer>(this))
        c->notifySiblingChange();

    if (parentContainer != nullptr)
        parentContainer->notifySiblingChange();

    refreshRootLayout();
    resized();
}

// Replaces the content with the panel described by data. Data that isn't an object gives an empty
// tile, which is how the default constructor gets its content. The batch closes after the last
// statement, so the outermost call ends with finishLayoutBatch.
void FloatingTile::setContent(const juce::var& data)
{
    // the tree below is read whole, then laid out once
    const LayoutBatch batch(this);

    // Outside data may nest without end: past the limit the tile stays empty.
    const bool usable = data.getDynamicObject() != nullptr && getNestingDepth() < MaxNestingDepth;

    // With a limit of N, tiles at depths 0 to N - 1 may hold content and a tile at depth N stays
    // empty, which ends the recursion through child tiles.
    if (!usable)
    {
        replaceContent(new EmptyComponent(this));
    }
    else
    {
        replaceContent(FloatingTileContent::createPanel(data, this));

        // The data is read after the panel is installed, so code it triggers already finds the
        // panel as this tile's content. The panel is fetched again because replaceContent may have
        // put an EmptyComponent there instead.
        if (auto* p = getCurrentPanel())
            p->fromDynamicObject(data);
    }

    // A panel with a fixed size overrides the stored one; zero means it has none and the layout
    // data stays as it is.
    if (auto* p = getCurrentPanel())
        if (const auto fixed = p->getFixedSizeForOrientation())
            layoutData.setCurrentSize(fixed);

    refreshFoldButton();
    refreshPinButton();

    if (parentContainer != nullptr)
    {
        parentContainer->notifySiblingChange();
        parentContainer->refreshLayout();
    }

    refreshTitleBarButtons();
    refreshMouseClickTarget();
    resized();
    repaint();
}

// An id for which the factory returns no panel leaves the tile empty rather than failing.
void FloatingTile::setNewContent(const juce::Identifier& typeId)
{
    auto* panel = panelFactory.createFromId(typeId, this);
    setNewContent(panel != nullptr ? panel : new EmptyComponent(this));
}

// Takes ownership of the panel. Unlike setContent it reads no data into it and opens no layout
// batch, so the refresh in afterNewContent happens at once.
void FloatingTile::setNewContent(FloatingTileContent* newPanel)
{
    replaceContent(newPanel);
    afterNewContent();
}

void FloatingTile::afterNewContent()
{
    if (auto* p = getCurrentPanel())
        if (const auto fixed = p->getFixedSizeForOrientation())
            layoutData.setCurrentSize(fixed);

    if (hasChildren())
    {
        // A new container starts as not foldable; setCanBeFolded(true) lifts that.
        layoutData.setFoldState(-1);
        resized();
    }

    if (parentContainer != nullptr)
    {
        parentContainer->notifySiblingChange();
        parentContainer->refreshLayout();
    }

    refreshRootLayout();
    refreshTitleBarButtons();
    refreshMouseClickTarget();
    resized();
}

// Component and panel interface are separate bases, so this is a cross cast. Callers must expect
// null.
FloatingTileContent* FloatingTile::getCurrentPanel() const noexcept
{
    return dynamic_cast<FloatingTileContent*>(content.get());
}

juce::String FloatingTile::getCurrentContentType() const
{
    if (auto* p = getCurrentPanel())
        return p->getTypeId().toString();

    return {};
}

FloatingTile* FloatingTile::getParentTile() const
{
    return parentContainer != nullptr ? parentContainer->getParentShell() : nullptr;
}

// Orientation comes from the resizable container itself, while tabs are recognised by their type
// id. Root is the one result that goes with a null parentContainer, so the other results allow it
// to be dereferenced.
FloatingTile::ParentType FloatingTile::getParentType() const
{
    if (parentContainer == nullptr)
        return ParentType::Root;

    if (auto* r = dynamic_cast<ResizableFloatingTileContainer*>(parentContainer))
        return r->isVertical() ? ParentType::Vertical : ParentType::Horizontal;

    if (parentContainer->getTypeId() == juce::Identifier("Tabs"))
        return ParentType::Tabs;

    return ParentType::Other;
}

FloatingTile* FloatingTile::getRootFloatingTile()
{
    auto* t = this;

    while (auto* p = t->getParentTile())
        t = p;

    return t;
}

const FloatingTile* FloatingTile::getRootFloatingTile() const
{
    return const_cast<FloatingTile*>(this)->getRootFloatingTile();
}

// The area below the title strip: a tile of 200 by 100 with a title gives 0, 18, 200, 82, and a
// folded tile gives an empty rectangle. The overlay is placed here, whereas resized() lets the
// panel itself span the full tile.
juce::Rectangle<int> FloatingTile::getContentBounds() const
{
    if (isFolded())
        return {};

    if (showTitle())
        return {0, 18, getWidth(), juce::jmax(0, getHeight() - 18)};

    return getLocalBounds();
}

bool FloatingTile::isEmpty() const
{
    return dynamic_cast<EmptyComponent*>(content.get()) != nullptr;
}

bool FloatingTile::hasChildren() const
{
    return dynamic_cast<FloatingTileContainer*>(content.get()) != nullptr;
}

// Takes ownership of the new overlay.
void FloatingTile::setOverlayComponent(juce::Component* newOverlay, int fadeTimeMs)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();

    // fadeOut animates a snapshot of the component, so the old overlay may be deleted by the reset
    // below while its fade is still running.
    if (overlay != nullptr && fadeTimeMs > 0)
        animator.fadeOut(overlay.get(), fadeTimeMs);

    if (newOverlay == nullptr)
        return;

    overlay.reset(newOverlay);
    addAndMakeVisible(*overlay);
    overlay->setBounds(getContentBounds());

    if (fadeTimeMs > 0)
        animator.fadeIn(overlay.get(), fadeTimeMs);
}

//==============================================================================

bool FloatingTile::showTitle() const
{
    // A forced state decides alone, ahead of all the rules below: 2 shows the title and any other
    // nonzero value hides it.
    const auto force = layoutData.getForceTitleState();

    if (force != 0)
        return force == 2;

    const auto pt = getParentType();
    auto* container = dynamic_cast<FloatingTileContainer*>(content.get());
    const bool d = container != nullptr && container->isDynamic();

    if (pt == ParentType::Root && !d)
        return false;

    if (pt == ParentType::Tabs && !isLayoutModeEnabled())
        return false;

    // An unfolded tile with a forced fold button shows just that button, without a strip behind
    // it.
    if (layoutData.mustShowFoldButton() && !isFolded())
        return false;

    // Folded tiles in a vertical stack collapse to their title strip. In a horizontal row they
    // become narrow columns, where paint() draws an icon instead.
    if (isFolded())
        return pt == ParentType::Vertical;

    // A plain panel decides for itself; the rules after this concern containers.
    if (container == nullptr)
    {
        auto* p = getCurrentPanel();
        return p != nullptr && p->wantsTitleBar();
    }

    if (d && isLayoutModeEnabled())
        return true;

    // A container with neither a title of its own nor a fold function has nothing to put in the
    // strip.
    if (container->getStoredTitle().isEmpty() && !canBeFolded())
        return false;

    return true;
}

// A forced button wins over everything, including a tile that can't be folded.
bool FloatingTile::shouldShowFoldButton() const
{
    if (layoutData.mustShowFoldButton())
        return true;

    const auto pt = getParentType();

    // A title forced off hides the button only while the tile is unfolded. Once folded it must
    // stay reachable, or the tile couldn't be opened again by mouse.
    if ((layoutData.getForceTitleState() == 1 && !isFolded()) || !canBeFolded() || pt == ParentType::Tabs)
        return false;

    // Horizontal tiles get the button even without a title, because in a folded column it covers
    // the full height.
    if (pt == ParentType::Horizontal)
        return true;

    return showTitle();
}

bool FloatingTile::shouldShowResizeButton() const
{
    const auto pt = getParentType();

    // The three parent types listed all imply a parent container, so it can be used without a null
    // check.
    if ((pt == ParentType::Horizontal || pt == ParentType::Vertical || pt == ParentType::Other) &&
        parentContainer->isDynamic() && isLayoutModeEnabled())
        return pt == ParentType::Vertical || !isFolded();

    return false;
}

bool FloatingTile::shouldShowMoveButton() const
{
    auto* container = dynamic_cast<FloatingTileContainer*>(content.get());

    if (container != nullptr && container->isDynamic() && isLayoutModeEnabled())
        return true;

    return shouldShowResizeButton();
}

// Works as a list of vetoes, with closeTogglesVisibility taking effect before the structural ones
// because it hides the tile without removing anything.
bool FloatingTile::shouldShowCloseButton() const
{
    if (findParentComponentOfClass<ScriptContentComponent>() != nullptr)
        return false;

    if (closeTogglesVisibility)
        return true;

    if (hasChildren() && !isLayoutModeEnabled())
        return false;

    // The last empty tile of a container can't be closed, so the container keeps a place to put
    // content.
    if (isEmpty() && parentContainer != nullptr && parentContainer->getNumComponents() == 1)
        return false;

    // The root test must stay on the left: it guards the parentContainer access on the right.
    if (isRootTile() || !parentContainer->isDynamic())
        return false;

    switch (getParentType())
    {
    case ParentType::Horizontal:
        return !isFolded();
    case ParentType::Vertical:
        return true;
    default:
        return false;
    }
}

// Does nothing for tiles marked as not foldable. It changes state and button only; the caller has
// to refresh the layout, as ensureVisibility does once at its end.
void FloatingTile::setFolded(bool shouldBeFolded)
{
    if (!canBeFolded())
        return;

    layoutData.setFoldState(shouldBeFolded ? 1 : 0);
    refreshFoldButton();
}

// Allowing folding also unfolds the tile, since one number holds both facts: 0 is foldable and
// open, -1 is not foldable.
void FloatingTile::setCanBeFolded(bool shouldBeFoldable)
{
    layoutData.setFoldState(shouldBeFoldable ? 0 : -1);
    resized();
}

// Returns the tile that should receive the focus, which may be an ancestor or a sibling, or null
// when nothing could be folded.
FloatingTile* FloatingTile::toggleFold()
{
    FloatingTile* tile = this;

    // Folding the only visible child would leave its container blank, so the fold moves up to the
    // nearest ancestor that can be folded.
    if (parentContainer != nullptr && parentContainer->countVisibleChildren() == 1)
    {
        tile = getParentTile();

        while (tile != nullptr && !tile->canBeFolded())
            tile = tile->getParentTile();

        if (tile == nullptr)
            return nullptr;
    }

    if (!tile->canBeFolded())
        return nullptr;

    tile->layoutData.setFoldState(tile->isFolded() ? 0 : 1);
    tile->refreshFoldButton();

    auto* parent = dynamic_cast<ResizableFloatingTileContainer*>(tile->parentContainer);

    if (parent == nullptr)
    {
        tile->resized();
        tile->repaint();
        return tile;
    }

    FloatingTile* result = tile;

    // Counted after the state change. Example with two relative tiles, A open and B folded:
    // folding A brings the count to 0, so the loop below opens B and returns it as the result.
    int unfoldedRelative = 0;

    for (int i = 0; i < parent->getNumComponents(); ++i)
    {
        const auto& ld = parent->getComponent(i)->getLayoutData();

        if (ld.isVisible() && !ld.isFolded() && !ld.isAbsolute())
            ++unfoldedRelative;
    }

    // A stack of relative tiles keeps one unfolded relative tile for the free space.
    if (tile->isFolded() && !tile->layoutData.isAbsolute() && unfoldedRelative == 0)
    {
        for (int i = 0; i < parent->getNumComponents(); ++i)
        {
            auto* other = parent->getComponent(i);

            if (other != tile && other->isFolded() && !other->layoutData.isAbsolute())
            {
                other->layoutData.setFoldState(0);
                other->refreshFoldButton();
                result = other;
                break;
            }
        }
    }

    // Must come before refreshLayout, since it applies to the next layout pass.
    parent->enableAnimationForNextLayout();
    parent->refreshLayout();
    return result;
}

// Closing works in stages: a tile with content is emptied first, and a second close removes the
// empty tile from its container. With closeTogglesVisibility the content is kept and just the
// visibility flips.
void FloatingTile::close()
{
    if (closeTogglesVisibility)
    {
        layoutData.setVisible(!layoutData.isVisible());

        if (parentContainer != nullptr)
        {
            parentContainer->refreshLayout();
            parentContainer->notifySiblingChange();
        }

        return;
    }

    auto& animator = juce::Desktop::getInstance().getAnimator();

    if (content != nullptr && content->isShowing())
        animator.fadeOut(content.get(), 300);

    if (isEmpty())
    {
        // This tile is deleted here.
        if (auto* container = findParentComponentOfClass<FloatingTileContainer>())
            container->removeFloatingTile(this);

        return;
    }

    // The child tiles are removed while their container is still this tile's content, before
    // replaceContent deletes it.
    if (auto* container = dynamic_cast<FloatingTileContainer*>(content.get()))
        container->removeAllTiles();

    replaceContent(new EmptyComponent(this));

    if (content->isShowing())
        animator.fadeIn(content.get(), 300);

    // The emptied tile also gives up its stored size, fold state, id and shortcuts.
    resetLayout();
}

// Makes the tile reachable by walking up to the root: each tile on the path is marked visible and
// its tab is selected. Unfolding depends on the AutoShowWorkspace setting.
void FloatingTile::ensureVisibility()
{
    bool autoShow = false;

    // The cast gives null for a null controller as well, so a tile without one simply leaves
    // folded tiles folded.
    if (auto* gm = dynamic_cast<GlobalSettingManager*>(mc))
        if (auto* data = gm->getSettingsObject())
            autoShow = (bool)data->getSetting("AutoShowWorkspace");

    for (auto* t = this; t != nullptr; t = t->getParentTile())
    {
        if (autoShow && t->canBeFolded())
        {
            t->setFolded(false);
            t->refreshFoldButton();
        }

        t->layoutData.setVisible(true);

        if (auto* tabs = dynamic_cast<FloatingTabComponent*>(t->parentContainer))
            for (int i = 0; i < tabs->getNumTabs(); ++i)
                if (tabs->getTabContentComponent(i) == t)
                    tabs->setCurrentTabIndex(i, true);
    }

    // One layout pass at the end covers the changes on all levels.
    refreshRootLayout();
}

void FloatingTile::resetLayout()
{
    layoutData.reset();
    refreshPinButton();
    refreshFoldButton();
    refreshMouseClickTarget();
    refreshRootLayout();

    if (parentContainer != nullptr)
    {
        parentContainer->notifySiblingChange();
        parentContainer->refreshLayout();
    }

    resized();
}

// Has no effect when the root holds a plain panel, as there is no container to lay out.
void FloatingTile::refreshRootLayout()
{
    if (auto* c = dynamic_cast<FloatingTileContainer*>(getRootFloatingTile()->content.get()))
        c->refreshLayout();
}

void FloatingTile::refreshFoldButton()
{
    if (foldButton == nullptr)
        return;

    auto p = FoldButton::createTriangle();

    // The triangle points right, and a quarter turn makes it point down. In a vertical stack an
    // open tile points down and a folded one right; in other parents it is the other way round.
    if (isFolded() != (getParentType() == ParentType::Vertical))
        p.applyTransform(juce::AffineTransform::rotation(1.5707964f));

    foldButton->setShape(p, false, true, true);
}

// The pin marks a size in pixels, the double arrow a relative one. Call this after each change of
// the size mode, because the shape isn't derived while painting.
void FloatingTile::refreshPinButton()
{
    if (resizeButton != nullptr)
        resizeButton->setShape(layoutData.isAbsolute() ? ResizeButton::createPin() : ResizeButton::createExpand(),
                               false, true, true);
}

// Raises the buttons without taking focus. It is needed after content is added, as the newest
// child lies on top and would cover them.
void FloatingTile::refreshTitleBarButtons()
{
    if (closeButton == nullptr)
        return;

    if (auto* p = getCurrentPanel())
    {
        closeButton->setTooltip("Delete " + p->getBestTitle());
        resizeButton->setTooltip("Toggle absolute size for " + p->getBestTitle());
    }

    moveButton->toFront(false);
    foldButton->toFront(false);
    closeButton->toFront(false);
    resizeButton->toFront(false);
}

// Decides whether clicks go to the panel or to the tile. In layout mode the tile must receive them
// itself, because mouseDown completes a swap there.
void FloatingTile::refreshMouseClickTarget()
{
    if (content == nullptr)
        return;

    if (isEmpty())
    {
        // The empty panel lets clicks through to the tile; its buttons stay usable.
        setInterceptsMouseClicks(true, true);
        return;
    }

    // Containers are left alone; the tiles inside them make their own choice.
    if (hasChildren())
        return;

    const bool m = isLayoutModeEnabled();
    // The second argument stays true so that the title buttons, which are children of the tile,
    // work in both modes.
    setInterceptsMouseClicks(m, true);
    content->setInterceptsMouseClicks(!m, !m);
}

//==============================================================================

bool FloatingTile::isLayoutModeEnabled() const
{
    if (isRootTile())
        return layoutMode;

    // Asks the tile's own parent and then the root. Containers in between aren't consulted, so a
    // tile in a dynamic container follows the root even below a static one.
    return parentContainer->isDynamic() && getRootFloatingTile()->isLayoutModeEnabled();
}

// Only the root stores the mode, so calls on other tiles are ignored. The flag is written first
// because the refreshes below all query it.
void FloatingTile::setLayoutModeEnabled(bool shouldBeEnabled)
{
    if (!isRootTile())
        return;

    layoutMode = shouldBeEnabled;
    resized();
    repaint();
    refreshMouseClickTarget();

    if (auto* c = dynamic_cast<FloatingTileContainer*>(content.get()))
        c->refreshLayout();

    // Titles, buttons and click routing of the tiles depend on the mode, so each collected panel's
    // tile is refreshed, not just the containers.
    for (auto* p : collectPanels<FloatingTileContent>(this))
    {
        if (auto* c = dynamic_cast<FloatingTileContainer*>(p))
            c->refreshLayout();

        if (auto* t = p->getParentShell())
        {
            t->resized();
            t->repaint();
            t->refreshMouseClickTarget();
        }
    }
}

bool FloatingTile::canDoLayoutMode() const
{
    return isRootTile() || parentContainer->isDynamic();
}

// Marks this tile and passes the mark on through its container. Start it at the root so that
// possible targets across the tree are reached; the source pointer turns null if that tile is
// deleted meanwhile.
void FloatingTile::setSwapSource(bool active, FloatingTile* source)
{
    swapSource = source;
    layoutData.setSwapping(active);

    if (auto* c = dynamic_cast<FloatingTileContainer*>(content.get()))
        c->setSwapSource(active, source);

    repaint();
}

// Exchanges the contents and leaves the layout data in place, so size, fold state and shortcuts
// stay with the position rather than moving with the panel.
void FloatingTile::swapWith(FloatingTile* other)
{
    if (other == nullptr || other == this)
        return;

    // Swapping a container with a tile inside it would make the container its own descendant.
    if (isParentOf(other) || other->isParentOf(this))
    {
        juce::MessageManager::callAsync([]
                                        { showMessageWithIcon("Error", "Can't swap parents with their children", 3); });
        return;
    }

    // Both contents leave their old tiles before the owning pointers change places.
    // removeChildComponent deletes nothing, so ownership stays with the pointers throughout.
    removeChildComponent(content.get());
    other->removeChildComponent(other->content.get());
    std::swap(content, other->content);

    for (auto* t : {this, other})
    {
        // The panel keeps a link to its tile, which must be renewed or its calls would reach the
        // former one.
        if (auto* p = t->getCurrentPanel())
            p->setParentShell(t);

        if (t->content != nullptr)
            t->addAndMakeVisible(*t->content);

        t->resized();
        t->repaint();
        t->refreshTitleBarButtons();
    }
}

// Exports the container, edits its type in the data and loads the result, so the child panels are
// rebuilt from their exported state rather than moved.
void FloatingTile::swapContainerType(const juce::Identifier& containerTypeId)
{
    auto* p = getCurrentPanel();

    if (p == nullptr)
        return;

    auto data = p->toDynamicObject();

    if (auto* o = data.getDynamicObject())
    {
        o->setProperty("Type", containerTypeId.toString());

        if (auto* children = o->getProperty("Content").getArray())
        {
            // Children A, B, C come out as C, B, A.
            std::reverse(children->begin(), children->end());

            // Gives the children the same relative size, since lengths along the old direction
            // don't fit the new one. Children without a LayoutData object stay as they are.
            for (auto& child : *children)
                if (auto* ld = child.getProperty("LayoutData", {}).getDynamicObject())
                    ld->setProperty("Size", -0.5);
        }
    }

    // Deletes the old panel, so p must not be used from here on.
    setContent(data);
}

juce::String FloatingTile::exportAsJSON() const
{
    if (auto* p = getCurrentPanel())
        return juce::JSON::toString(p->toDynamicObject(), false, 8);

    return {};
}

// Returns false for text that can't be used and leaves the current content untouched in that case.
bool FloatingTile::loadFromJSON(const juce::String& text)
{
    const auto data = parseJSON(text);

    if (data.getDynamicObject() == nullptr)
        return false;

    setContent(data);
    return true;
}

// Returns a void var when the text nests too deeply, doesn't parse or describes too many tiles.
// The result needn't be an object, which is why loadFromJSON tests that itself.
juce::var FloatingTile::parseJSON(const juce::String& text)
{
    // Each tile level nests two brackets; deeper text is refused before it is read.
    if (JsonReader::nestsDeeperThan(text, 4 * MaxNestingDepth + 64))
        return {};

    juce::var data;

    if (JsonReader::parse(text, data).failed())
        return {};

    // the tiles and the containers' children, counted until there are too many
    std::vector<const juce::var*> open{&data};
    // An explicit stack replaces recursion, so the count needs no call depth. The pointers in it
    // stay valid because data isn't modified during the walk.
    int numTiles = 0;

    while (!open.empty())
    {
        const auto* tile = open.back();
        open.pop_back();

        // Counts the root as well: with a limit of 3, taking a fourth tile from the stack rejects
        // the text.
        if (++numTiles > MaxNumTiles)
            return {};

        // getProperty returns a temporary, but juce::var arrays are reference counted, so children
        // points into the array that data still holds.
        if (const auto* children = tile->getProperty("Content", {}).getArray())
            for (const auto& child : *children)
                open.push_back(&child);
    }

    return data;
}

// The popup owns the editor, so the returned pointer must not be deleted by the caller.
juce::Component* FloatingTile::editJSON()
{
    auto* p = getCurrentPanel();

    if (p == nullptr)
        return nullptr;

    auto* editor = new JSONEditor(p);
    editor->setSize(300, 400);
    const auto centre = moveButton->getLocalBounds().getCentre();
    showComponentAsPopup(editor, moveButton.get(), centre);
    return editor;
}

//==============================================================================

FloatingTilePopup* FloatingTile::showComponentAsPopup(juce::Component* newComponent, juce::Component* attachedComponent,
                                                      juce::Point<int> point, bool shouldWrapInViewport,
                                                      bool maximiseViewport)
{
    // Wrapping happens before the call is handed to the root, which is why the forwarded call
    // passes false for both viewport flags; otherwise the component would be wrapped twice.
    if (newComponent != nullptr && shouldWrapInViewport)
        newComponent = wrapInViewport(newComponent, maximiseViewport);

    if (newComponent != nullptr && attachedComponent != nullptr)
    {
        if (auto* enclosing = attachedComponent->findParentComponentOfClass<FloatingTilePopup>())
        {
            // Tile popups never nest: a call-out box shows the content instead.
            auto* top = attachedComponent->getTopLevelComponent();
            // The call-out box is a child of the top-level component, so the point is converted
            // from the attached component's coordinates.
            const auto p = top->getLocalPoint(attachedComponent, point);
            juce::CallOutBox::launchAsynchronously(std::unique_ptr<juce::Component>(newComponent), {p.x, p.y, 0, 0},
                                                   top);
            return enclosing;
        }
    }

    auto* root = getRootFloatingTile();

    // The root owns the one current popup of the tree, so a popup opened from any tile replaces
    // the previous one.
    if (root != this)
        return root->showComponentAsPopup(newComponent, attachedComponent, point, false, false);

    auto& animator = juce::Desktop::getInstance().getAnimator();

    if (newComponent != nullptr && attachedComponent == nullptr)
    {
        // A popup needs a component to stay attached to.
        delete newComponent;
        newComponent = nullptr;
    }

    if (currentPopup != nullptr && currentPopup->isShowing())
        animator.fadeOut(currentPopup.get(), 150);

    if (newComponent != nullptr)
    {
        auto popup = std::make_unique<FloatingTilePopup>(newComponent, attachedComponent, point);
        // currentPopup already refers to the new popup when the old one is destroyed on the next
        // line, so code run by that destructor doesn't see a dying popup as current.
        std::swap(currentPopup, popup);
        popup = nullptr;

        addAndMakeVisible(*currentPopup);
        currentPopup->updatePosition();
        // fadeIn skips a component that is already visible at full alpha, so it is hidden again
        // after being positioned.
        currentPopup->setVisible(false);
        animator.fadeIn(currentPopup.get(), 150);
        grabFocusLater(currentPopup.get());
    }
    else
    {
        currentPopup = nullptr;
    }

    // Listeners may remove themselves while they are told.
    const auto listeners = popupListeners;
    auto* shown = currentPopup != nullptr ? currentPopup->getShownComponent() : nullptr;

    for (const auto& l : listeners)
        if (auto* listener = l.get())
            listener->popupChanged(shown);

    // Drops entries whose listener has been deleted, after the loop has skipped them.
    popupListeners.removeIf([](const juce::WeakReference<PopupListener>& l) { return l.get() == nullptr; });

    return currentPopup.get();
}

// Takes ownership of the component, which is deleted when there is nothing to attach it to.
// Detached popups live in this tile rather than the root, any number may be open, and popup
// listeners aren't told.
FloatingTilePopup* FloatingTile::showComponentInDetachedPopup(juce::Component* newComponent,
                                                              juce::Component* attachedComponent,
                                                              juce::Point<int> point, bool shouldWrapInViewport)
{
    if (newComponent == nullptr)
        return nullptr;

    if (attachedComponent == nullptr)
    {
        delete newComponent;
        return nullptr;
    }

    if (shouldWrapInViewport)
        newComponent = wrapInViewport(newComponent, true);

    detachedPopups.push_back(std::make_unique<FloatingTilePopup>(newComponent, attachedComponent, point));
    auto* popup = detachedPopups.back().get();
    addAndMakeVisible(*popup);
    popup->updatePosition();
    popup->startDetached();
    grabFocusLater(popup);
    return popup;
}

// Looks at the root's current popup; detached ones don't count.
bool FloatingTile::isPopupShown() const
{
    return getRootFloatingTile()->currentPopup != nullptr;
}

// Must be called on the tile that owns the popup. The current popup moves to the detached list,
// and a detached one becomes current again.
void FloatingTile::toggleDetachPopup(FloatingTilePopup* popup)
{
    if (popup == nullptr)
        return;

    if (popup == currentPopup.get())
    {
        detachedPopups.push_back(std::move(currentPopup));
        return;
    }

    std::unique_ptr<FloatingTilePopup> taken;

    for (auto it = detachedPopups.begin(); it != detachedPopups.end(); ++it)
    {
        if (it->get() == popup)
        {
            // Ownership is taken out before the erase, which would otherwise delete the popup.
            taken = std::move(*it);
            detachedPopups.erase(it);
            break;
        }
    }

    // The popup that was current until now ends up in taken and is deleted on return.
    std::swap(currentPopup, taken);
}

// The current popup is looked up when the message arrives, not now, so one that closes in between
// is handled by the null check in toggleDetachPopup.
void FloatingTile::detachCurrentPopupAsync()
{
    juce::Component::SafePointer<FloatingTile> safeThis(this);

    juce::MessageManager::callAsync(
        [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->toggleDetachPopup(safeThis->currentPopup.get());
        });
}

void FloatingTile::removePopup(juce::Component* popup)
{
    if (popup == nullptr)
        return;

    if (popup == currentPopup.get())
    {
        // Goes through the normal path with no component, so the popup fades out and the listeners
        // hear of it.
        showComponentAsPopup(nullptr, nullptr, {});
        return;
    }

    for (auto it = detachedPopups.begin(); it != detachedPopups.end(); ++it)
    {
        if (it->get() == popup)
        {
            // Keeps the popup alive past the erase, so the list is already consistent when the
            // popup's destructor runs.
            auto taken = std::move(*it);
            detachedPopups.erase(it);
            return;
        }
    }
}

// Visits the root's detached popups and then this tile's own, not those of other tiles. The
// callback must not open or remove detached popups, as that would invalidate the running
// iteration.
void FloatingTile::forEachDetachedPopup(const std::function<void(FloatingTilePopup*)>& f)
{
    auto* root = getRootFloatingTile();

    if (root != this)
        root->forEachDetachedPopup(f);

    for (auto& p : detachedPopups)
        f(p.get());
}

// Ignores null and duplicates. Notices are sent from the root's list, because that is where
// current popups are shown.
void FloatingTile::addPopupListener(PopupListener* l)
{
    if (l != nullptr && !popupListeners.contains(l))
        popupListeners.add(l);
}

void FloatingTile::removePopupListener(PopupListener* l)
{
    popupListeners.removeAllInstancesOf(l);
}

// Keeps a button's flag in step with its popup but doesn't open one: true asks the caller to show
// it now, false means it was open and has been closed. The first call sets the flag and returns
// true, the second clears it, closes the popup and returns false.
bool FloatingTile::toggleComponentPopup(juce::Component* source, bool* showingFlag)
{
    const auto forget = [this]
    {
        // The flag is written only while its source component exists, so it must live at least as
        // long as that component, for example as one of its members.
        if (auto* c = toggleSource.getComponent())
        {
            if (toggleFlag != nullptr)
                *toggleFlag = false;

            c->repaint();
            toggleSource = nullptr;
            toggleFlag = nullptr;
        }
    };

    if (showingFlag != nullptr && *showingFlag)
    {
        forget();
        showComponentAsPopup(nullptr, nullptr, {});
        return false;
    }

    // Another source may still be marked as showing; its flag is cleared before the new one takes
    // over.
    forget();

    if (showingFlag != nullptr)
        *showingFlag = true;

    toggleFlag = showingFlag;
    toggleSource = source;
    return true;
}

// Returns the component unchanged if it contains a resizer corner anywhere inside, as it then
// handles its own resizing. Otherwise the viewport is returned in its place.
juce::Component* FloatingTile::wrapInViewport(juce::Component* c, bool maximised)
{
    if (c == nullptr)
        return nullptr;

    // A named std::function captured by reference lets the lambda call itself.
    std::function<bool(juce::Component*)> holdsCorner = [&holdsCorner](juce::Component* x)
    {
        if (dynamic_cast<juce::ResizableCornerComponent*>(x) != nullptr)
            return true;

        for (auto* child : x->getChildren())
            if (holdsCorner(child))
                return true;

        return false;
    };

    if (holdsCorner(c))
        return c;

    auto* top = getTopLevelComponent();
    return new ResizableViewport(c, top != nullptr ? top->getHeight() : 0, maximised);
}

//==============================================================================

bool FloatingTile::forEachPanel(const std::function<bool(FloatingTileContent*)>& f)
{
    // Visits a container before its children and stops at the first callback that returns true. A
    // callback that replaces or deletes the panel must return true, since p is used again
    // afterwards.
    auto* p = getCurrentPanel();

    if (p == nullptr)
        return false;

    if (f(p))
        return true;

    if (auto* c = dynamic_cast<FloatingTileContainer*>(p))
        for (int i = 0; i < c->getNumComponents(); ++i)
            if (c->getComponent(i)->forEachPanel(f))
                return true;

    return false;
}

// The search starts with this tile's own content, so a tile holding a container finds that one and
// not its parent.
FloatingTileContainer* FloatingTile::findNearestContainer()
{
    for (auto* t = this; t != nullptr; t = t->getParentTile())
        if (auto* c = dynamic_cast<FloatingTileContainer*>(t->content.get()))
            return c;

    return nullptr;
}

FloatingTile* FloatingTile::getChildTile(int index) const
{
    if (auto* c = dynamic_cast<FloatingTileContainer*>(content.get()))
        return c->getComponent(index);

    return nullptr;
}

// A container borrows the icon of its first child, recursively, until a plain panel or an empty
// container is reached.
juce::Path FloatingTile::getIcon() const
{
    if (auto* c = dynamic_cast<FloatingTileContainer*>(content.get()))
        if (c->getNumComponents() > 0)
            return c->getComponent(0)->getIcon();

    return FloatingTileContent::Factory::getIconPath(panelFactory.getOptionForPanel(this));
}

void FloatingTile::setMouseOverCloseButton(bool isOver)
{
    mouseOverCloseButton = isOver;
    repaint();
}

// Waits 100 ms so that a component still being shown or laid out can take the focus. It may be
// gone or hidden by then, hence the weak pointer and the showing test.
void FloatingTile::grabFocusLater(juce::Component* c)
{
    juce::Component::SafePointer<juce::Component> safe(c);

    juce::Timer::callAfterDelay(100,
                                [safe]
                                {
                                    if (safe != nullptr && (safe->isShowing() || safe->isOnDesktop()))
                                    {
                                        safe->grabKeyboardFocus();
                                        safe->repaint();
                                    }
                                });
}

//==============================================================================

void FloatingTile::paint(juce::Graphics& g)
{
    if (isOpaque())
    {
        juce::Colour fill;

        if (findParentComponentOfClass<ScriptContentComponent>() != nullptr ||
            findParentComponentOfClass<FloatingTilePopup>() != nullptr)
        {
            auto* p = getCurrentPanel();
            const auto bg = p != nullptr ? p->getStyleColour(FloatingTileContent::bgColour) : juce::Colour();
            // A translucent background would leave parts of an opaque tile undefined, so it is
            // replaced by a solid dark grey.
            fill = bg.isOpaque() ? bg : juce::Colour(0xff222222);
        }
        else
        {
            fill = isRootTile() ? juce::Colour(0xff666666) : juce::Colour(0xff414141);
        }

        g.fillAll(fill);
    }

    if (isFolded() && getParentType() == ParentType::Horizontal)
    {
        if (isMouseOverOrDragging(true))
            g.fillAll(juce::Colours::white.withAlpha(0.03f));

        auto icon = getIcon();

        if (!icon.isEmpty())
        {
            g.setColour(juce::Colours::white.withAlpha(0.2f));
            // The icon starts at y = 19, just under the top 18 px to which resized() confines the
            // fold triangle in a folded column.
            g.fillPath(icon, icon.getTransformToScaleToFit({1.0f, 19.0f, 14.0f, 14.0f}, true));
        }
    }

    if (showTitle())
    {
        const auto strip = juce::Rectangle<int>(0, 0, getWidth(), juce::jmin(18, getHeight()));
        g.setGradientFill(
            juce::ColourGradient(juce::Colour(0xff222222), 0.0f, 0.0f, juce::Colour(0xff151515), 0.0f, 16.0f, false));
        g.fillRect(strip);

        g.setColour(juce::Colours::white.withAlpha(0.03f));
        g.drawRect(
            juce::Rectangle<int>(2, 2, juce::jmax(0, strip.getWidth() - 4), juce::jmax(0, strip.getHeight() - 4)), 1);

        // resized() computes both edges. At a width of 100 with a fold button and two other
        // buttons they are 16 and 64, which leaves 48 px, enough for the title.
        if (titleRight - titleLeft > 40)
        {
            if (auto* p = getCurrentPanel())
            {
                g.setColour(juce::Colours::white.withAlpha(0.8f));
                g.setFont(floatingtile_detail::getTitleFont());
                g.drawText(p->getBestTitle(), titleLeft, 0, titleRight - titleLeft, 18, juce::Justification::centred,
                           true);
            }
        }
    }
}

void FloatingTile::paintOverChildren(juce::Graphics& g)
{
    const bool dynamicParent = parentContainer != nullptr && parentContainer->isDynamic();

    // Only tiles without children get the veil; drawn by containers too, it would darken nested
    // tiles several times.
    if (!hasChildren() && (isRootTile() || dynamicParent) && isLayoutModeEnabled())
    {
        g.fillAll(juce::Colours::black.withAlpha(0.3f));

        if (getWidth() > 80 && getHeight() > 80)
        {
            auto icon = MoveButton::createLayoutModeIcon();
            g.setColour(juce::Colours::white.withAlpha(0.1f));
            g.fillPath(icon,
                       icon.getTransformToScaleToFit(getLocalBounds().withSizeKeepingCentre(40, 40).toFloat(), true));
        }
    }

    if (mouseOverCloseButton)
    {
        g.fillAll(juce::Colour(0xffff0000).withAlpha(0.1f));
        g.setColour(juce::Colour(0xffff0000).withAlpha(0.3f));
        g.drawRect(getLocalBounds(), 1);
    }

    if (layoutData.isSwapping() && swapSource.getComponent() == this)
        g.fillAll(juce::Colours::white.withAlpha(0.1f));

    // Highlights the tiles that can be clicked as swap targets, by the same dynamic parent rule
    // that mouseDown applies.
    if (dynamicParent && layoutData.isSwapping() && !hasChildren())
    {
        const bool over = isMouseOverOrDragging(true);
        const auto c = over ? juce::Colours::white : juce::Colour(0xff008000);
        g.fillAll(c.withAlpha(0.1f));
        g.setColour(c.withAlpha(over ? 0.4f : 0.2f));
        g.drawRect(getLocalBounds(), 1);
    }
}

// Also serves as a general refresh: code here calls it after changes of state, even when the size
// is the same.
void FloatingTile::resized()
{
    if (content == nullptr)
        return;

    setWantsKeyboardFocus(isRootTile());

    const auto t = content->getTransform();
    // Undoes the scaling of a panel's own transform so that it still fills the tile: at a scale of
    // 2, a tile 400 px wide gives the panel 200.
    auto s = (std::abs(t.mat00) + std::abs(t.mat11)) / 2.0f;

    // Written as a negation so that NaN is caught along with zero; either would spoil the division
    // below.
    if (!(s > 0.0f))
        s = 1.0f;

    content->setVisible(!isFolded());

    const auto newBounds = juce::Rectangle<int>(0, 0, (int)((float)getWidth() / s), (int)((float)getHeight() / s));

    // setBounds does nothing when the bounds are unchanged, so the panel is told directly to lay
    // itself out again.
    if (content->getBounds() == newBounds)
        content->resized();
    else
        content->setBounds(newBounds);

    if (overlay != nullptr)
        overlay->setBounds(getContentBounds());

    if (closeButton == nullptr)
        return;

    if (shouldShowFoldButton())
    {
        titleLeft = 16;
        foldButton->setVisible(true);

        const bool holdsTabs = content != nullptr && getCurrentContentType() == "Tabs";
        const auto w = getWidth();
        const auto h = getHeight();

        if (isFolded() && (getParentType() == ParentType::Horizontal || holdsTabs))
        {
            // The whole folded column is clickable, while the bottom border keeps the triangle at
            // the top: at a height of 300 the border is 282 and 18 px remain.
            foldButton->setBounds(0, 0, juce::jmin(w, 20), h);
            foldButton->setBorderSize(juce::BorderSize<int>(1, 1, juce::jmax(0, h - 18), 1));
        }
        else if (holdsTabs)
        {
            foldButton->setBounds(0, 0, juce::jmin(w, 20), juce::jmin(h, 20));
            foldButton->setBorderSize(juce::BorderSize<int>(2));
        }
        else
        {
            // The same idea sideways: the full title strip folds the tile, and at a width of 200
            // the right border of 182 holds the triangle in the first 18 px.
            foldButton->setBounds(0, 0, w, juce::jmin(h, 20));
            foldButton->setBorderSize(juce::BorderSize<int>(1, 1, juce::jlimit(0, 4, h - 18), juce::jmax(0, w - 18)));
        }
    }
    else
    {
        foldButton->setVisible(false);
    }

    titleRight = getWidth();

    // The array order is the order from right to left. With all three shown at a width of 200,
    // close sits at 182, move at 164 and resize at 146; a button that isn't due leaves no gap.
    const std::pair<juce::Component*, bool> buttons[] = {{closeButton.get(), shouldShowCloseButton()},
                                                         {moveButton.get(), shouldShowMoveButton()},
                                                         {resizeButton.get(), shouldShowResizeButton()}};

    for (const auto& [button, due] : buttons)
    {
        if (!due)
        {
            button->setVisible(false);
            continue;
        }

        titleRight -= 18;
        button->setBounds(titleRight, 0, 16, 16);
        // A button that would run into the fold triangle's space on the left is hidden.
        button->setVisible(titleRight > 16);
    }
}

// Folded columns and swap targets are painted differently under the mouse, so entering and leaving
// must repaint them.
void FloatingTile::mouseEnter(const juce::MouseEvent&)
{
    if (isLayoutModeEnabled() || isFolded())
        repaint();
}

void FloatingTile::mouseExit(const juce::MouseEvent&)
{
    if (isLayoutModeEnabled() || isFolded())
        repaint();
}

void FloatingTile::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    if (layoutData.isSwapping() && parentContainer != nullptr && parentContainer->isDynamic())
    {
        // The swap comes first, because clearing the mark also clears swapSource. Clicking the
        // source itself swaps nothing and just ends the swap.
        swapWith(swapSource.getComponent());
        getRootFloatingTile()->setSwapSource(false, nullptr);
    }
}

// Handled at the root, which is the tile that takes keyboard focus and the place from which all
// panels can be searched. The first match in tree order consumes the key.
bool FloatingTile::keyPressed(const juce::KeyPress& key)
{
    if (!isRootTile())
        return false;

    return forEachPanel(
        [&key](FloatingTileContent* p)
        {
            auto* tile = p->getParentShell();

            // Shortcuts of hidden tiles, such as those in unselected tabs, don't react.
            if (tile == nullptr || !tile->isShowing())
                return false;

            if (auto* tabs = dynamic_cast<FloatingTabComponent*>(p);
                tabs != nullptr && !tabs->getCycleKeyPress().isNull())
            {
                const auto cycleKey = TopLevelWindowWithKeyMappings::getFirstKeyPress(tabs, tabs->getCycleKeyPress());

                if (cycleKey.isValid() && cycleKey == key)
                {
                    tabs->showNextTab();
                    grabFocusLater(tabs);
                    return true;
                }
            }

            const auto& ld = tile->getLayoutData();
            const auto focusKey = ld.getFocusKeyPress(tile);

            if (focusKey.isValid() && focusKey == key)
            {
                grabFocusLater(dynamic_cast<juce::Component*>(p));
                return true;
            }

            const auto foldKey = ld.getFoldKeyPress(tile);

            if (foldKey.isValid() && foldKey == key)
            {
                // The focus follows the tile that toggleFold reports, which may be a sibling that
                // opened instead. The key counts as used even if nothing could be folded.
                if (auto* changed = tile->toggleFold())
                    grabFocusLater(changed);

                return true;
            }

            return false;
        });
}

//==============================================================================

namespace floatingtile_detail
{

void setButtonColours(juce::ShapeButton& b, float pressedAlpha)
{
    b.setColours(juce::Colours::white.withAlpha(0.2f), juce::Colours::white.withAlpha(0.8f),
                 juce::Colours::white.withAlpha(pressedAlpha));
}

FloatingTile* findTile(juce::Component* c)
{
    return c->findParentComponentOfClass<FloatingTile>();
}

} // namespace floatingtile_detail

// The button listens to itself and looks up its tile at each event, so it stores no pointer to it.
// The path's coordinates only set proportions, as the shape is scaled to the button.
FloatingTile::CloseButton::CloseButton() : juce::ShapeButton("Close", {}, {}, {})
{
    floatingtile_detail::setButtonColours(*this, 1.0f);

    juce::Path cross;
    cross.startNewSubPath(0.0f, 0.0f);
    cross.lineTo(1.0f, 1.0f);
    cross.startNewSubPath(1.0f, 0.0f);
    cross.lineTo(0.0f, 1.0f);
    setShape(PathFactory::createOutline(cross, 0.2f), false, true, true);
    addListener(this);
}

FloatingTile::CloseButton::~CloseButton()
{
    removeListener(this);
}

void FloatingTile::CloseButton::mouseEnter(const juce::MouseEvent& e)
{
    juce::ShapeButton::mouseEnter(e);

    if (auto* t = floatingtile_detail::findTile(this))
        t->setMouseOverCloseButton(true);
}

void FloatingTile::CloseButton::mouseExit(const juce::MouseEvent& e)
{
    juce::ShapeButton::mouseExit(e);

    if (auto* t = floatingtile_detail::findTile(this))
        t->setMouseOverCloseButton(false);
}

void FloatingTile::CloseButton::buttonClicked(juce::Button*)
{
    // May delete the tile and this button with it, so nothing may follow that touches members.
    if (auto* t = floatingtile_detail::findTile(this))
        t->close();
}

FloatingTile::MoveButton::MoveButton() : juce::ShapeButton("Move", {}, {}, {})
{
    floatingtile_detail::setButtonColours(*this, 1.0f);

    // two curved arrows: left above, right below
    juce::Path p;
    p.startNewSubPath(0.9f, 0.35f);
    p.quadraticTo(0.5f, 0.05f, 0.15f, 0.35f);
    p.startNewSubPath(0.1f, 0.65f);
    p.quadraticTo(0.5f, 0.95f, 0.85f, 0.65f);
    auto outline = PathFactory::createOutline(p, 0.1f);
    outline.addTriangle(0.0f, 0.35f, 0.3f, 0.2f, 0.3f, 0.5f);
    outline.addTriangle(1.0f, 0.65f, 0.7f, 0.5f, 0.7f, 0.8f);
    setShape(outline, false, true, true);
    addListener(this);
}

FloatingTile::MoveButton::~MoveButton()
{
    removeListener(this);
}

juce::Path FloatingTile::MoveButton::createLayoutModeIcon()
{
    juce::Path frame;
    frame.addRectangle(0.0f, 0.0f, 1.0f, 1.0f);
    juce::Path dashed;
    const float dashes[] = {0.08f, 0.06f};
    juce::PathStrokeType(0.05f).createDashedStroke(dashed, frame, dashes, 2);

    juce::Path arrow;
    arrow.addArrow({0.3f, 0.7f, 0.8f, 0.2f}, 0.08f, 0.2f, 0.15f);
    arrow.addArrow({0.7f, 0.3f, 0.2f, 0.8f}, 0.08f, 0.2f, 0.15f);
    dashed.addPath(arrow);
    return dashed;
}

// The item ids are what createMenuCallback switches on, so a new entry needs a case there too. The
// menu uses the tile's own look and feel, which must outlive it.
juce::PopupMenu FloatingTile::MoveButton::createMenu(FloatingTile& tile)
{
    juce::PopupMenu m;
    m.setLookAndFeel(&tile.getPopupLookAndFeel());
    // The tick shows that a swap is pending; choosing the item again cancels it.
    m.addItem(SwapPosition, "Swap Position", true, tile.getLayoutData().isSwapping());

    juce::PopupMenu::Item editItem("Edit JSON");
    editItem.itemID = EditJSON;
    editItem.image = FloatingTileContent::Factory::createIconDrawable(22);
    m.addItem(std::move(editItem));

    if (tile.hasChildren())
    {
        const auto type = tile.getCurrentContentType();
        juce::PopupMenu sub;
        FloatingTileContent::Factory::addToPopupMenu(sub, TabsItem, "Tabs", type != "Tabs", type == "Tabs");
        FloatingTileContent::Factory::addToPopupMenu(sub, HorizontalTileItem, "Horizontal Tile",
                                                     type != "HorizontalTile", type == "HorizontalTile");
        FloatingTileContent::Factory::addToPopupMenu(sub, VerticalTileItem, "Vertical Tile", type != "VerticalTile",
                                                     type == "VerticalTile");
        m.addSubMenu("Swap Container Type", sub);
    }

    return m;
}

std::function<void(int)> FloatingTile::MoveButton::createMenuCallback(FloatingTile& tile)
{
    // The menu closes later; by then the tile may be gone.
    juce::Component::SafePointer<FloatingTile> safeTile(&tile);

    return [safeTile](int result)
    {
        auto* t = safeTile.getComponent();

        if (t == nullptr)
            return;

        switch (result)
        {
        case SwapPosition:
            // Set from the root so that the mark spreads over the tree, with this tile as the
            // source.
            t->getRootFloatingTile()->setSwapSource(!t->getLayoutData().isSwapping(), t);
            break;
        case EditJSON:
            t->editJSON();
            break;
        case HorizontalTileItem:
            t->swapContainerType("HorizontalTile");
            break;
        case VerticalTileItem:
            t->swapContainerType("VerticalTile");
            break;
        case TabsItem:
            t->swapContainerType("Tabs");
            break;
        // A menu closed without a choice reports 0 and ends up here.
        default:
            break;
        }
    };
}

void FloatingTile::MoveButton::buttonClicked(juce::Button*)
{
    if (auto* t = floatingtile_detail::findTile(this))
        createMenu(*t).showMenuAsync(juce::PopupMenu::Options().withMousePosition(), createMenuCallback(*t));
}

FloatingTile::FoldButton::FoldButton() : juce::ShapeButton("Fold", {}, {}, {})
{
    floatingtile_detail::setButtonColours(*this, 0.8f);
    // Without this, a click on the button would take the keyboard focus.
    setWantsKeyboardFocus(false);
    setShape(createTriangle(), false, true, true);
    addListener(this);
}

FloatingTile::FoldButton::~FoldButton()
{
    removeListener(this);
}

juce::Path FloatingTile::FoldButton::createTriangle()
{
    juce::Path p;
    p.addTriangle(0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);
    return p;
}

void FloatingTile::FoldButton::buttonClicked(juce::Button*)
{
    if (auto* t = floatingtile_detail::findTile(this))
        t->toggleFold();
}

// Has no shape yet; refreshPinButton sets it when the tile's constructor runs setContent.
FloatingTile::ResizeButton::ResizeButton() : juce::ShapeButton("Move", {}, {}, {})
{
    floatingtile_detail::setButtonColours(*this, 1.0f);
    addListener(this);
}

FloatingTile::ResizeButton::~ResizeButton()
{
    removeListener(this);
}

juce::Path FloatingTile::ResizeButton::createPin()
{
    juce::Path p;
    p.addEllipse(0.25f, 0.0f, 0.5f, 0.5f);
    p.addTriangle(0.35f, 0.4f, 0.65f, 0.4f, 0.5f, 1.0f);
    return p;
}

juce::Path FloatingTile::ResizeButton::createExpand()
{
    juce::Path p;
    p.addArrow({0.45f, 0.55f, 0.0f, 1.0f}, 0.1f, 0.35f, 0.3f);
    p.addArrow({0.55f, 0.45f, 1.0f, 0.0f}, 0.1f, 0.35f, 0.3f);
    return p;
}

// Converts the size so that the tile keeps its present extent. In a vertical container 400 px
// high, an absolute size of 100 becomes -(100 / 400) = -0.25; the other way round the current
// pixel height is stored.
void FloatingTile::ResizeButton::toggleAbsoluteSize(FloatingTile& tile)
{
    auto* container = dynamic_cast<ResizableFloatingTileContainer*>(tile.getParentContainer());

    if (container == nullptr)
        return;

    const auto bounds = container->getContainerBounds();
    const auto extent = container->isVertical() ? bounds.getHeight() : bounds.getWidth();
    auto& ld = tile.getLayoutData();

    if (ld.isAbsolute())
    {
        // A container that hasn't been laid out has no extent to divide by, so the size stays
        // absolute.
        if (extent > 0)
            ld.setCurrentSize(-(ld.getCurrentSize() / (double)extent));
    }
    else
    {
        ld.setCurrentSize(container->isVertical() ? tile.getHeight() : tile.getWidth());
    }

    tile.refreshPinButton();
    container->refreshLayout();
}

void FloatingTile::ResizeButton::buttonClicked(juce::Button*)
{
    if (auto* t = floatingtile_detail::findTile(this))
        toggleAbsoluteSize(*t);
}

namespace floatingtile_detail
{

/** The interface editor's JSON popups: a 400 by 400 editor in the nearest
    tile, at the centre of the component it belongs to. */
bool showEditorJSONPopup(const ScriptComponentEditBroadcaster::JSONPopup& p)
{
    auto* tile = dynamic_cast<FloatingTile*>(p.target);

    if (tile == nullptr && p.target != nullptr)
        tile = p.target->findParentComponentOfClass<FloatingTile>();

    // Past this point p.target can't be null, because a tile was found either as the target or
    // above it. False tells the caller that no popup was opened.
    if (tile == nullptr)
        return false;

    auto* editor = new JSONEditor(p.value);
    editor->setName(p.name);
    editor->setEditable(true);
    editor->setCallback(p.callback, !p.fireOnEveryChange);
    editor->setSize(400, 400);
    tile->showComponentAsPopup(editor, p.target, p.target->getLocalBounds().getCentre());
    // Gives the editor the focus at once, after the popup has taken ownership of it.
    editor->grabKeyboardFocus();
    return true;
}

// The initialiser registers the function during static initialisation, before any tile exists. The
// comma expression yields true just to give the constant a value.
const bool editorJSONPopupsInstalled = (ScriptComponentEditBroadcaster::setJSONPopupShower(showEditorJSONPopup), true);

} // namespace floatingtile_detail

} // namespace runa
