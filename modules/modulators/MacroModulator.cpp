/*
 * Feeds the value of one macro control into a smoothed modulation signal. Choosing a macro index
 * connects the MacroValue attribute to that macro; each value set there goes through the optional
 * table and becomes the follower's target, and calculateBlock lets the follower write the samples.
 * The connections are held by the main synth chain's macro data, so they have to be dropped when
 * the index changes and when this object goes away.
 */
#include "modules/modulators/MacroModulator.h"

#include "frontend/MainController.h"
#include "modules/synth/ModulatorSynthChain.h"

#include <cmath>

namespace runa
{

MacroModulator::MacroModulator(MainController* mc, const juce::String& id, int mode)
    : Modulation(mode), TimeVariantModulator(mc, id, mode), LookupTableProcessor(mc, 1)
{
    for (const char* p : {"MacroIndex", "SmoothTime", "UseTable", "MacroValue"})
        parameterNames.add(juce::Identifier(p));

    updateParameterSlots();
    follower.setSmoothingTime(smoothTime);
}

MacroModulator::~MacroModulator()
{
    // The macros are given a pointer to this object when they connect, so they must let go of it
    // before it is destroyed.
    removeConnections();
}

float MacroModulator::getAttribute(int index) const
{
    switch (index)
    {
    case MacroIndex:
        return static_cast<float>(macroIndex.get());
    case SmoothTime:
        return smoothTime;
    case UseTable:
        return useTable.get() ? 1.0f : 0.0f;
    case MacroValue:
        return 1.0f;
    default:
        return -1.0f;
    }
}

void MacroModulator::applyAttribute(int index, float value, dispatch::DispatchType)
{
    switch (index)
    {
    case MacroIndex:
        // The index is held to -1..7, so 9 selects 7. A value that is not finite disconnects.
        setMacroIndex(std::isfinite(value) ? juce::jlimit(-1, 7, static_cast<int>(value)) : -1);
        break;
    case SmoothTime:
        smoothTime = value;
        follower.setSmoothingTime(value);
        break;
    case UseTable:
        useTable = value != 0.0f;
        break;
    case MacroValue:
    {
        // The table is read at a position within 0..1: an input of 1.5 looks up 1.0, and one that
        // is not finite looks up 0.
        const float clamped = std::isfinite(value) ? juce::jlimit(0.0f, 1.0f, value) : 0.0f;
        auto* table = dynamic_cast<SampleLookupTable*>(getTableUnchecked(0));

        if (useTable.get() && table != nullptr)
            follower.setTarget(table->getInterpolatedValue(clamped, juce::sendNotificationAsync), clamped);
        else
            follower.setTarget(std::isfinite(value) ? value : 0.0f, clamped);

        break;
    }
    default:
        break;
    }
}

void MacroModulator::removeConnections()
{
    auto* chain = getMainController() != nullptr ? getMainController()->getMainSynthChain() : nullptr;

    if (chain == nullptr)
        return;

    // setMacroIndex has already overwritten the old index when it calls this, so every macro is
    // asked instead of just the one last used.
    for (int i = 0; i < MacroControlBroadcaster::NumMacros; ++i)
        if (auto* m = chain->getMacroControlData(i))
            m->removeConnectionsOfProcessor(this);

    chain->sendChangeMessage(1, dispatch::DispatchType::sendNotificationAsync);
}

void MacroModulator::setMacroIndex(int index)
{
    if (index == macroIndex.get())
        return;

    // The index is stored before the chain is looked up, so it is kept, and saved, even when there
    // is no chain to connect to.
    macroIndex = index;
    removeConnections();

    auto* chain = getMainController() != nullptr ? getMainController()->getMainSynthChain() : nullptr;

    if (index == -1 || chain == nullptr)
        return;

    if (auto* m = chain->getMacroControlData(index))
        m->addConnection(this, MacroValue, "Macro Modulator", {}, juce::NormalisableRange<double>(0.0, 1.0), false,
                         false, juce::sendNotificationAsync);
}

void MacroModulator::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    TimeVariantModulator::prepareToPlay(sampleRate, samplesPerBlock);
    follower.prepareToPlay(sampleRate);
    // The smoothing time is handed over again once the follower knows the new sample rate.
    follower.setSmoothingTime(smoothTime);

    if (sampleRate != -1.0)
        setAttribute(SmoothTime, smoothTime, dispatch::DispatchType::dontSendNotification);
}

void MacroModulator::calculateBlock(int startSample, int numSamples)
{
    follower.calculateBlock(getCalculatedValues() + startSample, numSamples);
}

juce::ValueTree MacroModulator::saveToValueTree() const
{
    auto v = TimeVariantModulator::saveToValueTree();

    // MacroValue is left out because getAttribute reports 1 for it whatever the follower is doing.
    for (int i : {UseTable, MacroIndex, SmoothTime})
        v.setProperty(getParameterId(i), getAttribute(i), nullptr);

    if (auto* t = getTableUnchecked(0))
        v.setProperty("MacroTableData", t->toBase64String(), nullptr);

    return v;
}

void MacroModulator::loadFromValueTree(const juce::ValueTree& v)
{
    TimeVariantModulator::loadFromValueTree(v);

    // Restoring MacroIndex goes through setMacroIndex and so rebuilds the connection as well.
    for (int i : {UseTable, MacroIndex, SmoothTime})
        setAttribute(i, static_cast<float>(v.getProperty(getParameterId(i), 0.0f)),
                     dispatch::DispatchType::dontSendNotification);

    // Without stored table data the current curve is kept.
    if (auto* t = getTableUnchecked(0); t != nullptr && v.hasProperty("MacroTableData"))
        t->fromBase64String(v.getProperty("MacroTableData").toString());
}

} // namespace runa
