/*
 * Sets up a module that holds slider packs alone and clears its weak references on destruction.
 */
#include "modules/data/SliderPackProcessor.h"

namespace runa
{

SliderPackProcessor::SliderPackProcessor(MainController* mc, int numSliderPacks)
    : ProcessorWithSingleStaticExternalData(mc, DataType::SliderPack, numSliderPacks)
{
}

SliderPackProcessor::~SliderPackProcessor()
{
    masterReference.clear();
}

} // namespace runa
