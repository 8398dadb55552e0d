#include "weavenet/node/HelpManager.h"

namespace weavenet
{

HelpManager::Listener::~Listener()
{
    masterReference.clear();
}

HelpManager::HelpManager(NodeBase* p, juce::ValueTree nodeTree) : parent(p), data(nodeTree) {}

HelpManager::~HelpManager() = default;

void HelpManager::addHelpListener(Listener* l)
{
    listeners.addIfNotAlreadyThere(l);
}

void HelpManager::removeHelpListener(Listener* l)
{
    listeners.removeAllInstancesOf(l);
}

} // namespace weavenet
