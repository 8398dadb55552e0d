#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{
class PooledUIUpdater;
}

namespace weavenet
{

class NodeBase;

namespace math
{

/** The editor of the neural node: a combo box over the whole editor that
    sets the node property "Model" to one of the ids of the main
    controller's neural networks. 128 × 32. */
class NeuralComp : public juce::Component
{
public:
    NeuralComp(NodeBase* n, runa::PooledUIUpdater* updater);
    ~NeuralComp() override;

    void resized() override;

    juce::ComboBox& getComboBox() noexcept { return selector; }

private:
    juce::WeakReference<NodeBase> node;
    juce::ComboBox selector;
};

} // namespace math
} // namespace weavenet
