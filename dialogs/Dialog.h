#pragma once

#include "dialogs/State.h"

namespace runa::multipage
{

/** A dialog of pages built from a document {"Properties", "LayoutData",
    "StyleData", "Children"}: a header, the current page and the buttons
    that move between the pages. The values live in the state, which
    survives rebuilds of the dialog. */
class Dialog : public juce::Component
{
public:
    /** One page or element built from its info object. */
    class PageBase : public juce::Component
    {
    public:
        PageBase(Dialog& rootDialog, int width, const juce::var& infoObject);
        ~PageBase() override;

        /** Builds the piece from its info object again. */
        virtual void postInit() {}

        /** Reads the value again from the value object. */
        virtual void loadValue() {}

        /** The check made before the page is left forward. */
        virtual juce::Result check() { return juce::Result::ok(); }

        virtual int getPreferredHeight() const { return 32; }

        /** The refresh an edit of the property needs. */
        void applyPropertyChange(const juce::Identifier& id);

        const juce::var& getInfoObject() const noexcept { return infoObject; }
        juce::Identifier getId() const;

        /** The global state unless a value object of its own was given. */
        juce::var getValueObject() const;
        void setValueObject(const juce::var& v) { valueObject = v; }

        juce::var readValue() const;

        /** Stores the value under the id and calls the bound "Code" function
            with (id, value). */
        void writeValue(const juce::var& v);

        /** Every piece below this one, depth first. */
        virtual void forEachChild(const std::function<void(PageBase&)>&) {}

        Dialog& rootDialog;

    protected:
        juce::var infoObject;
        juce::var valueObject;
    };

    Dialog(const juce::var& document, State& state, bool addEmptyPage);
    ~Dialog() override;

    State& getState() const noexcept { return *state; }

    /** Called when the dialog closes itself (finish or cancel). */
    void setFinishCallback(std::function<void()> f) { finishCallback = std::move(f); }

    /** Takes colours and font from the style data. */
    void applyStyle();

    /** Shows the page at the state's current page index. */
    void refreshCurrentPage();

    /** Forward checks the page first, and finishes after the last page. */
    bool navigate(bool forward);

    PageBase* getCurrentPage() const noexcept { return currentPage.get(); }
    int getNumPages() const;

    /** The piece built from exactly this info object, or none. */
    PageBase* findPageBaseForInfoObject(const juce::var& infoObject) const;

    /** Shows the page over the current one until it is confirmed. */
    void showModalPage(std::unique_ptr<PageBase> page, std::function<void()> onComplete);
    bool isModalPageShown() const noexcept { return modal != nullptr; }

    /** "DialogWidth" × "DialogHeight" of the layout data. */
    juce::Rectangle<int> getDialogBounds() const;

    juce::var exportAsJSON() const;

    juce::String getErrorMessage() const { return errorMessage; }
    juce::Colour getTextColour() const noexcept { return textColour; }
    juce::Font getStyleFont() const;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    class ModalPopup;

    juce::var getPages() const;
    void runFinish();

    juce::var document;
    State::Ptr state;
    std::function<void()> finishCallback;

    std::unique_ptr<PageBase> currentPage;
    std::unique_ptr<ModalPopup> modal;
    juce::TextButton prevButton{"Previous"}, nextButton{"Next"}, cancelButton{"Cancel"};
    juce::String errorMessage;

    juce::Colour textColour = juce::Colours::white;
    juce::Colour headlineColour = juce::Colours::white;
    juce::Colour backgroundColour{0xFF202020};
    float fontSize = 16.0f;

    JUCE_DECLARE_NON_COPYABLE(Dialog)
};

} // namespace runa::multipage
