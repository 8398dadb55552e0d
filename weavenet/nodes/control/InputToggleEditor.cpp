/*
 * Draws the input toggle's drag handle and the two bars that show which value is sent. paint asks
 * the node for the choice each time and keeps no copy, so the repaint from the timer brings a
 * change to the screen.
 */
#include "weavenet/nodes/control/InputToggleEditor.h"

namespace weavenet
{
namespace control
{

input_toggle_editor::input_toggle_editor(ObjectType* o, runa::PooledUIUpdater* u)
    : WeavenetExtraComponent<ObjectType>(o, u), dragger(u)
{
    addAndMakeVisible(dragger);
    setSize(Width, Height);
}

juce::Component* input_toggle_editor::createExtraComponent(void* o, runa::PooledUIUpdater* u)
{
    return new input_toggle_editor(static_cast<ObjectType*>(o), u);
}

void input_toggle_editor::resized()
{
    const auto b = getLocalBounds();
    const int h = b.getHeight();
    // At the default height of 59 the handle covers y 10 to 34, ending where the 25 high strip of
    // the bars begins.
    dragger.setBounds(b.getX(), b.getY() + juce::jmin(h, 10), b.getWidth(), juce::jmin(h - 10, 24));
}

std::pair<juce::Rectangle<float>, juce::Rectangle<float>> input_toggle_editor::getBarAreas() const
{
    auto b = getLocalBounds().toFloat();
    const auto stripHeight = juce::jmin(b.getHeight(), 25.0f);
    auto strip = b.removeFromBottom(stripHeight);
    // At 300 by 59 the strip starts at y 34, and the trimming leaves a band 5 high at y 44. Its
    // left third stays empty; the bars share the rest and lose 3 at each end, giving x 103 to 197
    // and x 203 to 297.
    strip = strip.withTrimmedTop(10.0f).withHeight(juce::jmax(stripHeight - 20.0f, 0.0f));

    strip.removeFromLeft(b.getWidth() / 3.0f);
    auto a = strip.removeFromLeft(strip.getWidth() / 2.0f);
    return {a.reduced(3.0f, 0.0f), strip.reduced(3.0f, 0.0f)};
}

bool input_toggle_editor::isFirstForwarded() const
{
    auto* o = getObject();
    // Without a node the answer is false, so paint lights the second bar.
    return o != nullptr && o->useFirst.get();
}

void input_toggle_editor::paint(juce::Graphics& g)
{
    // a node without a colour (transparent) draws in grey
    const auto c = ExtraComponentHelpers::getNodeColour(this, juce::Colour(0xffadadad));
    const auto [a, b] = getBarAreas();
    const bool first = isFirstForwarded();

    g.setColour(c.withAlpha(first ? 1.0f : 0.2f));
    g.fillRoundedRectangle(a, a.getHeight() * 0.5f);
    g.setColour(c.withAlpha(first ? 0.2f : 1.0f));
    g.fillRoundedRectangle(b, b.getHeight() * 0.5f);
}

} // namespace control
} // namespace weavenet
