#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace runa
{

class MainController;

/** The audio-processor base of the plug-in: its name, the stereo bus
    layout, the single program, the host parameters made from custom
    automation slots and interface components, the host's non-realtime mode
    and a bypass that keeps the dry signal as late as the processed one.

    The plug-in processor derives from this class and from MainController;
    the controller is found by casting this object to it.
*/
class PluginParameterAudioProcessor : public juce::AudioProcessor
{
public:
    /** A ring-buffer delay of one channel that crossfades from the old to the
        new read position when its delay changes. */
    class BypassDelayLine
    {
    public:
        static constexpr int BufferSize = 32768;
        static constexpr int PositionMask = BufferSize - 1;
        static constexpr int MaxDelay = BufferSize - 1;
        static constexpr int DefaultFadeLength = 1024;

        BypassDelayLine();

        void setSampleRate(double newSampleRate) noexcept;
        double getSampleRate() const noexcept { return sampleRate; }

        /** The crossfade length in samples; 0 switches delays without a fade. */
        void setFadeLength(int numSamples) noexcept;

        /** Limits the delay to 0..MaxDelay. Applies it at once (starting a
            crossfade) unless a fade is past its first sample; then it waits
            until that fade ends, replacing any delay already waiting. */
        void setDelay(int newDelay) noexcept;

        int getDelay() const noexcept { return delayInSamples; }

        /** The delay waiting for the running fade to end, or -1. */
        int getPendingDelay() const noexcept { return pendingDelay; }

        bool isFading() const noexcept { return fadeCounter != -1 && fadeLength > 0; }

        /** Delays the samples in place. */
        void processBlock(float* data, int numSamples) noexcept;

    private:
        void applyDelay(int newDelay) noexcept;

        juce::SpinLock processLock;
        int delayInSamples = 0;
        double sampleRate = 44100.0;
        int pendingDelay = -1;
        std::vector<float> buffer;
        int readIndex = 0;
        int lastReadIndex = 0;
        int writeIndex = 0;
        int fadeCounter = -1;
        int fadeLength = DefaultFadeLength;

        JUCE_DECLARE_NON_COPYABLE(BypassDelayLine)
    };

    explicit PluginParameterAudioProcessor(const juce::String& name);
    ~PluginParameterAudioProcessor() override;

    //==========================================================================
    const juce::String getName() const override { return name; }

    /** Only stereo in and stereo out on the main buses. */
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;

    const juce::String getInputChannelName(int channelIndex) const override;
    const juce::String getOutputChannelName(int channelIndex) const override;
    bool isInputChannelStereoPair(int) const override { return true; }
    bool isOutputChannelStereoPair(int) const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}

    /** Tells the main controller first, then the toolkit base. */
    void setNonRealtime(bool isNonRealtime) noexcept override;

    /** A host parameter bound to an interface component: component changes
        reach the host through forwardToHost(). */
    class ScriptedParameter
    {
    public:
        virtual ~ScriptedParameter() = default;

        /** Sends the component value to the host, now or deferred. */
        virtual void forwardToHost(int parameterIndex, float newValue) = 0;

        /** Applies a host change still waiting for the message thread. */
        virtual void applyPendingHostChange() = 0;

        /** Whether a host change waits for the message thread. */
        virtual bool hasPendingHostChange() const noexcept = 0;

        /** Applies a waiting host change on the calling thread when the
            script lock can be had at once; false when the change still waits. */
        virtual bool tryApplyPendingHostChange() = 0;

        /** Drops waiting host changes and host notifications: a restored
            state supersedes them. */
        virtual void discardPendingChanges() = 0;

        /** Ends the host notifications for good; a notification running on
            another thread has ended when this returns. */
        virtual void stopHostNotifications() = 0;
    };

    //==========================================================================
    /** Adds the host parameters: one per custom automation slot offered to
        the host (when the custom data model is in use), then, under the
        iterator lock, the plug-in parameters of the front interface scripts.
        Called once while the plug-in processor is built. */
    void addScriptedParameters();

    /** Binds the host parameters the front interface made before its
        compile to their components; the interface is found under the
        iterator lock. */
    void bindScriptedParameters();

    /** Whether the front interface describes its host parameters, so that
        its compile may wait until it is needed. */
    bool hasDescribedParameters();

    /** Tells every host parameter with this identifier its new value. */
    void setScriptedParameter(const juce::Identifier& parameterId, float newValue);

    /** Applies the host changes that still wait for the message thread, so
        that a saved state holds what the host set last. */
    void applyPendingHostChanges();

    /** Whether a host change waits for the message thread. */
    bool hasPendingHostChanges();

    /** Applies the waiting host changes whose script lock can be had at
        once; true when none waits any more. */
    bool tryApplyPendingHostChanges();

    /** Drops the host changes and notifications that wait: called when a
        state is restored, whose values win. */
    void discardPendingParameterChanges();

    /** Ends every scripted parameter's host notifications before the
        controller and the parameters go. */
    void stopScriptedParameterNotifications();

    //==========================================================================
    /** Rebuilds the delay lines (one per main output channel) when the
        reported latency changed; a latency back at 0 drops them. */
    void updateBypassLatency(double sampleRate);

    /** Delays the dry signal by the bypass latency; nothing without one. */
    void processBypassed(juce::AudioBuffer<float>& buffer);

    int getBypassLatency() const noexcept { return bypassLatency; }
    int getNumBypassDelayLines() const noexcept { return bypassDelayLines.size(); }

protected:
    /** Hands the new value to one matching host parameter at its index:
        a scripted parameter forwards it to the host. */
    virtual void setScriptedParameterValue(juce::AudioProcessorParameterWithID& parameter, int parameterIndex,
                                           float newValue);

private:
    /** Calls f for every scripted host parameter. */
    template <class Function>
    void forEachScriptedParameter(Function&& f)
    {
        for (auto* p : getParameters())
            if (auto* scripted = dynamic_cast<ScriptedParameter*>(p))
                f(*scripted);
    }

    /** This processor as the main controller it is part of, or null. */
    MainController* getMainControllerOfProcessor() noexcept;

    /** Adds the plug-in parameter components of the module tree's front
        interface. The caller holds the iterator lock. */
    void addFrontInterfaceParameters();

    const juce::String name;
    juce::OwnedArray<BypassDelayLine> bypassDelayLines;
    int bypassLatency = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginParameterAudioProcessor)
};

} // namespace runa
