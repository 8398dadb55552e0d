/*
 * Shows a row of tag buttons that either filter the presets or edit the tags of the loaded one. A
 * press goes from Tag::mouseDown() to toggleTag(), where editMode picks between rewriting the file
 * and changing selectedTags; the listeners are told afterwards. The buttons are thrown away when
 * the preset list changes, so the lasting state is kept by name in currentFileTags and
 * selectedTags and copied into them.
 */
#include "ui/frontend/PresetTagList.h"

#include "ui/frontend/PresetBrowser.h"
#include "ui/frontend/PresetMetadata.h"
#include "ui/laf/PresetBrowserLookAndFeelMethods.h"

namespace runa
{

TagList::Listener::~Listener()
{
    // Turns the weak references held by tag lists to null, which is what the null tests before
    // each callback rely on.
    masterReference.clear();
}

TagList::Tag::Tag(TagList& p, const juce::String& n) : name(n), parent(p)
{
    PresetBrowser::setStyleSelectors(*this, "", {"tag-button"});
}

void TagList::Tag::paint(juce::Graphics& g)
{
    parent.getPresetBrowserLookAndFeel().drawPresetBrowserTag(g, *this, isMouseOver(), parent.isBlinking(), active,
                                                              selected, name, getLocalBounds());
}

void TagList::Tag::mouseDown(const juce::MouseEvent&)
{
    parent.toggleTag(*this);
}

TagList::TagList(MainController* mc, PresetBrowser* b) : PresetBrowserChildComponentBase(b), ControlledObject(mc)
{
    addChildComponent(editButton);
    // buttonClicked() flips the toggle state itself; automatic toggling would flip it twice.
    editButton.setClickingTogglesState(false);
    editButton.addListener(this);
    mc->getUserPresetHandler().addListener(this);
    rebuildTags();
    readCurrentFile(mc->getUserPresetHandler().getCurrentlyLoadedFile());
}

TagList::~TagList()
{
    getMainController()->getUserPresetHandler().removeListener(this);
    editButton.removeListener(this);
}

void TagList::addListener(Listener* l)
{
    listeners.addIfNotAlreadyThere(l);
}

void TagList::removeListener(Listener* l)
{
    listeners.removeAllInstancesOf(l);
}

void TagList::readCurrentFile(const juce::File& f)
{
    currentFile = f;
    // Visibility is set before resized(), which reserves room for the button only while it is
    // visible.
    editButton.setVisible(currentFile.existsAsFile() && showEditButton);
    resized();
    currentFileTags = currentFile.existsAsFile() ? PresetMetadata::readPresetTags(currentFile) : juce::StringArray();

    for (auto* t : tags)
    {
        t->active = currentFileTags.contains(t->name);
        t->repaint();
    }
}

void TagList::setShowEditButton(bool shouldShow)
{
    showEditButton = shouldShow;
    readCurrentFile(currentFile);
}

void TagList::onPresetLoaded(const juce::File& newPreset)
{
    readCurrentFile(newPreset);
}

void TagList::onPresetListChanged()
{
    rebuildTags();
}

// Deletes the Tag objects, so no pointer to one may be kept across this call.
void TagList::rebuildTags()
{
    tags.clear();

    for (const auto& name : getMainController()->getUserPresetHandler().getTagList())
    {
        auto* t = tags.add(new Tag(*this, name));
        t->active = currentFileTags.contains(name);
        t->selected = selectedTags.contains(name);
        addAndMakeVisible(t);
    }

    resized();
}

void TagList::toggleTag(Tag& t)
{
    auto& handler = getMainController()->getUserPresetHandler();

    if (editMode)
    {
        if (!currentFile.existsAsFile())
            return;

        if (currentFileTags.contains(t.name))
            currentFileTags.removeString(t.name);
        else
            currentFileTags.add(t.name);

        t.active = currentFileTags.contains(t.name);
        t.repaint();
        // The file is stored before the cache is rebuilt and the listeners are told, so that
        // whoever reads it then finds the new tags.
        PresetMetadata::storePresetTags(currentFile, currentFileTags);
        handler.getTagCache().buildIfNeeded(true);

        for (auto& l : listeners)
            if (l != nullptr)
                l->tagCacheNeedsRebuilding();

        return;
    }

    handler.getTagCache().buildIfNeeded(false);
    t.selected = !t.selected;
    t.repaint();

    if (selectedTags.contains(t.name))
        selectedTags.removeString(t.name);
    else
        selectedTags.add(t.name);

    // The loop runs over a copy, so a listener may add or remove listeners from within its
    // callback.
    const auto copy = listeners;

    for (auto& l : copy)
        if (l != nullptr)
            l->tagSelectionChanged(selectedTags);
}

void TagList::buttonClicked(juce::Button*)
{
    editMode = !editButton.getToggleState();
    editButton.setToggleState(editMode, juce::dontSendNotification);

    if (editMode)
        startTimer(500);
    else
    {
        // Blinking is cleared along with the timer, or the tags could stay drawn in the blink
        // phase they stopped in.
        stopTimer();
        blinking = false;
    }

    for (auto* t : tags)
        t->repaint();
}

void TagList::timerCallback()
{
    blinking = !blinking;

    for (auto* t : tags)
        t->repaint();
}

void TagList::resized()
{
    auto w = getWidth();
    const auto h = getHeight();

    if (editButton.isVisible())
    {
        // At a width of 400 the button's slot is 80 wide: the button sits at x 323 with width 74,
        // and the tags share the remaining 320.
        const auto bw = juce::jmin(w, 80);
        editButton.setBounds(getWidth() - bw + 3, 3, juce::jmax(bw - 6, 0), juce::jmax(h - 6, 0));
        w -= bw;
    }

    const auto font = getPresetBrowserLookAndFeel().getFont(false);
    int x = 0;

    for (auto* t : tags)
    {
        // A text 40 wide takes a slot of 60 and a button of 50. Once the row is full the slot
        // shrinks to 0, so later tags get no width.
        const auto tw = juce::jmin(juce::jmax(0, w - x), int(font.getStringWidthFloat(t->name)) + 20);
        t->setBounds(x + 5, 5, juce::jmax(tw - 10, 0), juce::jmax(h - 10, 0));
        x += tw;
    }
}

} // namespace runa
