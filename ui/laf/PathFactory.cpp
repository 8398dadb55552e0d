#include "ui/laf/PathFactory.h"

namespace runa
{

PathFactory::~PathFactory() = default;

void PathFactory::addId(const juce::String& name)
{
    ids.addIfNotAlreadyThere(name, false);
}

} // namespace runa
