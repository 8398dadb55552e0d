/*
 * Gives the default answers of a debuggable object: its instance id as name, and otherwise
 * nothing.
 */
#include "scripting/objects/DebugableObjectBase.h"

#include <juce_graphics/juce_graphics.h>

namespace runa
{

DebugableObjectBase::~DebugableObjectBase()
{
    // Turns every weak reference to this object null, so views and callback lists don't keep a
    // dangling pointer.
    masterReference.clear();
}

juce::String DebugableObjectBase::debugNameText() const
{
    return instanceId().toString();
}

juce::AttributedString DebugableObjectBase::debugHelpText() const
{
    return {};
}

std::shared_ptr<DebugInformationBase> DebugableObjectBase::debugChildAt(int) const
{
    return nullptr;
}

std::shared_ptr<DebugInformationBase> DebugableObjectBase::memberInfo(const juce::String&) const
{
    return nullptr;
}

juce::var DebugableObjectBase::constantValueAt(int) const
{
    return {};
}

} // namespace runa
