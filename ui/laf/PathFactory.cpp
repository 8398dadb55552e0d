/*
 * Keys descriptions and key mappings by a url made from their name through the same function.
 */
#include "ui/laf/PathFactory.h"

#include "core/util/UrlId.h"

namespace runa
{

PathFactory::~PathFactory() = default;

PathFactory::Description::Description(const juce::String& name, const juce::String& d)
    : url(UrlId::makeUrlId(name)), description(d)
{
}

PathFactory::KeyMapping::KeyMapping(const juce::String& name, int keyCode, int modifierFlags)
    : url(UrlId::makeUrlId(name)), key(keyCode, juce::ModifierKeys(modifierFlags), 0)
{
}

void PathFactory::addId(const juce::String& name)
{
    // The comparison is case-sensitive, so names differing only in case are both kept.
    ids.addIfNotAlreadyThere(name, false);
}

} // namespace runa
