#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

class Processor;

/** A module whose effect can be replaced at run time by name: the effect
    slot (a built-in effect by type id) and the hardcoded network modules (a
    compiled node chosen from a DSP factory). */
class HotswappableProcessor
{
public:
    virtual ~HotswappableProcessor();

    /** Loads the effect of that name; true when the module has an effect
        afterwards. */
    virtual bool setEffect(const juce::String& name, bool synchronously) = 0;

    /** Exchanges the effects of the two modules; false when they cannot be
        exchanged. */
    virtual bool swap(HotswappableProcessor* other) = 0;

    /** setEffect() with the empty name. */
    virtual void clearEffect();

    /** The names setEffect() knows. */
    virtual juce::StringArray getModuleList() const = 0;

    virtual Processor* asProcessor() = 0;
    virtual const Processor* asProcessor() const = 0;

    /** The effect that runs now, null when there is none. */
    virtual Processor* getCurrentEffect() = 0;

    virtual juce::String getCurrentEffectId() const = 0;

    /** One object per parameter of the current effect. */
    virtual juce::var getParameterProperties() const = 0;
};

} // namespace runa
