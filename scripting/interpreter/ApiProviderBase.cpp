#include "scripting/interpreter/ApiProviderBase.h"

#include <juce_graphics/juce_graphics.h>

namespace runa
{

void ApiProviderBase::getTypeColourAndLetter(int, juce::Colour& colour, char& letter) const
{
    colour = juce::Colours::white;
    letter = 'U';
}

juce::String ApiProviderBase::getHoverText(const juce::String&)
{
    return {};
}

DebugableObjectBase* ApiProviderBase::findDebugObject(const juce::String& token)
{
    return findDebugObjectInRows(token);
}

DebugableObjectBase* ApiProviderBase::findDebugObjectInRows(const juce::String& token) const
{
    if (token.isEmpty())
        return nullptr;

    for (int i = 0; i < getNumDebugRows(); ++i)
    {
        auto row = getDebugRow(i);
        auto* o = row != nullptr ? row->debugObject() : nullptr;

        if (o == nullptr)
            continue;

        if ((o->objectTypeId().toString() == token || o->instanceId().toString() == token) &&
            !o->hiddenFromCompletion())
            return o;
    }

    return nullptr;
}

} // namespace runa
