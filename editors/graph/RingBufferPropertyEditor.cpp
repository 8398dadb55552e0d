/*
 * Shows the properties of a ring buffer as a strip of labelled combo boxes, or as JSON in a popup.
 * The two ways write to different places: a combo box sets the property on the slot's data tree,
 * while the popup sets it directly on the buffer's property object. Both take the list of
 * properties from that object, so a buffer without one gets neither items nor a popup.
 */
#include "editors/graph/RingBufferPropertyEditor.h"

#include "resources/dialogs/DialogUtilities.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/frontend/JSONEditor.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/WeavenetExtraComponent.h"

namespace weavenet
{
namespace data
{
namespace ui
{
namespace pimpl
{

RingBufferPropertyEditor::Item::Item(data::pimpl::dynamic_base* s, const juce::Identifier& i,
                                     const juce::StringArray& choices, const juce::String& value)
    : font(runa::getCurrentRegularFont(13.0f)), id(i), slot(s)
{
    addAndMakeVisible(box);
    box.addListener(this);
    box.setLookAndFeel(&laf);
    box.addItemList(choices, 1);
    // The listener is already registered, so the initial text is set silently; otherwise filling
    // the box could write the value straight back to the tree.
    box.setText(value, juce::dontSendNotification);
    box.setColour(juce::ComboBox::textColourId, juce::Colour(0xffdadada));
    // The 80 pixels beyond the name are shared out in resized. A name 50 wide gives an item of
    // 130: 60 for the label and 70 for the box, which is 68 after the one-pixel margin.
    setSize(static_cast<int>(font.getStringWidthFloat(id.toString()) + 80.0f), 28);
}

RingBufferPropertyEditor::Item::~Item()
{
    box.removeListener(this);
    box.setLookAndFeel(nullptr);
}

void RingBufferPropertyEditor::Item::comboBoxChanged(juce::ComboBox*)
{
    if (slot == nullptr)
        return;

    auto* node = ExtraComponentHelpers::findNode(this);
    auto tree = slot->getDataTree();
    // The tree variable is a handle to shared data, so this changes the slot's own tree. The value
    // is stored as text, and without a node the change is made with no undo.
    tree.setProperty(id, box.getText(), node != nullptr ? node->getUndoManager() : nullptr);
}

void RingBufferPropertyEditor::Item::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::white.withAlpha(0.3f));
    g.setFont(font);
    g.drawText(id.toString(), getLocalBounds().removeFromLeft(font.getStringWidth(id.toString()) + 10),
               juce::Justification::centred);
}

void RingBufferPropertyEditor::Item::resized()
{
    auto b = getLocalBounds();
    b.removeFromLeft(font.getStringWidth(id.toString()) + 10);
    box.setBounds(b.reduced(1));
}

// Stays empty when the slot is null or its current data is not a ring buffer with a property
// object.
RingBufferPropertyEditor::RingBufferPropertyEditor(data::pimpl::dynamic_base* s) : slot(s)
{
    auto* rb = s != nullptr ? dynamic_cast<runa::SimpleRingBuffer*>(s->getCurrentData()) : nullptr;

    if (rb == nullptr || rb->getPropertyObject() == nullptr)
        return;

    for (const auto& id : rb->getPropertyObject()->getPropertyList())
        addItem(id, {"1", "2"});
}

void RingBufferPropertyEditor::addItem(const juce::Identifier& id, const juce::StringArray& choices)
{
    auto* rb = slot != nullptr ? dynamic_cast<runa::SimpleRingBuffer*>(slot->getCurrentData()) : nullptr;
    // The starting value is read from the buffer, not from the tree that the box later writes to.
    const auto value = rb != nullptr ? rb->getProperty(id).toString() : juce::String();
    auto* item = new Item(slot.get(), id, choices, value);
    items.add(item);
    addAndMakeVisible(item);
}

void RingBufferPropertyEditor::resized()
{
    auto b = getLocalBounds();

    // Items keep the width they chose from their name and take the full height of the strip.
    for (auto* i : items)
        i->setBounds(b.removeFromLeft(i->getWidth()));
}

// Properties missing from the edited JSON keep their values, and JSON that is not an object
// changes nothing.
void RingBufferPropertyEditor::applyProperties(runa::SimpleRingBuffer::PropertyObject& properties,
                                               const juce::var& edited)
{
    if (auto* o = edited.getDynamicObject())
        for (const auto& p : o->getProperties())
            properties.setProperty(p.name, p.value);
}

juce::Component* RingBufferPropertyEditor::showProperties(runa::SimpleRingBuffer* buffer,
                                                          juce::Component* attachedComponent)
{
    if (buffer == nullptr || buffer->getPropertyObject() == nullptr || attachedComponent == nullptr)
        return nullptr;

    // The popup is shown by the enclosing floating tile, so a component outside one gets null
    // back.
    auto* tile = attachedComponent->findParentComponentOfClass<runa::FloatingTile>();

    if (tile == nullptr)
        return nullptr;

    runa::SimpleRingBuffer::PropertyObject::Ptr properties = buffer->getPropertyObject();
    // The editor works on a copy, so the live properties stay as they are until the callback runs.
    // The var made from this object below takes over its lifetime.
    auto* object = new juce::DynamicObject();

    for (const auto& id : properties->getPropertyList())
        object->setProperty(id, properties->getProperty(id));

    auto* editor = new runa::JSONEditor(juce::var(object));
    editor->setSize(500, 400);
    editor->setEditable(true);
    // The callback captures the Ptr and not the buffer, so it doesn't depend on the buffer pointer
    // staying valid while the popup is open.
    editor->setCallback([properties](const juce::var& edited) { applyProperties(*properties, edited); }, true);
    tile->showComponentAsPopup(editor, attachedComponent, {}, false, false);
    return editor;
}

} // namespace pimpl
} // namespace ui
} // namespace data
} // namespace weavenet
