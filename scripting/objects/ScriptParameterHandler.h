#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** Maps parameter indices to names and values; script content and networks
    implement it. */
class ScriptParameterHandler
{
public:
    virtual ~ScriptParameterHandler() = default;

    virtual juce::Identifier getParameterId(int index) const = 0;
    virtual int getParameterIndexForIdentifier(const juce::Identifier& id) const = 0;
    virtual int getNumParameters() const = 0;
    virtual void setParameter(int index, float newValue) = 0;
    virtual float getParameter(int index) const = 0;
};

} // namespace runa
