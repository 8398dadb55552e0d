/*
 * Takes the values of a cable and sets them on a module parameter, either directly or through a
 * smoothing that advances once per received value and not by a clock. When no new values come in,
 * the parameter stays where it is.
 */
#include "weavenet/routing/ProcessorParameterTarget.h"

#include "modules/core/Processor.h"

namespace runa
{

ProcessorParameterTarget::ProcessorParameterTarget(Processor* m, int index, const ParameterRange& range, int numSteps)
    : ControlledObject(m != nullptr ? m->getMainController() : nullptr), parameterIndex(index), targetRange(range),
      module(m), steps(juce::jmax(0, numSteps))
{
    stepFactor = steps > 0 ? 1.0 / steps : 0.0;

    if (m != nullptr)
        targetId = m->getId() + "::" + m->getParameterId(index).toString();
}

ProcessorParameterTarget::~ProcessorParameterTarget() = default;

int ProcessorParameterTarget::getNumSteps(double ms, double sampleRate, int blockSize) noexcept
{
    if (ms <= 0.0 || sampleRate <= 0.0 || blockSize <= 0)
        return 0;

    // 20 ms at 48000 Hz in blocks of 512 is 1.875 blocks, rounded to 2. A time below half a block
    // rounds to 0, which turns smoothing off.
    return juce::roundToInt(ms * 0.001 * sampleRate / blockSize);
}

juce::Path ProcessorParameterTarget::getTargetIcon() const
{
    juce::Path p;
    p.addEllipse(0.0f, 0.0f, 1.0f, 1.0f);
    p.addRectangle(0.45f, 0.15f, 0.1f, 0.4f);
    return p;
}

void ProcessorParameterTarget::sendValue(double n)
{
    double out;

    if (steps == 0)
    {
        current = target = n;
        delta = 0.0;
        countdown = 0;
        out = n;
    }
    else
    {
        // The step is worked out anew from the remaining distance on each call. With 4 steps,
        // starting at 0 and with a steady input of 1, the values handed on are 0, 0.25 and 0.4375.
        delta = (n - current) * stepFactor;
        target = n;
        countdown = steps;
        out = current;

        if (countdown > 0)
        {
            countdown--;
            current += delta;
        }
    }

    const auto limited = juce::jlimit(0.0f, 1.0f, (float)out);
    const auto p = targetRange.convertFrom0to1(limited, true);

    if (auto* m = module.get())
        m->setAttribute(parameterIndex, (float)p, dispatch::DispatchType::sendNotification);
}

} // namespace runa
