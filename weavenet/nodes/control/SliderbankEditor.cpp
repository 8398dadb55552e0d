/*
 * Stacks the slider pack's editor above the editor of the output connections; both are bound once,
 * in the constructor, and a null object leaves the pack editor out.
 */
#include "weavenet/nodes/control/SliderbankEditor.h"

namespace weavenet
{
namespace control
{

sliderbank_editor::sliderbank_editor(ObjectType* o, runa::PooledUIUpdater* u)
    : WeavenetExtraComponent<ObjectType>(o, u),
      packEditor(o != nullptr ? data::ui::pimpl::editor_base::create(u, &o->slot, false) : nullptr),
      outputs(o != nullptr ? &o->obj.getParameter() : nullptr, u)
{
    stop();

    if (packEditor != nullptr)
        addAndMakeVisible(*packEditor);

    addAndMakeVisible(outputs);
    setSize(Width, Height);
}

// There is no runtime check: the pointer must have been made from an ObjectType pointer.
juce::Component* sliderbank_editor::createExtraComponent(void* o, runa::PooledUIUpdater* u)
{
    return new sliderbank_editor(static_cast<ObjectType*>(o), u);
}

void sliderbank_editor::resized()
{
    auto b = getLocalBounds();
    // At height 200 the pack gets 130 and the outputs 70; at 130 or less the outputs get nothing.
    const auto top = b.removeFromTop(juce::jmin(b.getHeight(), 130));

    if (packEditor != nullptr)
        packEditor->setBounds(top);

    outputs.setBounds(b);
}

} // namespace control
} // namespace weavenet
