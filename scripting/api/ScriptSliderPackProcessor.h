#pragma once

#include "scripting/api/ScriptingObjects.h"

namespace kolt
{
class ExternalDataHolder;
}

namespace runa
{

/** The script handle of a module's slider packs; it hands out slider-pack
    references bound to them. */
class ScriptingObjects::ScriptSliderPackProcessor : public ConstScriptingObject
{
public:
    /** The holder may be null; it is kept as the module it is. */
    ScriptSliderPackProcessor(ProcessorWithScriptingContent* p, kolt::ExternalDataHolder* holder);
    ~ScriptSliderPackProcessor() override;

    juce::Identifier objectTypeId() const override { return "SliderPackProcessor"; }

    bool wrappedObjectExists() const override { return module.get() != nullptr; }
    bool wrappedObjectDeleted() const override { return !wrappedObjectExists(); }

    /** A reference bound to that slot, undefined once the module is gone. */
    juce::var getSliderPack(int sliderPackIndex) const;

private:
    juce::WeakReference<Processor> module;

    JUCE_DECLARE_NON_COPYABLE(ScriptSliderPackProcessor)
};

} // namespace runa
