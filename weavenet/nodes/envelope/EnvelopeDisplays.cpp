#include "weavenet/nodes/envelope/EnvelopeDisplays.h"

#include <array>

namespace weavenet
{
namespace envelope
{
namespace dynamic
{

ahdsr_display::ahdsr_display(data::pimpl::dynamic_base* slot, runa::PooledUIUpdater*)
{
    addAndMakeVisible(graph);

    if (auto* rb = slot != nullptr ? dynamic_cast<runa::SimpleRingBuffer*>(slot->getCurrentData()) : nullptr)
    {
        // the envelope's property object shows its nine display values
        runa::SimpleRingBuffer::refreshPropertyObject(rb);
        graph.setComplexDataUIBase(rb);
        rb->getUpdater().sendIndexChangeMessage(juce::sendNotificationSync, 0);
    }

    setSize(200, 100);
}

ahdsr_display::~ahdsr_display()
{
    graph.setComplexDataUIBase(nullptr);
}

void ahdsr_display::resized()
{
    graph.setBounds(getLocalBounds().reduced(2));

    juce::Path p;
    p.addRectangle(graph.getBounds().toFloat().expanded(1.0f));
    const float dashes[] = {3.0f, 2.0f};
    juce::PathStrokeType(1.0f).createDashedStroke(outline, p, dashes, 2);
}

void ahdsr_display::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::white.withAlpha(0.3f));
    g.fillPath(outline);
}

//==============================================================================
env_display::visualiser::visualiser(Source s, runa::PooledUIUpdater* updater)
    : simple_visualiser(updater), source(std::move(s))
{
}

void env_display::visualiser::rebuildPaths(juce::Path& originalPath, juce::Path& processedPath)
{
    using Preview = pimpl::simple_ar_base::PropertyObject;
    constexpr int N = Preview::PreviewLength;
    std::array<float, N> curve{};

    const auto value = [this](int i) { return source.displayValue ? source.displayValue(i) : 0.0; };
    Preview::renderPreview(curve.data(), N, value(pimpl::simple_ar_base::AttackTimeValue),
                           value(pimpl::simple_ar_base::ReleaseTimeValue),
                           value(pimpl::simple_ar_base::AttackCurveValue));

    originalPath.startNewSubPath(0.0f, 0.0f);
    originalPath.startNewSubPath(static_cast<float>(N), 1.0f);
    processedPath.startNewSubPath(0.0f, 1.0f - curve[0]);

    for (int i = 1; i < N; ++i)
        processedPath.lineTo(static_cast<float>(i), 1.0f - curve[static_cast<size_t>(i)]);

    const float cv = source.value ? source.value() : 0.0f;
    const bool gate = source.gate && source.gate();
    markerIndex = -1;

    if (cv > 0.0f)
    {
        // the rise: the first point at the value; the fall: the last one
        int peak = 0;

        for (int i = 1; i < N; ++i)
            if (curve[static_cast<size_t>(i)] >= curve[static_cast<size_t>(peak)])
                peak = i;

        if (cv > 0.999f)
            markerIndex = peak;
        else if (gate)
        {
            for (int i = 0; i <= peak && markerIndex < 0; ++i)
                if (curve[static_cast<size_t>(i)] >= cv)
                    markerIndex = i;
        }
        else
        {
            for (int i = peak; i < N; ++i)
                if (curve[static_cast<size_t>(i)] >= cv)
                    markerIndex = i;
        }

        if (markerIndex >= 0)
        {
            processedPath.startNewSubPath(static_cast<float>(markerIndex), 0.0f);
            processedPath.lineTo(static_cast<float>(markerIndex), 1.0f);
        }
    }
}

env_display::env_display(Source s, runa::PooledUIUpdater* updater) : view(std::move(s), updater)
{
    addAndMakeVisible(view);
    setSize(300, 84);
}

void env_display::resized()
{
    view.setBounds(getLocalBounds());
}

} // namespace dynamic
} // namespace envelope
} // namespace weavenet
