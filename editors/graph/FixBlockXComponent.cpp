/*
 * Hosts a combo box of fixed block sizes, bound to a container's property.
 */
#include "editors/graph/FixBlockXComponent.h"

#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

FixBlockXComponent::FixBlockXComponent(NodeBase* container) : selector("64", PropertyIds::BlockSize)
{
    selector.initModes({"8", "16", "32", "64", "128", "256"}, container);
    addAndMakeVisible(selector);
    setSize(Width, 32);
}

void FixBlockXComponent::resized()
{
    const int w = 128, h = 32;
    // At the constructor's size this leaves 10 pixels on either side.
    selector.setBounds((getWidth() - w) / 2, (getHeight() - h) / 2, w, h);
}

} // namespace weavenet
