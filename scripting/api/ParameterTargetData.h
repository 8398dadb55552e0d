#pragma once

#include "scripting/api/ScriptModulationMatrix.h"

namespace runa
{

/** One connection of a parameter target: a target of the source's cable
    that keeps the last value it received. Its fields are read on the audio
    thread while the script thread changes them. */
class ScriptingObjects::ScriptModulationMatrix::ParameterTargetCable
    : public weavenet::routing::GlobalRoutingManager::CableTargetBase,
      public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ParameterTargetCable>;

    ParameterTargetCable(const juce::String& source, ParameterTargetData& owner,
                         weavenet::routing::GlobalRoutingManager::Cable* sourceCable);
    ~ParameterTargetCable() override;

    void selectCallback() override {}
    juce::String getTargetId() const override { return "Modulation Matrix Parameter Target"; }

    /** Audio thread: keeps a changed value and updates the parameter. */
    void sendValue(double v) override;
    juce::Path getTargetIcon() const override { return {}; }

    /** The mode, with Default and Undefined given as the target's default. */
    int getEffectiveMode() const noexcept;

    const juce::String sourceId;
    std::atomic<double> lastValue{1.0};
    std::atomic<double> intensity{1.0};
    std::atomic<bool> inverted{false};
    std::atomic<int> valueMode{Default};
    ParameterTargetData& target;
    const weavenet::routing::GlobalRoutingManager::Cable::Ptr cable;
};

/** A target that drives one module parameter from the component's value and
    its connections, folded in list order on whatever thread sends. */
class ScriptingObjects::ScriptModulationMatrix::ParameterTargetData : public TargetDataBase
{
public:
    explicit ParameterTargetData(ScriptModulationMatrix& m);
    ~ParameterTargetData() override;

    void initFromJSON(const juce::var& description) override;
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> createPopupData() override;

    float getDisplayValue() const override;
    bool canConnect(const juce::String& source) const override;
    bool connect(const juce::String& source, bool add) override;
    bool setIntensity(const juce::String& source, float intensity) override;
    juce::var getIntensitySliderData(const juce::String& source) const override;
    juce::var getValueModeData(const juce::String& source) const override;
    bool setValueMode(const juce::String& source, int mode) override;
    void removeAllConnections() override;
    bool queryConnection(int sourceIndex, bool connected) const override;
    bool isConnected(const juce::String& source) override;
    bool restoreConnection(const juce::var& entry) override;
    juce::var getConnectionList() const override;

    /** Folds the connections into the parameter and sets it when it changed.
        Any thread; allocates nothing and never waits. */
    void updateValue() noexcept;

    /** The value function of the popup: the component's own value. */
    void setBaseValue(double componentValue);

    int getDefaultValueMode() const noexcept { return defaultValueMode; }
    int getParameterIndex() const noexcept { return index; }

private:
    using ConnectionList = std::vector<ParameterTargetCable::Ptr>;

    /** The first connection of the source's cable, or null. */
    ParameterTargetCable::Ptr findConnection(const juce::String& source) const;

    /** Detaches every connection from its cable and empties the list. */
    void releaseConnections();

    int defaultValueMode = Undefined;
    SnapshotList<ParameterTargetCable::Ptr> connections;
    std::atomic<float> lastSentValue{0.0f};

    JUCE_DECLARE_WEAK_REFERENCEABLE(ParameterTargetData)
};

} // namespace runa
