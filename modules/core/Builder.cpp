/*
 * Checks that the target is a chain able to make the requested type, has the chain's factory
 * create the module and passes it to the chain's handler.
 */
#include "modules/core/Builder.h"

#include "modules/core/Chain.h"
#include "modules/core/Processor.h"
#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthGroup.h"

namespace runa
{
namespace raw
{

Builder::Builder(MainController* mc) : ControlledObject(mc) {}

Processor* Builder::create(Processor* parent, const juce::Identifier& type, int chainIndex)
{
    if (parent == nullptr || !type.isValid())
        return nullptr;

    auto* target = chainIndex == -1 ? parent : parent->getChild(chainIndex);
    // A child index without a module ends here as well, because casting null gives null.
    auto* chain = dynamic_cast<Chain*>(target);

    if (chain == nullptr)
        return nullptr;

    auto* factory = chain->getFactoryType();
    auto* handler = chain->getHandler();

    if (factory == nullptr || handler == nullptr || factory->getTypeIndex(type) == -1)
        return nullptr;

    auto* p = factory->createProcessor(type, type.toString());

    if (p == nullptr)
        return nullptr;

    // A new sound generator outside a synth group gets its default envelope.
    if (auto* synth = dynamic_cast<ModulatorSynth*>(p))
        if (dynamic_cast<ModulatorSynthGroup*>(chain) == nullptr)
            synth->addDefaultEnvelope();

    // The default envelope is already in place when the handler sees the module. After a refusal p
    // has been deleted, so null is returned instead.
    return handler->addOrDelete(p) ? p : nullptr;
}

} // namespace raw
} // namespace runa
