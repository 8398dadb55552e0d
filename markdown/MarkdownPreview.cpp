/*
 * Shows markdown pages with a top bar, a table of contents and a search popup, all working on one
 * shared renderer. A link from the page, the tree, the search field or a result row goes to the
 * renderer, and its parse callback then resizes the page and selects the matching tree item.
 * Scrolling reports back to the renderer and moves the tree's selection to the heading in view.
 * Database rebuilds arrive through listeners and are handled in a later message. Much of the code
 * defers work in this way, because the object that asks may be deleted by the work itself.
 */
#include "markdown/MarkdownPreview.h"

#include "core/platform/Platform.h"
#include "markdown/MarkdownDatabaseHolder.h"
#include "resources/dialogs/DialogUtilities.h"
#include "ui/laf/PopupLookAndFeel.h"
namespace runa
{

namespace
{

juce::Path arrow(bool left)
{
    // Both arrows lie in a 100 by 100 square and mirror each other about x = 50: the left one has
    // its tip at 30, the right one at 70.
    juce::Path p;
    p.startNewSubPath(left ? 60.0f : 40.0f, 20.0f);
    p.lineTo(left ? 30.0f : 70.0f, 50.0f);
    p.lineTo(left ? 60.0f : 40.0f, 80.0f);
    return p;
}

/** Icons are lines stroked 10 wide unless said otherwise. */
juce::Path stroked(const juce::Path& p, float thickness = 10.0f)
{
    // The icons are filled when drawn, so an open line must first be turned into the outline of
    // its stroke.
    return PathFactory::createOutline(p, thickness);
}

/** Shows the preview's editing entries for the link and runs the one chosen. */
void showEditingMenu(MarkdownPreview& preview, juce::Component* target, const MarkdownLink& link)
{
    juce::PopupMenu m;
    preview.addEditingMenuItems(m);

    // The look and feel lives on the stack. That works because the menu call returns the chosen
    // id, so the menu has closed before this function ends.
    PopupLookAndFeel plaf;
    m.setLookAndFeel(&plaf);
    preview.performPopupMenuForEditingIcons(PopupLookAndFeel::showAtComponent(m, target, false), link);
}

/** Up, Down, Return and Tab count only without Shift, Ctrl or Alt. */
bool isPlainKey(const juce::KeyPress& key, int code)
{
    return key.getKeyCode() == code && !key.getModifiers().isAnyModifierKeyDown();
}

} // namespace

juce::Path MarkdownPreview::TopbarPaths::createPath(const juce::String& name)
{
    // Names such as "Back" are turned into the ids compared below; only a name that begins with
    // "http" is taken as it stands.
    const auto id = name.startsWith("http") ? name : MarkdownLink::makeUrlId(MarkdownLink::cleanPath(name));
    juce::Path p;

    for (auto* known :
         {"back", "forward", "search", "home", "drag", "select", "sun", "night", "book", "rebuild", "edit", "lock"})
        addId(known);

    if (id == "back" || id == "forward")
        return stroked(arrow(id == "back"));

    if (id == "search")
    {
        p.addEllipse(10.0f, 10.0f, 56.0f, 56.0f);
        p.startNewSubPath(60.0f, 60.0f);
        p.lineTo(90.0f, 90.0f);
        return stroked(p);
    }

    if (id == "home")
    {
        p.startNewSubPath(15.0f, 50.0f);
        p.lineTo(50.0f, 15.0f);
        p.lineTo(85.0f, 50.0f);
        p.startNewSubPath(25.0f, 45.0f);
        p.lineTo(25.0f, 85.0f);
        p.lineTo(75.0f, 85.0f);
        p.lineTo(75.0f, 45.0f);
        return stroked(p);
    }

    if (id == "drag")
    {
        p.startNewSubPath(50.0f, 10.0f);
        p.lineTo(50.0f, 90.0f);
        p.startNewSubPath(10.0f, 50.0f);
        p.lineTo(90.0f, 50.0f);
        return stroked(p);
    }

    if (id == "select")
    {
        p.startNewSubPath(35.0f, 10.0f);
        p.lineTo(65.0f, 10.0f);
        p.startNewSubPath(50.0f, 10.0f);
        p.lineTo(50.0f, 90.0f);
        p.startNewSubPath(35.0f, 90.0f);
        p.lineTo(65.0f, 90.0f);
        return stroked(p);
    }

    if (id == "sun")
    {
        // The disc stays a filled shape. Only the rays are stroked, each on its own, so that the
        // disc does not become a ring.
        p.addEllipse(30.0f, 30.0f, 40.0f, 40.0f);

        for (int i = 0; i < 8; ++i)
        {
            // Eight rays stand 45 degrees apart. Ray 0 runs from (80, 50) to (95, 50) and ray 2
            // from (50, 80) to (50, 95), which leaves a gap around the disc of radius 20.
            const auto a = juce::MathConstants<float>::twoPi * (float)i / 8.0f;
            juce::Path ray;
            ray.startNewSubPath(50.0f + 30.0f * std::cos(a), 50.0f + 30.0f * std::sin(a));
            ray.lineTo(50.0f + 45.0f * std::cos(a), 50.0f + 45.0f * std::sin(a));
            p.addPath(stroked(ray, 8.0f));
        }

        return p;
    }

    if (id == "night")
    {
        // JUCE measures arc angles clockwise from the top, so this arc runs from 27 to 243 degrees
        // and leaves the upper left side open.
        p.addCentredArc(50.0f, 50.0f, 32.0f, 32.0f, 0.0f, juce::MathConstants<float>::pi * 0.15f,
                        juce::MathConstants<float>::pi * 1.35f, true);
        return stroked(p, 16.0f);
    }

    if (id == "book")
    {
        p.addRectangle(15.0f, 15.0f, 70.0f, 70.0f);
        p.startNewSubPath(50.0f, 15.0f);
        p.lineTo(50.0f, 85.0f);
        return stroked(p);
    }

    if (id == "rebuild")
    {
        // The arc starts 0.5 radians after the top and ends 0.3 before it. The arrow head fills
        // that gap and is added after the stroking, so it stays a solid triangle.
        p.addCentredArc(50.0f, 50.0f, 35.0f, 35.0f, 0.0f, 0.5f, juce::MathConstants<float>::twoPi - 0.3f, true);
        juce::Path head;
        head.addTriangle(50.0f, 0.0f, 70.0f, 15.0f, 50.0f, 30.0f);
        auto result = stroked(p);
        result.addPath(head);
        return result;
    }

    if (id == "edit")
    {
        p.startNewSubPath(20.0f, 80.0f);
        p.lineTo(75.0f, 25.0f);
        auto result = stroked(p, 14.0f);
        result.addTriangle(12.0f, 88.0f, 15.0f, 72.0f, 28.0f, 85.0f);
        return result;
    }

    if (id == "lock")
    {
        p.addRoundedRectangle(20.0f, 45.0f, 60.0f, 45.0f, 6.0f);
        juce::Path bow;
        // The bow is the upper half of an ellipse centred on the body's top edge at y = 45. With a
        // vertical radius of 25 it reaches up to y = 20.
        bow.addCentredArc(50.0f, 45.0f, 20.0f, 25.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                          juce::MathConstants<float>::halfPi, true);
        p.addPath(stroked(bow));
        return p;
    }

    // An id without a drawing gives an empty path, which paints nothing.
    return {};
}

MarkdownPreview::Topbar::Topbar(MarkdownPreview& p)
    : parent(p), tocButton("TOC", this, factory), homeButton("Home", this, factory), backButton("Back", this, factory),
      forwardButton("Forward", this, factory), lightSchemeButton("Sun", this, factory, "Night"),
      selectButton("Select", this, factory, "Drag"), refreshButton("Rebuild", this, factory),
      editButton("Edit", this, factory, "Lock")
{
    searchPath = factory.createPath("Search");

    // With this set, JUCE flips the toggle state before it reports the click, so buttonClicked
    // reads the new state.
    selectButton.setClickingTogglesState(true);
    editButton.setClickingTogglesState(true);
    lightSchemeButton.setToggleModeWithColourChange(true);

    for (auto* b : {&homeButton, &tocButton, &backButton, &forwardButton, &lightSchemeButton})
        addAndMakeVisible(*b);

    addAndMakeVisible(searchBar);

    for (auto* b : {&selectButton, &editButton, &refreshButton})
        addAndMakeVisible(*b);

    for (auto* b : {&tocButton, &lightSchemeButton, &selectButton})
    {
        b->offColour = juce::Colours::white.withAlpha(0.8f);
        b->onColour = juce::Colours::white;
        b->setColours(juce::Colours::white.withAlpha(0.8f), juce::Colours::white, juce::Colours::white);
        b->refresh();
    }

    searchBar.setColour(juce::Label::backgroundColourId, juce::Colour(0x22000000));
    searchBar.setFont(getCurrentRegularFont(parent.getStyleData().fontSize));
    // A single click opens the editor. The last false makes a loss of focus keep the typed text,
    // so leaving the field can also trigger labelTextChanged.
    searchBar.setEditable(true, false, false);
    searchBar.setColour(juce::Label::textColourId, juce::Colours::white);
    searchBar.setColour(juce::Label::textWhenEditingColourId, juce::Colours::white);
    searchBar.setColour(juce::TextEditor::textColourId, juce::Colours::white);
    searchBar.setColour(juce::CaretComponent::caretColourId, juce::Colours::white);
    searchBar.setColour(juce::TextEditor::highlightColourId, juce::Colour(0xff90ffb1));
    searchBar.setColour(juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    searchBar.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xff90ffb1));
    searchBar.addListener(this);
}

MarkdownPreview::Topbar::~Topbar()
{
    // The label is told to forget this object before the bar's own members are destroyed.
    searchBar.removeListener(this);
}

// The label creates a new text editor for each edit, so the listeners are attached here every time
// and taken off in editorHidden. Opening the field also opens the result popup.
void MarkdownPreview::Topbar::editorShown(juce::Label*, juce::TextEditor& editor)
{
    editor.addListener(this);
    editor.addKeyListener(this);
    showSearchResults();
}

void MarkdownPreview::Topbar::editorHidden(juce::Label*, juce::TextEditor& editor)
{
    editor.removeListener(this);
    editor.removeKeyListener(this);
}

void MarkdownPreview::Topbar::textEditorTextChanged(juce::TextEditor& editor)
{
    // Escape closes the popup while the editor stays open, so there may be no results to update.
    // Typing then does not bring them back.
    if (auto* r = parent.getSearchResults())
        r->setSearchString(editor.getText());
}

void MarkdownPreview::Topbar::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    parent.closeSearchResults();
}

// Hears keys typed in the search editor before the editor handles them. Returning true consumes
// the key, so the arrows move through the rows instead of moving the caret, and Tab does not leave
// the field.
bool MarkdownPreview::Topbar::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    if (key == juce::KeyPress('f', juce::ModifierKeys::commandModifier, 0))
    {
        showSearchResults();
        return true;
    }

    if (isPlainKey(key, juce::KeyPress::upKey) || isPlainKey(key, juce::KeyPress::downKey))
    {
        // Down asks for the next row and Up for the previous one. The key is consumed even when no
        // popup is open.
        if (auto* r = parent.getSearchResults())
            r->selectNext(key.getKeyCode() == juce::KeyPress::downKey);

        return true;
    }

    if (isPlainKey(key, juce::KeyPress::returnKey))
    {
        auto* editor = searchBar.getCurrentTextEditor();
        // While the field is being edited the label still holds the old text, so the editor's text
        // is read first.
        const auto text = editor != nullptr ? editor->getText() : searchBar.getText();

        if (text.startsWithChar('/'))
        {
            // committing the text follows the link (labelTextChanged) and empties the field
            searchBar.hideEditor(false);
            searchBar.setText({}, juce::dontSendNotification);
            parent.closeSearchResults();
        }
        else if (auto* r = parent.getSearchResults())
        {
            // Return without a selected row does nothing; the best match is not opened by itself.
            if (auto* row = r->getSelectedItem())
                row->gotoLink();
        }

        return true;
    }

    if (isPlainKey(key, juce::KeyPress::tabKey))
    {
        if (auto* r = parent.getSearchResults())
        {
            // The click waits for the next message, and the popup may be closed by then. The safe
            // pointer turns null in that case and the click is dropped.
            juce::Component::SafePointer<SearchResults> safe(r);
            juce::MessageManager::callAsync(
                [safe]
                {
                    if (safe != nullptr)
                        safe->nextButton.triggerClick();
                });
        }

        return true;
    }

    return false;
}

// Opens the popup below the search field and fills it at once. The steps depend on their order: it
// is added to the preview, then gets its width, and only then are the rows laid out to that width.
void MarkdownPreview::Topbar::showSearchResults()
{
    // A popup that is already open is kept with its rows and selection.
    if (parent.getSearchResults() != nullptr)
        return;

    parent.currentSearchResults = std::make_unique<SearchResults>(*this);
    auto* r = parent.currentSearchResults.get();
    parent.addAndMakeVisible(*r);

    // The popup is a child of the preview and not of the bar, so the corner is converted to the
    // preview's coordinates. As a child of the bar it would be clipped to the bar's height.
    const auto corner = parent.getLocalPoint(this, searchBar.getBounds().getBottomLeft());
    r->setBounds(corner.x, corner.y, searchBar.getWidth(), 24);

    auto* editor = searchBar.getCurrentTextEditor();
    r->setSearchString(editor != nullptr ? editor->getText() : searchBar.getText());
    // setSearchString only starts the delay. This direct call runs the search now and stops that
    // timer, so the first results appear without a wait.
    r->timerCallback();
}

MarkdownPreview::Topbar::SearchResults::SearchResults(Topbar& t)
    : parent(t), nextButton("Forward", this, factory), prevButton("Back", this, factory),
      shadower(juce::DropShadow(juce::Colours::black.withAlpha(0.5f), 10, {}))
{
    addAndMakeVisible(nextButton);
    addAndMakeVisible(prevButton);
    addAndMakeVisible(pageLabel);
    addAndMakeVisible(viewport);
    // The false keeps ownership here: content is a member, and the viewport must not delete it.
    viewport.setViewedComponent(&content, false);
    viewport.setScrollBarsShown(true, false);
    pageLabel.setEditable(false);
    pageLabel.setColour(juce::Label::backgroundColourId, juce::Colour(0xffff0000).withAlpha(0.3f));
    pageLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    pageLabel.setFont(getCurrentRegularFont(t.parent.getStyleData().fontSize));
    shadower.setOwner(this);
}

void MarkdownPreview::Topbar::SearchResults::setSearchString(const juce::String& s)
{
    searchString = s;
    // Each new text restarts the 200 ms wait, so a run of fast key strokes leads to one search
    // after the last of them.
    startTimer(200);
}

// Runs the delayed search, first in the shown page and then in the database. The matches in the
// page decide whether the row with the label and the arrows is shown.
void MarkdownPreview::Topbar::SearchResults::timerCallback()
{
    // A JUCE timer repeats until it is stopped, and one search per text is enough.
    stopTimer();
    pageMatches.clearQuick();

    for (const auto& r : parent.parent.getRenderer().searchInContent(searchString))
        pageMatches.add(r);
    // No match is chosen yet, so the label starts with 0, as in "0/5".
    pageMatchIndex = -1;
    updatePageLabel();
    parent.parent.repaint();

    rebuildRows();
    // The list takes at most 350 pixels and scrolls beyond that; the page row adds 32. With a
    // content height of 500 and matches in the page the popup is 382 high, and without matches
    // 350.
    setSize(getWidth(), juce::jmin(350, content.getHeight()) + (pageMatches.isEmpty() ? 0 : 32));
    // JUCE calls resized only when the size changes. The page row may appear or vanish at an equal
    // size, so the layout is done again by hand.
    resized();
}

void MarkdownPreview::Topbar::SearchResults::rebuildRows()
{
    // displayedItems holds plain pointers to rows owned by exactMatches, so it is emptied before
    // the rows are deleted.
    displayedItems.clear();
    exactMatches.clear();

    const auto layOut = [this]
    {
        const auto w = juce::jmax(0, viewport.getMaximumVisibleWidth());
        int y = 0;

        for (auto* row : displayedItems)
        {
            content.addAndMakeVisible(row);
            const auto h = row->calculateHeight(w);
            row->setBounds(0, y, w, h);
            // A row without height adds no gap. Heights of 30, 0 and 20 put the rows at 0, 32 and
            // 32 and give a content height of 54.
            y += h + (h > 0 ? 2 : 0);
        }

        content.setSize(w, juce::jmax(20, y));
    };

    if (searchString.isEmpty())
    {
        // The layout also runs without rows, so that the content shrinks back to its minimum
        // height of 20.
        layOut();
        return;
    }

    auto& preview = parent.parent;
    const auto list = preview.getHolder().getDatabase().getFlatItemList();

    // Text that begins with a slash is taken as an address: only the item with exactly that link
    // is listed, and the search ends at the first one.
    if (searchString.startsWith("/"))
    {
        const MarkdownLink link(preview.getRootDirectory(), searchString);

        for (const auto& i : list)
        {
            if (i.url == link)
            {
                exactMatches.push_back(std::make_unique<ItemComponent>(i, *this));
                break;
            }
        }
    }
    else
    {
        for (const auto& i : MarkdownDataBase::sortByWeight(searchString, list))
        {
            // The list arrives sorted by weight, so the limit cuts off the tail. Only items that
            // match count towards it.
            if ((int)exactMatches.size() >= maxRows)
                break;

            if (i.matchesSearch(searchString))
                exactMatches.push_back(std::make_unique<ItemComponent>(i, *this));
        }
    }

    for (auto& m : exactMatches)
        displayedItems.push_back(m.get());

    layOut();
}

// Moves the selection by one row and scrolls it into view. The selected row is held by a pointer
// that turns null when a new search deletes the rows, and the next key press then starts again at
// the first row.
void MarkdownPreview::Topbar::SearchResults::selectNext(bool forward)
{
    const int numRows = getNumRows();

    if (selectedItem == nullptr)
        selectedIndex = 0;
    else if (forward)
        selectedIndex = selectedIndex + 1 >= numRows ? 0 : selectedIndex + 1;
    else
        selectedIndex = selectedIndex - 1 < 0 ? numRows : selectedIndex - 1;

    selectedItem = getRow(selectedIndex);

    if (selectedItem == nullptr)
        return;

    for (auto* row : displayedItems)
    {
        // The selection is shown through the same flag as the mouse hover, so it is cleared on all
        // other rows.
        row->hover = row == selectedItem.getComponent();
        row->repaint();
    }

    const auto rowArea = selectedItem->getBounds();
    const auto visible = viewport.getViewArea();

    // The row counts as visible when its top left corner is in view, even if its lower part is cut
    // off.
    if (visible.contains(rowArea.getPosition()))
        return;

    // A row below the view is aligned to the lower edge. With a view height of 350, a row at y =
    // 400 and 40 high moves the view to 90. Other rows are aligned to the top.
    if (visible.getBottom() < rowArea.getY())
        viewport.setViewPosition(visible.getX(), rowArea.getBottom() - visible.getHeight());
    else
        viewport.setViewPosition(visible.getX(), rowArea.getY());
}

MarkdownPreview::Topbar::SearchResults::ItemComponent::ItemComponent(const MarkdownDataBase::Item& i, SearchResults& r)
    : item(i), results(r), renderer(i.description)
{
    // The row works on its own copy of the style, so the smaller font does not change the page. It
    // is set before the parse.
    auto s = r.parent.parent.getStyleData();
    s.fontSize = 14.0f;
    renderer.setStyleData(s);
    renderer.parse();
}

// Measures the description beside the title and stores the title's area for paint, so it has to
// run before the row is drawn. The title's width is its text plus 20 pixels of room.
int MarkdownPreview::Topbar::SearchResults::ItemComponent::calculateHeight(int width)
{
    const auto titleWidth =
        juce::roundToInt(juce::Font("Lato", 14.0f, juce::Font::bold).getStringWidthFloat(item.keywords[0])) + 20;

    // Zero stands for "not measured yet"; a height once found is reused by later calls. For a
    // width of 400 and a title area of 80 the text gets 310 pixels, the same width that paint
    // draws with.
    if (cachedHeight == 0)
        cachedHeight = (int)renderer.getHeightForWidth((float)juce::jmax(0, width - 10 - titleWidth));

    titleArea = {0, 0, titleWidth, cachedHeight};
    return cachedHeight;
}

void MarkdownPreview::Topbar::SearchResults::ItemComponent::paint(juce::Graphics& g)
{
    // A pressed row is drawn stronger than a hovered one, and a hovered one stronger than a row at
    // rest.
    g.fillAll(juce::Colour(0xff808080).withAlpha(down ? 0.6f : (hover ? 0.3f : 0.1f)));
    g.setColour(item.colour);
    g.fillRect(0, 0, 3, getHeight());
    g.setColour(juce::Colours::black.withAlpha(0.1f));
    g.fillRect(titleArea);
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font("Lato", 14.0f, juce::Font::bold));
    g.drawText(item.keywords[0], titleArea, juce::Justification::centred, true);

    const auto b = getLocalBounds().withTrimmedLeft(titleArea.getWidth());
    renderer.draw(g, {(float)b.getX() + 5.0f, (float)b.getY(), (float)juce::jmax(0, b.getWidth() - 10),
                      (float)juce::jmax(0, b.getHeight() - 10)});
}

void MarkdownPreview::Topbar::SearchResults::ItemComponent::mouseEnter(const juce::MouseEvent&)
{
    hover = true;
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    repaint();
}

void MarkdownPreview::Topbar::SearchResults::ItemComponent::mouseExit(const juce::MouseEvent&)
{
    hover = false;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    repaint();
}

void MarkdownPreview::Topbar::SearchResults::ItemComponent::mouseDown(const juce::MouseEvent& e)
{
    down = true;
    repaint();

    if (e.mods.isPopupMenu())
        showEditingMenu(results.parent.parent, this, item.url);
}

void MarkdownPreview::Topbar::SearchResults::ItemComponent::mouseUp(const juce::MouseEvent& e)
{
    down = false;
    repaint();

    // A drag that ends on the row does not count as a click, and the popup menu has already been
    // handled on mouse down.
    if (!e.mods.isPopupMenu() && !e.mouseWasDraggedSinceMouseDown())
        gotoLink();
}
void MarkdownPreview::Topbar::SearchResults::ItemComponent::gotoLink()
{
    auto& preview = results.parent.parent;
    preview.getRenderer().gotoLink(
        MarkdownLink(preview.getRootDirectory(), item.url.toString(MarkdownLink::Format::Full)));

    // Closing the results deletes this row, which is still running its own mouse or key handler.
    // The close therefore waits for the next message and captures only a safe pointer to the
    // preview, nothing of the row.
    juce::Component::SafePointer<MarkdownPreview> safePreview(&preview);
    juce::MessageManager::callAsync(
        [safePreview]
        {
            if (auto* p = safePreview.getComponent())
            {
                p->closeSearchResults();
                p->getTopbar().searchBar.setText({}, juce::dontSendNotification);
            }
        });
}

void MarkdownPreview::Topbar::SearchResults::updatePageLabel()
{
    pageLabel.setText(pageMatches.isEmpty() ? juce::String("No matches")
                                            : "Search in current page:" + juce::String(pageMatchIndex + 1) + "/" +
                                                  juce::String(pageMatches.size()),
                      juce::dontSendNotification);
}

// Steps through the matches in the shown page and wraps at both ends. From the initial -1, Forward
// goes to match 0 and Back to the last one: -1 - 1 is below zero, so n - 1 is taken.
void MarkdownPreview::Topbar::SearchResults::buttonClicked(juce::Button* b)
{
    const int n = pageMatches.size();

    if (n == 0)
        return;

    if (b == &nextButton)
        pageMatchIndex = pageMatchIndex + 1 >= n ? 0 : pageMatchIndex + 1;
    else if (b == &prevButton)
        pageMatchIndex = pageMatchIndex - 1 < 0 ? n - 1 : pageMatchIndex - 1;

    // The popup shrinks to the page row, so the list does not cover the match that the page
    // scrolls to.
    setSize(getWidth(), 32);
    parent.parent.getPage().scrollToSearchResult(
        juce::isPositiveAndBelow(pageMatchIndex, n) ? pageMatches[pageMatchIndex] : juce::Rectangle<float>());
    updatePageLabel();
}

void MarkdownPreview::Topbar::SearchResults::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff333333));
    g.fillAll(juce::Colours::black.withAlpha(0.1f));
}

void MarkdownPreview::Topbar::SearchResults::resized()
{
    const bool shown = !pageMatches.isEmpty();

    for (auto* c : std::initializer_list<juce::Component*>{&nextButton, &prevButton, &pageLabel})
        c->setVisible(shown);

    auto b = getLocalBounds();

    if (shown)
    {
        // The row is cut off first and the arrows are taken from its right end; the label gets
        // what is left, and the viewport the area below.
        auto row = b.removeFromTop(juce::jmin(32, getHeight()));
        nextButton.setBounds(row.removeFromRight(32).reduced(6));
        prevButton.setBounds(row.removeFromRight(32).reduced(6));
        pageLabel.setBounds(row);
    }

    viewport.setBounds(b);
}

void MarkdownPreview::Topbar::buttonClicked(juce::Button* b)
{
    if (b == &refreshButton)
        parent.requestRebuild();
    else if (b == &editButton)
        parent.enableEditing(editButton.getToggleState());
    else if (b == &backButton || b == &forwardButton)
        parent.getRenderer().navigate(b == &backButton);
    else if (b == &tocButton)
        parent.setTocVisible(parent.tocHidden);
    else if (b == &lightSchemeButton)
    {
        parent.setStyleData(lightSchemeButton.getToggleState() ? MarkdownStyle::createBrightStyle() : MarkdownStyle());
        lightSchemeButton.refresh();
    }
    else if (b == &selectButton)
        parent.setSelectMode(selectButton.getToggleState());
}

void MarkdownPreview::Topbar::labelTextChanged(juce::Label* l)
{
    // The text is copied before the field is cleared, since the link is built from it afterwards.
    // Text without a leading slash is a plain search and stays in the field.
    const auto text = l->getText();

    if (!text.startsWithChar('/'))
        return;

    // Without dontSendNotification, clearing the field would call this method again.
    l->setText({}, juce::dontSendNotification);
    parent.gotoLink(MarkdownLink(parent.getRootDirectory(), text));
}

void MarkdownPreview::Topbar::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff444444));
    g.setColour(juce::Colours::white.withAlpha(0.7f));
    g.fillPath(searchPath);
}

// Lays the bar out by cutting squares off the remaining row, so the order of the calls is the
// order on screen. The search field comes last and takes all that is left between the two sides.
void MarkdownPreview::Topbar::resized()
{
    const int parts = parent.getShownParts();
    auto row = getLocalBounds();
    const int h = getHeight();

    auto place = [&](juce::Component& c, bool fromLeft)
    {
        // The square is cut at the bar's full height and the button is inset by 12 on each side: a
        // bar 48 high gives buttons of 24 by 24.
        const auto square = fromLeft ? row.removeFromLeft(h) : row.removeFromRight(h);
        c.setBounds(square.reduced(12));
    };

    homeButton.setVisible(false);

    tocButton.setVisible((parts & PartToc) != 0);
    if (tocButton.isVisible())
        place(tocButton, true);

    refreshButton.setVisible(true);
    if ((parts & PartEdit) != 0)
        place(refreshButton, true);

    backButton.setVisible((parts & PartBackForward) != 0);
    forwardButton.setVisible(backButton.isVisible());
    if (backButton.isVisible())
    {
        place(backButton, true);
        place(forwardButton, true);
    }

    lightSchemeButton.setVisible((parts & (PartNightMode | PartHeader)) != 0);
    if (lightSchemeButton.isVisible())
        place(lightSchemeButton, true);

    place(selectButton, true);

    editButton.setVisible((parts & PartEdit) != 0);
    if (editButton.isVisible())
        place(editButton, false);

    if ((parts & PartSearch) != 0)
    {
        // The path is made anew on each layout, because the other branch empties it when the
        // search is switched off.
        searchPath = factory.createPath("Search");
        const auto iconArea = row.removeFromLeft(h).reduced(12).toFloat();
        searchPath.applyTransform(searchPath.getTransformToScaleToFit(iconArea, true));
        searchBar.setVisible(true);
        searchBar.setBounds(row.reduced(5));
    }
    else
    {
        searchBar.setVisible(false);
        searchPath.clear();
    }
}

MarkdownPreview::InternalComponent::InternalComponent(MarkdownPreview& p) : parent(p), renderer(p.renderer) {}

// Gives the renderer a text and takes over its result. The style is set before the text, so the
// first measurement already uses the right fonts.
void MarkdownPreview::InternalComponent::setNewText(const juce::String& text, bool scrollToTop)
{
    highlightArea = {};
    renderer.setStyleData(style);
    renderer.addListener(this);
    renderer.setNewText(text);

    const auto r = renderer.getParseResult();
    // An empty message means that the page is fine; paint and markdownParsed both decide by it.
    errorMessage = r.failed() ? r.getErrorMessage() : juce::String();

    // Before the first layout the width is zero and there is nothing to measure against.
    if (getWidth() > 0)
        renderer.getHeightForWidth((float)getWidth());

    if (scrollToTop)
        scrollRequested(0.0f);

    repaint();
}

void MarkdownPreview::InternalComponent::scrollToSearchResult(juce::Rectangle<float> area)
{
    // An empty area removes the frame and scrolls to the top, since paint draws only areas with a
    // positive size.
    highlightArea = area;
    // The match is shown 32 pixels below the upper edge: y = 500 scrolls to 468, while y = 20 is
    // held at 0.
    parent.viewport.setViewPosition(0, juce::roundToInt(juce::jmax(0.0f, area.getY() - 32.0f)));
    repaint();
}

void MarkdownPreview::InternalComponent::setStyleData(const MarkdownStyle& s)
{
    style = s;
    renderer.setStyleData(style);
    markdownParsed();
}

int MarkdownPreview::InternalComponent::getTextHeight()
{
    return (int)renderer.getHeightForWidth((float)getWidth());
}

// Changes the font size and the page width together and keeps the reading position. The position
// is remembered as a source line, because pixel positions lose their meaning once the text wraps
// anew.
void MarkdownPreview::InternalComponent::setZoomFactor(float zoom)
{
    // The factor is clamped before the comparison, so zooming on at a limit ends at the next check
    // and costs no new layout.
    zoom = juce::jlimit(0.5f, 3.0f, zoom);

    if (zoom == zoomFactor)
        return;

    zoomFactor = zoom;
    const auto& vp = parent.viewport;
    const auto topLine = renderer.getLineNumberForY((float)vp.getViewPositionY());
    const int width =
        juce::jmin(juce::roundToInt(zoom * (float)maxPageWidth), vp.getWidth() - vp.getScrollBarThickness());

    // The resize and the new style may ask for scrolling on the way. The lock holds the view still
    // until the final height is known, and the earlier lock state is then restored.
    const auto wasLocked = renderer.isScrollLocked();
    renderer.setScrollLock(true);
    // The base size is 18, so a factor of 1.5 gives a font size of 27.
    style.fontSize = zoom * 18.0f;

    if (width != getWidth())
        setSize(juce::jmax(0, width), getHeight());

    renderer.setStyleData(style);
    markdownParsed();
    renderer.setScrollLock(wasLocked);

    // the source line at the top of the view stays there
    renderer.scrollToY(renderer.getYForLineNumber(topLine));
}

// Receives the result of each parse. The error message is set or cleared before the page is
// resized, because the height depends on it.
void MarkdownPreview::InternalComponent::markdownParsed(const juce::Result& r)
{
    // The viewport is hidden only when the holder has no cached content and the page has no text
    // either.
    parent.viewport.setVisible(!(parent.getHolder().hasNoCachedContent() && renderer.getText().isEmpty()));

    if (getWidth() <= 0)
        return;

    if (r.wasOk())
    {
        errorMessage = {};
        highlightArea = {};
        markdownParsed();
        // The tree follows the page here, whichever way the page was reached.
        parent.toc.setCurrentFile(renderer.getLastLink());
    }
    else
    {
        errorMessage = r.getErrorMessage();
        markdownParsed();
    }
}

// Fits the component's height to the text, so that the viewport can scroll over it. Call it after
// any change of text, style or width.
void MarkdownPreview::InternalComponent::markdownParsed()
{
    if (getWidth() <= 0)
        return;

    // a page with an error fills the view: the error text shows in its middle
    const int h = errorMessage.isEmpty() ? getTextHeight() : parent.viewport.getHeight();

    // setSize calls resized, which calls this method again. The height matches on that second
    // pass, so the recursion ends there.
    if (h != getHeight())
        setSize(getWidth(), h);

    repaint();
}

void MarkdownPreview::InternalComponent::scrollRequested(float y)
{
    if (!renderer.isScrollLocked())
        parent.viewport.setViewPosition(0, juce::roundToInt(y));
}

void MarkdownPreview::InternalComponent::paint(juce::Graphics& g)
{
    g.fillAll(style.backgroundColour);
    const auto visible = parent.viewport.getViewArea();

    if (errorMessage.isNotEmpty())
    {
        g.setColour(juce::Colours::white);
        g.setFont(juce::Font("Lato", 14.0f, juce::Font::bold));
        // The message is centred in the visible area instead of the whole component, so it is seen
        // at any scroll position.
        g.drawText(errorMessage, visible, juce::Justification::centred, true);
        return;
    }

    renderer.draw(g, {0.0f, 0.0f, (float)getWidth(), renderer.getHeightForWidth((float)getWidth())}, visible);

    // The selection frame exists only during a drag; an empty one is not drawn.
    if (selectionArea.getWidth() > 0 && selectionArea.getHeight() > 0)
    {
        g.setColour(style.headlineColour.withAlpha(0.2f));
        g.fillRect(selectionArea);
    }

    if (highlightArea.getWidth() > 0.0f && highlightArea.getHeight() > 0.0f)
    {
        g.setColour(juce::Colour(0xffff0000));
        g.drawRoundedRectangle(highlightArea, 2.0f, 2.0f);
    }
}

void MarkdownPreview::InternalComponent::resized()
{
    markdownParsed();
}

MarkdownLink MarkdownPreview::InternalComponent::getLinkAt(juce::Point<float> position)
{
    return renderer.getLinkAt(position, getLocalBounds().toFloat(), parent.getRootDirectory());
}

void MarkdownPreview::InternalComponent::mouseMove(const juce::MouseEvent& e)
{
    const auto span = renderer.getLinkSpanAt(e.position, getLocalBounds().toFloat());

    // An empty tooltip removes the one of the link the mouse has just left. A link without its own
    // tooltip shows its address and anchor.
    if (!span.valid)
        setTooltip({});
    else
        setTooltip(span.tooltip.isNotEmpty() ? span.tooltip : span.url.getUrl() + span.url.getAnchor());

    setMouseCursor(span.valid ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void MarkdownPreview::InternalComponent::mouseEnter(const juce::MouseEvent&)
{
    setMouseCursor(selectMode ? juce::MouseCursor::IBeamCursor : juce::MouseCursor::DraggingHandCursor);
}

void MarkdownPreview::InternalComponent::mouseExit(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

juce::PopupMenu MarkdownPreview::InternalComponent::createContextMenu()
{
    juce::PopupMenu m;
    // The ids 1 and 2 belong to navigation. The editing entries start at 1000, so one result can
    // be passed through both handlers.
    m.addItem(1, "Back", renderer.canNavigate(true));
    m.addItem(2, "Forward", renderer.canNavigate(false));
    parent.addEditingMenuItems(m);
    return m;
}

MarkdownLink MarkdownPreview::InternalComponent::getContextMenuLink(float y)
{
    // The link points to the page with the anchor found at the height of the click, so a copied
    // link leads back to that place.
    return renderer.getLastLink().withAnchorText(renderer.getAnchorForY(juce::roundToInt(y)));
}

void MarkdownPreview::InternalComponent::performContextMenuResult(int result, const MarkdownLink& link)
{
    if (result == 1 || result == 2)
    {
        renderer.navigate(result == 1);
        repaint();
    }

    // Results 1 and 2 pass through here as well and fall into the default case there, which does
    // nothing.
    parent.performPopupMenuForEditingIcons(result, link);
}

void MarkdownPreview::InternalComponent::mouseDown(const juce::MouseEvent& e)
{
    parent.closeSearchResults();

    // The extra mouse buttons navigate. Such a press must not start a selection or open the menu.
    if (renderer.navigateFromXButtons(e))
        return;

    if (selectMode)
    {
        selectionArea = {e.getMouseDownX(), e.getMouseDownY(), 0, 0};
        // A new press drops the old selection, so a plain click in select mode clears it.
        renderer.updateSelection({});
        repaint();
    }

    if (!e.mods.isPopupMenu())
        return;

    auto m = createContextMenu();
    // The link is taken before the menu opens, from the position that was clicked.
    const auto link = getContextMenuLink(e.position.y);

    PopupLookAndFeel plaf;
    m.setLookAndFeel(&plaf);
    performContextMenuResult(PopupLookAndFeel::showAtComponent(m, this, false), link);
}

void MarkdownPreview::InternalComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (!selectMode)
        return;

    // JUCE sorts the two corners, so a drag up or to the left gives a proper rectangle too.
    selectionArea = juce::Rectangle<int>(e.getMouseDownPosition(), e.getPosition());
    renderer.updateSelection(selectionArea.toFloat());
    repaint();
}

void MarkdownPreview::InternalComponent::mouseUp(const juce::MouseEvent& e)
{
    // Only the drawn frame goes away. The renderer keeps the selected text, which the copy key
    // reads later.
    selectionArea = {};
    repaint();

    // a drag selects or scrolls; only a click follows the link under it
    if (!e.mods.isLeftButtonDown() || e.mouseWasDraggedSinceMouseDown())
        return;

    const auto link = getLinkAt(e.position);

    if (link.isValid())
        parent.gotoLink(link);
}

void MarkdownPreview::InternalComponent::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& d)
{
    if (e.mods.isCommandDown())
        setZoomFactor(zoomFactor + d.deltaY * 0.2f);
    else
        juce::Component::mouseWheelMove(e, d);
}

void MarkdownPreview::InternalComponent::mouseMagnify(const juce::MouseEvent&, float scale)
{
    // A pinch reports a ratio, so it multiplies the factor where the wheel adds to it.
    setZoomFactor(zoomFactor * scale);
}

MarkdownPreview::CustomViewport::CustomViewport(MarkdownPreview& p) : parent(p)
{
    fader.addScrollBarToAnimate(getVerticalScrollBar());
    setScrollBarThickness(13);
}

// Runs whenever the view moves. selectAnchor only marks an item in the tree and follows no link,
// so scrolling does not lead to a page change and back again.
void MarkdownPreview::CustomViewport::visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea)
{
    parent.renderer.scrolled(newVisibleArea);
    parent.toc.selectAnchor(parent.renderer.getAnchorForY(newVisibleArea.getY()));
}

//==============================================================================
MarkdownPreview::MarkdownDatabaseTreeview::Item::Item(const MarkdownDataBase::Item& i, MarkdownPreview& p)
    : item(i), parent(p)
{
    // The items register with the tree itself, so they must be deleted while the tree still
    // exists; the destructors below and the order in the tree view's destructor keep to this.
    parent.toc.tree.addKeyListener(this);
}

MarkdownPreview::MarkdownDatabaseTreeview::Item::~Item()
{
    parent.toc.tree.removeKeyListener(this);
}

// Searches this item and its children, depth first. Children exist only in branches that have been
// opened, so an item in a closed branch is not found; setCurrentFile opens the branches first.
MarkdownPreview::MarkdownDatabaseTreeview::Item*
MarkdownPreview::MarkdownDatabaseTreeview::Item::findItem(const MarkdownLink& link)
{
    if (item.url == link)
        return this;

    for (int i = 0; i < getNumSubItems(); ++i)
        if (auto* found = static_cast<Item*>(getSubItem(i))->findItem(link))
            return found;

    return nullptr;
}

void MarkdownPreview::MarkdownDatabaseTreeview::Item::gotoLink()
{
    parent.closeSearchResults();
    // The link is built again on the preview's current root folder.
    parent.renderer.gotoLink(MarkdownLink(parent.rootDirectory, item.url.toString(MarkdownLink::Format::Full)));
}

juce::String MarkdownPreview::MarkdownDatabaseTreeview::Item::getUniqueName() const
{
    return item.url.toString(MarkdownLink::Format::PathAndAnchor);
}

// Creates the child items when a branch opens and deletes them when it closes, so a large database
// does not fill the tree at once.
void MarkdownPreview::MarkdownDatabaseTreeview::Item::itemOpennessChanged(bool isNowOpen)
{
    // An item marked as always open keeps its children even when the tree reports it as closed.
    if (item.alwaysOpen && !isNowOpen)
        return;

    clearSubItems();

    if (!isNowOpen)
        return;

    const auto current = parent.renderer.getLastLink().getUrl();

    for (const auto& c : item.children)
    {
        // Entries without a title for the tree are left out together with all that lies below
        // them.
        if (c.tocString.isEmpty())
            continue;

        auto* sub = new Item(c, parent);
        // The tree item takes ownership of the new child, so there is no delete here.
        addSubItem(sub);

        // Folders on the way to the shown page open by themselves: with the page "/docs/a/page",
        // the folder "/docs/a" is opened. Each opened child runs this method in turn, down to the
        // page.
        const auto inside = c.url.getType() == MarkdownLink::Folder && current.startsWith(c.url.getUrl());

        if (c.alwaysOpen || inside)
            sub->setOpen(true);
    }
}

int MarkdownPreview::MarkdownDatabaseTreeview::Item::getItemWidth() const
{
    const auto font = parent.getStyleData().getBoldFont().withHeight(16.0f);
    // The indent counts as well: an item at x = 20 with a title 100 wide needs 150 pixels. The
    // loop then takes the widest item of all open branches.
    int w = getItemPosition(false).getX() + juce::roundToInt(font.getStringWidthFloat(item.tocString)) + 30;

    for (int i = 0; i < getNumSubItems(); ++i)
        w = juce::jmax(w, getSubItem(i)->getItemWidth());

    return w;
}

void MarkdownPreview::MarkdownDatabaseTreeview::Item::paintItem(juce::Graphics& g, int width, int height)
{
    const auto w = (float)width, h = (float)height;

    if (isSelected())
    {
        g.setColour(juce::Colours::white.withAlpha(0.3f));
        g.fillRoundedRectangle(0.0f, 0.0f, w, h, 2.0f);
    }

    // The widths are clamped so that a very narrow item never gets a negative size: at a width of
    // 2 the stripe takes both pixels and the title gets none.
    const auto stripe = juce::jmin(w, 3.0f);
    g.setColour(item.colour);
    g.fillRect(0.0f, 1.0f, stripe, juce::jmax(0.0f, h - 2.0f));

    const auto x = stripe + juce::jmin(w - stripe, 5.0f);
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.setFont(parent.getStyleData().getBoldFont().withHeight(16.0f));
    g.drawText(item.tocString, juce::Rectangle<float>(x, 0.0f, juce::jmax(0.0f, w - x), h),
               juce::Justification::centredLeft, true);
}

void MarkdownPreview::MarkdownDatabaseTreeview::Item::itemClicked(const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        showEditingMenu(parent, getOwnerView(), item.url);
        return;
    }
    // A click opens a branch but never closes it.
    setOpen(true);
    gotoLink();
}

bool MarkdownPreview::MarkdownDatabaseTreeview::Item::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // every item hears the key: only the selected one opens its page
    if (key.getKeyCode() != juce::KeyPress::returnKey || !isSelected())
        return false;

    gotoLink();
    return true;
}

MarkdownPreview::MarkdownDatabaseTreeview::MarkdownDatabaseTreeview(MarkdownPreview& p) : parent(p)
{
    parent.getHolder().addDatabaseListener(this);
    addAndMakeVisible(tree);
    tree.setColour(juce::TreeView::backgroundColourId, bgColour);
    tree.setColour(juce::TreeView::selectedItemBackgroundColourId, juce::Colour(0x00000000));
    tree.setColour(juce::TreeView::linesColourId, juce::Colour(0xffff0000));
    tree.setRootItemVisible(false);
    tree.getViewport()->setScrollBarsShown(true, false, false, false);
    tree.getViewport()->setScrollBarThickness(13);
    fader.addScrollBarToAnimate(tree.getViewport()->getVerticalScrollBar());
    // This object is built as a member of the preview, which is not complete yet. The items use
    // the preview's renderer and tree, so the first build waits for a later message.
    postRebuild();
}

MarkdownPreview::MarkdownDatabaseTreeview::~MarkdownDatabaseTreeview()
{
    parent.getHolder().removeDatabaseListener(this);
    // The tree view does not own its root item. It has to let go of it before the items are
    // deleted, and the items need the tree alive to remove their key listeners.
    tree.setRootItem(nullptr);
    rootItem = nullptr;
    masterReference.clear();
}

void MarkdownPreview::MarkdownDatabaseTreeview::setBgColour(juce::Colour c)
{
    bgColour = c;
    tree.setColour(juce::TreeView::backgroundColourId, c);
    repaint();
}

int MarkdownPreview::MarkdownDatabaseTreeview::getPreferredWidth() const
{
    // The value -1 stands for no fixed width; the width then follows the widest open item, with
    // 300 as the minimum.
    if (fixedWidth != -1)
        return fixedWidth;

    return rootItem == nullptr ? 300 : juce::jmax(300, rootItem->getItemWidth());
}

void MarkdownPreview::MarkdownDatabaseTreeview::databaseWasRebuilt()
{
    postRebuild();
}

void MarkdownPreview::MarkdownDatabaseTreeview::postRebuild()
{
    // The tree may be gone when the message arrives; the weak reference then gives null and
    // nothing is rebuilt.
    juce::WeakReference<MarkdownDatabaseTreeview> safeThis(this);
    juce::MessageManager::callAsync(
        [safeThis]
        {
            if (auto* t = safeThis.get())
                t->rebuild();
        });
}

void MarkdownPreview::MarkdownDatabaseTreeview::rebuild()
{
    // The old root is taken out first, since assigning rootItem deletes it while the tree would
    // still point to it.
    tree.setRootItem(nullptr);
    rootItem = std::make_unique<Item>(parent.getHolder().getDatabase().getRootItem(), parent);
    tree.setRootItem(rootItem.get());
    rootItem->setOpen(true);
    resized();

    // A lone top entry is opened, as a single closed line would show nothing of use. Closing it
    // first makes the opening a real change, so its children are created anew even if it was open.
    if (rootItem->getNumSubItems() == 1)
    {
        rootItem->getSubItem(0)->setOpen(false);
        rootItem->getSubItem(0)->setOpen(true);
    }

    // the page shown keeps its item selected in the new tree
    if (currentLink.isValid() && currentLink.toString(MarkdownLink::Format::PathAndAnchor) != "/")
    {
        // A copy is passed because setCurrentFile writes to currentLink. It also runs first for a
        // reason: it opens the branch in which selectAnchor then looks for the heading.
        const auto link = currentLink;
        setCurrentFile(link);
        selectAnchor(link.toString(MarkdownLink::Format::AnchorName));
    }

    repaint();
}

void MarkdownPreview::MarkdownDatabaseTreeview::setCurrentFile(const MarkdownLink& link)
{
    if (!link.isValid())
        return;

    // The link is stored even when there is no tree yet, so that rebuild can select the page
    // later.
    currentLink = link;

    if (rootItem == nullptr)
        return;

    // a branch is opened while it is searched and closed again when the page is not in it
    const std::function<bool(Item&)> search = [&](Item& i)
    {
        if (i.getDatabaseItem().url == link)
            return true;

        if (!i.mightContainSubItems())
            return false;

        const bool wasOpen = i.isOpen();
        i.setOpen(true);

        for (int s = 0; s < i.getNumSubItems(); ++s)
            if (search(*static_cast<Item*>(i.getSubItem(s))))
                return true;

        // Only branches opened by this search are closed again; those the user had open stay open.
        // On a hit the return comes earlier and leaves the path to the page open.
        if (!wasOpen)
            i.setOpen(false);

        return false;
    };

    bool found = false;

    for (int i = 0; i < rootItem->getNumSubItems() && !found; ++i)
        found = search(*static_cast<Item*>(rootItem->getSubItem(i)));

    if (!found)
        return;

    // The lookup works because the search has left the branch open, so the item now exists.
    if (auto* item = rootItem->findItem(link))
    {
        item->setSelected(true, true);
        item->setOpen(true);
        tree.scrollToKeepItemVisible(item);
    }
}

// Selects the heading of the shown page that has this anchor. When the tree has no such item, the
// selection stays where it was.
void MarkdownPreview::MarkdownDatabaseTreeview::selectAnchor(const juce::String& anchor)
{
    if (rootItem == nullptr)
        return;

    const auto current = parent.renderer.getLastLink();
    auto text = anchor;

    // The anchor may come with or without its hash sign: "intro" and "#intro" both lead to
    // "/page#intro". An empty anchor means the page itself.
    if (text.isNotEmpty() && !text.startsWithChar('#'))
        text = "#" + text;

    const MarkdownLink link(current.getRoot(), current.toString(MarkdownLink::Format::Path) + text);

    if (auto* item = rootItem->findItem(link))
    {
        item->setSelected(true, true);
        tree.scrollToKeepItemVisible(item);
    }
}

MarkdownPreview::MarkdownPreview(MarkdownDatabaseHolder& h)
    : MarkdownContentProcessor(h), renderer(""), toc(*this), viewport(*this), internalComponent(*this), topbar(*this),
      rootDirectory(h.getDocumentationRootFolder())
{
    h.addDatabaseListener(this);
    renderer.setDatabaseHolder(&h);
    // The page is a member of this class, so the viewport is told not to delete it.
    viewport.setViewedComponent(&internalComponent, false);
    viewport.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::all);
    addAndMakeVisible(viewport);
    addAndMakeVisible(toc);
    addAndMakeVisible(topbar);
    setWantsKeyboardFocus(true);

    h.addContentProcessor(this);
    resolversUpdated();
    // The single space counts as text in markdownParsed, where an empty page can hide the
    // viewport.
    internalComponent.setNewText(" ", true);
}

MarkdownPreview::~MarkdownPreview()
{
    // All registrations made by the constructor and by setNewText are undone before the members
    // go, so no callback reaches a half destroyed preview.
    getHolder().removeContentProcessor(this);
    getHolder().removeDatabaseListener(this);
    renderer.removeListener(&internalComponent);
}

void MarkdownPreview::resolversUpdated()
{
    renderer.clearResolvers();

    // Each resolver is cloned for this renderer, so previews that share a holder do not share
    // resolver objects. The old ones are cleared first.
    for (int i = 0; i < getNumLinkResolvers(); ++i)
        renderer.setLinkResolver(getLinkResolver(i)->clone(&renderer));

    for (int i = 0; i < getNumImageProviders(); ++i)
        renderer.setImageProvider(getImageProvider(i)->clone(&renderer));
}

void MarkdownPreview::databaseWasRebuilt()
{
    rootDirectory = getHolder().getDocumentationRootFolder();

    if (!getHolder().hasNoCachedContent())
        return;

    // The request waits until the holder has finished notifying its listeners. The holder or the
    // preview may be deleted in the meantime, so both are checked.
    juce::WeakReference<MarkdownDatabaseHolder> holder(&getHolder());
    juce::Component::SafePointer<MarkdownPreview> safe(this);

    juce::MessageManager::callAsync(
        [holder, safe]
        {
            if (holder != nullptr && safe != nullptr)
                safe->requestRebuild();
        });
}

void MarkdownPreview::setNewText(const juce::String& text, bool scrollToTop)
{
    internalComponent.setNewText(text, scrollToTop);
}

void MarkdownPreview::gotoLink(const MarkdownLink& link)
{
    renderer.gotoLink(link);
}

void MarkdownPreview::setShownParts(int parts)
{
    shownParts = parts;
    resized();
}

void MarkdownPreview::setTocWidth(int width)
{
    tocWidth = width;
    resized();
}

void MarkdownPreview::setTocBackgroundColour(juce::Colour c)
{
    tocColour = c;
    toc.setBgColour(c);
}

void MarkdownPreview::setTocVisible(bool shouldBeVisible)
{
    tocHidden = !shouldBeVisible;
    resized();
}

void MarkdownPreview::setStyleData(const MarkdownStyle& s)
{
    internalComponent.setStyleData(s);
    repaint();
}

void MarkdownPreview::setSelectMode(bool on)
{
    // In select mode a drag marks text, so scrolling by drag is switched off; otherwise the page
    // would move under the selection.
    viewport.setScrollOnDragMode(on ? juce::Viewport::ScrollOnDragMode::never : juce::Viewport::ScrollOnDragMode::all);
    internalComponent.setSelectMode(on);
}

void MarkdownPreview::addEditingMenuItems(juce::PopupMenu& m) const
{
    // Copying a link changes nothing, so it is offered even when editing is off.
    m.addItem(1002, "Copy link");

    if (!editingEnabled)
        return;

    m.addSectionHeader("Editing Tools");
    m.addItem(1000, "Edit this page in new editor tab");
    m.addItem(1001, "Create markdown formatted link");
    m.addItem(1003, "Show file");
    m.addItem(1004, "Debug current content");
}

// Runs the entry with this id and returns whether it was handled. A closed menu gives 0, which
// ends in the default case.
bool MarkdownPreview::performPopupMenuForEditingIcons(int result, const MarkdownLink& link)
{
    switch (result)
    {
    case 1000:
        editCurrentPage(link, false);
        return true;
    case 1001:
        juce::SystemClipboard::copyTextToClipboard(link.toString(MarkdownLink::Format::MarkdownLinkText));
        return true;
    case 1002:
        juce::SystemClipboard::copyTextToClipboard(link.toString(MarkdownLink::Format::Full));
        return true;
    case 1003:
    {
        auto f = link.getFile(MarkdownLink::FileType::FolderFile, link.getRoot());

        // The link is first read as a folder. If there is no such folder, the path of the markdown
        // file is tried, and a path that does not exist shows nothing.
        if (!f.isDirectory())
            f = link.getFile(MarkdownLink::FileType::MarkdownFile, link.getRoot());

        if (!f.exists())
            return false;

        Platform::revealToUser(f);
        return true;
    }
    case 1004:
        editCurrentPage({}, true);
        return true;
    default:
        return false;
    }
}

juce::Rectangle<int> MarkdownPreview::getTopbarArea() const
{
    return topbar.isVisible() ? topbar.getBounds() : juce::Rectangle<int>();
}

juce::Rectangle<int> MarkdownPreview::getTocArea() const
{
    return toc.isVisible() ? toc.getBounds() : juce::Rectangle<int>();
}

void MarkdownPreview::editCurrentPage(const MarkdownLink&, bool) {}

void MarkdownPreview::requestRebuild() {}

void MarkdownPreview::enableEditing(bool) {}

// Handles clicks on the margins around the page. The menu then works on the page as last linked,
// without looking up an anchor for the position.
void MarkdownPreview::mouseDown(const juce::MouseEvent& e)
{
    closeSearchResults();

    if (renderer.navigateFromXButtons(e) || !e.mods.isPopupMenu())
        return;

    showEditingMenu(*this, this, renderer.getLastLink());
}

bool MarkdownPreview::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress('c', juce::ModifierKeys::commandModifier, 0))
    {
        if (const auto text = renderer.getSelectionContent(); text.isNotEmpty())
            juce::SystemClipboard::copyTextToClipboard(text);

        // The key is consumed even when nothing is selected, and the clipboard then keeps its
        // content.
        return true;
    }

    if (key == juce::KeyPress('f', juce::ModifierKeys::commandModifier, 0))
    {
        // Opening the editor calls editorShown in the top bar, which also brings up the search
        // results.
        topbar.searchBar.showEditor();
        return true;
    }

    return false;
}

void MarkdownPreview::paint(juce::Graphics& g)
{
    g.fillAll(getStyleData().backgroundColour);
}

// Cuts the bar from the top and the tree from the left, then the margins; the page gets the rest.
// Each cut is limited to what is left, so a tiny window gives empty areas instead of negative
// ones.
void MarkdownPreview::resized()
{
    auto b = getLocalBounds();

    topbar.setVisible((shownParts & PartHeader) != 0);

    if (topbar.isVisible())
        topbar.setBounds(b.removeFromTop(juce::jmin(topbarHeight, b.getHeight())));

    // The tree needs both: its part must be switched on, and the user must not have hidden it with
    // the button.
    toc.setVisible((shownParts & PartToc) != 0 && !tocHidden);

    if (toc.isVisible())
        toc.setBounds(b.removeFromLeft(juce::jmin(tocWidth > 0 ? tocWidth : defaultTocWidth, b.getWidth())));

    b.removeFromLeft(juce::jmin(32, b.getWidth()));
    b.removeFromTop(juce::jmin(16, b.getHeight()));
    b.removeFromRight(juce::jmin(16, b.getWidth()));
    b.removeFromBottom(juce::jmin(16, b.getHeight()));
    viewport.setBounds(b);

    // At 1000 pixels with a tree of 300 the viewport is 652 wide. The scroll bar takes 13 of them,
    // so the page gets 639, or maxPageWidth if that is smaller.
    const int width = juce::jlimit(0, maxPageWidth, viewport.getWidth() - viewport.getScrollBarThickness());
    internalComponent.setSize(width, juce::jmax(1, internalComponent.getHeight()));
    // When the size has not changed JUCE does not call resized, so the height is brought up to
    // date here in any case.
    internalComponent.markdownParsed();
}

} // namespace runa
