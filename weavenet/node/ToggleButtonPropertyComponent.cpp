#include "weavenet/node/ToggleButtonPropertyComponent.h"

namespace weavenet
{

ToggleButtonPropertyComponent::ToggleButtonPropertyComponent(juce::ValueTree t, const juce::Identifier& i,
                                                             juce::UndoManager* um)
    : juce::PropertyComponent(i.toString(), 25), tree(std::move(t)), id(i), undoManager(um)
{
    button.setLookAndFeel(&laf);
    button.setClickingTogglesState(false);
    button.onClick = [this] { tree.setProperty(id, !static_cast<bool>(tree[id]), undoManager); };
    addAndMakeVisible(button);

    tree.addListener(this);
    refresh();
}

ToggleButtonPropertyComponent::~ToggleButtonPropertyComponent()
{
    tree.removeListener(this);
    button.setLookAndFeel(nullptr);
}

void ToggleButtonPropertyComponent::refresh()
{
    const bool on = static_cast<bool>(tree[id]);
    button.setToggleState(on, juce::dontSendNotification);
    button.setButtonText(on ? "Enabled" : "Disabled");
}

void ToggleButtonPropertyComponent::valueTreePropertyChanged(juce::ValueTree& v, const juce::Identifier& changed)
{
    if (v == tree && changed == id)
        refresh();
}

ColourSelectorPropertyComponent::ColourSelectorPropertyComponent(juce::ValueTree tree, const juce::Identifier& id,
                                                                 juce::UndoManager* um)
    : juce::PropertyComponent(id.toString()), value(tree.getPropertyAsValue(id, um, true))
{
}

SliderWithLimit::SliderWithLimit(juce::ValueTree tree, const juce::Identifier& id, juce::UndoManager* um)
    : juce::PropertyComponent(id.toString()), value(tree.getPropertyAsValue(id, um, true))
{
}

juce::PropertyComponent* createPropertyComponent(juce::ValueTree tree, const juce::Identifier& id,
                                                 juce::UndoManager* um)
{
    static const juce::StringArray toggles{"SplitSignal", "AllowCompilation", "HasTail", "SuspendOnSilence",
                                           "AllowPolyphonic"};

    const auto name = id.toString();

    // Toggles match on the last part of a dotted id; the others on the whole id.
    if (toggles.contains(name.fromLastOccurrenceOf(".", false, false)))
        return new ToggleButtonPropertyComponent(tree, id, um);

    if (name == "NodeColour")
        return new ColourSelectorPropertyComponent(tree, id, um);

    if (name == "MinValue" || name == "MaxValue")
        return new SliderWithLimit(tree, id, um);

    const bool comment = name == "Comment";
    return new juce::TextPropertyComponent(tree.getPropertyAsValue(id, um, true), name, comment ? 2048 : 256, comment);
}

} // namespace weavenet
