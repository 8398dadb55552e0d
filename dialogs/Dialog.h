#pragma once

#include "core/gui/PathFactory.h"
#include "css/HeaderContentFooter.h"
#include "dialogs/Asset.h"
#include "dialogs/RadioGroups.h"
#include "markdown/MarkdownStyle.h"
#include "markdown/SimpleMarkdownDisplay.h"
#include "ui/laf/RunaShapeButton.h"

#include <list>
#include <unordered_map>

namespace runa::multipage
{

class PlaceholderContentBase;

/** A dialog of pages built from a document {"Properties", "LayoutData",
    "StyleData", "Children"}: a styled header (title, subtitle, progress),
    the current page and a footer with Cancel, Previous and Next. The values
    live in the state, which survives rebuilds of the dialog. */
class Dialog : public simple_css::HeaderContentFooter, public PathFactory, public juce::ScrollBar::Listener
{
public:
    /** The "LayoutData" object. */
    struct LayoutSettings
    {
        int dialogWidth = 800;
        int dialogHeight = 600;
        bool confirmClose = true;
        juce::String styleSheet = "Dark";
        juce::String style;
        juce::String closeMessage = "Do you want to close this popup?";
        bool useViewport = true;

        juce::var toVar() const;

        /** Reads each key with the current value as default. */
        void fromVar(const juce::var& v);

        /** The dialog's size centred in the area, or the area when both sizes are 0. */
        juce::Rectangle<int> getCentredBounds(juce::Rectangle<int> area) const;
    };

    class PageBase;

    /** The description a page or element is built from. */
    class PageInfo : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<PageInfo>;
        using List = juce::ReferenceCountedArray<PageInfo>;
        using CreateFunction = std::function<PageBase*(Dialog&, int, const juce::var&)>;
        using CustomCheckFunction = std::function<juce::Result(PageBase*, const juce::var&)>;

        /** A new element (caller owns), or none without a creator. */
        PageBase* create(Dialog& d, int width) const;

        /** The property of the data, created as undefined when missing. */
        juce::var& operator[](const juce::Identifier& id);

        /** This info or the first child info (depth first) with that "ID". */
        PageInfo& getChildRecursive(const juce::String& id);

        /** A new info of the element type T (Button, Choice, CodeEditor,
            ColourChooser, List, MarkdownText, TextInput): its data holds only
            "Type", its creator makes a T. For parts built in code rather than
            from a document. */
        template <typename T>
        static Ptr createInfo()
        {
            Ptr info = new PageInfo();
            auto* o = new juce::DynamicObject();
            o->setProperty("Type", T::getStaticId().toString());
            info->data = juce::var(o);
            info->creator = [](Dialog& d, int w, const juce::var& obj) -> PageBase* { return new T(d, w, obj); };
            return info;
        }

        /** Appends a child of the type built by f, with the properties set. */
        PageInfo& addChild(const juce::String& type, CreateFunction f,
                           const std::vector<std::pair<juce::Identifier, juce::var>>& properties = {});

        void setCustomCheckFunction(CustomCheckFunction f) { customCheck = std::move(f); }
        void setStateObject(const juce::var& v);
        void setCreator(CreateFunction f) { creator = std::move(f); }
        bool hasCreator() const { return static_cast<bool>(creator); }

        bool useGlobalStateObject = false;
        juce::var stateObject;
        juce::var data;
        CreateFunction creator;
        List childInfos;
        CustomCheckFunction customCheck;
    };

    /** One page or element built from its info object: a flex box bound to
        a state object by its "ID". */
    class PageBase : public simple_css::FlexboxComponent
    {
    public:
        using CustomCheckFunction = PageInfo::CustomCheckFunction;

        /** The help button of an element with "Help". */
        class HelpButton : public juce::ShapeButton
        {
        public:
            HelpButton(const juce::String& helpText, PathFactory& icons);
            juce::String help;
        };

        /** The popup that shows a help or error text for one element as
            markdown, styled by the dialog's style sheet. */
        class ModalHelp : public simple_css::FlexboxComponent
        {
        public:
            static constexpr int MinWidth = 400;

            ModalHelp(const juce::String& text, PageBase& owner);
            ~ModalHelp() override;

            SimpleMarkdownDisplay display;
            RunaShapeButton closeButton;

        private:
            juce::Component::SafePointer<PageBase> owner;
        };

        PageBase(Dialog& rootDialog, int width, const juce::var& infoObject);
        ~PageBase() override;

        /** Builds the element from its info object again; element types run
            this base first. */
        virtual void postInit();

        using DefaultProperties = std::vector<std::pair<juce::Identifier, juce::var>>;

        /** The properties, in order, written into the object of a new
            element of this type. */
        virtual DefaultProperties getDefaultProperties() const { return {}; }

        /** The defaults of the elements that show a text. */
        static DefaultProperties getTextElementDefaults();

        /** The object the value lives in (setValueObject). */
        virtual void setStateObject(const juce::var& v) { stateObject = v; }

        virtual void clearInitValue() { initValue = juce::var::undefined(); }

        /** Whether the element keeps the dialog on its page. */
        virtual bool blocksNavigation() const { return false; }

        /** Validates and commits the element's value. */
        virtual juce::Result checkGlobalState(const juce::var& stateObject) = 0;

        /** Called for every refresh message of the dialog. */
        virtual void refreshElement() { repaint(); }

        /** Reads the value again from the state object. */
        virtual void loadValue() {}

        /** Every element below this one, depth first. */
        virtual void forEachChild(const std::function<void(PageBase&)>&) {}

        /** The custom check, then checkGlobalState; the deepest failing
            element marks itself. */
        juce::Result check(const juce::var& stateObject);
        juce::Result check() { return check(getValueObject()); }

        /** Sets the check only when none is set. */
        void setCustomCheckFunction(CustomCheckFunction f);
        void clearCustomCheckFunction() { customCheck = {}; }
        bool hasCustomCheckFunction() const { return static_cast<bool>(customCheck); }
        bool isCurrentErrorElement() const;

        void updateStyleSheetInfo(bool force);
        static void forwardInlineStyleToChildren(juce::Component& c);

        /** The refresh an edit of the property needs; false for none. */
        bool applyPropertyChange(const juce::Identifier& id);

        FlexboxComponent::ChildVisibility getVisibilityState() const;
        static juce::StringArray getVisibilityModes() { return {"Default", "Hidden", "Placeholder"}; }

        const juce::var& getInfoObject() const noexcept { return infoObject; }
        juce::Identifier getId() const { return id; }

        /** The state object (the state's global state unless one was given). */
        juce::var getValueObject() const { return stateObject; }

        /** The value under the id, or the default (getValueFromGlobalState). */
        juce::var getValueFromGlobalState(juce::var defaultValue = {}) const;

        juce::String getValueAsText() const;

        /** Writes the value undoably (logged for the global state). */
        void writeState(const juce::var& v);

        juce::var getPropertyFromInfoObject(const juce::Identifier& id) const;
        juce::String getStringFromInfoObject(const juce::Identifier& id) const;
        Asset::Ptr getAsset(const juce::Identifier& id) const;
        juce::StringArray getItems() const;

        /** Opens a popup with the text, or closes the one that is open. */
        void showHelp(const juce::String& text);
        bool isHelpShown() const { return modalHelp != nullptr; }
        void closeHelp();

        /** Runs the element's "Code" (a bound callback or a script) and its
            listeners for the event. */
        void callOnValueChange(const juce::String& eventType, juce::DynamicObject* elementHandle = nullptr);

        void deleteFromParent();
        void duplicateInParent();

        static void parseCommaList(juce::var& target, const juce::String& text);
        static juce::String joinItemLines(const juce::var& v);

        juce::Array<std::pair<juce::String, juce::var>> elementListeners;
        Dialog& rootDialog;

    protected:
        juce::Identifier id;
        juce::var initValue;
        std::unique_ptr<HelpButton> helpButton;
        CustomCheckFunction customCheck;
        juce::var stateObject;
        juce::var infoObject;
        juce::JavascriptEngine* engine = nullptr;
        std::unique_ptr<ModalHelp> modalHelp;
        int styleHash = 0, classHash = 0;

    private:
        /** One undoable edit of this element's entry in its container's
            "Children": void removes it, any other value is inserted at its place. */
        void editInParent(const juce::var& newValue);

        JUCE_DECLARE_WEAK_REFERENCEABLE(PageBase)
    };

    /** Fonts, texts and images of the style sheets, from the state's assets. */
    class DialogDataProvider : public simple_css::StyleSheet::Collection::DataProvider
    {
    public:
        explicit DialogDataProvider(Dialog& d);

        juce::Font loadFont(const juce::String& family, const juce::String& url) override;
        juce::String importStyleSheet(const juce::String& url) override;
        juce::Image loadImage(const juce::String& url) override;

    private:
        juce::Component::SafePointer<Dialog> dialog;
    };

    /** Tab order: a component, then its children in child order, depth
        first; forward only, without wrapping round. */
    class TabTraverser : public juce::ComponentTraverser
    {
    public:
        explicit TabTraverser(Dialog& d);

        juce::Component* getDefaultComponent(juce::Component* parent) override;
        juce::Component* getNextComponent(juce::Component* current) override;
        juce::Component* getPreviousComponent(juce::Component* current) override;
        std::vector<juce::Component*> getAllComponents(juce::Component* parent) override;

    private:
        Dialog& dialog;
    };

    using ContentCreator = std::function<PlaceholderContentBase*(Dialog&, const juce::var&)>;

    Dialog(const juce::var& document, State& state, bool addEmptyPage);
    ~Dialog() override;

    State& getState() const noexcept { return *state; }
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }

    // frame and styling --------------------------------------------------

    /** Installs the layout's style sheet with the layout's extra style
        (loadStyleFromLayout). */
    void applyStyle();

    void setStyleData(const MarkdownStyle& s);
    const MarkdownStyle& getStyleData() const noexcept { return styleData; }
    LayoutSettings getLayoutSettings() const { return layout; }

    /** The style font and text colour, or the default font and white for a
        component outside a dialog. */
    static std::pair<juce::Font, juce::Colour> getDefaultFontAndColour(juce::Component* c);

    simple_css::StyleSheet::Collection::DataProvider* createDataProvider() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void scrollBarMoved(juce::ScrollBar*, double) override { repaint(); }

    /** The six built-in icons or a custom one from "customIcons". */
    juce::Path createPath(const juce::String& name) override;
    const juce::StringArray& getKnownIconNames() const noexcept { return knownIconNames; }
    juce::var customIcons{new juce::DynamicObject()};

    void setCurrentErrorElement(PageBase* e);
    PageBase* getCurrentErrorElement() const { return currentErrorElement.get(); }
    bool isCurrentErrorElement(const PageBase* e) const { return e != nullptr && currentErrorElement.get() == e; }

    /** Enables the Next and Previous buttons. */
    void setNavigationEnabled(bool next, bool previous);

    // pages ----------------------------------------------------------------

    void rebuildPages();
    void addListPage();
    bool removeCurrentPage();
    void setCurrentPage(int index);

    /** Reloads the style and shows the first page without checks. */
    bool restart();

    int getNumPages() const { return pages.size(); }
    juce::Array<juce::var> getPageData() const;
    PageInfo* getPageInfo(int index) const { return pages[index].get(); }

    PageBase* findPageBaseForID(const juce::Identifier& id);
    PageBase* findPageBaseForInfoObject(const juce::var& infoObject);

    // navigation -----------------------------------------------------------

    /** Checks the page first when going forward; finishes after the last. */
    bool navigate(bool forward);

    /** Shows the page at the state's current index; false when there is none. */
    bool refreshCurrentPage();

    juce::Result checkCurrentPage();
    bool keyPressed(const juce::KeyPress& key) override;

    /** Runs the cancel flow (the Cancel button). */
    void cancel();

    PageBase* getCurrentPage() const noexcept { return currentPage.get(); }
    bool isNavigatingForward() const noexcept { return navigatingForward; }
    double getProgress() const noexcept { return progress; }
    juce::String getProgressText() const { return progressText; }

    /** Lays a grey veil with a panel showing the described page over the
        dialog, with or without OK and Cancel. OK validates the page (against
        its own state object when it has one) and closes the popup, then
        calls onComplete; Cancel, Escape or a click on the veil close it. The
        next popup or page refresh deletes it. */
    void showModalPage(bool addButtons, PageInfo::Ptr info, std::function<void()> onComplete = {});
    bool isModalPageShown() const noexcept;
    juce::Component* getModalPopup() const noexcept;
    PageBase* getModalContent() const noexcept;

    /** Shows a second dialog with its own state in the side tab of the host
        above this dialog; it edits the object directly, fill adds its
        elements, and every edit refreshes this dialog's page at once. */
    void showSideTabEditor(const juce::var& objectToEdit, PageBase* element, std::function<void(PageInfo&)> fill);

    /** The side-tab editor of the dialog's project properties, layout and
        style; its check applies them to this dialog. */
    void showDialogPropertyEditor();

    /** Adds the property editor's lists to the page; they edit the object,
        which gets the dialog's current settings first. */
    void fillPropertyEditor(PageInfo& page, const juce::var& edited);

    /** The element the side-tab editor edits, or none. */
    PageBase* getEditTarget() const { return editTarget.get(); }

    // services ---------------------------------------------------------------

    void setFinishCallback(std::function<void()> f) { finishCallback = std::move(f); }

    /** 2: takes the finish callback and runs it; 3: the same, posted when
        called off the message thread. */
    void runFinishCallback(int kind);

    void registerContentType(const juce::Identifier& type, ContentCreator f);
    PlaceholderContentBase* createContentForType(const juce::var& obj);

    /** Asks for a line of text through the framework's dialog presenter. */
    juce::String getStringFromModalInput(const juce::String& title, const juce::String& initialText);

    juce::String getGlobalStateKeys() const;

    /** A property of the document's "Properties" ("Company", "ProjectName", ...). */
    juce::var getProjectProperty(const juce::Identifier& id) const { return properties.getProperty(id, ""); }
    void setProjectProperty(const juce::Identifier& id, const juce::var& v);
    State::Job::Ptr getJob(const juce::var& obj) const { return state->getJob(obj); }
    juce::Result getLastResult() const { return state->lastResult; }

    static juce::var getGlobalValue(juce::Component* c, const juce::Identifier& id, const juce::var& defaultValue);
    static juce::var getOrCreateChildObject(const juce::var& obj, const juce::Identifier& id);

    /** "DialogWidth" × "DialogHeight" of the layout. */
    juce::Rectangle<int> getDialogBounds() const { return {0, 0, layout.dialogWidth, layout.dialogHeight}; }

    juce::var exportAsJSON() const;

    /** The message of the last failed check. */
    juce::String getErrorMessage() const { return errorMessage; }

    void paint(juce::Graphics& g) override;
    void resized() override;

    LambdaBroadcaster<int> pageIndexBroadcaster;
    LambdaBroadcaster<bool> refreshBroadcaster;

    /** The elements each message of refreshBroadcaster refreshes: the dialog
        listens for all of them, so that an element joins and leaves in
        constant time (a listener list is cleaned along its whole length at
        each change, which made a page of many elements cost their square).
        Message thread; joining twice adds nothing. */
    void addRefreshedElement(PageBase& element);
    void removeRefreshedElement(PageBase& element);

    RadioGroups radioGroups;
    std::function<void()> valueChangeHook;
    bool rebuildingContainers = false;
    juce::Image image;
    juce::TextButton cancelButton{"Cancel"}, nextButton{"Next"}, prevButton{"Previous"};

private:
    class ModalPopup;

    LayoutSettings layout;
    std::vector<std::pair<juce::Identifier, ContentCreator>> contentTypes;
    juce::UndoManager undoManager{30000, 30};
    juce::var pageData;
    bool navigatingForward = true;
    juce::var properties;
    MarkdownStyle styleData;
    PageInfo::List pages;
    State::Ptr state;
    std::unique_ptr<PageBase> currentPage;
    std::function<void()> finishCallback;
    juce::WeakReference<PageBase> currentErrorElement;
    std::unique_ptr<ModalPopup> modal;
    juce::WeakReference<PageBase> editTarget;
    double progress = 0.0;
    juce::ProgressBar progressBar{progress};
    juce::String progressText, errorMessage;
    juce::StringArray knownIconNames;

    /** refreshBroadcaster's elements in the order they joined. */
    std::list<PageBase*> refreshedElements;
    std::unordered_map<PageBase*, std::list<PageBase*>::iterator> refreshedPlaces;

    void refreshElements();

    JUCE_DECLARE_WEAK_REFERENCEABLE(Dialog)
    JUCE_DECLARE_NON_COPYABLE(Dialog)
};

} // namespace runa::multipage
