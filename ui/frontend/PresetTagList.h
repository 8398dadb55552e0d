/*
 * Lays out a strip of tag buttons with an edit button, and reports a changed filter or changed
 * file tags to its listeners. TagList owns the Tag buttons, while each Tag refers back to its list
 * for the drawing state and to handle a press.
 */
#pragma once

#include "frontend/UserPresetHandler.h"
#include "ui/frontend/PresetBrowserChildComponentBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** The tag buttons of the preset browser: selecting tags filters the presets;
    in edit mode a press adds the tag to or removes it from the loaded preset. */
class TagList : public juce::Component,
                public PresetBrowserChildComponentBase,
                public ControlledObject,
                public MainController::UserPresetHandler::Listener,
                public juce::Button::Listener,
                public juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener();
        virtual void tagSelectionChanged(const juce::StringArray& newSelection) = 0;
        // Called in edit mode after a preset's tags were changed; optional, unlike the selection
        // callback.
        virtual void tagCacheNeedsRebuilding() {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    class Tag : public juce::Component
    {
    public:
        Tag(TagList& parent, const juce::String& name);

        void paint(juce::Graphics& g) override;
        void mouseDown(const juce::MouseEvent& e) override;

        const juce::String name;
        // active means the loaded preset carries the tag, selected that the tag is part of the
        // filter; the two are independent.
        bool active = false, selected = false;

    private:
        // The list owns this tag, so the reference outlives it.
        TagList& parent;
    };

    TagList(MainController* mc, PresetBrowser* browser);
    ~TagList() override;

    void addListener(Listener* l);
    void removeListener(Listener* l);

    void onPresetLoaded(const juce::File& newPreset) override;
    void onPresetListChanged() override;

    void buttonClicked(juce::Button* b) override;
    void timerCallback() override;
    void resized() override;

    /** What a press of the tag does. */
    void toggleTag(Tag& t);

    void rebuildTags();
    void setShowEditButton(bool shouldShow);
    int getNumTags() const { return tags.size(); }
    Tag* getTag(int index) const { return tags[index]; }
    const juce::StringArray& getSelectedTags() const noexcept { return selectedTags; }
    bool isEditMode() const noexcept { return editMode; }
    bool isBlinking() const noexcept { return blinking; }

    juce::TextButton editButton{"Edit Tags"};

private:
    void readCurrentFile(const juce::File& f);

    juce::File currentFile;
    // Both are kept by name, so they survive rebuildTags(), which replaces the buttons.
    juce::StringArray currentFileTags, selectedTags;
    bool blinking = false, editMode = false, showEditButton = true;
    juce::OwnedArray<Tag> tags;
    // Not owned; an entry turns null when its listener is destroyed.
    juce::Array<juce::WeakReference<Listener>> listeners;
};

} // namespace runa
