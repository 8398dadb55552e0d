/*
 * Hands a script references to the slider packs of one module. The module is held weakly, so this
 * handle does not keep it alive, and each request checks it again before building a new reference
 * object.
 */
#include "scripting/api/ScriptSliderPackProcessor.h"

#include "modules/core/Processor.h"
#include "modules/data/ProcessorWithExternalData.h"
#include "scripting/api/ScriptSliderPackData.h"
#include "scripting/interpreter/VarKind.h"

namespace runa
{

namespace script_slider_pack_processor_cpp
{
juce::var getSliderPack(ApiClass* o, juce::var index)
{
    return static_cast<ScriptingObjects::ScriptSliderPackProcessor*>(o)->getSliderPack(VarKind::toInt(index));
}
} // namespace script_slider_pack_processor_cpp

// The cast goes sideways from the holder interface to the module that implements it. A null
// holder, or one that is not a Processor, leaves the weak reference null, and getSliderPack() then
// returns undefined.
ScriptingObjects::ScriptSliderPackProcessor::ScriptSliderPackProcessor(ProcessorWithScriptingContent* p,
                                                                       kolt::ExternalDataHolder* holder)
    : ConstScriptingObject(p, 0), module(dynamic_cast<Processor*>(holder))
{
    addFunction(RUNA_API_NAME("getSliderPack"), script_slider_pack_processor_cpp::getSliderPack);
}

ScriptingObjects::ScriptSliderPackProcessor::~ScriptSliderPackProcessor() = default;

juce::var ScriptingObjects::ScriptSliderPackProcessor::getSliderPack(int sliderPackIndex) const
{
    // The weak reference is typed as Processor, so the data interface has to be recovered by a
    // cast; a module without it is treated like a missing one.
    auto* holder = dynamic_cast<ProcessorWithExternalData*>(module.get());

    if (!checkValidObject() || holder == nullptr)
        return juce::var::undefined();

    // The var takes a counted reference and so owns the new object. Two calls with the same index
    // give two separate objects bound to the same slot.
    return juce::var(new ScriptSliderPackData(getScriptProcessor(), sliderPackIndex, holder));
}

} // namespace runa
