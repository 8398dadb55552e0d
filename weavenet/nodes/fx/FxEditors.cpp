/*
 * Builds the curves that four effect editors show. Each rebuildPaths reads its settings through
 * the callback given to the constructor, or uses fixed values when that callback is empty, then
 * fills one path with the untreated shape and one with the treated shape. Three editors plot 100
 * points through addLine, flipped because y grows downwards; the reverb draws rectangles.
 */
#include "weavenet/nodes/fx/FxEditors.h"

#include "weavenet/nodes/fx/BitcrushQuantiser.h"

#include <cmath>

namespace weavenet
{
namespace fx
{

namespace
{
constexpr int NumPoints = 100;

/** One point of a sine period, upside down for the screen (1 - value). */
float sinePoint(int i) noexcept
{
    return 1.0f - std::sin(juce::MathConstants<float>::twoPi * static_cast<float>(i) / NumPoints);
}

template <class F>
void addLine(juce::Path& p, F&& valueAt)
{
    for (int i = 0; i < NumPoints; ++i)
    {
        const auto y = valueAt(i);
        i == 0 ? p.startNewSubPath(static_cast<float>(i), y) : p.lineTo(static_cast<float>(i), y);
    }
}
} // namespace

reverb_editor::reverb_editor(std::function<Settings()> settings, runa::PooledUIUpdater* u)
    : simple_visualiser(u), getSettings(std::move(settings))
{
}

void reverb_editor::rebuildPaths(juce::Path& original, juce::Path& processed)
{
    const auto s = getSettings ? getSettings() : Settings();
    original.addRectangle(-1.0f, -1.0f, 2.0f, 2.0f);

    for (int i = 0; i < 8; ++i)
    {
        // The power draws the inner rectangles closer to the centre: at damping 0.5, i = 4 gives
        // 0.5^1.5, about 0.35. The width counts double before it is clamped, so 0.5 already
        // stretches them fully.
        const auto k = std::pow(static_cast<float>(i) * 0.125f, s.damping + 1.0f);
        const auto w = k * juce::jlimit(0.0f, 1.0f, s.width * 2.0f);
        const auto h = k * juce::jlimit(0.0f, 1.0f, s.size);
        processed.addRectangle(-w, -h, 2.0f * w, 2.0f * h);
    }
}

sampleandhold_editor::sampleandhold_editor(std::function<int()> counter, runa::PooledUIUpdater* u)
    : simple_visualiser(u), getCounter(std::move(counter))
{
}

void sampleandhold_editor::rebuildPaths(juce::Path& original, juce::Path& processed)
{
    // Integer division turns a Counter of 64 into steps of 6 points. The lower limit of 1 matters
    // because the lambda below divides by hold.
    const int hold = juce::jmax(1, (getCounter ? getCounter() : 1) / 10);
    addLine(original, sinePoint);
    addLine(processed, [hold](int i) { return sinePoint((i / hold) * hold); });
}

bitcrush_editor::bitcrush_editor(std::function<Settings()> settings, runa::PooledUIUpdater* u)
    : simple_visualiser(u), getSettings(std::move(settings))
{
}

void bitcrush_editor::rebuildPaths(juce::Path& original, juce::Path& processed)
{
    const auto s = getSettings ? getSettings() : Settings();
    auto ramp = [](int i) { return -0.5f + 0.01f * static_cast<float>(i); };
    addLine(original, [&](int i) { return -ramp(i); });
    addLine(processed, [&](int i) { return -BitcrushQuantiser::quantise(ramp(i), s.bitDepth / 2.5f, s.bipolar); });
}

phase_delay_editor::phase_delay_editor(std::function<double()> frequency, runa::PooledUIUpdater* u)
    : simple_visualiser(u), getFrequency(std::move(frequency))
{
}

void phase_delay_editor::rebuildPaths(juce::Path& original, juce::Path& processed)
{
    const auto hz = getFrequency ? getFrequency() : 400.0;
    // This skew puts 500 Hz at 0.5; 400 Hz lands near 0.479, which is a shift of 23 points.
    const juce::NormalisableRange<double> scale(20.0, 20000.0, 0.0, std::log(0.5) / std::log(480.0 / 19980.0));
    // jlimit would let NaN through, so it is replaced first.
    const auto p = scale.convertTo0to1(juce::jlimit(20.0, 20000.0, std::isnan(hz) ? 400.0 : hz));
    const int shift = juce::roundToInt(49.0 * p);
    addLine(original, sinePoint);
    // i + shift may pass 99; the sine is periodic, so it needs no wrapping.
    addLine(processed, [shift](int i) { return sinePoint(i + shift); });
}

} // namespace fx
} // namespace weavenet
