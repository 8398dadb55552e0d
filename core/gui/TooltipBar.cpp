/*
 * A 30 ms timer finds the component under the mouse and either shows its tooltip or moves a fade
 * one step on. setTooltip() and clearTooltip() keep the state in currentText, fadeValue and fading
 * and ask for a repaint; paint() passes the text and the fade value to the look-and-feel, which
 * does the drawing. An empty currentText means that nothing is drawn, not even the background.
 */
#include "core/gui/TooltipBar.h"

#include "core/gui/ModalBaseWindow.h"

namespace runa
{
namespace
{

/** A circled "i". */
juce::Path createTooltipInfoIcon()
{
    juce::Path p;
    // Even-odd filling turns overlaps into holes: the area inside the 82 circle is covered twice
    // and stays empty, the dot and the stem are covered three times and are filled.
    p.setUsingNonZeroWinding(false);
    p.addEllipse(0.0f, 0.0f, 100.0f, 100.0f);
    p.addEllipse(9.0f, 9.0f, 82.0f, 82.0f);
    p.addEllipse(43.0f, 20.0f, 14.0f, 14.0f);
    p.addRoundedRectangle(44.0f, 41.0f, 12.0f, 40.0f, 4.0f);
    return p;
}

juce::Colour withTooltipAlpha(juce::Colour c, float alpha)
{
    return c.withAlpha(juce::jlimit(0.0f, 1.0f, c.getFloatAlpha() * alpha));
}

} // namespace

TooltipBar::LookAndFeelMethods::LookAndFeelMethods() : infoIcon(createTooltipInfoIcon()) {}

TooltipBar::LookAndFeelMethods::~LookAndFeelMethods() = default;

void TooltipBar::LookAndFeelMethods::drawTooltipBar(juce::Graphics& g, TooltipBar& bar, float alpha,
                                                    const juce::String& text)
{
    g.fillAll(withTooltipAlpha(bar.findColour(TooltipBar::backgroundColour), alpha));

    const auto h = bar.getHeight();
    int offset = 0;

    if (bar.isShowingInfoIcon())
    {
        const auto area = juce::Rectangle<float>(4.0f, 4.0f, static_cast<float>(h - 8), static_cast<float>(h - 8));

        // At a height of 8 or less no room is left for the icon; at 24 it is 16 wide and ends at x
        // = 20, before the text at 28.
        if (!area.isEmpty())
        {
            g.setColour(withTooltipAlpha(bar.findColour(TooltipBar::iconColour), alpha));
            g.fillPath(infoIcon, infoIcon.getTransformToScaleToFit(area, true));
        }

        offset = 24;
    }

    g.setColour(withTooltipAlpha(bar.findColour(TooltipBar::textColour), alpha));
    g.setFont(bar.getFont());
    g.drawText(text, juce::Rectangle<int>(offset + 4, 0, bar.getWidth() - offset, h), juce::Justification::centredLeft);
}

TooltipBar::TooltipBar() : font(14.0f, juce::Font::bold)
{
    setLookAndFeel(&defaultLookAndFeel);

    setColour(backgroundColour, juce::Colour(0xff383838));
    setColour(iconColour, juce::Colours::white.withAlpha(0.2f));
    setColour(textColour, juce::Colours::white.withAlpha(0.8f));

    startTimer(30);
}

TooltipBar::~TooltipBar()
{
    stopTimer();
    // The look-and-feel is a member and is destroyed before the Component base, which must not
    // keep pointing to it.
    setLookAndFeel(nullptr);
}

void TooltipBar::timerCallback()
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    updateFromComponentUnderMouse(source.isTouch() ? nullptr : source.getComponentUnderMouse());
}

void TooltipBar::updateFromComponentUnderMouse(juce::Component* candidate)
{
    juce::Component* window = nullptr;

    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
    {
        if (dynamic_cast<ModalBaseWindow*>(p) != nullptr)
        {
            window = p;
            break;
        }
    }

    // Returning leaves the fade where it is, so a half-faded text stays so until the mouse is over
    // the window again.
    if (window == nullptr || candidate == nullptr || !(candidate == window || window->isParentOf(candidate)))
        return;

    if (auto* client = dynamic_cast<juce::TooltipClient*>(candidate))
        setTooltip(client->getTooltip());
    else
        clearTooltip();
}

void TooltipBar::setTooltip(const juce::String& text)
{
    if (text.isEmpty())
    {
        clearTooltip();
        return;
    }

    // A fade that is under way has dimmed the text: it is repainted at full
    // opacity even when the text stays the same.
    const auto wasFading = fading;

    fading = false;
    fadeValue = 3.0f;

    if (text != currentText)
    {
        currentText = text;
        repaint();
    }
    else if (wasFading)
    {
        repaint();
    }
}

void TooltipBar::clearTooltip()
{
    if (currentText.isEmpty())
        return;

    if (!fading)
    {
        fading = true;
        fadeValue = 3.0f;
    }
    else
    {
        // Alpha is capped at opaque, so the fall from 3 to 1 keeps the default background opaque
        // for about 20 ticks (0.6 s) and the last 10 ticks (0.3 s) dim it.
        fadeValue -= 0.1f;

        if (fadeValue <= 0.0f)
        {
            fadeValue = 0.0f;
            fading = false;
            currentText.clear();
        }
    }

    repaint();
}

void TooltipBar::paint(juce::Graphics& g)
{
    if (currentText.isEmpty())
        return;

    if (auto* laf = dynamic_cast<LookAndFeelMethods*>(&getLookAndFeel()))
        laf->drawTooltipBar(g, *this, fadeValue, currentText);
}

void TooltipBar::setShowInfoIcon(bool shouldShow)
{
    showIcon = shouldShow;
    repaint();
}

void TooltipBar::setFont(juce::Font newFont)
{
    font = newFont;
    repaint();
}

} // namespace runa
