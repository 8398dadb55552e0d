#pragma once

#include "modules/data/ProcessorWithSingleStaticExternalData.h"
#include "ui/data/SliderPackData.h"

namespace runa
{

/** A module with a fixed number of slider packs. */
class SliderPackProcessor : public ProcessorWithSingleStaticExternalData
{
public:
    SliderPackProcessor(MainController* mc, int numSliderPacks);
    ~SliderPackProcessor() override;

    SliderPackData* getSliderPackUnchecked(int index) const
    {
        return static_cast<SliderPackData*>(objects.getUnchecked(index).get());
    }

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(SliderPackProcessor)
};

} // namespace runa
