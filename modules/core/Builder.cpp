#include "modules/core/Builder.h"

#include "modules/core/Chain.h"
#include "modules/core/Processor.h"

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

    // Sound generators outside a synth group get their default envelope here
    // once sound generators exist.

    handler->add(p, nullptr);
    return p;
}

} // namespace raw
} // namespace runa
