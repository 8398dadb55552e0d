/*
 * Builds the file analyser's editor from an untyped pointer to the wrapped node: the analyser
 * supplies the mode names and the wrapper's slot the audio file, and a null for either leaves the
 * mode box unfilled or the file editor out.
 */
#include "weavenet/nodes/control/FileAnalyserEditor.h"

#include "weavenet/wrappers/Data.h"

namespace weavenet
{
namespace file_analysers
{

dynamic::editor::editor(dynamic* d, data::pimpl::dynamic_base* slot, runa::PooledUIUpdater* u)
    : WeavenetExtraComponent<dynamic>(d, u),
      fileEditor(slot != nullptr ? data::ui::pimpl::editor_base::create(u, slot, true) : nullptr)
{
    if (fileEditor != nullptr)
        addAndMakeVisible(*fileEditor);

    addAndMakeVisible(modeSelector);

    if (d != nullptr)
        modeSelector.initModes(d->mode.getModeNames(), d->node);

    // Both children are added before this, because setSize calls resized, which lays them out.
    setSize(Width, Height);
    stop();
}

juce::Component* dynamic::editor::createExtraComponent(void* o, runa::PooledUIUpdater* u)
{
    using Node = control::file_analyser<parameter::dynamic_base_holder, dynamic>;
    // The cast is unchecked, so o must be null or point to exactly this wrapper type.
    auto* w = static_cast<wrap::data<Node, data::dynamic::audiofile>*>(o);

    if (w == nullptr)
        return new editor(nullptr, nullptr, u);

    return new editor(&w->obj.analyser, &w->slot, u);
}

void dynamic::editor::resized()
{
    auto b = getLocalBounds();
    // At the default height of 128 the mode box gets 28 and the file editor the other 100.
    modeSelector.setBounds(b.removeFromTop(juce::jmin(b.getHeight(), 28)));

    if (fileEditor != nullptr)
        fileEditor->setBounds(b);
}

} // namespace file_analysers
} // namespace weavenet
