#include "modules/sampler/SampleMap.h"

#include "modules/sampler/ModulatorSampler.h"

namespace runa
{

SampleMap::ReleaseStartOptions::Ptr SampleMap::ReleaseStartOptions::fromJSON(const juce::var& obj)
{
    Ptr o = new ReleaseStartOptions();

    if (auto* d = obj.getDynamicObject())
    {
        const auto& p = d->getProperties();

        if (p.contains("ReleaseFadeTime"))
            o->releaseFadeTime = static_cast<int>(p["ReleaseFadeTime"]);
        if (p.contains("FadeGamma"))
            o->fadeGamma = static_cast<float>(p["FadeGamma"]);
        if (p.contains("UseAscendingZeroCrossing"))
            o->useAscendingZeroCrossing = static_cast<bool>(p["UseAscendingZeroCrossing"]);
        if (p.contains("PeakSmoothing"))
            o->peakSmoothing = static_cast<float>(p["PeakSmoothing"]);
        if (p.contains("GainMatchingMode"))
        {
            const int index = getGainMatchingModeNames().indexOf(p["GainMatchingMode"].toString());

            if (index >= 0)
                o->gainMatchingMode = static_cast<GainMatchingMode>(index);
        }
    }

    return o;
}

juce::var SampleMap::ReleaseStartOptions::toJSON() const
{
    auto* d = new juce::DynamicObject();
    d->setProperty("ReleaseFadeTime", releaseFadeTime);
    d->setProperty("FadeGamma", juce::jlimit(0.125f, 4.0f, fadeGamma));
    d->setProperty("UseAscendingZeroCrossing", useAscendingZeroCrossing);
    d->setProperty("GainMatchingMode", getGainMatchingModeNames()[static_cast<int>(gainMatchingMode)]);
    d->setProperty("PeakSmoothing", peakSmoothing);
    return juce::var(d);
}

SampleMap::SampleMap(ModulatorSampler& owner) : sampler(owner), releaseStart(new ReleaseStartOptions())
{
    data.addListener(this);
}

SampleMap::~SampleMap()
{
    data.removeListener(this);
    masterReference.clear();
}

void SampleMap::load(const juce::ValueTree& v)
{
    data = v.isValid() ? v : juce::ValueTree("samplemap");
    sampler.rebuildSounds(data);
    sendMapChanged();
}

void SampleMap::clear(bool sendNotification)
{
    data = juce::ValueTree("samplemap");
    reference = {};
    sampler.rebuildSounds(data);
    sendMapChanged();

    if (sendNotification)
        sampler.sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
}

void SampleMap::addListener(Listener* l)
{
    const juce::ScopedLock sl(listenerLock);

    for (auto& existing : listeners)
        if (existing.get() == l)
            return;

    listeners.add(l);
}

void SampleMap::removeListener(Listener* l)
{
    const juce::ScopedLock sl(listenerLock);
    listeners.removeIf([l](const juce::WeakReference<Listener>& existing)
                       { return existing.get() == l || existing.get() == nullptr; });
}

void SampleMap::sendMapChanged()
{
    const auto ref = reference;
    sendToListeners([&ref](Listener& l) { l.onSampleMapChanged(ref); });
}

bool SampleMap::save(const juce::File&) const
{
    return false;
}

juce::String SampleMap::getId() const
{
    return data.getProperty("ID").toString();
}

template <typename F>
void SampleMap::sendToListeners(F&& f)
{
    const juce::ScopedLock sl(listenerLock);

    // a copy, so a listener may leave while it is told
    const auto copy = listeners;

    for (const auto& l : copy)
        if (auto* listener = l.get())
            f(*listener);
}

void SampleMap::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& id)
{
    if (!tree.hasType("sample") || tree.getParent() != data)
        return;

    {
        // loading a map sets many properties: look for the sound only when someone listens
        const juce::ScopedLock sl(listenerLock);

        if (listeners.isEmpty())
            return;
    }

    for (auto* s : sampler.getSounds())
        if (s->getData() == tree)
        {
            const auto value = tree.getProperty(id);
            sendToListeners([&](Listener& l) { l.onSamplePropertyChanged(s, id, value); });
            return;
        }
}

void SampleMap::valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree&)
{
    if (parent == data)
        sendToListeners([](Listener& l) { l.onSampleCountChanged(); });
}

void SampleMap::valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree&, int)
{
    if (parent == data)
        sendToListeners([](Listener& l) { l.onSampleCountChanged(); });
}

void SampleMap::setReleaseStartOptions(ReleaseStartOptions::Ptr newOptions)
{
    releaseStart = newOptions != nullptr ? newOptions : new ReleaseStartOptions();
}

} // namespace runa
