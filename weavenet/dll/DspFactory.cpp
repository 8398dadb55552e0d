/*
 * Appends static DSP factories to a reference-counted list; a factory added twice is listed twice.
 */
#include "weavenet/dll/DspFactory.h"

namespace runa
{

StaticDspFactory::~StaticDspFactory() = default;

DspFactory::Handler::Handler() = default;

DspFactory::Handler::~Handler() = default;

void DspFactory::Handler::addStaticFactory(StaticDspFactory::Ptr factory)
{
    if (factory != nullptr)
        staticFactories.add(factory);
}

} // namespace runa
