#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** A small rounded badge with a number in the top-right corner of its
    bounds. Controls lay it over themselves and show or hide it; clicks fall
    through to the control underneath. Nothing is drawn while the number is 0
    or when the look-and-feel does not implement LookAndFeelMethods. */
class NumberTag : public juce::Component
{
public:
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods() = default;

        /** The badge in the top-right corner of the area shrunk by offset: a
            shadow, a rounded outline and the number in white at alpha 0.7. */
        virtual void drawNumberTag(juce::Graphics& g, juce::Component& component, juce::Colour& colour,
                                   juce::Rectangle<int> area, int offset, int size, int number);

        /** The badge's rectangle inside the area. */
        static juce::Rectangle<float> getTagArea(juce::Rectangle<int> area, int offset, int size);
    };

    class DefaultLookAndFeel : public juce::LookAndFeel_V3, public LookAndFeelMethods
    {
    };

    NumberTag(float offset, float size, juce::Colour colour);
    ~NumberTag() override;

    /** Stores the number; the owner repaints and shows or hides the tag. */
    void setNumber(int newNumber) noexcept { number = newNumber; }
    int getNumber() const noexcept { return number; }

    /** Back to the tag's own look, before an installed one goes. */
    void useDefaultLookAndFeel() { setLookAndFeel(&defaultLookAndFeel); }

    void paint(juce::Graphics& g) override;

private:
    DefaultLookAndFeel defaultLookAndFeel;
    int number = 0;
    float offset;
    float size;
    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NumberTag)
};

/** Shades a bar so that it looks slightly raised: a faint light-to-dark
    gradient, a light top line and a dark bottom line. */
void drawBarBevel(juce::Graphics& g, juce::Rectangle<int> area);

} // namespace runa
