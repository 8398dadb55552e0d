/*
 * Declares the list that the script editor shows while a word is being completed. The rows are
 * owned by allRows, while visibleRows holds weak references that decide what the list box counts,
 * so a row can be hidden without being destroyed. Focus queries inside the popup lead back to the
 * editor, so typing goes on there and the editor hands its keys over through handleEditorKeyPress.
 * The editor owns the popup, and the popup points back to it only weakly.
 */
#pragma once

#include "editors/script/JavascriptCodeEditor.h"

#include <memory>
#include <vector>

namespace runa
{

/** The completion list of the script editor: rows from the editor's typed
    variables, the provider's debug objects and the holder's API tree,
    filtered by the typed input, with a help area above the list. */
class JavascriptCodeEditor::AutoCompletePopup : public juce::ListBoxModel,
                                                public juce::Component,
                                                public ApiProviderBase::ApiComponentBase,
                                                public ComponentWithDocumentation
{
public:
    // One line of the list. It can be weakly referenced because the info box and the visible list
    // both point at rows that they don't own.
    struct RowInfo
    {
        RowInfo();

        juce::AttributedString description;
        juce::String insertText, name, typeText, valueText, categoryText;
        juce::Identifier classId;
        int type = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE(RowInfo)
    };

    class InfoBox : public juce::Component
    {
    public:
        void setInfo(RowInfo* row);
        void paint(juce::Graphics& g) override;

        // Turns null by itself when the row is destroyed, so test it before each use.
        juce::WeakReference<RowInfo> currentInfo;
        juce::AttributedString text;
    };

    static constexpr int popupWidth = 456;

    AutoCompletePopup(int fontSize, JavascriptCodeEditor* editor, ApiProviderBase::Holder* holder,
                      const juce::String& input);
    ~AutoCompletePopup() override;

    // The editor reads this right after construction and discards the popup when the count is
    // zero.
    int getNumRows() override { return static_cast<int>(visibleRows.size()); }
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent&) override { selectRow(row); }
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent&) override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    /** Called by the editor before its own handling; true consumes the key. */
    bool handleEditorKeyPress(const juce::KeyPress& key);

    MarkdownLink getDocumentationLink() const override { return currentLink; }

    void providerCleared() override;
    // Does nothing, so a rebuilt provider does not by itself change the rows on show.
    void providerWasRebuilt() override {}

    void rebuildRows(const juce::String& input);
    void filterRows(const juce::String& input);
    void selectRow(int index);

    /** Rows of a debug information and, when it offers them, its children. */
    void addInformationRows(const DebugInformationBase::Ptr& info, int depth = 0,
                            std::vector<const void*>* path = nullptr);
    void addRowsForAllDebugObjects();
    void addObjectRows(const juce::String& input);
    void addMemberRows(DebugableObjectBase* object, const juce::String& objectName, const juce::ValueTree& tree);
    void addApiRows(const juce::ValueTree& classNode, const juce::String& input, bool asTemplate);

    /** The single-line API help of a method node. */
    static juce::AttributedString createApiHelpText(const juce::ValueTree& method, juce::Colour textColour,
                                                    bool multiLine);

    /** The code a method node inserts for the object name. */
    static juce::String createInsertionCode(const juce::ValueTree& method, const juce::String& objectName);

    int getSelectedIndex() const noexcept { return selectedIndex; }
    // The row still belongs to allRows. Keep a WeakReference, as InfoBox does, if it has to be
    // remembered.
    RowInfo* getVisibleRow(int index) const;
    const juce::String& getCurrentInput() const noexcept { return currentInput; }
    juce::ListBox& getListBox() noexcept { return listBox; }
    juce::TextButton& getHelpButton() noexcept { return helpButton; }

private:
    // Answers default, next and previous alike with the editor, so Tab or a focus change inside
    // the popup can't take the keyboard away from the code.
    class AllToTheEditorTraverser : public juce::ComponentTraverser
    {
    public:
        explicit AllToTheEditorTraverser(AutoCompletePopup& p) : owner(p) {}

        juce::Component* getDefaultComponent(juce::Component*) override { return owner.editor.getComponent(); }
        juce::Component* getNextComponent(juce::Component*) override { return owner.editor.getComponent(); }
        juce::Component* getPreviousComponent(juce::Component*) override { return owner.editor.getComponent(); }
        // Empty, so no part of the popup is offered as a focus stop.
        std::vector<juce::Component*> getAllComponents(juce::Component*) override { return {}; }

    private:
        // A plain reference: the traverser must not outlive its popup.
        AutoCompletePopup& owner;
    };

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    juce::ValueTree getApiTree() const;
    void dropRows();

    const int fontSize;
    // -1 stands for no selected row.
    int selectedIndex = -1;
    InfoBox infoBox;
    juce::ListBox listBox;
    juce::TextButton helpButton{"?"};
    // Becomes null when the editor is deleted, and the traverser then returns null too.
    juce::Component::SafePointer<JavascriptCodeEditor> editor;
    MarkdownLink currentLink;
    // Sole owner of the rows; erasing an entry here clears the weak references to it elsewhere.
    std::vector<std::unique_ptr<RowInfo>> allRows;
    // The size of this list is the list box's row count, so call updateContent() on the box after
    // changing it.
    std::vector<juce::WeakReference<RowInfo>> visibleRows;
    juce::String currentInput;

    JUCE_DECLARE_WEAK_REFERENCEABLE(AutoCompletePopup)
    JUCE_DECLARE_NON_COPYABLE(AutoCompletePopup)
};

} // namespace runa
