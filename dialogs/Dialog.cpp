/*
 * Runs a dialog whose pages come from a document of nested vars: page descriptions become PageInfo
 * records, a record creates its component tree when its page is shown, and check() validates the
 * tree before the dialog moves on. Page components are thrown away and rebuilt by
 * refreshCurrentPage(), so lasting data sits in the shared State, in the page data and in the
 * dialog's settings, not in the components. A component has to be added to its parent before
 * postInit() runs, because elements look up their surroundings there. The popup and the side-tab
 * editor use the same records and the same check() path with a values object of their own. An
 * element writes values through the undo manager and then lets scripts, listeners and an editing
 * host react to the change.
 */
#include "dialogs/Dialog.h"

#include "core/gui/SafeAsyncCall.h"
#include "core/util/StoredNumber.h"
#include "css/ComponentSelectors.h"
#include "css/FlexboxViewport.h"
#include "css/Renderer.h"
#include "dialogs/ComponentWithSideTab.h"
#include "dialogs/Container.h"
#include "dialogs/DefaultStyleSheets.h"
#include "dialogs/Dom.h"
#include "dialogs/Element.h"
#include "dialogs/Factory.h"
#include "dialogs/MarkdownText.h"
#include "dialogs/PropertyIds.h"
#include "dialogs/UndoableVarAction.h"
#include "resources/dialogs/DialogUtilities.h"

namespace runa::multipage
{

namespace
{

// Stands in when the document's Properties entry is not an object. An object that lacks some of
// these keys is taken as it is and not filled up from here.
juce::var defaultProperties()
{
    auto* o = new juce::DynamicObject();
    o->setProperty("Header", "Header");
    o->setProperty("Subtitle", "Subtitle");
    o->setProperty("Image", "");
    o->setProperty("ProjectName", "MyProject");
    o->setProperty("Company", "MyCompany");
    o->setProperty("Version", "1.0.0");
    o->setProperty("BinaryName", "My Binary");
    o->setProperty("Icon", "");
    o->setProperty("UseGlobalAppData", false);
    return juce::var(o);
}

// Builds a new object on each call, as copies of a var share their object: two pages made from one
// object would be edited together.
juce::var newListPage()
{
    auto* page = new juce::DynamicObject();
    page->setProperty("Type", "List");
    return juce::var(page);
}

// Matches the end of the key and minds the case: "linkBgColour" is a colour, "FontSize" is not.
bool isColourKey(const juce::Identifier& id)
{
    return id.toString().endsWith("Colour");
}

/** The style record as sheet variables: colours as CSS hex texts. */
juce::DynamicObject::Ptr styleVariables(const MarkdownStyle& s)
{
    juce::DynamicObject::Ptr vars = new juce::DynamicObject();

    const auto json = s.toJSON(false);

    if (auto* o = json.getDynamicObject())
    {
        for (const auto& nv : o->getProperties())
        {
            if (isColourKey(nv.name))
            {
                // Read through 64 bits because an opaque colour does not fit a signed 32-bit
                // number: 0xFF333333 is 4281545523, above 2147483647. The text made from it is
                // "#FF333333".
                const auto c = juce::Colour(static_cast<juce::uint32>(StoredNumber::toInt64(nv.value)));
                // the sheets read eight digits as AARRGGBB
                vars->setProperty(nv.name, "#" + c.toDisplayString(true));
            }
            else if (nv.name == juce::Identifier("FontSize"))
                vars->setProperty(nv.name, nv.value.toString() + "px");
            else
                vars->setProperty(nv.name, nv.value);
        }
    }

    return vars;
}

// Works in place through arrays and objects at any depth, so exportAsJSON() hands it a clone. The
// key is removed before the loop starts, which keeps the property set unchanged while it is
// walked.
void removeOnValue(const juce::var& v)
{
    if (const auto* a = v.getArray())
    {
        for (const auto& e : *a)
            removeOnValue(e);
    }
    else if (auto* o = v.getDynamicObject())
    {
        o->removeProperty("onValue");

        for (const auto& nv : o->getProperties())
            removeOnValue(nv.value);
    }
}

// small icons, in a 1 × 1 box
juce::Path builtInIcon(const juce::String& name)
{
    // An unknown name leaves the path empty, which createPath() passes on to its caller.
    juce::Path p;

    if (name == "stop")
        p.addRectangle(0.2f, 0.2f, 0.6f, 0.6f);
    else if (name == "retry")
    {
        // The angles are radians, clockwise from the top. Running from 0.6 to 5.6 leaves a gap of
        // about 1.3 near the top, where the arrow head goes.
        p.addCentredArc(0.5f, 0.5f, 0.4f, 0.4f, 0.0f, 0.6f, 5.6f, true);
        p = juce::Path(p);
        // The arc becomes its own outline before the head is added. The other way round the
        // triangle would be stroked as well instead of staying a filled shape.
        juce::PathStrokeType(0.12f).createStrokedPath(p, p);
        p.addTriangle(0.55f, 0.0f, 0.55f, 0.3f, 0.8f, 0.15f);
    }
    else if (name == "close")
    {
        juce::Path cross;
        cross.startNewSubPath(0.1f, 0.1f);
        cross.lineTo(0.9f, 0.9f);
        cross.startNewSubPath(0.9f, 0.1f);
        cross.lineTo(0.1f, 0.9f);
        juce::PathStrokeType(0.15f).createStrokedPath(p, cross);
    }
    else if (name == "help")
    {
        p.addEllipse(0.0f, 0.0f, 1.0f, 1.0f);
        juce::Path mark;
        mark.addRoundedRectangle(0.43f, 0.25f, 0.14f, 0.35f, 0.05f);
        mark.addEllipse(0.43f, 0.68f, 0.14f, 0.14f);
        p.addPath(mark);
        // Even-odd filling turns the mark into a hole: a point inside it lies within two outlines,
        // the disc's and its own, and an even count is left unfilled.
        p.setUsingNonZeroWinding(false);
    }
    else if (name == "add")
    {
        p.addRectangle(0.42f, 0.1f, 0.16f, 0.8f);
        p.addRectangle(0.1f, 0.42f, 0.8f, 0.16f);
    }
    else if (name == "edit")
    {
        p.startNewSubPath(0.7f, 0.05f);
        p.lineTo(0.95f, 0.3f);
        p.lineTo(0.35f, 0.9f);
        p.lineTo(0.05f, 0.95f);
        p.lineTo(0.1f, 0.65f);
        p.closeSubPath();
    }

    return p;
}

// The wait between the onFinish call and the finish callback when navigate() passes the last page.
// cancel() does not use it.
constexpr int FinishDelayMs = 600;

} // namespace

//==============================================================================

juce::var Dialog::LayoutSettings::toVar() const
{
    // The keys must match those fromVar() reads, as the property editor sends the settings out
    // through one and back in through the other.
    auto* o = new juce::DynamicObject();
    o->setProperty("StyleSheet", styleSheet);
    o->setProperty("Style", style);
    o->setProperty("UseViewport", useViewport);
    o->setProperty("ConfirmClose", confirmClose);
    o->setProperty("CloseMessage", closeMessage);
    o->setProperty("DialogWidth", dialogWidth);
    o->setProperty("DialogHeight", dialogHeight);
    return juce::var(o);
}

// A key that is missing keeps its present value, so a partial object changes just what it names,
// and a value that is not an object changes nothing.
void Dialog::LayoutSettings::fromVar(const juce::var& v)
{
    if (v.getDynamicObject() == nullptr)
        return;

    styleSheet = v.getProperty("StyleSheet", styleSheet).toString();
    style = v.getProperty("Style", style).toString();
    useViewport = v.getProperty("UseViewport", useViewport);
    confirmClose = v.getProperty("ConfirmClose", confirmClose);
    closeMessage = v.getProperty("CloseMessage", closeMessage).toString();

    // a window larger than any screen is a broken document
    dialogWidth = juce::jlimit(0, 8192, StoredNumber::toInt(v.getProperty("DialogWidth", dialogWidth), dialogWidth));
    // The height has the same range as the width: 9000 is cut to 8192 and -1 becomes 0.
    dialogHeight =
        juce::jlimit(0, 8192, StoredNumber::toInt(v.getProperty("DialogHeight", dialogHeight), dialogHeight));
}

// With both sides at 0 the dialog has no size of its own and takes the whole area. Otherwise 600
// by 400 in an area of 1000 by 800 at the origin lands at 200, 200. A dialog wider than the area
// sticks out equally on both sides: 1200 in 1000 starts at -100.
juce::Rectangle<int> Dialog::LayoutSettings::getCentredBounds(juce::Rectangle<int> area) const
{
    if (dialogWidth == 0 && dialogHeight == 0)
        return area;

    return {area.getX() + (area.getWidth() - dialogWidth) / 2, area.getY() + (area.getHeight() - dialogHeight) / 2,
            dialogWidth, dialogHeight};
}

//==============================================================================

class Dialog::ModalPopup : public simple_css::FlexboxComponent
{
public:
    // Sets up the veil, the panel on it and the buttons, but not the content. That waits for
    // buildContent(), so that the popup is already part of the dialog's component tree when the
    // content looks for its parents.
    ModalPopup(Dialog& d, PageInfo::Ptr i, bool addButtons, std::function<void()> f)
        : FlexboxComponent(simple_css::Selector(simple_css::SelectorType::Class, "modal-bg")), parent(d),
          info(std::move(i)), onComplete(std::move(f))
    {
        setWantsKeyboardFocus(true);
        setDefaultStyleSheet("position: absolute; background: rgba(128,128,128, 0.8);");
        panel.setDefaultStyleSheet("background: #161616;display:flex;width: 100%;flex-direction: column;"
                                   "margin: 120px 90px;padding: 20px;");
        contentArea.setDefaultStyleSheet("display: flex;flex-direction: row;width: 100%;flex-grow: 1;");
        bottom.setDefaultStyleSheet("width: 100%;height: auto;");

        okButton.setVisible(addButtons);
        cancelButton.setVisible(addButtons);

        addFlexItem(panel);
        panel.addFlexItem(contentArea);
        // The panel's own clicks are sent to mouseDown(). The false leaves out its nested
        // children, so a click on a field in the popup is not reported here.
        panel.addMouseListener(this, false);

        if (addButtons)
        {
            simple_css::writeSelectorsToProperties(okButton, {".modal-button", "#modal-ok"});
            simple_css::writeSelectorsToProperties(cancelButton, {".modal-button", "#modal-cancel"});
            panel.addFlexItem(bottom);
            bottom.addFlexItem(okButton);
            bottom.addSpacer();
            bottom.addFlexItem(cancelButton);
        }

        okButton.onClick = [this] { confirm(); };
        cancelButton.onClick = [this] { dismiss(); };
    }

    ~ModalPopup() override
    {
        panel.removeMouseListener(this);
        // The content is declared before contentArea and would outlive the area it sits in, since
        // members are destroyed in reverse order. Dropping it here takes it out while its parent
        // still exists.
        content = nullptr;
    }

    void buildContent()
    {
        if (info == nullptr)
            return;

        // Old content goes first, so that two trees built from the same record do not exist side
        // by side.
        content = nullptr;
        content.reset(info->create(parent, parent.getWidth()));

        if (content == nullptr)
            return;

        contentArea.addFlexItem(*content);

        // initial values and page-load actions go to the popup's own values
        auto& s = parent.getState();
        const auto previous = s.globalState;
        // A record without an object of its own lets the popup work directly on the dialog's
        // global state, and nothing is swapped.
        const bool ownValues = info->stateObject.getDynamicObject() != nullptr;

        if (ownValues)
            s.globalState = info->stateObject;

        struct Restore
        {
            ~Restore()
            {
                // Runs on each way out of the method. Without a swap it does nothing, as putting
                // the previous value back could undo a change of globalState made by the page-load
                // actions themselves.
                if (active)
                    state.globalState = value;
            }

            State& state;
            juce::var value;
            bool active;
        } restore{s, previous, ownValues};

        // Declared after the restore object and therefore ended before it: the radio group build
        // closes while the popup's values are still in place.
        const RadioGroups::ScopedBuild build(content->rootDialog.radioGroups);
        content->postInit();
    }

    // Closes the popup only after a passed check. A failure leaves it open, with the error mark
    // that check() has set.
    void confirm()
    {
        if (content == nullptr)
            return;

        auto values = info->stateObject;

        // Without values of its own the popup is checked against the global state of the dialog
        // around it, which matches what buildContent() did.
        if (values.getDynamicObject() == nullptr)
            if (auto* d = findParentComponentOfClass<Dialog>())
                values = d->getState().globalState;

        parent.setCurrentErrorElement(nullptr);
        const auto r = content->check(values);

        if (r.failed())
            return;

        parent.setCurrentErrorElement(nullptr);
        close();

        // The callback may open the next popup, and showModalPage() deletes this one first.
        // Posting it lets confirm() return before that, and the message holds its own copy of the
        // function.
        if (onComplete)
            juce::MessageManager::callAsync(onComplete);
    }

    // Leaves without a check and without onComplete. For the close question of cancel() this means
    // that the dialog stays open.
    void dismiss()
    {
        parent.setCurrentErrorElement(nullptr);
        close();
    }

    // Looks at the flag, because a closed popup object lives on until the dialog replaces it,
    // rebuilds the page or is destroyed.
    bool isOpen() const noexcept { return !closed; }

    bool keyPressed(const juce::KeyPress& key) override
    {
        if (key == juce::KeyPress::returnKey)
        {
            // The click is posted, and by the time it arrives the popup may have been deleted with
            // its button, hence the pointer that turns null.
            juce::Component::SafePointer<juce::TextButton> ok(&okButton);
            juce::MessageManager::callAsync(
                [ok]
                {
                    if (ok != nullptr)
                        ok->triggerClick();
                });
            return true;
        }

        if (key == juce::KeyPress::escapeKey)
        {
            dismiss();
            return true;
        }

        return false;
    }

    void mouseDown(const juce::MouseEvent& e) override
    {
        // A press on the veil or on a bare part of the panel closes the popup.
        if (e.eventComponent == this || e.eventComponent == &panel)
            dismiss();
    }

    PageBase* getContent() const noexcept { return content.get(); }

private:
    void close()
    {
        if (closed)
            return;

        // Set before the fade starts, so that a second Escape or click during it finds the popup
        // closed and starts no other fade.
        closed = true;

        if (isShowing())
            juce::Desktop::getInstance().getAnimator().fadeOut(this, 100);
        else
            setVisible(false);
    }

    Dialog& parent;
    std::unique_ptr<PageBase> content;
    // Kept after the content is built, since confirm() takes the values to check from its
    // stateObject.
    PageInfo::Ptr info;
    std::function<void()> onComplete;
    bool closed = false;

    juce::TextButton okButton{"OK"}, cancelButton{"Cancel"};
    simple_css::FlexboxComponent panel{simple_css::Selector(simple_css::SelectorType::Class, "modal-popup")};
    simple_css::FlexboxComponent bottom{simple_css::Selector(simple_css::SelectorType::Class, "modal-bottom")};
    simple_css::FlexboxViewport contentArea{simple_css::Selector(simple_css::SelectorType::Class, "modal-content")};
};

//==============================================================================

Dialog::Dialog(const juce::var& d, State& s, bool addEmptyPage)
    : HeaderContentFooter(static_cast<bool>(d.getProperty("LayoutData", {}).getProperty("UseViewport", true))),
      state(&s)
{
    // The destructor takes back both the list entry and the count, so the two must change
    // together.
    state->currentDialogs.add(this);
    ++state->numDialogs;

    refreshBroadcaster.addListener(
        *this, [](Dialog& d, bool) { d.refreshElements(); }, false);

    const auto sd = d.getProperty("StyleData", {});

    if (sd.getDynamicObject() != nullptr)
    {
        // The loader holds the state weakly. If it is called after the state has gone, it answers
        // with a plain font of height 13 instead of reaching into a deleted object.
        juce::WeakReference<State> weakState(state.get());
        styleData.fromJSON(sd, [weakState](const juce::String& name)
                           { return weakState != nullptr ? weakState->loadFont(name) : juce::Font(13.0f); });
    }
    else
        styleData.backgroundColour = juce::Colour(0xff333333);

    setDefaultVariables(styleVariables(styleData));
    progressBar.setOpaque(true);

    layout.fromVar(d.getProperty("LayoutData", {}));

    const auto p = d.getProperty("Properties", {});
    properties = p.getDynamicObject() != nullptr ? p : defaultProperties();
    image = state->loadImage(properties.getProperty("Image", "").toString());

    // Copying a var shares its array, so pages that addListPage() and removeCurrentPage() add or
    // take away change the document too.
    const auto children = d.getProperty("Children", {});

    if (children.isArray())
        pageData = children;
    else
    {
        pageData = juce::Array<juce::var>();

        if (addEmptyPage)
            pageData.getArray()->add(newListPage());

        // the document keeps the very array the dialog edits
        if (auto* o = d.getDynamicObject())
            o->setProperty("Children", pageData);
    }

    // Prepares the page records but no component. The first page appears once refreshCurrentPage()
    // is reached, for instance through restart().
    rebuildPages();

    getHeader().addTextElement({"#title"}, properties.getProperty("Header", "").toString());
    getHeader().addTextElement({"#subtitle"}, properties.getProperty("Subtitle", "").toString());
    simple_css::writeSelectorsToProperties(progressBar, {"#total-progress"});
    getHeader().addFlexItem(progressBar);

    simple_css::writeSelectorsToProperties(cancelButton, {"#cancel", ".nav-button"});
    simple_css::writeSelectorsToProperties(nextButton, {"#next", ".nav-button"});
    simple_css::writeSelectorsToProperties(prevButton, {"#prev", ".nav-button"});
    getFooter().addFlexItem(cancelButton);
    getFooter().addSpacer();
    getFooter().addFlexItem(prevButton);
    getFooter().addFlexItem(nextButton);

    // A dialog built from an empty var, as the side-tab editor is, leaves the document of its
    // state alone.
    if (d.getDynamicObject() != nullptr)
        state->setDocument(d);

    setWantsKeyboardFocus(true);
    // A stored size of 0 means that none was set. The component still starts with one pixel a
    // side, so layout code does not meet an empty area.
    setSize(juce::jmax(1, layout.dialogWidth), juce::jmax(1, layout.dialogHeight));

    nextButton.onClick = [this] { navigate(true); };
    prevButton.onClick = [this] { navigate(false); };
    cancelButton.onClick = [this] { cancel(); };
}

// The map remembers each element's place in the list. Removal then needs no search, and a repeated
// postInit() does not enter the element twice.
void Dialog::addRefreshedElement(PageBase& element)
{
    if (refreshedPlaces.count(&element) == 0)
        refreshedPlaces.emplace(&element, refreshedElements.insert(refreshedElements.end(), &element));
}

// An unknown element is ignored. That matters because the PageBase destructor calls this for popup
// elements too, and postInit() does not register those.
void Dialog::removeRefreshedElement(PageBase& element)
{
    if (const auto it = refreshedPlaces.find(&element); it != refreshedPlaces.end())
    {
        refreshedElements.erase(it->second);
        refreshedPlaces.erase(it);
    }
}

void Dialog::refreshElements()
{
    // Elements are components and belong to the message thread. A call from another thread is
    // handed on, and this one refreshes nothing itself.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        SafeAsyncCall::call(*this, [](Dialog& d) { d.refreshElements(); });
        return;
    }

    // a refresh may take elements down: each is asked for while it lives
    std::vector<juce::WeakReference<PageBase>> elements(refreshedElements.begin(), refreshedElements.end());

    for (auto& e : elements)
        if (auto* p = e.get())
            p->refreshElement();
}

Dialog::~Dialog()
{
    // Popup and page go first, because the destructors of their elements still call
    // removeRefreshedElement() on this dialog and need its members.
    modal = nullptr;
    currentPage = nullptr;

    // Runs backwards because a removal moves the later entries down. Entries that have already
    // turned null are cleared on the way.
    for (int i = state->currentDialogs.size(); --i >= 0;)
        if (state->currentDialogs[i] == nullptr || state->currentDialogs[i] == this)
            state->currentDialogs.remove(i);

    --state->numDialogs;
    masterReference.clear();
}

//==============================================================================

void Dialog::applyStyle()
{
    const auto sheets = state->getStyleSheet(layout.styleSheet, layout.style);
    // The new sheets have to be in place before update() and the layout, since both work from
    // them.
    setStyleSheet(sheets);
    update(css);
    resized();
    repaint();
}

// Stores the style and its sheet variables but does not load the sheets again. The property
// editor's check follows it with applyStyle() for that.
void Dialog::setStyleData(const MarkdownStyle& s)
{
    styleData = s;
    setDefaultVariables(styleVariables(styleData));
    repaint();
}

std::pair<juce::Font, juce::Colour> Dialog::getDefaultFontAndColour(juce::Component* c)
{
    // The component may be a dialog itself, something inside one, or null. Without a dialog the
    // answer is a font of height 13 in white.
    auto* d = dynamic_cast<Dialog*>(c);

    if (d == nullptr && c != nullptr)
        d = c->findParentComponentOfClass<Dialog>();

    if (d == nullptr)
        return {juce::Font(13.0f), juce::Colours::white};

    return {d->styleData.f.withHeight(d->styleData.fontSize), d->styleData.textColour};
}

simple_css::StyleSheet::Collection::DataProvider* Dialog::createDataProvider()
{
    return new DialogDataProvider(*this);
}

std::unique_ptr<juce::ComponentTraverser> Dialog::createKeyboardFocusTraverser()
{
    return std::make_unique<TabTraverser>(*this);
}

juce::Path Dialog::createPath(const juce::String& name)
{
    // A custom icon goes before the built-in one of the same name. If its text cannot be decoded,
    // the built-in path is used after all.
    const auto custom = customIcons.getProperty(name, "").toString();

    if (custom.isNotEmpty())
    {
        juce::MemoryOutputStream mo;

        if (juce::Base64::convertFromBase64(mo, custom))
        {
            juce::Path p;
            p.loadPathFromData(mo.getData(), mo.getDataSize());
            return p;
        }
    }

    // Reached only when no custom icon has answered, so a name replaced by a custom path is not
    // recorded by this call.
    if (name == "close" || name == "help" || name == "add" || name == "edit")
        knownIconNames.addIfNotAlreadyThere(name);

    return builtInIcon(name);
}

// At most one element carries the error class, as it is taken from the old one before the new one
// gets it. An element in invisible wrapper mode is refused, and the present mark then stays. Null
// clears the mark.
void Dialog::setCurrentErrorElement(PageBase* e)
{
    if (e == currentErrorElement.get() || (e != nullptr && e->isInvisibleWrapperMode()))
        return;

    static const simple_css::Selector errorClass(simple_css::SelectorType::Class, "error");

    // Null when the marked element has been destroyed in the meantime, for example by a page
    // rebuild.
    if (auto* old = currentErrorElement.get())
        old->toggleClass(errorClass, false);

    currentErrorElement = e;

    if (e != nullptr)
        e->toggleClass(errorClass, true);

    repaint();
}

void Dialog::setNavigationEnabled(bool next, bool previous)
{
    nextButton.setEnabled(next);
    prevButton.setEnabled(previous);
}

//==============================================================================

void Dialog::rebuildPages()
{
    pages.clear();
    Factory f;

    if (const auto* list = pageData.getArray())
    {
        for (const auto& entry : *list)
        {
            if (auto info = f.create(entry))
            {
                // The element takes the global state in its constructor already. The flag tells
                // PageInfo::create() not to set a state object again.
                info->stateObject = state->globalState;
                info->useGlobalStateObject = true;
                pages.add(info);
            }
        }
    }
}

void Dialog::addListPage()
{
    auto page = newListPage();
    pageData.getArray()->add(page);

    if (auto info = Factory().create(page))
    {
        info->stateObject = state->globalState;
        info->useGlobalStateObject = true;
        pages.add(info);
    }

    // The current index does not move, so the new page is not shown. The refresh is still needed,
    // because the step text, the progress and the Next or Finish label depend on the number of
    // pages.
    refreshCurrentPage();
    resized();
    repaint();
}

bool Dialog::removeCurrentPage()
{
    const int index = state->currentPageIndex;

    if (auto* a = pageData.getArray(); a != nullptr && juce::isPositiveAndBelow(index, a->size()))
        a->remove(index);

    // One index serves both lists, so pageData and pages have to stay in step, entry for entry.
    if (juce::isPositiveAndBelow(index, pages.size()))
        pages.remove(index);

    // Removing the last of three pages gives min(2, 1) = 1, the page before it. Removing the only
    // page gives -1, for which refreshCurrentPage() finds no record and returns false.
    state->currentPageIndex = juce::jmin(index, pageData.getArray()->size() - 1);
    refreshCurrentPage();
    resized();
    repaint();
    return true;
}

// Jumps without checking the page that is left, unlike a forward navigate(). An index past the end
// is ignored.
void Dialog::setCurrentPage(int index)
{
    if (index >= pageData.getArray()->size())
        return;

    state->currentPageIndex = index;
    refreshCurrentPage();
}

// Starting from -1, the step forward gives page 0. The page is dropped first so that navigate()
// has nothing to check and old input cannot hold up the restart.
bool Dialog::restart()
{
    applyStyle();
    currentPage = nullptr;
    state->currentPageIndex = -1;
    return navigate(true);
}

// The array is a copy, but the page objects in it are still the dialog's own, so changing one
// changes the document.
juce::Array<juce::var> Dialog::getPageData() const
{
    if (const auto* a = pageData.getArray())
        return *a;

    return {};
}

Dialog::PageBase* Dialog::findPageBaseForID(const juce::Identifier& id)
{
    PageBase* found = nullptr;
    callRecursive<PageBase>(this,
                            [&](PageBase* p)
                            {
                                if (p->getId() != id)
                                    return false;

                                // Returning true ends the walk, so with a repeated ID the first
                                // element met is the one returned.
                                found = p;
                                return true;
                            });
    return found;
}

Dialog::PageBase* Dialog::findPageBaseForInfoObject(const juce::var& obj)
{
    if (obj.getDynamicObject() == nullptr)
        return nullptr;

    PageBase* found = nullptr;
    callRecursive<PageBase>(this,
                            [&](PageBase* p)
                            {
                                // Compares the objects themselves, not their contents: a clone
                                // with equal properties is not a match.
                                if (p->getInfoObject().getDynamicObject() != obj.getDynamicObject())
                                    return false;

                                found = p;
                                return true;
                            });
    return found;
}

//==============================================================================

bool Dialog::navigate(bool forward)
{
    // Holds for the length of this call and is put back on each return, so elements can ask for
    // the direction while they are checked or built.
    const juce::ScopedValueSetter<bool> direction(navigatingForward, forward);

    setCurrentErrorElement(nullptr);
    errorMessage = {};
    repaint();

    const int numPages = pages.size();
    // With three pages, a step forward from index 2 gives 3, which equals the page count and means
    // finish. A step back from 0 stays at 0 and builds that page anew.
    const int target = juce::jlimit(0, numPages, state->currentPageIndex + (forward ? 1 : -1));

    if (!forward)
        nextButton.setEnabled(true);

    prevButton.setEnabled(target != 0);

    // Only a forward step checks the page, so the user can go back from one with invalid input.
    if (forward && currentPage != nullptr)
    {
        const auto r = currentPage->check(state->globalState);

        if (r.failed())
        {
            errorMessage = r.getErrorMessage();

            // check() has marked the element where it failed. The message is shown there, not at
            // the page as a whole.
            if (auto* e = currentErrorElement.get())
                e->showHelp(errorMessage);

            return false;
        }

        // The page is valid here, but an element in it can still hold the dialog. The false
        // returned in that case does not stand for an error.
        const bool blocked =
            callRecursive<PageBase>(currentPage.get(), [](PageBase* p) { return p->blocksNavigation(); });

        if (blocked)
        {
            state->navigateOnFinish = true;
            // Both buttons stay off until another call turns them on again, such as the next page
            // change or setNavigationEnabled().
            setNavigationEnabled(false, false);
            return false;
        }
    }

    if (target == numPages)
    {
        // The first argument tells the outcomes apart: true for a finished dialog, false from
        // cancel(). The page index is left on the last page.
        juce::var args[2] = {true, state->globalState};
        state->callNativeFunction("onFinish", juce::var::NativeFunctionArgs({}, args, 2));

        if (finishCallback)
        {
            // The timer keeps its own copy, so the callback still runs if the dialog is deleted
            // during the delay.
            auto f = finishCallback;
            juce::Timer::callAfterDelay(FinishDelayMs, [f] { f(); });
        }

        return true;
    }

    state->currentPageIndex = target;
    return refreshCurrentPage();
}

// Shows the page of the current index by building it from its record, even if it is already on
// screen. Pointers to elements of the old page are dead afterwards.
bool Dialog::refreshCurrentPage()
{
    const int numPages = pages.size();

    getFooter().setChildVisibility(&prevButton, {false, numPages < 2, false});
    // An open popup belongs to the page that is about to go and is dropped without a check.
    modal = nullptr;

    // The index is limited for display but not written back to the state: with three pages, 5
    // shows page 2 and -1 shows page 0. Without pages it becomes -1.
    int index = juce::jmin(state->currentPageIndex, numPages - 1);

    if (state->currentPageIndex < 0)
        index = juce::jmin(0, numPages - 1);

    prevButton.setEnabled(index != 0);

    progressText = "Step " + juce::String(index + 1) + " / " + juce::String(numPages);

    // A single page would divide by zero. With three pages the middle one gives 1 / 2 = 0.5 and
    // the last one 1.0.
    if (numPages > 1)
        progress = static_cast<double>(index) / static_cast<double>(numPages - 1);

    progressBar.setTextToDisplay(progressText);
    css.clearCache();

    state->logMessage(MessageType::Navigation, "Goto page " + juce::String(index + 1));

    juce::var args[2] = {index, state->globalState};
    // Called before the page is built, so values a script sets here are already in the state when
    // the new elements read it.
    state->callNativeFunction("onPageLoad", juce::var::NativeFunctionArgs({}, args, 2));

    // The old page is destroyed before the new one is created, so its elements have left the
    // refresh list before new ones enter it.
    currentPage = nullptr;

    // The array answers an index outside its range with null, which covers a dialog without pages.
    auto* info = pages[index].get();

    if (info == nullptr)
        return false;

    auto& content = getContent();
    // Before the first layout the content has no width, so the dialog's own is used, and never
    // less than 1.
    const int width = getContentComponent().getWidth() > 0 ? getContentComponent().getWidth() : getWidth();
    currentPage.reset(info->create(*this, juce::jmax(1, width)));

    if (currentPage == nullptr)
        return false;

    // Must come before postInit(), where elements search their parents to learn whether they sit
    // in a popup.
    content.addFlexItem(*currentPage);
    {
        const RadioGroups::ScopedBuild build(radioGroups);
        currentPage->postInit();
    }

    // On the last of three pages 3 == 2 + 1 holds and the button reads "Finish". The side-tab
    // editor sets its own label after this call for that reason.
    nextButton.setButtonText(numPages == state->currentPageIndex + 1 ? "Finish" : "Next");
    pageIndexBroadcaster.sendMessage(juce::sendNotificationSync, index);

    update(css);
    resized();
    repaint();
    return true;
}

// Does the check of navigate() without the step: errorMessage is not set and no help opens, so
// showing the result is up to the caller.
juce::Result Dialog::checkCurrentPage()
{
    if (currentPage == nullptr)
        return juce::Result::fail("No page");

    setCurrentErrorElement(nullptr);
    const auto r = currentPage->check(state->globalState);
    repaint();
    return r;
}

void Dialog::cancel()
{
    // Has the form of a custom check function so that it serves both ways out: called directly, or
    // run as the check of the close message. It returns ok, so the popup can close.
    auto finish = [safeThis = juce::Component::SafePointer<Dialog>(this)](PageBase*, const juce::var&)
    {
        if (auto* d = safeThis.getComponent())
        {
            juce::var args[2] = {false, d->state->globalState};
            d->state->callNativeFunction("onFinish", juce::var::NativeFunctionArgs({}, args, 2));

            // the callback may delete the dialog: not from inside its own button
            SafeAsyncCall::callAsyncIfAlive(*d, [](Dialog& dialog) { dialog.runFinishCallback(2); });
        }

        return juce::Result::ok();
    };

    if (!layout.confirmClose)
    {
        finish(nullptr, {});
        return;
    }

    auto page = PageInfo::createInfo<factory::List>();

    // The record is filled with the list's defaults by hand, and operator[] creates the keys it
    // does not have yet.
    for (const auto& [id, value] : factory::List::getStaticDefaultProperties())
        (*page)[id] = value;

    auto message = PageInfo::createInfo<factory::MarkdownText>();
    (*message)[PropertyIds::Text] = layout.closeMessage;
    // OK in the popup runs the check and so ends the dialog. Cancel, Escape or a click on the veil
    // closes the popup without a check.
    message->setCustomCheckFunction(finish);
    page->childInfos.add(message);

    showModalPage(true, page);
}

bool Dialog::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::F5Key)
    {
        // The check is run for its effect on the values, not for its verdict: what the elements
        // hold reaches the state before the side tab is refreshed.
        if (currentPage != nullptr)
            currentPage->check(state->globalState);

        if (auto* host = findParentComponentOfClass<ComponentWithSideTab>())
            host->refreshSideTab();

        return true;
    }

    // Escape closes a popup and nothing more. Without one the key is passed on, so it does not
    // cancel the dialog.
    if (key == juce::KeyPress::escapeKey && isModalPageShown())
    {
        modal->dismiss();
        return true;
    }

    if (key == juce::KeyPress::returnKey)
    {
        // The popup is asked first, otherwise Enter would move on the page behind it.
        if (isModalPageShown())
        {
            modal->confirm();
            return true;
        }

        if (nextButton.isVisible() && nextButton.isEnabled())
        {
            nextButton.triggerClick();
            return true;
        }
    }

    return false;
}

void Dialog::showModalPage(bool addButtons, PageInfo::Ptr info, std::function<void()> onComplete)
{
    // Done before the test for null, so a call with a null record simply removes the popup that is
    // there.
    modal = nullptr;

    if (info == nullptr)
        return;

    modal = std::make_unique<ModalPopup>(*this, std::move(info), addButtons, std::move(onComplete));
    getBody().addFlexItem(*modal);
    modal->setVisible(true);
    // The order counts from here: the popup is in the body already, so the content finds its
    // parents; the sheet is set once the content exists, so that it is styled too; then the layout
    // runs. Focus comes last and only on screen, as JUCE expects a showing component for it.
    modal->buildContent();
    getBody().setCSS(css);
    resized();
    if (modal->isShowing())
        modal->grabKeyboardFocus();
}

void Dialog::showSideTabEditor(const juce::var& objectToEdit, PageBase* element, std::function<void(PageInfo&)> fill)
{
    auto* host = findParentComponentOfClass<ComponentWithSideTab>();

    if (host == nullptr)
    {
        repaint();
        return;
    }

    editTarget = element;

    // The editor gets a state of its own whose global state is the object to edit, so its fields
    // write straight into that object and not into this dialog's values.
    State::Ptr editorState = new State(juce::var::undefined());
    editorState->globalState = objectToEdit;

    // An empty document together with true for the empty page gives exactly one list page, the one
    // that fill receives below.
    auto editor = std::make_unique<Dialog>(juce::var(), *editorState, true);
    editor->css = host->propertyEditorSheets;
    editor->update(editor->css);

    juce::Component::SafePointer<Dialog> safeThis(this);
    // Runs after each change in the editor and rebuilds this dialog's page. Either dialog may go
    // first, so this one is held by a pointer that turns null.
    editor->valueChangeHook = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->refreshCurrentPage();
    };

    auto style = editor->getStyleData();
    style.fontSize = 14.0f;
    style.f = getCurrentRegularFont(14.0f);
    style.textColour = juce::Colours::white.withAlpha(0.7f);
    style.backgroundColour = juce::Colours::transparentBlack;
    editor->setStyleData(style);

    // Has to come before the refresh below, which builds the components from the record that is
    // filled here.
    if (fill != nullptr)
        if (auto* first = editor->getPageInfo(0))
            fill(*first);

    editor->prevButton.setVisible(false);
    editor->refreshCurrentPage();
    // Set after the refresh, which writes "Next" or "Finish" on the button.
    editor->nextButton.setButtonText("Apply");

    editor->setFinishCallback(
        [safeThis]
        {
            if (safeThis == nullptr)
                return;

            safeThis->refreshCurrentPage();

            if (auto* h = safeThis->findParentComponentOfClass<ComponentWithSideTab>())
                h->setSideTab(nullptr, nullptr);
        });

    // the host owns what it takes
    if (host->setSideTab(editorState.get(), editor.get()))
        editor.release();
    else
        editTarget = nullptr;

    repaint();
}

void Dialog::showDialogPropertyEditor()
{
    // The captured copy shares this object. What fillPropertyEditor() puts into it is therefore
    // what the editor's state holds.
    juce::var edited(new juce::DynamicObject());
    showSideTabEditor(edited, nullptr, [this, edited](PageInfo& page) { fillPropertyEditor(page, edited); });
}

// Puts the dialog's properties, layout and style into the edited object under three keys, and
// builds one folded list of fields for each. The list's ID is the key and the field's ID the name
// inside it, which is how a field finds its value. Nothing reaches the dialog until the page's
// check function runs.
void Dialog::fillPropertyEditor(PageInfo& page, const juce::var& edited)
{
    auto* o = edited.getDynamicObject();

    if (o == nullptr)
        return;

    // the editor starts from the dialog's current settings
    o->setProperty(PropertyIds::Properties, properties.clone());
    o->setProperty(PropertyIds::LayoutData, layout.toVar());
    o->setProperty(PropertyIds::StyleData, styleData.toJSON(false));

    Factory f;
    // Creates a record for a moment just to borrow its creator. An unknown type gives an empty
    // function, for which PageInfo::create() returns null.
    auto creatorOf = [&f](const juce::String& type)
    {
        auto* obj = new juce::DynamicObject();
        obj->setProperty(PropertyIds::Type, type);
        auto info = f.create(juce::var(obj));
        return info != nullptr ? info->creator : PageInfo::CreateFunction();
    };

    auto addList = [&](const juce::Identifier& id, const char* title) -> PageInfo&
    {
        return page.addChild("List", creatorOf("List"),
                             {{PropertyIds::ID, id.toString()},
                              {PropertyIds::Text, title},
                              {PropertyIds::UseChildState, true},
                              {PropertyIds::Foldable, true},
                              {PropertyIds::Folded, true}});
    };

    // a field edits the value of its key in the list's object
    auto addField = [&](PageInfo& list, const juce::Identifier& listId, const juce::String& type,
                        const juce::Identifier& key, const juce::String& help, PageBase::DefaultProperties extra = {})
    {
        // ID and Text go to the front, and Value and Help to the end. addChild() writes the pairs
        // in order, so a later pair with the same key wins.
        extra.insert(extra.begin(), {{PropertyIds::ID, key.toString()}, {PropertyIds::Text, key.toString()}});
        extra.push_back({PropertyIds::Value, o->getProperty(listId).getProperty(key, "")});

        if (help.isNotEmpty())
            extra.push_back({PropertyIds::Help, help});

        list.addChild(type, creatorOf(type), extra);
    };

    const auto images = state->getAssetReferenceList(static_cast<int>(Asset::Type::Image));

    struct ProjectField
    {
        const char* type;
        const char* key;
        const char* help;
    };

    static const ProjectField projectFields[] = {
        {"TextInput", "Header", "This will be shown as big title at the top"},
        {"TextInput", "Subtitle", "This will be shown as small title below"},
        {"Choice", "Image", "The background image used for the dialog (will be scaled to fit the entire area)."},
        {"TextInput", "ProjectName",
         "Your project ID. If you're using some high level actions this must be the same as your plugin"},
        {"TextInput", "Company", "Your company ID"},
        {"TextInput", "Version", "The project version that can be queried with the ProjectInfo constants"},
        {"TextInput", "BinaryName",
         "The filename of the compiled executable (without the OS dependent file extension like `.exe`)."},
        {"Button", "UseGlobalAppData",
         "Whether to use the global app data or the user app data directory.  \n> This setting must be consistent "
         "with your project's setting in order to work correctly."},
        {"Choice", "Icon", "The image asset that should be used as icon"}};

    auto& project = addList(PropertyIds::Properties, "Project Properties");

    for (const auto& field : projectFields)
    {
        PageBase::DefaultProperties extra;

        // The header is the one project field that must not be empty. The two choices, Image and
        // Icon, both offer the image assets.
        if (juce::String(field.key) == "Header")
            extra.push_back({PropertyIds::Required, true});
        else if (juce::String(field.type) == "Choice")
            extra.push_back({PropertyIds::Items, images});

        addField(project, PropertyIds::Properties, field.type, field.key, field.help, extra);
    }

    auto& styling = addList(PropertyIds::LayoutData, "CSS Styling");

    if (auto* lo = o->getProperty(PropertyIds::LayoutData).getDynamicObject())
    {
        // Makes a field for each key that toVar() writes, so a new layout setting shows up as a
        // text field without a change here. A branch is needed only for another kind of editor.
        for (const auto& nv : lo->getProperties())
        {
            const auto& key = nv.name;

            if (key == PropertyIds::UseViewport)
                addField(styling, PropertyIds::LayoutData, "Button", key,
                         "Whether to put the content into a scrollable viewport or not (requires reload).");
            else if (key == PropertyIds::StyleSheet)
                addField(styling, PropertyIds::LayoutData, "Choice", key, {},
                         {{PropertyIds::Items, state->getAssetReferenceList(static_cast<int>(Asset::Type::CSS)) +
                                                   "None\nProperty Editor\nRawHTML\nDark\nBright\nModalPopup"}});
            else if (key == PropertyIds::Style)
                addField(styling, PropertyIds::LayoutData, "CodeEditor", key, {}, {{PropertyIds::Syntax, "CSS"}});
            else
                addField(styling, PropertyIds::LayoutData, "TextInput", key, {});
        }
    }

    auto& text = addList(PropertyIds::StyleData, "Text & Colour");

    // the link, code and table colours are left to the style sheet
    static const juce::StringArray hiddenKeys{"codeBgColour",        "linkBgColour",    "codeColour",   "linkColour",
                                              "tableHeaderBgColour", "tableLineColour", "tableBgColour"};

    if (auto* sd = o->getProperty(PropertyIds::StyleData).getDynamicObject())
    {
        for (const auto& nv : sd->getProperties())
        {
            const auto key = nv.name.toString();

            if (hiddenKeys.contains(key))
                continue;

            if (key.contains("Colour"))
                addField(text, PropertyIds::StyleData, "ColourChooser", nv.name, {});
            else if (key == "Font" || key == "BoldFont")
                addField(text, PropertyIds::StyleData, "TextInput", nv.name, {},
                         {{PropertyIds::Items, juce::Font::findAllTypefaceNames().joinIntoString("\n")}});
            else
                addField(text, PropertyIds::StyleData, "TextInput", nv.name, {});
        }
    }

    juce::Component::SafePointer<Dialog> safeThis(this);
    // This function is the page's custom check, so it calls checkGlobalState() itself. Calling
    // check() would run this function again without end.
    page.setCustomCheckFunction(
        [safeThis](PageBase* element, const juce::var& values)
        {
            if (safeThis == nullptr)
                return juce::Result::ok();

            // the fields write into the values first; their outcome is not the page's
            if (element != nullptr)
                element->checkGlobalState(values);

            auto& d = *safeThis;
            // Cloned again, so that further typing in the editor does not change the dialog before
            // the next check.
            d.properties = values.getProperty(PropertyIds::Properties, {}).clone();

            auto style = d.styleData;
            juce::WeakReference<State> weakState(d.state.get());
            style.fromJSON(values.getProperty(PropertyIds::StyleData, {}), [weakState](const juce::String& name)
                           { return weakState != nullptr ? weakState->loadFont(name) : juce::Font(13.0f); });
            d.setStyleData(style);
            // Style and layout are stored first, because applyStyle() reads the sheet name and the
            // extra code from the layout and resolves the sheets with the new variables.
            d.layout.fromVar(values.getProperty(PropertyIds::LayoutData, {}));
            d.applyStyle();
            d.resized();
            d.repaint();
            return juce::Result::ok();
        });
}

bool Dialog::isModalPageShown() const noexcept
{
    return modal != nullptr && modal->isOpen();
}

juce::Component* Dialog::getModalPopup() const noexcept
{
    // May return a popup that is already closed, as the object is kept after closing.
    // isModalPageShown() tells whether it is still open.
    return modal.get();
}

Dialog::PageBase* Dialog::getModalContent() const noexcept
{
    return modal != nullptr ? modal->getContent() : nullptr;
}

//==============================================================================

void Dialog::runFinishCallback(int kind)
{
    // Kind 3 from another thread is posted to the message thread and comes back as kind 2. Other
    // kinds run at once on the calling thread.
    if (kind == 3 && !juce::MessageManager::existsAndIsCurrentThread())
    {
        SafeAsyncCall::callAsyncIfAlive(*this, [](Dialog& d) { d.runFinishCallback(2); });
        return;
    }

    // the callback may delete this dialog
    if (auto f = std::move(finishCallback))
    {
        // The function has been moved to a local before the call, so it stays alive if it deletes
        // the dialog. Emptying the member makes a second finish do nothing, and no member may be
        // touched after the call.
        finishCallback = {};
        f();
    }
}

void Dialog::registerContentType(const juce::Identifier& type, ContentCreator f)
{
    // Adding a type twice does not replace it: createContentForType() takes the first entry with a
    // usable function.
    contentTypes.emplace_back(type, std::move(f));
}

PlaceholderContentBase* Dialog::createContentForType(const juce::var& obj)
{
    const juce::String type = obj.getProperty("ContentType", "").toString();

    for (const auto& [id, f] : contentTypes)
        if (id.toString() == type && f)
            return f(*this, obj);

    return nullptr;
}

juce::String Dialog::getStringFromModalInput(const juce::String& title, const juce::String& initialText)
{
    return DialogPresenter::getCurrent().askForText(title, {}, initialText);
}

juce::String Dialog::getGlobalStateKeys() const
{
    juce::String s;

    // Each name ends with a line break, the last one too. A state that is not an object gives an
    // empty text.
    if (auto* o = state->globalState.getDynamicObject())
        for (const auto& nv : o->getProperties())
            s << nv.name.toString() << "\n";

    return s;
}

void Dialog::setProjectProperty(const juce::Identifier& id, const juce::var& v)
{
    if (auto* o = properties.getDynamicObject())
        o->setProperty(id, v);
}

juce::var Dialog::getGlobalValue(juce::Component* c, const juce::Identifier& id, const juce::var& defaultValue)
{
    auto* d = dynamic_cast<Dialog*>(c);

    if (d == nullptr && c != nullptr)
        d = c->findParentComponentOfClass<Dialog>();

    if (d == nullptr)
        return defaultValue;

    const auto& gs = d->state->globalState;

    // A null id asks for the whole state object, not for a property.
    if (id.isNull())
        return gs;

    // The test for the key comes first so that a stored empty value is returned as it is. The
    // default is for keys that do not exist.
    return gs.getDynamicObject() != nullptr && gs.hasProperty(id) ? gs.getProperty(id, {}) : defaultValue;
}

// Returns the value under the id and creates an empty object there if the key is missing. A null
// id, or a parent that is not an object, gives the parent back.
juce::var Dialog::getOrCreateChildObject(const juce::var& obj, const juce::Identifier& id)
{
    if (id.isNull())
        return obj;

    auto* o = obj.getDynamicObject();

    if (o == nullptr)
        return obj;

    if (o->hasProperty(id))
        return o->getProperty(id);

    // The returned var and the stored one share the object, so what the caller writes into it
    // lands in the parent.
    juce::var child(new juce::DynamicObject());
    o->setProperty(id, child);
    return child;
}

juce::var Dialog::exportAsJSON() const
{
    auto style = styleData.toJSON(true);

    if (auto* so = style.getDynamicObject())
    {
        // Both names are read before the loop, since the loop overwrites these entries and later
        // assets must still be compared with the font names.
        const auto fontName = so->getProperty("Font").toString();
        const auto boldName = so->getProperty("BoldFont").toString();

        for (auto* a : state->assets)
        {
            if (a->type != static_cast<int>(Asset::Type::Font))
                continue;

            const auto name = a->toFont().getTypefaceName();

            // A font that comes from an asset is written as a reference: with the id "main" the
            // entry becomes "${main}". Fonts without a matching asset keep their name.
            if (name == fontName)
                so->setProperty("Font", "${" + a->id + "}");

            if (name == boldName)
                so->setProperty("BoldFont", "${" + a->id + "}");
        }
    }

    juce::Array<juce::var> assetList;

    for (auto* a : state->assets)
        assetList.add(a->toJSON(true, state->currentRootDirectory));

    auto* o = new juce::DynamicObject();
    o->setProperty("StyleData", style);
    o->setProperty("Properties", properties);
    o->setProperty("LayoutData", layout.toVar());
    o->setProperty("GlobalState", state->globalState);
    o->setProperty("Children", pageData);
    o->setProperty("Assets", assetList);

    // The clone is deep. Removing the handlers from it leaves the running dialog's pages as they
    // are.
    auto copy = juce::var(o).clone();
    removeOnValue(copy);
    return copy;
}

//==============================================================================

void Dialog::paint(juce::Graphics& g)
{
    // A sheet without a body rule shows as solid red.
    if (auto body = css.getForSelector(simple_css::Selector(simple_css::ElementType::Body)))
    {
        simple_css::Renderer r(this, &stateWatcher);
        r.drawBackground(g, getLocalBounds().toFloat(), body);
    }
    else
        g.fillAll(juce::Colour(0xffff0000));
}

void Dialog::resized()
{
    // Comes first because the popup below takes its bounds from the body that is laid out here.
    HeaderContentFooter::resized();

    // the veil covers the whole body, laid out by its own sheet inside
    if (modal != nullptr)
    {
        modal->setBounds(getBody().getLocalBounds());
        // Called by hand, as setBounds() calls resized() only when the size changes, and a newly
        // filled popup may already have the right size.
        modal->resized();
    }
}

//==============================================================================

Dialog::DialogDataProvider::DialogDataProvider(Dialog& d) : dialog(&d) {}

// The url alone picks the font; the first argument is ignored.
juce::Font Dialog::DialogDataProvider::loadFont(const juce::String&, const juce::String& url)
{
    if (dialog == nullptr)
        return juce::Font(13.0f);

    return dialog->getState().loadFont(url);
}

juce::String Dialog::DialogDataProvider::importStyleSheet(const juce::String& url)
{
    // an imported sheet is read from its file again when it has one
    return dialog != nullptr ? dialog->getState().loadText(url, true) : juce::String();
}

juce::Image Dialog::DialogDataProvider::loadImage(const juce::String& url)
{
    return dialog != nullptr ? dialog->getState().loadImage(url) : juce::Image();
}

Dialog::TabTraverser::TabTraverser(Dialog& d) : dialog(d) {}

namespace
{

// Disabled components are left out, which keeps a switched-off Next button from taking the focus.
bool wantsTabFocus(const juce::Component* c)
{
    return c->getWantsKeyboardFocus() && c->isEnabled();
}

} // namespace

// Collects in the order of the same walk that getNextComponent() makes, so the two agree on the
// order. Returning false keeps the walk going to the end.
std::vector<juce::Component*> Dialog::TabTraverser::getAllComponents(juce::Component* parent)
{
    std::vector<juce::Component*> list;

    callRecursive<juce::Component>(parent,
                                   [&](juce::Component* c)
                                   {
                                       if (wantsTabFocus(c))
                                           list.push_back(c);

                                       return false;
                                   });
    return list;
}

juce::Component* Dialog::TabTraverser::getDefaultComponent(juce::Component*)
{
    // Focus starts on the dialog whatever parent is asked for, so that its keyPressed() gets F5,
    // Enter and Escape.
    return &dialog;
}

// Walks the whole dialog and returns the first focusable component after the current one. With A,
// a disabled B and C, the successor of A is C. After the last one, or if the current one is not in
// the dialog, the result is null.
juce::Component* Dialog::TabTraverser::getNextComponent(juce::Component* current)
{
    juce::Component* next = nullptr;
    bool passed = false;

    callRecursive<juce::Component>(&dialog,
                                   [&](juce::Component* c)
                                   {
                                       if (passed && wantsTabFocus(c))
                                       {
                                           next = c;
                                           return true;
                                       }

                                       // Set after the test above, so that the current component
                                       // is not returned as its own successor.
                                       passed = passed || c == current;
                                       return false;
                                   });
    return next;
}

juce::Component* Dialog::TabTraverser::getPreviousComponent(juce::Component*)
{
    return nullptr;
}

//==============================================================================

Dialog::PageBase* Dialog::PageInfo::create(Dialog& d, int width) const
{
    // Callers have to expect null. The component returned otherwise belongs to them, and they put
    // it into a unique_ptr.
    if (!creator)
        return nullptr;

    auto* p = creator(d, width, data);

    if (p == nullptr)
        return nullptr;

    // The constructor has already taken the global state, so this is needed just for a record with
    // values of its own.
    if (!useGlobalStateObject && stateObject.getDynamicObject() != nullptr)
        p->setStateObject(stateObject);

    // A check that the element has set for itself goes before the one in the record.
    if (!p->hasCustomCheckFunction() && customCheck)
        p->setCustomCheckFunction(customCheck);

    // Child records matter for containers only; other elements ignore them.
    if (auto* c = dynamic_cast<factory::Container*>(p))
        for (auto* ci : childInfos)
            c->addStaticChild(ci);

    return p;
}

// Gives a reference into the object and creates a missing key as undefined. Use it at once, since
// adding another key can move the stored values. If the data is not an object, the reference is to
// a shared dummy that is reset on each call, so writes to it are lost.
juce::var& Dialog::PageInfo::operator[](const juce::Identifier& id)
{
    auto* o = data.getDynamicObject();

    if (o == nullptr)
    {
        static juce::var nothing;
        nothing = juce::var();
        return nothing;
    }

    if (!o->hasProperty(id))
        o->setProperty(id, juce::var::undefined());

    return *o->getProperties().getVarPointer(id);
}

// Searches depth first, starting with this record itself. If the ID is not found the result is
// this record, not an error.
Dialog::PageInfo& Dialog::PageInfo::getChildRecursive(const juce::String& childId)
{
    std::function<PageInfo*(PageInfo&)> find = [&](PageInfo& info) -> PageInfo*
    {
        if (info.data.getProperty("ID", "").toString() == childId)
            return &info;

        for (auto* c : info.childInfos)
            if (auto* r = find(*c))
                return r;

        return nullptr;
    };

    auto* r = find(*this);
    return r != nullptr ? *r : *this;
}

// The type is written first and the pairs after it in order, so a later pair replaces an earlier
// one with the same key. This record owns the child, and the returned reference lasts as long as
// the child stays in childInfos.
Dialog::PageInfo& Dialog::PageInfo::addChild(const juce::String& type, CreateFunction f,
                                             const std::vector<std::pair<juce::Identifier, juce::var>>& props)
{
    Ptr child = new PageInfo();
    child->data = juce::var(new juce::DynamicObject());
    child->data.getDynamicObject()->setProperty("Type", type);
    child->creator = std::move(f);

    for (const auto& [pid, v] : props)
        child->data.getDynamicObject()->setProperty(pid, v);

    childInfos.add(child);
    return *child;
}

void Dialog::PageInfo::setStateObject(const juce::var& v)
{
    stateObject = v;
    // Without this, create() would pass over the object that was just set.
    useGlobalStateObject = false;
}

//==============================================================================

Dialog::PageBase::HelpButton::HelpButton(const juce::String& helpText, PathFactory& icons)
    : juce::ShapeButton("help", juce::Colour(0xFF999999), juce::Colour(0xFFAAAAAA), juce::Colour(0xFFBBBBBB)),
      help(helpText)
{
    setShape(icons.createPath("help"), false, true, false);
    // Keeps the button out of the Tab order, as the traverser asks for this flag.
    setWantsKeyboardFocus(false);
    setTooltip(helpText);
}

Dialog::PageBase::ModalHelp::ModalHelp(const juce::String& text, PageBase& o)
    : FlexboxComponent(simple_css::Selector(simple_css::SelectorType::Class, "help-popup")),
      closeButton("close", nullptr, o.rootDialog), owner(&o)
{
    simple_css::writeSelectorsToProperties(display, {".help-text"});
    simple_css::writeSelectorsToProperties(closeButton, {".help-close"});
    display.getProperties().set("inline-style", "width: 100%;");
    display.setResizeToFit(true);

    const int width = juce::jmax(o.getWidth() + 20, MinWidth);
    // The width is fixed before the text is set, because the height that fits the text depends on
    // it.
    display.setSize(width, 0);
    display.setText(text);

    addFlexItem(display);
    addFlexItem(closeButton);

    // the close button's click closes this popup: the toggle runs after the click
    closeButton.onClick = [this]
    {
        juce::MessageManager::callAsync(
            [p = owner]
            {
                // The help is open at this point, so showHelp() closes it, whatever the text. The
                // owner turns null if the element has gone before the message arrives.
                if (p != nullptr)
                    p->showHelp({});
            });
    };

    if (auto* root = simple_css::CSSRootComponent::find(&o))
        setCSS(root->css);

    // Sized in two steps, with the style sheet set before: the width comes first, so that the
    // height can be worked out for it.
    setSize(width, 0);
    setSize(width, juce::roundToInt(getAutoHeightForWidth(static_cast<float>(width))));
}

Dialog::PageBase::ModalHelp::~ModalHelp() = default;

Dialog::PageBase::DefaultProperties Dialog::PageBase::getTextElementDefaults()
{
    return {{PropertyIds::Text, "### funkyNode"}};
}

// The selector is the ID, or div for an element without one. The values start as the dialog's
// global state; PageInfo::create() replaces them only after construction, so constructors of
// derived elements do not see an element's own values object yet.
Dialog::PageBase::PageBase(Dialog& d, int width, const juce::var& obj)
    : FlexboxComponent(obj.getProperty("ID", "").toString().isNotEmpty()
                           ? simple_css::Selector(simple_css::SelectorType::ID, obj.getProperty("ID", "").toString())
                           : simple_css::Selector(simple_css::ElementType::Div)),
      rootDialog(d), stateObject(d.getState().globalState), infoObject(obj)
{
    juce::ignoreUnused(width);
    // Undefined marks an element without an initial value, and postInit() writes nothing for it.
    initValue = juce::var::undefined();
    updateStyleSheetInfo(false);

    const auto help = obj.getProperty("Help", "").toString();

    if (help.isNotEmpty())
    {
        helpButton = std::make_unique<HelpButton>(help, d);
        addFlexItem(*helpButton);
        simple_css::writeSelectorsToProperties(*helpButton, {".help-button"});
        simple_css::writeInlineStyleDefault(*helpButton, "order: 1000; height: 24px; width: 32px;");
        helpButton->onClick = [this]
        {
            // Asks the element that holds the button at the time of the click, which need not be
            // the one that created it if the button has been moved.
            if (auto* p = helpButton->findParentComponentOfClass<PageBase>())
                p->showHelp(helpButton->help);
        };
    }

    if (auto* o = obj.getDynamicObject(); o != nullptr && o->hasProperty("Value"))
        initValue = o->getProperty("Value");

    const auto idText = obj.getProperty("ID", "").toString();

    if (idText.isNotEmpty())
        id = juce::Identifier(idText);
}

Dialog::PageBase::~PageBase()
{
    // The help popup is a child of the top-level component and not of this element, so it has to
    // be taken out there before it is deleted.
    if (modalHelp != nullptr && modalHelp->getParentComponent() != nullptr)
        modalHelp->getParentComponent()->removeChildComponent(modalHelp.get());

    rootDialog.removeRefreshedElement(*this);
    masterReference.clear();
}

// Second stage of setting up, run once the element has its parents, and again whenever a property
// change asks for it. Elements in a popup are not entered for refreshes.
void Dialog::PageBase::postInit()
{
    if (findParentComponentOfClass<ModalPopup>() == nullptr)
    {
        rootDialog.addRefreshedElement(*this);
        refreshElement();
    }

    updateStyleSheetInfo(false);

    if (!initValue.isUndefined() && !initValue.isVoid())
    {
        writeState(initValue);
        // The initial value is used up here. A later postInit() on the same component would
        // otherwise overwrite what the user has entered.
        initValue = juce::var::undefined();
    }
}

void Dialog::PageBase::setCustomCheckFunction(CustomCheckFunction f)
{
    // The first function stays and later ones are ignored.
    if (!customCheck)
        customCheck = std::move(f);
}

bool Dialog::PageBase::isCurrentErrorElement() const
{
    return rootDialog.isCurrentErrorElement(this);
}

juce::Result Dialog::PageBase::check(const juce::var& obj)
{
    // The custom check runs first, and if it fails checkGlobalState() is not reached. This element
    // is then marked even if another one was marked before.
    if (customCheck)
    {
        const auto r = customCheck(this, obj);

        if (r.failed())
        {
            rootDialog.setCurrentErrorElement(this);
            return r;
        }
    }

    const auto r = checkGlobalState(obj);

    // A nested element that failed has already marked itself during checkGlobalState(). Its mark
    // is kept, so the error shows at the field and not at the container around it. Callers clear
    // the old mark before they check.
    if (r.failed() && rootDialog.getCurrentErrorElement() == nullptr)
        rootDialog.setCurrentErrorElement(this);

    return r;
}

// Copies the Class and Style entries to the component, comparing hashes of the texts so that
// repeated calls do no work. With force both are written again regardless.
void Dialog::PageBase::updateStyleSheetInfo(bool force)
{
    juce::Component* target = this;

    // A wrapper is not styled itself; its first child takes the classes and the style. Without a
    // child there is nothing to do yet.
    if (isInvisibleWrapperMode())
        target = getNumChildComponents() > 0 ? getChildComponent(0) : nullptr;

    if (target == nullptr)
        return;

    // Both hashes at 0 mean that nothing has been applied so far. That first pass happens while
    // the page is being built, and refreshCurrentPage() ends with an update of its own.
    const bool first = classHash == 0 && styleHash == 0;
    bool changed = false;

    const auto classText = infoObject.getProperty("Class", "").toString();
    // Empty text counts as 0, the same as the starting value, so an element without classes does
    // not count as changed.
    const int newClassHash = classText.isEmpty() ? 0 : classText.hashCode();

    if (newClassHash != classHash || force)
    {
        classHash = newClassHash;
        changed = true;

        juce::StringArray classes = juce::StringArray::fromTokens(classText, " ", "");
        classes.removeEmptyStrings();

        for (auto& c : classes)
            if (!c.startsWithChar('.'))
                c = "." + c;

        // the element keeps its id or type selector in front of the classes
        classes.insert(0, getSelector().toString());
        simple_css::writeSelectorsToProperties(*target, classes);
    }

    const auto styleText = infoObject.getProperty("Style", "").toString();
    const int newStyleHash = styleText.isEmpty() ? 0 : styleText.hashCode();

    if (newStyleHash != styleHash || force)
    {
        styleHash = newStyleHash;
        changed = true;
        target->getProperties().set("inline-style", styleText);

        if (auto* root = simple_css::CSSRootComponent::find(target))
            root->css.clearCache(target);
    }

    if (changed && !first)
    {
        if (auto* root = simple_css::CSSRootComponent::find(this))
        {
            // Rules can depend on the classes of a parent, so the cached results of everything
            // inside are dropped along with the element's own.
            callRecursive<juce::Component>(this,
                                           [root](juce::Component* c)
                                           {
                                               root->css.clearCache(c);
                                               return false;
                                           });
        }

        // This update covers the whole dialog, so it is left out while containers are being
        // rebuilt.
        if (!rootDialog.rebuildingContainers)
        {
            rootDialog.css.setAnimator(&rootDialog.animator);
            rootDialog.update(rootDialog.css);
        }
    }
}

// Moves the inline style from a component to its direct children and does not copy it, so margins
// and sizes do not count twice. An empty style leaves the children's own styles alone.
void Dialog::PageBase::forwardInlineStyleToChildren(juce::Component& c)
{
    const auto style = c.getProperties()["inline-style"].toString();

    if (style.isEmpty())
        return;

    auto* root = simple_css::CSSRootComponent::find(&c);

    for (auto* child : c.getChildren())
    {
        child->getProperties().set("inline-style", style);

        if (root != nullptr)
            root->css.clearCache(child);
    }

    c.getProperties().set("inline-style", "");

    if (root != nullptr)
        root->css.clearCache(&c);
}

// Redoes as little as the property needs, from this element up to the whole page. A scope without
// a case gives false, so the caller knows that nothing was done.
bool Dialog::PageBase::applyPropertyChange(const juce::Identifier& pid)
{
    switch (PropertyIds::getUpdateScope(pid))
    {
    case UpdateScope::Element:
        postInit();
        resized();
        repaint();
        return true;
    case UpdateScope::Parent:
        if (auto* p = findParentComponentOfClass<PageBase>())
            p->postInit();
        return true;
    case UpdateScope::Container:
        if (auto* c = findParentComponentOfClass<factory::Container>())
            c->applyChildVisibility();
        return true;
    case UpdateScope::Style:
        updateStyleSheetInfo(true);
        rootDialog.css.clearCache(this);
        return true;
    // Rebuilds the page and with it, usually, this element, so nothing of it may be used after
    // this.
    case UpdateScope::Dialog:
        if (auto* d = findParentComponentOfClass<Dialog>())
            d->refreshCurrentPage();
        else
            rootDialog.refreshCurrentPage();
        return true;
    }

    return false;
}

simple_css::FlexboxComponent::ChildVisibility Dialog::PageBase::getVisibilityState() const
{
    const auto v = infoObject.getProperty("Visibility", "").toString();

    if (v == "Default")
        return {false, false, false};

    if (v == "Hidden")
        return {false, true, false};

    if (v == "Placeholder")
        return {false, true, true};

    // The first flag is set when there is no entry or an unknown one, which is different from an
    // explicit "Default".
    return {true, false, false};
}

// Reads from the element's values object, which is the global state only if it has not been given
// another one, as in a popup with its own values.
juce::var Dialog::PageBase::getValueFromGlobalState(juce::var defaultValue) const
{
    if (id.isNull() || stateObject.getDynamicObject() == nullptr || !stateObject.hasProperty(id))
        return defaultValue;

    return stateObject.getProperty(id, defaultValue);
}

juce::String Dialog::PageBase::getValueAsText() const
{
    const auto t = getValueFromGlobalState("").toString();
    // A value such as "${readme}" is a reference, and the text it points to is returned. Other
    // values are returned as they are.
    return t.startsWith("${") ? rootDialog.getState().loadText(t, true) : t;
}

// Stores a value as an undo step of its own. Without an ID or a values object there is no place to
// write to and the call does nothing.
void Dialog::PageBase::writeState(const juce::var& v)
{
    if (id.isNull() || stateObject.getDynamicObject() == nullptr)
        return;

    // An unchanged value makes no undo step and no log line. The test for the key comes first, so
    // that an empty value can still create a missing one.
    if (stateObject.hasProperty(id) && stateObject.getProperty(id, {}) == v)
        return;

    auto& s = rootDialog.getState();

    // Only writes to the global state are logged, not those to a popup's or a list's own values.
    if (stateObject.getDynamicObject() == s.globalState.getDynamicObject())
        s.logMessage(MessageType::ValueChange, "state." + id.toString() + " = " + juce::JSON::toString(v, true, 15));

    rootDialog.getUndoManager().beginNewTransaction();
    // The undo manager takes over the action. Undefined is stored as an empty value, since
    // undefined is used here to say that there is no value.
    rootDialog.getUndoManager().perform(new UndoableVarAction(stateObject, id, v.isUndefined() ? juce::var() : v));
}

juce::var Dialog::PageBase::getPropertyFromInfoObject(const juce::Identifier& pid) const
{
    return infoObject.getProperty(pid, "");
}

juce::String Dialog::PageBase::getStringFromInfoObject(const juce::Identifier& pid) const
{
    // With 3 stored under "count", the text "Step $count" becomes "Step 3". Names that are not in
    // the state stay in the text as written.
    auto text = infoObject.getProperty(pid, "").toString();

    // "$name" reads the global state value of that name
    if (auto* gs = rootDialog.getState().globalState.getDynamicObject(); gs != nullptr && text.containsChar('$'))
        for (const auto& nv : gs->getProperties())
            text = text.replace("$" + nv.name.toString(), nv.value.toString());

    return text;
}

Asset::Ptr Dialog::PageBase::getAsset(const juce::Identifier& pid) const
{
    return rootDialog.getState().getAssetReference(infoObject, pid);
}

// Takes an array or a text with one item to a line. Items are trimmed, outer quotes go and empty
// ones are dropped: a quoted A, a blank line and B give A and B.
juce::StringArray Dialog::PageBase::getItems() const
{
    const auto items = infoObject.getProperty("Items", {});
    juce::StringArray list;

    if (const auto* a = items.getArray())
        for (const auto& e : *a)
            list.add(e.toString().trim().unquoted());
    else
        for (const auto& line : juce::StringArray::fromLines(items.toString()))
            list.add(line.trim().unquoted());

    list.removeEmptyStrings();
    return list;
}

void Dialog::PageBase::closeHelp()
{
    if (modalHelp == nullptr)
        return;

    if (auto* p = modalHelp->getParentComponent())
        p->removeChildComponent(modalHelp.get());

    modalHelp = nullptr;
}

// Works as a switch: if this element's help is open, the call closes it and ignores the text.
// Otherwise the help of all other elements in the window is closed first, so one popup shows at a
// time. An empty text does no more than that.
void Dialog::PageBase::showHelp(const juce::String& text)
{
    if (modalHelp != nullptr)
    {
        closeHelp();
        return;
    }

    juce::Component* root = getTopLevelComponent();

    callRecursive<PageBase>(root,
                            [](PageBase* p)
                            {
                                p->closeHelp();
                                return false;
                            });

    if (text.isEmpty() || root == nullptr)
        return;

    modalHelp = std::make_unique<ModalHelp>(text, *this);
    // Placed in the top-level component so that a scrolled page or a small container cannot cut it
    // off.
    root->addAndMakeVisible(*modalHelp);
    modalHelp->setAlwaysOnTop(true);
    modalHelp->toFront(false);

    const int w = modalHelp->getWidth();
    const int h = modalHelp->getHeight();
    const auto a = root->getLocalArea(this, getLocalBounds());
    const auto rb = root->getLocalBounds();

    // Centred under the element: for x 100 and width 200, a popup of 400 starts at 100 + (200 -
    // 400) / 2 = 0. Its top lies 6 pixels above the element's lower edge.
    int left = a.getX() + (a.getWidth() - w) / 2;
    int top = a.getBottom() - 6;
    left = juce::jmax(rb.getX(), juce::jmin(left, rb.getRight() - w));
    // The lower limit is applied last. With a root of height 600 and a popup of 150, a top of 584
    // moves up to 450, while a popup taller than the root starts at the root's top.
    top = juce::jmax(rb.getY(), juce::jmin(top, rb.getBottom() - h));
    modalHelp->setBounds(left, top, juce::jmin(w, rb.getWidth()), juce::jmin(h, rb.getHeight()));
    juce::Desktop::getInstance().getAnimator().fadeIn(modalHelp.get(), 200);
}

void Dialog::PageBase::callOnValueChange(const juce::String& eventType, juce::DynamicObject* elementHandle)
{
    // The hook is set on a side-tab editor. There each change is checked right away, and the hook
    // then lets the edited dialog rebuild its page.
    if (rootDialog.valueChangeHook)
    {
        if (customCheck)
        {
            // Gets the element's own value here, whereas check() passes on the values object it
            // was given.
            const auto r = customCheck(this, getValueFromGlobalState());

            if (r.failed())
            {
                showHelp(r.getErrorMessage());
                rootDialog.setCurrentErrorElement(this);
            }
            else
                rootDialog.setCurrentErrorElement(nullptr);
        }

        rootDialog.valueChangeHook();
    }

    // inside an editing host the scripts run on the state of the side tab
    auto* sideTab = findParentComponentOfClass<ComponentWithSideTab>();
    auto* sideState = sideTab != nullptr ? sideTab->getSideTabState() : nullptr;
    auto& s = sideState != nullptr ? *sideState : rootDialog.getState();
    const auto code = infoObject.getProperty("Code", "").toString();

    if (code.startsWith("{BIND::"))
    {
        // The code "{BIND::onSave}" gives the name "onSave". Such an element calls the native
        // function with its id and value, and neither the script engine nor the listeners are
        // used.
        const auto name = code.fromFirstOccurrenceOf("{BIND::", false, false).upToLastOccurrenceOf("}", false, false);

        if (name.isNotEmpty())
        {
            juce::var args[2] = {id.toString(), getValueFromGlobalState(juce::var::undefined())};
            s.callNativeFunction(name, juce::var::NativeFunctionArgs(s.globalState, args, 2));
        }

        return;
    }

    // Leaves before the lock is taken and the engine is asked for, as there is nothing to run.
    if (code.trim().isEmpty() && elementListeners.isEmpty())
        return;

    // Held to the end, because "this" is one shared entry of the engine and must not change while
    // the code and the listeners run.
    const juce::ScopedLock engineLock(s.getJavascriptEngineLock());
    auto* e = s.getJavascriptEngine();
    engine = e;

    if (e == nullptr)
        return;

    // the element a script already holds for this definition, else a new one
    juce::var element(elementHandle);

    // Reusing the element that a script has created keeps what the script stored on it. A new one
    // is made if there is none.
    if (element.getDynamicObject() == nullptr)
        if (auto* dom = dynamic_cast<Dom*>(e->getRootObjectProperties()["document"].getDynamicObject()))
            element = dom->findCreatedElement(infoObject);

    if (element.getDynamicObject() == nullptr)
        element = new Element(s, infoObject);

    e->registerNativeObject("this", element.getDynamicObject());

    // a script may rebuild the page that holds this element
    const juce::WeakReference<PageBase> self(this);
    // Copied because a listener may change the list or delete this element while the loop runs.
    const auto listeners = elementListeners;
    auto result = juce::Result::ok();

    // The element's own code runs for each event type; just the listeners are picked by type.
    if (code.trim().isNotEmpty())
        result = e->execute(code);

    for (const auto& [type, f] : listeners)
    {
        // An error or the loss of this element ends the round, and the remaining listeners are not
        // called.
        if (result.failed() || self == nullptr)
            break;

        if (type == eventType)
            e->callFunctionObject(element.getDynamicObject(), f, juce::var::NativeFunctionArgs(element, nullptr, 0),
                                  &result);
    }

    if (result.failed() && self != nullptr)
    {
        rootDialog.setCurrentErrorElement(this);
        showHelp(result.getErrorMessage());
    }

    // Uses the local pointer, since this element may be gone by now. Later scripts then no longer
    // see it as "this".
    e->registerNativeObject("this", nullptr);
}

void Dialog::PageBase::deleteFromParent()
{
    // The empty value is what sets this apart from duplicateInParent() in the shared path.
    editInParent(juce::var());
}

void Dialog::PageBase::duplicateInParent()
{
    // A deep copy, so the two entries do not share an object and indexOf() can tell them apart.
    // The copy keeps the ID.
    editInParent(infoObject.clone());
}

void Dialog::PageBase::editInParent(const juce::var& newValue)
{
    auto* c = findParentComponentOfClass<factory::Container>();

    if (c == nullptr)
        return;

    // The var shares the array of the container's definition, so the action below changes the
    // document itself.
    const auto children = c->getInfoObject().getProperty("Children", {});

    if (const auto* a = children.getArray())
    {
        // Objects are equal here only if they are the same one, so the entry found is this
        // element's own and not a twin with equal properties.
        const int index = a->indexOf(infoObject);

        if (index >= 0)
        {
            rootDialog.getUndoManager().beginNewTransaction();
            rootDialog.getUndoManager().perform(new UndoableVarAction(children, index, newValue));
        }
    }

    // Comes last because the rebuild can delete this element.
    rootDialog.refreshCurrentPage();
}

void Dialog::PageBase::parseCommaList(juce::var& target, const juce::String& text)
{
    juce::Array<juce::var> list;

    // Empty pieces between commas are kept: "a, b,,c" gives a, b, an empty text and c. An empty
    // text gives an empty list.
    for (const auto& piece : juce::StringArray::fromTokens(text, ",", ""))
        list.add(piece.trim());

    target = list;
}

// Turns an item list into the line form that getItems() reads. The line break after the last item
// does no harm there, as empty lines are dropped.
juce::String Dialog::PageBase::joinItemLines(const juce::var& v)
{
    if (const auto* a = v.getArray())
    {
        juce::String s;

        for (const auto& e : *a)
            s << e.toString() << "\n";

        return s;
    }

    return v.toString();
}

} // namespace runa::multipage
