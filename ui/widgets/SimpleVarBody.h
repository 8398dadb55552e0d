#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "ui/widgets/ComponentWithPreferredSize.h"

#include <functional>

namespace runa
{

class Processor;

/** One value as a line of text; a click on an object or array opens a
    read-only JSON view. */
class SimpleVarBody : public ComponentWithPreferredSize, public juce::Component
{
public:
    explicit SimpleVarBody(const juce::var& v);

    /** The value text of a debuggable object held by the value, else the value as text. */
    static juce::String textOf(const juce::var& v);

    /** The bodies' code font, "Consolas" at 14. */
    static juce::Font codeFont();
    static juce::Colour white(float alpha);

    /** One 0.05 step of a fading flash; true when the level changed. */
    static bool fade(float& level);

    /** Full level on a change, else one fading step; true when it moved. */
    static bool flash(bool changed, float& level)
    {
        if (!changed)
            return fade(level);

        level = 1.0f;
        return true;
    }

    int getPreferredHeight() const override { return 32; }
    int getPreferredWidth() const override { return 128; }

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;

    const juce::var& getValue() const noexcept { return value; }
    const juce::String& getText() const noexcept { return text; }

protected:
    juce::var value;
    juce::String text;
};

/** A plain holder of a copy of a value, 128 by 50. */
class ValueHolderBody : public SimpleVarBody
{
public:
    using SimpleVarBody::SimpleVarBody;

    int getPreferredHeight() const override { return 50; }
};

/** A named value read again on every tick of the pooled clock; a change
    flashes and fades over 20 ticks. */
class LiveUpdateVarBody : public SimpleVarBody, public PooledUIUpdater::SimpleTimer
{
public:
    enum class DisplayType
    {
        Text = 0,
        Toggle,
        Colour
    };

    LiveUpdateVarBody(PooledUIUpdater* updater, const juce::Identifier& id, const std::function<juce::var()>& f);

    static DisplayType displayTypeOf(const juce::Identifier& id);

    juce::String labelText() const;
    int getPreferredWidth() const override;
    int getPreferredHeight() const override { return 32; }

    void timerCallback() override;
    void paint(juce::Graphics& g) override;

    float getFlashLevel() const noexcept { return flashLevel; }
    DisplayType getDisplayType() const noexcept { return displayType; }

private:
    void updateText();

    bool repaintFlag = false;
    float flashLevel = 0.0f;
    juce::Identifier id;
    std::function<juce::var()> valueFunction;
    DisplayType displayType;
};

/** An array of plain values, one line per element, refreshed on every tick.
    The shown copy never shrinks. */
class PrimitiveArrayDisplay : public SimpleVarBody, public PooledUIUpdater::SimpleTimer
{
public:
    PrimitiveArrayDisplay(Processor* p, const juce::var& array);

    int getPreferredHeight() const override { return preferredHeight; }
    int getPreferredWidth() const override { return preferredWidth; }

    void timerCallback() override;
    void paint(juce::Graphics& g) override;

    juce::String getShownText() const;

private:
    int preferredHeight = 0;
    int preferredWidth = 0;
    juce::String name = "data";
    juce::Array<juce::var> shown;
};

/** A PrimitiveArrayDisplay for an array of plain values when the parent
    knows its processor; else null. */
juce::Component* createPrimitiveArrayBody(juce::Component* parent, const juce::var& v);

} // namespace runa
