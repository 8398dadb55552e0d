#pragma once

#include "core/threads/LockfreeAsyncUpdater.h"
#include "modules/plugin/PluginParameterAudioProcessor.h"
#include "scripting/api/Content.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>

namespace runa
{

class Processor;

/** A host parameter bound to one component of the front interface: it
    describes the component to the host (range, steps, texts, default),
    turns host changes into component changes and sends the component's own
    changes to the host.

    Host changes that arrive off the message thread (VST3 automation comes on
    the audio thread) are only stored in an atomic and applied on the
    message thread at the next 30 ms poll, which then takes the path of a
    message-thread change: no script, lock or allocation on the audio thread.
    Until then getValue() reports the waiting value.

    The poll, host changes applied off the audio thread and the end of the
    notifications share one lock of this parameter, so that once
    stopHostNotifications() has returned no poll touches the controller.

    A parameter can also be made from a Description before the interface
    script has compiled: until bind() it reports the described default (or
    what the host set) and holds the host's last change, which bind()
    applies to the component.
*/
class ScriptedControlAudioParameter : public juce::AudioProcessorParameterWithID,
                                      public PluginParameterAudioProcessor::ScriptedParameter,
                                      private LockfreeAsyncUpdater
{
public:
    enum class ControlKind
    {
        Slider = 0,
        Button,
        ComboBox,
        Panel,
        Other
    };

    /** What the host sees of a parameter, without its component: the
        component's id, host name, kind and the properties its range, steps
        and texts come from. The default is a control value. */
    struct Description
    {
        juce::String id;
        juce::String name;
        ControlKind kind = ControlKind::Other;
        double min = 0.0;
        double max = 1.0;
        double stepSize = 0.0;
        double middlePosition = 0.0;
        juce::String suffix;

        /** A knob's "mode": the texts it shows. */
        juce::String mode;

        /** A combo box's items. */
        juce::StringArray items;

        double defaultValue = 0.0;
        bool meta = false;

        /** One "Parameter" tree. */
        juce::ValueTree toValueTree() const;

        /** Nothing for a tree that is no complete description: no id, an
            unknown kind, a missing or non-finite number. */
        static std::optional<Description> fromValueTree(const juce::ValueTree& v);

        /** The component's description; its default is the component's
            "defaultValue". */
        static Description fromComponent(const ScriptingApi::Content::ScriptComponent* c);
    };

    ScriptedControlAudioParameter(ScriptingApi::Content::ScriptComponent* component,
                                  PluginParameterAudioProcessor* owner, Processor* scriptProcessor, int componentIndex);

    /** A parameter of no component yet: bind() gives it one. */
    ScriptedControlAudioParameter(const Description& description, PluginParameterAudioProcessor* owner);
    ~ScriptedControlAudioParameter() override;

    static ControlKind getControlKind(const ScriptingApi::Content::ScriptComponent* c);
    static juce::String getKindName(ControlKind kind);

    /** Binds a parameter made from a description to the component at the
        index of the script processor and applies the host change it holds.
        Nothing for a bound parameter. */
    void bind(Processor* scriptProcessor, int componentIndex);

    bool isBound() const noexcept { return bound.load(); }

    /** What an unbound parameter stands for as a control value: the host's
        held change (snapped as the bind applies it), else the default. */
    double getHeldControlValue() const;

    /** The script component type of the kind ("ScriptSlider" …), empty for
        Other. */
    static juce::String getComponentTypeName(ControlKind kind);

    /** What the host sees of this parameter, its default included. */
    Description describe() const;
    static juce::String makeParameterName(const ScriptingApi::Content::ScriptComponent* c);

    float getValue() const override;
    void setValue(float newValue) override;
    float getDefaultValue() const override;
    juce::String getLabel() const override;
    int getNumSteps() const override;

    /** Buttons and combo boxes: so that a VST3 host sees their steps. */
    bool isDiscrete() const override;
    juce::String getText(float normalisedValue, int maximumLength) const override;

    /** The 0..1 value hosts expect for the text. */
    float getValueForText(const juce::String& text) const override;
    bool isAutomatable() const override { return true; }
    bool isMetaParameter() const override { return meta; }

    /** The control value a text stands for (an item index, a number). */
    double getControlValueForText(const juce::String& text) const;

    void forwardToHost(int parameterIndex, float newValue) override;
    void notifyHostNow(int parameterIndex, float newValue);

    const juce::Identifier& getComponentId() const noexcept { return componentId; }
    const juce::NormalisableRange<float>& getRange() const noexcept { return range; }

    /** Applies a pending host change now, on the calling thread. */
    void applyPendingHostChange() override;

    bool hasPendingHostChange() const noexcept override { return hostValuePending.load(); }

    /** Takes this parameter's lock, then tries the script lock once (the
        order of the message thread's poll, whose control callbacks take the
        script lock inside this parameter's lock). */
    bool tryApplyPendingHostChange() override;

    void discardPendingChanges() override;
    void stopHostNotifications() override;

private:
    void handleAsyncUpdate() override;
    void configure(const Description& d);
    void applyHostValue(float normalisedValue);

    ValueToTextConverter formatter;
    juce::Identifier componentId;
    juce::NormalisableRange<float> range{0.0f, 1.0f};
    ControlKind kind = ControlKind::Other;
    PluginParameterAudioProcessor* owner;
    juce::WeakReference<Processor> scriptProcessor;
    int componentIndex;
    Description description;

    // a parameter made from a description keeps its default
    bool describedDefault = false;
    float defaultNormalised = 0.0f;
    std::atomic<bool> bound{false};

    juce::String suffix;
    juce::StringArray items;
    bool meta = false;

    // guards the echo check below, the poll and the stop
    juce::CriticalSection updateLock;
    std::atomic<bool> stopped{false};

    float lastValue = -1.0f;
    bool hasLastValue = false;

    // host changes waiting for the message thread
    std::atomic<float> pendingHostValue{0.0f};
    std::atomic<bool> hostValuePending{false};

    // component changes waiting for the host
    std::atomic<float> pendingValue{0.0f};
    std::atomic<int> pendingIndex{-1};
    std::atomic<bool> notificationPending{false};

    JUCE_DECLARE_NON_COPYABLE(ScriptedControlAudioParameter)
};

} // namespace runa
