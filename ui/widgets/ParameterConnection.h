#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "ui/widgets/ComponentWithPreferredSize.h"

namespace runa
{

class MainController;
class Processor;

/** One watched module attribute as the line "<module>.<parameter>: <value>"
    in the broadcaster's connection display. A change of the value lights
    the line up; it fades back over 20 ticks of the controller's UI clock.
    The module is held weakly: once it is gone the line is empty. */
class ParameterConnection : public juce::Component,
                            public ComponentWithPreferredSize,
                            public PooledUIUpdater::SimpleTimer
{
public:
    /** Starts the timer on the module's controller clock. */
    ParameterConnection(Processor* module, int parameterIndex);

    juce::String getText() const;

    int getPreferredHeight() const override { return 24; }

    /** The text width in "Consolas" 14, rounded up, plus 30. */
    int getPreferredWidth() const override;

    void timerCallback() override;
    void paint(juce::Graphics& g) override;

    float getHighlight() const noexcept { return highlight; }

private:
    juce::Font getFont() const;

    MainController* const mc;
    const int parameterIndex;
    juce::WeakReference<Processor> module;
    float lastValue = 0.0f;
    float highlight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE(ParameterConnection)
};

} // namespace runa
