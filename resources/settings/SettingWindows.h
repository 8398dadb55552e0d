#pragma once

#include "core/gui/QuasiModalComponent.h"
#include "core/threads/SafeChangeBroadcaster.h"
#include "resources/settings/RunaSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

namespace runa
{

/** The quasi-modal editor of the settings tree: category tabs, a filter field, one editor and help button
    per setting and the buttons "Save", "Cancel" and "Undo". Edits go into the tree at once, are checked and
    applied; on closing they are written to the category files (Save) or all undone. */
class SettingWindows : public juce::Component,
                       public juce::Button::Listener,
                       public QuasiModalComponent,
                       public juce::TextEditor::Listener,
                       public juce::ValueTree::Listener,
                       public SafeChangeListener
{
public:
    /** Draws the category tabs. */
    class TabButtonLookAndFeel : public juce::LookAndFeel_V3
    {
    public:
        void drawToggleButton(juce::Graphics& g, juce::ToggleButton& b, bool isMouseOverButton,
                              bool isButtonDown) override;
    };

    class Content;

    /** An empty category list shows the tree's own categories. */
    SettingWindows(RunaSettings::Data& data, const juce::Array<juce::Identifier>& categoriesToShow = {});
    ~SettingWindows() override;

    void showCategories(const juce::Array<juce::Identifier>& categories);

    /** Rebuilds the property panel from the list of category ids. */
    void setContent(const juce::Array<juce::Identifier>& categories) { showCategories(categories); }
    void addCategorySection(const juce::Identifier& categoryId, juce::PropertyPanel& panel, const juce::String& filter);
    void createEditorForSetting(juce::ValueTree settingTree, juce::Array<juce::PropertyComponent*>& editors);

    /** Writes the category's file; false when it has none or was not written. */
    bool writeCategoryFile(const juce::Identifier& categoryId);

    void paint(juce::Graphics& g) override;
    void resized() override;

    void buttonClicked(juce::Button* b) override;
    void textEditorTextChanged(juce::TextEditor& e) override;
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child) override;
    void changeListenerCallback(SafeChangeBroadcaster* b) override;

    //==========================================================================
    juce::PropertyPanel& getPropertyPanel();
    juce::TextEditor& getFilterEditor() noexcept { return fuzzySearchBox; }
    juce::TextButton& getSaveButton() noexcept { return applyButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    juce::TextButton& getUndoButton() noexcept { return undoButton; }
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    const juce::Array<juce::Identifier>& getCurrentCategories() const noexcept { return currentList; }

    /** The tab buttons that were added, in layout order ("All" first). */
    juce::Array<juce::ToggleButton*> getVisibleTabs();

private:
    static juce::String getValueKey(const juce::ValueTree& setting);

    /** Records the current values as the ones in force (and as the opening ones where none is known). */
    void rememberValues();

    /** Categories holding a value that differs from the one the window opened with. */
    juce::Array<juce::Identifier> getEditedCategories() const;

    /** Undoes every recorded edit and makes the reverted values take effect again. */
    void undoAllEdits();

    /** Writes the files on Save and tells the user which edited categories have none. */
    void saveEditedCategories();

    RunaSettings::Data& settings;

    TabButtonLookAndFeel tlaf;
    std::unique_ptr<juce::LookAndFeel> blaf;
    std::unique_ptr<juce::LookAndFeel> alaf;

    juce::ToggleButton projectSettings, developmentSettings, docSettings, koltSettings, audioSettings, allSettings;

    juce::Array<juce::Identifier> categoriesToShow;

    juce::TextButton applyButton, cancelButton, undoButton;

    std::unique_ptr<Content> content;

    juce::Array<juce::Identifier> currentList;

    juce::TextEditor fuzzySearchBox;

    bool saved = false;

    juce::UndoManager undoManager{30000, 30};

    /** Set while the window writes values itself, so that its listener leaves them alone. */
    bool settingValueInternally = false;

    std::map<juce::String, juce::var> valuesInForce, openingValues;

    JUCE_DECLARE_NON_COPYABLE(SettingWindows)
};

} // namespace runa
