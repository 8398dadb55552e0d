/*
 * Polls one module attribute on the UI clock and draws it as text whose brightness shows how
 * recently it changed. Each tick compares the attribute with the last one seen, lifts the
 * highlight on a difference, then fades it and repaints only if the level moved. The text is read
 * afresh from the module at each paint.
 */
#include "ui/widgets/ParameterConnection.h"

#include "frontend/MainController.h"
#include "modules/core/Processor.h"

#include <cmath>

namespace runa
{

ParameterConnection::ParameterConnection(Processor* p, int index)
    : ComponentWithPreferredSize(this),
      SimpleTimer(p != nullptr && p->getMainController() != nullptr ? p->getMainController()->getGlobalUIUpdater()
                                                                    : nullptr),
      mc(p != nullptr ? p->getMainController() : nullptr), parameterIndex(index), module(p)
{
    // The width comes from the text at this moment and ticks leave it alone; paint shortens a
    // longer text with an ellipsis.
    setSize(getPreferredWidth(), getPreferredHeight());
    start();
}

juce::String ParameterConnection::getText() const
{
    auto* p = module.get();

    if (p == nullptr)
        return {};

    return p->getId() + "." + p->getParameterId(parameterIndex).toString() + ": " +
           juce::String(p->getAttribute(parameterIndex), 1);
}

juce::Font ParameterConnection::getFont() const
{
    // the product's embedded code font, never a platform one
    return mc != nullptr ? mc->getFontFromString("Consolas", 14.0f) : juce::Font("Consolas", 14.0f, juce::Font::plain);
}

int ParameterConnection::getPreferredWidth() const
{
    return static_cast<int>(std::ceil(getFont().getStringWidthFloat(getText()))) + 30;
}

void ParameterConnection::timerCallback()
{
    if (auto* p = module.get())
    {
        const float v = p->getAttribute(parameterIndex);

        // a NaN differs from everything, itself included
        if (!(v == lastValue))
        {
            lastValue = v;
            highlight = 1.0f;
        }
    }

    // The fade runs in the same tick as the change, so a fresh change is painted at 0.95. At 0 the
    // clamp returns 0 again and the repaints stop.
    const auto next = static_cast<float>(juce::jmax(0.0, static_cast<double>(highlight) - 0.05f));

    if (next != highlight)
    {
        highlight = next;
        repaint();
    }
}

void ParameterConnection::paint(juce::Graphics& g)
{
    // An idle line keeps alpha 0.3; level 0.95 gives 0.95 * 0.7 + 0.3 = 0.965.
    const auto alpha = juce::jlimit(0.0, 1.0, static_cast<double>(highlight) * 0.7 + 0.3);
    g.setColour(juce::Colours::white.withAlpha(static_cast<float>(alpha)));
    g.setFont(getFont());

    auto area = getLocalBounds().toFloat().reduced(4.0f);
    area = area.reduced(5.0f);
    g.drawText(getText(), area, juce::Justification::left, true);
}

} // namespace runa
