/*
 * Keeps the slider count of a slider bank's pack equal to the number of its output entries, up to
 * a maximum.
 */
#include "weavenet/nodes/control/CablePack.h"

#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{
namespace control
{

void sliderbank_pack::initialise(NodeBase* parent)
{
    sliderpack::initialise(parent);

    if (parent == nullptr)
        return;

    // A repeated call must first leave the tree of the earlier one.
    switchTargets.removeListener(this);
    switchTargets = parent->getValueTree().getOrCreateChildWithName(PropertyIds::SwitchTargets, nullptr);
    switchTargets.addListener(this);
    followTargets();
}

void sliderbank_pack::followTargets()
{
    const int n = switchTargets.getNumChildren();

    // Without outputs the pack keeps its present size.
    if (n > 0)
        if (auto* p = dynamic_cast<runa::SliderPackData*>(getCurrentData()))
            p->setNumSliders(juce::jmin(n, MaxSliders));
}

} // namespace control
} // namespace weavenet
