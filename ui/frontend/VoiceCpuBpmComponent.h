#pragma once

#include "core/logging/DebugLogger.h"
#include "core/objects/ControlledObject.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "ui/data/VuMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** The status strip of a tool bar (114 x 28): panic button, MIDI light,
    voices, tempo and CPU of one or more controllers; the preload state and a
    script paused at a breakpoint cover it. */
class VoiceCpuBpmComponent : public juce::Component,
                             public ControlledObject,
                             public juce::Timer,
                             public juce::Button::Listener,
                             public MainController::SampleManager::PreloadListener,
                             public DebugLogger::Listener
{
public:
    class InternalSleepListener : public ControlledObject, public JavascriptSleepListener
    {
    public:
        InternalSleepListener(VoiceCpuBpmComponent& parent, MainController* mc);
        ~InternalSleepListener() override;

        void sleepStateChanged(const juce::Identifier& id, int lineNumber, bool isPaused) override;

        VoiceCpuBpmComponent& parent;
        juce::String sleepText;
    };

    static constexpr int backgroundColourId = 0x1001200;

    explicit VoiceCpuBpmComponent(MainController* mc);
    ~VoiceCpuBpmComponent() override;

    /** Adds a controller whose figures are summed in; it is removed before it goes. */
    void addController(MainController* mc);
    void removeController(MainController* mc);

    /** The refresh the timer runs. */
    void refresh();

    void timerCallback() override { refresh(); }
    void buttonClicked(juce::Button* b) override;
    void loadingStateChanged(bool isPreloading) override;
    void recordStateChanged(int state) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void resized() override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;

    /** What covers the strip while preloading or paused, empty otherwise. */
    juce::String getOverlayText();
    juce::String getCpuText() const;

    InternalSleepListener& getSleepListener() noexcept { return *sleepListener; }

    juce::ShapeButton panicButton, midiButton;
    juce::Label voiceLabel, bpmLabel;
    VuMeter cpuMeter;

private:
    std::unique_ptr<InternalSleepListener> sleepListener;
    bool dumpActive = false, preloading = false;
    float cpuSum = 0.0f;
    juce::Array<MainController*> controllers;
};

} // namespace runa
