#pragma once

#include "ui/data/SimpleRingBuffer.h"
#include "ui/laf/WeavenetComboBoxLookAndFeel.h"
#include "weavenet/node/DynamicData.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{
namespace data
{
namespace ui
{
namespace pimpl
{

/** A row of choice boxes, one per property of a display buffer's property
    object; a choice is written into the slot's data tree, undoably. */
class RingBufferPropertyEditor : public juce::Component
{
public:
    class Item : public juce::Component, public juce::ComboBox::Listener
    {
    public:
        Item(data::pimpl::dynamic_base* slot, const juce::Identifier& id, const juce::StringArray& choices,
             const juce::String& value);
        ~Item() override;

        juce::ComboBox& getBox() noexcept { return box; }
        juce::Identifier getId() const { return id; }

        void comboBoxChanged(juce::ComboBox*) override;
        void paint(juce::Graphics& g) override;
        void resized() override;

    private:
        juce::Font font;
        juce::Identifier id;
        runa::WeavenetComboBoxLookAndFeel laf;
        juce::ComboBox box;
        juce::WeakReference<data::pimpl::dynamic_base> slot;
    };

    explicit RingBufferPropertyEditor(data::pimpl::dynamic_base* slot);

    void addItem(const juce::Identifier& id, const juce::StringArray& choices);

    int getNumItems() const { return items.size(); }
    Item* getItem(int i) const { return items[i]; }

    void resized() override;

    /** The properties as JSON in a popup of the enclosing floating tile; a
        commit hands every edited property to the object's own setProperty.
        Returns the editor, or null without a floating tile. */
    static juce::Component* showProperties(runa::SimpleRingBuffer* buffer, juce::Component* attachedComponent);

    /** What a commit does: each property of the edited object, in the
        object's order, through the property object's checks. */
    static void applyProperties(runa::SimpleRingBuffer::PropertyObject& properties, const juce::var& edited);

private:
    juce::WeakReference<data::pimpl::dynamic_base> slot;
    juce::OwnedArray<Item> items;
};

} // namespace pimpl
} // namespace ui
} // namespace data
} // namespace weavenet
