/*
 * Lays out and paints a tree of JUCE components from CSS style sheets. setCSS fetches the sheets
 * for a container and its children, createLayoutData turns them into a juce::FlexBox plus a list
 * of children placed outside the flow, and resized applies both. The auto width and height methods
 * measure from the same sheets, and some of them move children while doing so. Two flags steer
 * repeated work: fullRebuild makes nested containers lay out again even at an unchanged size, and
 * layoutWaiting marks a container whose sheets are set but whose layout is still due. Sheets come
 * from the CSSRootComponent found through the parents, so a component needs to be in such a tree
 * before it gets any style.
 */
#include "css/FlexboxComponent.h"

#include "core/util/StoredNumber.h"
#include "css/CSSRootComponent.h"
#include "css/ComponentSelectors.h"
#include "css/ExpressionParser.h"
#include "css/FlexLayout.h"
#include "css/Renderer.h"

#include <algorithm>
#include <unordered_set>

namespace runa
{
namespace simple_css
{

namespace
{
bool isColumn(juce::FlexBox::Direction d)
{
    return d == juce::FlexBox::Direction::column || d == juce::FlexBox::Direction::columnReverse;
}

// Position types 2 and 3 take no space among the flex items; createLayoutData gives them bounds of
// their own. A child without a sheet counts as in the flow.
bool isOutOfFlow(const StyleSheet::Ptr& sheet)
{
    if (sheet == nullptr)
        return false;

    const auto type = sheet->getPositionType({"position", 0});
    return type == 2 || type == 3;
}

// an item size raised to its minimum and lowered to its maximum where those are given
float clampToLimits(float v, float minimum, float maximum)
{
    // A limit of zero or less counts as not given. The maximum is applied last and so wins over a
    // larger minimum: 50 with minimum 80 and maximum 60 becomes 80, then 60.
    if (minimum > 0.0f && minimum > v)
        v = minimum;

    if (maximum > 0.0f && maximum < v)
        v = maximum;

    return v;
}

// The search starts at the parent, so it begins above the component itself, and a component
// without a parent gives null.
CSSRootComponent* findRootAbove(juce::Component& c)
{
    return c.getParentComponent() != nullptr ? CSSRootComponent::find(c.getParentComponent()) : nullptr;
}
} // namespace

FlexboxComponent::FlexboxComponent(const Selector& s) : selector(s)
{
    setOpaque(false);

    if (selector.type != SelectorType::Type)
        writeSelectorsToProperties(*this, {selector.toString()});

    // Mouse enter, exit, press and release then trigger paint, which reads the pseudo-class state
    // afresh.
    setRepaintsOnMouseActivity(true);
}

FlexboxComponent::~FlexboxComponent()
{
    // The children leave the component first, while the text displays and spacers held in the
    // lists below still exist.
    removeAllChildren();
    childSheets.clear();
    ownSheet = nullptr;
    textDisplays.clear();
    spacers.clear();
}

// Removing children singly searches and shifts the child list each time, which is fine for a few.
// From 32 on, the list is emptied and refilled in one pass, with a hash set telling who leaves.
void FlexboxComponent::detachChildren(const std::vector<juce::Component*>& leaving)
{
    if (leaving.size() < 32)
    {
        for (auto* c : leaving)
            removeChildComponent(c);

        return;
    }

    // all children go from the back, and those that stay come back in their order
    const std::unordered_set<juce::Component*> gone(leaving.begin(), leaving.end());
    std::vector<juce::Component*> staying;

    for (auto* c : getChildren())
        if (gone.count(c) == 0)
            staying.push_back(c);

    removeAllChildren();

    // addChildComponent leaves the visible flag as it was, whereas addAndMakeVisible would show
    // children that had been hidden.
    for (auto* c : staying)
        addChildComponent(c);
}

void FlexboxComponent::setDefaultStyleSheet(const juce::String& css)
{
    writeInlineStyleDefault(*this, css);
}

namespace
{
// Containers whose sheets were set inside an outer container's setCSS: the
// outer one lays them out once all sheets are set, instead of each laying out
// its whole subtree again (the square of the nesting depth).
struct NestedSheets
{
    int depth = 0;
    // Safe pointers turn null if a container is deleted before its turn comes; the loop in setCSS
    // checks for that.
    std::vector<juce::Component::SafePointer<FlexboxComponent>> waiting;
};

NestedSheets& nestedSheets()
{
    thread_local NestedSheets n;
    return n;
}
} // namespace

// Assigns sheets to the whole subtree by recursion, then lays it out once from the outermost call.
// Nested calls only record that their layout is due.
void FlexboxComponent::setCSS(StyleSheet::Collection& css)
{
    ownSheet = css.getForComponent(this);
    // The map is keyed by raw child pointers, so entries of children that have since left must go
    // before it is refilled.
    childSheets.clear();
    auto& nested = nestedSheets();

    {
        // The depth is raised only while the children are visited and restored at the end of the
        // scope. The outermost container therefore reads 0 below, its child containers read 1 and
        // theirs read 2.
        const juce::ScopedValueSetter<int> deeper(nested.depth, nested.depth + 1);

        for (auto* c : getChildren())
        {
            if (auto sheet = css.getForComponent(c))
            {
                childSheets[c] = sheet;
                c->setMouseCursor(sheet->getMouseCursor());
            }

            if (auto* fc = dynamic_cast<FlexboxContainer*>(c))
                fc->setCSS(css);
        }
    }

    if (nested.depth > 0)
    {
        // Visibility is settled now, because the outer layout skips containers that are not
        // visible when it marks and lays out its subtree.
        applyChildSheetVisibility();
        layoutWaiting = true;
        nested.waiting.emplace_back(this);
        repaint();
        return;
    }

    rebuildLayout();

    // those the layout above did not reach (hidden, or of an unchanged size below a
    // viewport), outer ones first: each joined the list after those inside it
    const auto waiting = std::move(nested.waiting);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly. The loop works
    // on the local copy, which stays stable if a layout adds new entries to the shared list.
    nested.waiting.clear();

    // With A holding B holding C, the list is C, B. Going backwards lays out B first; if that
    // reaches C, its layoutWaiting is cleared and C is not laid out a second time.
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it)
        if (auto* c = it->getComponent(); c != nullptr && c->layoutWaiting)
            c->rebuildLayout();

    repaint();
}

// Shows the child and stores its sheet if a root is already above. Without a root the sheet is
// left for a later setCSS. No layout is run here.
void FlexboxComponent::addFlexItem(juce::Component& c)
{
    addAndMakeVisible(c);

    if (auto* root = CSSRootComponent::find(this))
        childSheets[&c] = root->css.getForComponent(&c);
}

void FlexboxComponent::addFlexItemAndApplyCSS(juce::Component& c)
{
    addFlexItem(c);

    if (auto* root = CSSRootComponent::find(this))
        if (auto* fc = dynamic_cast<FlexboxComponent*>(&c))
            fc->setCSS(root->css);
}

void FlexboxComponent::addSpacer()
{
    auto* spacer = new juce::Component();
    // The selector and inline style are written before the spacer is added, because addFlexItem
    // may look up its sheet at once.
    writeSelectorsToProperties(*spacer, {".spacer"});
    writeInlineStyleDefault(*spacer, "flex-grow: 1;");
    addFlexItem(*spacer);
    spacers.add(spacer);
}

FlexboxComponent::SimpleTextDisplay* FlexboxComponent::addTextElement(const juce::StringArray& selectors,
                                                                      const juce::String& text)
{
    auto* display = new SimpleTextDisplay(textElementType);
    addFlexItem(*display);
    textDisplays.add(display);
    writeInlineStyleDefault(*display, "background: rgba(0, 0, 0, 0)");

    if (!selectors.isEmpty())
        writeSelectorsToProperties(*display, selectors);

    display->setText(text);
    return display;
}

// In wrapper mode the component hands its id and classes to its first child and becomes a plain
// div that resized fills with that child. The child must therefore be added beforehand. Switching
// the mode off changes only the flag.
void FlexboxComponent::setIsInvisibleWrapper(bool shouldBeWrapper)
{
    if (shouldBeWrapper == isInvisibleWrapper)
        return;

    isInvisibleWrapper = shouldBeWrapper;

    if (!shouldBeWrapper)
        return;

    // The selectors are collected before the properties that hold them are cleared further down.
    juce::StringArray selectors;
    selectors.add(getIdSelector(*this).toString());

    for (const auto& c : getClassSelectors(*this))
        selectors.add(c.toString());

    selector = Selector(ElementType::Div);

    if (auto* first = getChildComponent(0))
        writeSelectorsToProperties(*first, selectors);

    getProperties().remove("id");
    writeSelectorsToProperties(*this, {});
    getProperties().set("inline-style", "display: flex; gap: 0px; width: auto; height: auto;");

    if (auto* root = CSSRootComponent::find(this))
        root->css.clearCache(this);
}

// Adds or removes a class, on the first child when this is a wrapper, since that child carries the
// classes. Layout runs again only if the container's own sheet turns out to be a different object.
void FlexboxComponent::toggleClass(const Selector& classSelector, bool add)
{
    auto* target = isInvisibleWrapper && getNumChildComponents() > 0 ? getChildComponent(0) : this;
    auto classes = getClassSelectors(*target);

    if (add)
    {
        classes.addIfNotAlreadyThere(classSelector);
    }
    else
    {
        // Counting down keeps the indices still to be visited valid after a removal. A selector of
        // type All passed in removes every class.
        for (int i = classes.size() - 1; i >= 0; i--)
        {
            const auto& c = classes.getReference(i);

            if (c.type == SelectorType::All || classSelector.type == SelectorType::All ||
                (c.type == classSelector.type && c.name == classSelector.name))
                classes.remove(i);
        }
    }

    writeClassSelectors(*target, classes, false);

    if (auto* root = findRootAbove(*this))
    {
        auto sheet = root->css.getForComponent(this);

        if (sheet != ownSheet)
        {
            ownSheet = sheet;
            rebuildLayoutUpwards();
        }
    }
}

void FlexboxComponent::setTextElementColours(juce::ShapeButton& b)
{
    if (auto sheet = sheetFor(&b))
    {
        const auto area = b.getLocalBounds().toFloat();
        // ShapeButton takes its colours as normal, over and down, so the checked background serves
        // as the pressed colour.
        auto colour = [&](int state) { return sheet->getColourOrGradient(area, {"background", state}).first; };

        b.setColours(colour(0), colour(static_cast<int>(PseudoClassType::Hover)),
                     colour(static_cast<int>(PseudoClassType::Checked)));
    }
}

void FlexboxComponent::paint(juce::Graphics& g)
{
    if (ownSheet == nullptr)
        return;

    // The root is looked up on the first paint that has a sheet and then kept, which saves walking
    // up the parents on each repaint.
    if (rootCache == nullptr)
        rootCache = CSSRootComponent::find(this);

    if (rootCache == nullptr)
        return;

    Renderer r(this, &rootCache->stateWatcher);
    rootCache->stateWatcher.checkChanges(this, ownSheet, r.getPseudoClassState());
    r.applyMargin = applyMargin;
    r.drawBackground(g, getLocalBounds().toFloat(), ownSheet);
}

float FlexboxComponent::getGap(juce::Rectangle<float> area) const
{
    if (ownSheet == nullptr)
        return 0.0f;

    const auto text = ownSheet->getPropertyValueString({"gap", 0});

    if (text.isEmpty())
        return 0.0f;

    return clampLength(ExpressionParser::evaluate(text, {true, area, 16.0f}));
}

// An override entry takes precedence over the component's own flag: forceInclude wins outright,
// then hidden beats visible. A child without an entry follows isVisible.
bool FlexboxComponent::isVisibleForLayout(juce::Component* c)
{
    if (auto it = childVisibility.find(c); it != childVisibility.end())
        return it->second.forceInclude || ((c->isVisible() || it->second.visible) && !it->second.hidden);

    return c->isVisible();
}

// Finds the ends of the flex flow as displayed, not as added, skipping invisible and out-of-flow
// children. Both pointers are null if none remain.
std::pair<juce::Component*, juce::Component*> FlexboxComponent::getFirstAndLastChild()
{
    struct Record
    {
        juce::Component* c;
        int index;
        int order;
    };

    std::vector<Record> records;
    int index = 0;

    for (auto* c : getChildren())
    {
        const auto i = index++;

        if (!isVisibleForLayout(c))
            continue;

        const auto sheet = sheetFor(c);

        if (isOutOfFlow(sheet))
            continue;

        // Children without an order get -1 and so come before those with order 0 or more. For A
        // without order, B with 2 and C with 1 the sequence is A, C, B, giving A and B. Equal
        // orders keep the child order.
        auto order = -1;

        if (sheet != nullptr)
            if (const auto t = sheet->getPropertyValueString({"order", 0}); t.isNotEmpty())
                order = StoredNumber::toInt(t);

        records.push_back({c, i, order});
    }

    if (records.empty())
        return {nullptr, nullptr};

    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b)
                     {
                         if (a.order == -1 && b.order == -1)
                             return a.index < b.index;

                         return a.order < b.order;
                     });

    return {records.front().c, records.back().c};
}

// Builds the input for a layout without moving anything, though it does update the first-child and
// last-child properties. The margin is taken off first and the padding is resolved inside what is
// left.
FlexboxComponent::LayoutData FlexboxComponent::createLayoutData()
{
    LayoutData data;
    data.area = getLocalBounds().toFloat();

    if (ownSheet == nullptr)
        return data;

    if (applyMargin)
        data.area = ownSheet->getArea(data.area, {"margin", 0});

    data.area = ownSheet->getArea(data.area, {"padding", 0});
    data.box = ownSheet->getFlexBox();

    // FlexBox adds neighbouring margins together, so each side gets half the gap. With a gap of 10
    // in a row, the first item has left 0 and right 5, the next has left 5, making 10 between
    // them. On the other axis items keep both halves.
    const auto half = getGap(data.area) * 0.5f;
    const auto column = isColumn(data.box.flexDirection);
    const auto [first, last] = getFirstAndLastChild();

    for (auto* c : getChildren())
    {
        if (!isVisibleForLayout(c))
            continue;

        c->getProperties().set("first-child", c == first);
        c->getProperties().set("last-child", c == last);

        juce::FlexItem::Margin margin(half, half, half, half);

        if (c == first)
            (column ? margin.top : margin.left) = 0.0f;

        if (c == last)
            (column ? margin.bottom : margin.right) = 0.0f;

        const auto sheet = sheetFor(c);

        if (isOutOfFlow(sheet))
        {
            // These bounds are rounded to whole pixels and applied after the flex layout. The
            // child never enters the box, so the other items close up as if it were absent.
            const auto b = sheet->getPseudoArea(data.area, {"", 0});
            data.absolutePositions.push_back(
                {c,
                 {juce::roundToInt(clampLength(b.getX())), juce::roundToInt(clampLength(b.getY())),
                  juce::roundToInt(clampLength(b.getWidth())), juce::roundToInt(clampLength(b.getHeight()))}});
            continue;
        }

        auto item = sheet != nullptr ? sheet->getFlexItem(c, data.area) : juce::FlexItem(*c);
        // This replaces any margin that getFlexItem has set, so the spacing between items comes
        // from the gap alone.
        item.margin = margin;
        data.box.items.add(item);
    }

    return data;
}

void FlexboxComponent::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    if (isInvisibleWrapper)
    {
        if (auto* first = getChildComponent(0))
            first->setBounds(getLocalBounds());

        return;
    }

    layoutWaiting = false;
    auto data = createLayoutData();
    // setBounds calls resized only when the size changes. In a full rebuild the old sizes of
    // nested containers are kept, so those left at the same size can be laid out by hand.
    std::vector<std::pair<juce::Component::SafePointer<juce::Component>, juce::Rectangle<int>>> nested;

    if (fullRebuild)
        for (auto* c : getChildren())
            if (c->isVisible() && dynamic_cast<FlexboxContainer*>(c) != nullptr)
                nested.push_back({c, c->getBounds()});

    FlexLayout::perform(data.box, data.area);

    for (const auto& [c, b] : data.absolutePositions)
    {
        // Moving to the front puts these above the flex items without taking keyboard focus. It
        // reorders the child list, which is why the loop runs over the separate absolutePositions
        // list.
        c->toFront(false);
        c->setBounds(b);
    }

    // A container that was 200 by 40 and still is gets an explicit call; one that became 180 by 40
    // was already laid out by setBounds. The safe pointer covers a child deleted during the
    // layout.
    for (const auto& [c, before] : nested)
        if (c != nullptr && c->getWidth() == before.getWidth() && c->getHeight() == before.getHeight())
            c->resized();

    fullRebuild = false;
}

// Children without a sheet keep their current visibility. An override can show a child whose
// display is none, and hidden wins over both. forceInclude has no part here, so such a child can
// take up space while invisible.
void FlexboxComponent::applyChildSheetVisibility()
{
    for (auto* c : getChildren())
    {
        if (const auto sheet = sheetFor(c))
        {
            auto visible = sheet->getPropertyValueString({"display", 0}) != "none";

            if (auto it = childVisibility.find(c); it != childVisibility.end())
                visible = (visible || it->second.visible) && !it->second.hidden;

            c->setVisible(visible);
        }
    }
}

// Lays out this container and the visible containers below it, even where sizes stay the same.
// Visibility comes first because marking depends on it.
void FlexboxComponent::rebuildLayout()
{
    applyChildSheetVisibility();
    layoutWaiting = false;

    std::function<void(juce::Component*)> mark = [&](juce::Component* c)
    {
        if (auto* fc = dynamic_cast<FlexboxContainer*>(c); fc != nullptr && c->isVisible())
            fc->fullRebuild = true;

        // The walk also passes through plain components and hidden containers, so containers
        // nested inside them are found too.
        for (auto* child : c->getChildren())
            mark(child);
    };

    fullRebuild = true;

    for (auto* child : getChildren())
        mark(child);

    // Without a size or a sheet nothing is laid out yet, but fullRebuild stays set and the next
    // resized that gets past its size check does the full pass.
    if (getWidth() > 0 && getHeight() > 0 && ownSheet != nullptr)
        resized();
}

// Sets no fullRebuild marks, so children whose size stays the same are not laid out again.
void FlexboxComponent::rebuildLayoutAboveChange()
{
    applyChildSheetVisibility();
    layoutWaiting = false;

    if (getWidth() > 0 && getHeight() > 0 && ownSheet != nullptr)
        resized();
}

// The container itself is rebuilt in full first, then its ancestors from the inside out. Ancestors
// that are not flex containers are stepped over without ending the walk.
void FlexboxComponent::rebuildLayoutUpwards()
{
    rebuildLayout();

    // each level above lays out its own children; what did not change below keeps its layout
    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* fc = dynamic_cast<FlexboxContainer*>(p))
            fc->rebuildLayoutAboveChange();
}

juce::FlexItem FlexboxComponent::getSingleChildFlexItem(juce::Rectangle<float> area)
{
    auto* first = getChildComponent(0);

    if (first == nullptr)
        return {};

    // The reference matters: a sheet fetched from the root below is stored back in the place
    // sheetFor refers to. Without a child or a sheet the result is a default FlexItem.
    auto& sheet = sheetFor(first);

    if (sheet == nullptr && rootCache != nullptr)
        sheet = rootCache->css.getForComponent(first);

    if (sheet == nullptr)
        return {};

    return sheet->getFlexItem(first, area);
}

float FlexboxComponent::getAutoWidthForHeight(float height)
{
    if (isInvisibleWrapper)
    {
        const auto item = getSingleChildFlexItem({0.0f, 0.0f, 0.0f, height});
        return clampToLimits(item.width, item.minWidth, item.maxWidth);
    }

    const auto data = createLayoutData();
    auto w = 0.0f;

    for (const auto& item : data.box.items)
        w += item.width + juce::jmax(item.margin.left, item.margin.right);

    if (ownSheet != nullptr)
    {
        // The reference area is fixed before any padding is added, so the right padding is not
        // resolved against a width already enlarged by the left one.
        const juce::Rectangle<float> ref(0.0f, 0.0f, w, 0.0f);
        auto add = [&](const char* name) { w += ownSheet->getPixelValue(ref, {name, 0}); };

        add("padding-left");
        add("padding-right");

        if (applyMargin)
        {
            add("margin-left");
            add("margin-right");
        }
    }

    return w;
}

// Measures in one of three ways: wrapped columns and wrapped rows are really laid out and their
// extent read back, while a single line is computed from the item sizes without moving children.
float FlexboxComponent::getAutoHeightForWidth(float width)
{
    if (isInvisibleWrapper)
    {
        const auto item = getSingleChildFlexItem({0.0f, 0.0f, width, 0.0f});
        return clampToLimits(item.height, item.minHeight, item.maxHeight);
    }

    const auto wrap = ownSheet != nullptr ? ownSheet->getAsEnum({"flex-wrap", 0}, 0) : 0;
    const auto column = ownSheet != nullptr && ownSheet->getAsEnum({"flex-direction", 0}, 0) >= 2;

    auto measure = [&]()
    {
        auto top = 0.0f, bottom = 0.0f;
        auto firstMeasured = true;

        for (auto* c : getChildren())
        {
            if (!isVisibleForLayout(c))
                continue;

            const auto b = c->getBoundsInParent().toFloat();
            // The top is never greater than 0, so space above the first child counts. Children at
            // 10 to 40 and 50 to 90 give 90; if one started at -5, the result would be 95.
            top = firstMeasured ? juce::jmin(0.0f, b.getY()) : juce::jmin(top, b.getY());
            bottom = juce::jmax(bottom, b.getBottom());
            firstMeasured = false;
        }

        return bottom - top;
    };

    auto h = 0.0f;

    if (wrap != 0 && column)
    {
        // Where a column wraps depends on the height, so the layout is tried at 1000. This changes
        // the real size of the component, which stays that high until it is sized again. The
        // explicit resized covers the case where the size was already the same.
        setSize(getWidth(), 1000);
        resized();
        h = measure();
    }
    else if (wrap != 0)
    {
        auto data = createLayoutData();
        data.area.setWidth(width);
        // This moves the children for real, because measure reads their bounds.
        FlexLayout::perform(data.box, data.area);
        h = measure();
    }
    else
    {
        const auto gap = getGap(getLocalBounds().toFloat());
        const auto last = getFirstAndLastChild().second;

        for (auto* c : getChildren())
        {
            if (!isVisibleForLayout(c))
                continue;

            const auto sheet = sheetFor(c);

            // A column adds up heights with a gap after each child but the last; a row takes the
            // tallest. Heights 20, 30 and 40 with a gap of 10 give 110 as a column and 40 as a
            // row.
            if (column)
            {
                if (sheet != nullptr)
                {
                    const auto item = sheet->getFlexItem(c, getLocalBounds().toFloat());
                    h += clampToLimits(item.height, item.minHeight, item.maxHeight);
                }

                if (c != last)
                    h += gap;
            }
            else if (sheet != nullptr)
            {
                const auto item = sheet->getFlexItem(c, getLocalBounds().toFloat());
                h = juce::jmax(h, clampToLimits(item.height, item.minHeight, item.maxHeight));
            }
        }
    }

    if (ownSheet != nullptr)
    {
        const juce::Rectangle<float> ref(0.0f, 0.0f, 0.0f, h);
        // The extras are summed apart from h, and each is resolved against the content height held
        // in ref.
        auto extra = 0.0f;
        auto add = [&](const char* name) { extra += ownSheet->getPixelValue(ref, {name, 0}); };

        if (applyMargin)
        {
            add("margin-top");
            add("margin-bottom");
        }

        add("padding-top");
        add("padding-bottom");
        h += extra;
    }

    return h;
}

void FlexboxComponent::SimpleTextDisplay::setText(const juce::String& newText)
{
    // An unchanged text returns early, which saves a layout of the whole root.
    if (newText == text)
        return;

    text = newText;

    // New text can need a different size, so the root lays out again. The cast goes through
    // dynamic_cast to reach the juce::Component side of the root object.
    if (auto* root = findRootAbove(*this))
        if (auto* rc = dynamic_cast<juce::Component*>(root))
            rc->resized();

    repaint();
}

void FlexboxComponent::SimpleTextDisplay::paint(juce::Graphics& g)
{
    auto* root = findRootAbove(*this);

    if (root == nullptr)
        return;

    // The sheet is asked for on each paint instead of being kept, so a changed sheet shows at the
    // next repaint. Without a root or a sheet nothing is drawn.
    auto sheet = root->css.getForComponent(this);

    if (sheet == nullptr)
        return;

    Renderer r(this, &root->stateWatcher);
    root->stateWatcher.checkChanges(this, sheet, 0);

    const auto area = getLocalBounds().toFloat();
    r.drawBackground(g, area, sheet);
    // The background fills the whole area, while the text is inset by 2 pixels on the left and
    // right: a display 100 wide leaves 96 for text.
    r.renderText(g, area.reduced(2.0f, 0.0f), text, sheet, PseudoElementType::None, 0, true);
}

} // namespace simple_css
} // namespace runa
