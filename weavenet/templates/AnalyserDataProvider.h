#pragma once

#include "weavenet/templates/DisplayBufferBase.h"

namespace weavenet
{
namespace analyse
{
namespace Helpers
{

struct FFT;
struct Oscilloscope;
struct GonioMeter;

/** A display-buffer node that property objects and displays can refer to
    weakly. */
struct AnalyserDataProvider : public data::display_buffer_base
{
    ~AnalyserDataProvider() override;

    JUCE_DECLARE_WEAK_REFERENCEABLE(AnalyserDataProvider)
};

} // namespace Helpers
} // namespace analyse
} // namespace weavenet
