#pragma once

#include "dialogs/Dialog.h"

namespace runa::multipage
{

/** A host that shows an editing dialog beside its own content. Its style
    sheets are the property editor template. */
class ComponentWithSideTab
{
public:
    ComponentWithSideTab();
    virtual ~ComponentWithSideTab();

    /** Shows the state and dialog in the side tab, or closes it with two
        nulls; false when the host refuses them. A host that accepts a
        dialog owns it. */
    virtual bool setSideTab(State* state, Dialog* dialog) = 0;

    /** The state of the dialog in the side tab, which elements inside the
        host use for their scripts; none by default. */
    virtual State* getSideTabState() const { return nullptr; }

    virtual void sideTabChanged() {}

    /** Refreshes the side tab (F5 in a dialog inside the host). */
    virtual void refreshSideTab() = 0;

    simple_css::StyleSheet::Collection propertyEditorSheets;
};

/** A component that shows one side dialog filling it. */
class SideTabHost : public juce::Component, public ComponentWithSideTab
{
public:
    void setFinishCallback(std::function<void()> f);

    /** Builds the side dialog when there is none and shows its first page;
        the dialog always fills the host. */
    void showSideDialog();

    Dialog* getSideDialog() const { return sideDialog.get(); }

    void resized() override;

protected:
    /** The dialog to show; none refuses. */
    virtual std::unique_ptr<Dialog> createSideDialog() = 0;

private:
    std::function<void()> finishCallback;
    std::unique_ptr<Dialog> sideDialog;
};

} // namespace runa::multipage
