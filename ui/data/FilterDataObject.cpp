#include "ui/data/FilterDataObject.h"

#include "weavenet/templates/FilterBase.h"

#include <thread>

namespace runa
{

FilterDataObject::Broadcaster::~Broadcaster()
{
    masterReference.clear();
}

FilterDataObject::FilterDataObject()
{
    // first listener of its own bus: the cache is fresh before any display hears an event
    getUpdater().addEventListener(this);
}

FilterDataObject::~FilterDataObject()
{
    getUpdater().removeEventListener(this);
    masterReference.clear();
}

int FilterDataObject::indexOf(Broadcaster* source) const
{
    for (int i = 0; i < numUsed; ++i)
    {
        if (entries[static_cast<size_t>(i)].source.get() == source)
            return i;
    }

    return -1;
}

bool FilterDataObject::addBroadcaster(Broadcaster* source, ComplexDataUIBase* data)
{
    auto* fd = dynamic_cast<FilterDataObject*>(data);

    if (fd == nullptr || source == nullptr)
        return false;

    int newCount = 0;

    {
        ReadWriteSpinLock::ScopedWriteLock sl(fd->getDataLock());

        if (fd->indexOf(source) != -1)
            return false;

        // with every counted slot in use the source lands in the last, uncounted slot
        auto& e = fd->entries[static_cast<size_t>(fd->numUsed)];
        e.source = source;
        e.data = {};

        fd->numUsed = juce::jmin(fd->numUsed + 1, MaxSources);
        newCount = fd->numUsed;
    }

    fd->getUpdater().sendDisplayValueIfIdle(static_cast<float>(newCount - 1));
    return true;
}

bool FilterDataObject::removeBroadcaster(Broadcaster* source, ComplexDataUIBase* data)
{
    auto* fd = dynamic_cast<FilterDataObject*>(data);

    if (fd == nullptr || source == nullptr)
        return false;

    ReadWriteSpinLock::ScopedWriteLock sl(fd->getDataLock());

    const auto index = fd->indexOf(source);

    if (index == -1)
        return false;

    const auto last = static_cast<size_t>(fd->numUsed - 1);
    fd->entries[static_cast<size_t>(index)] = fd->entries[last];
    fd->entries[last] = {};
    fd->numUsed = juce::jmax(0, fd->numUsed - 1);
    return true;
}

FilterDataObject::CoefficientData FilterDataObject::getCoefficients(int index) const
{
    ReadWriteSpinLock::ScopedReadLock sl(getDataLock());

    if (juce::isPositiveAndBelow(index, numUsed))
    {
        const juce::SpinLock::ScopedLockType cl(coefficientLock);
        return entries[static_cast<size_t>(index)].data;
    }

    return {};
}

FilterDataObject::CoefficientData FilterDataObject::getCoefficientsForBroadcaster(Broadcaster* source) const
{
    ReadWriteSpinLock::ScopedReadLock sl(getDataLock());

    const auto index = indexOf(source);

    if (index == -1)
        return {};

    const juce::SpinLock::ScopedLockType cl(coefficientLock);
    return entries[static_cast<size_t>(index)].data;
}

int FilterDataObject::getNumCoefficients() const
{
    ReadWriteSpinLock::ScopedReadLock sl(getDataLock());
    return numUsed;
}

FilterDataObject::Broadcaster* FilterDataObject::getBroadcaster(int index) const noexcept
{
    if (juce::isPositiveAndBelow(index, NumSourceSlots))
        return entries[static_cast<size_t>(index)].source.get();

    return nullptr;
}

void FilterDataObject::onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var)
{
    // Display values announce new coefficients: the filter nodes among the
    // sources are asked here, on the delivering thread, never on the audio
    // thread that posted the event.
    if (t != ComplexDataUIUpdaterBase::EventType::DisplayValue)
        return;

    // This runs with the update bus locked, and a writer may hold the data
    // lock while it locks the bus (a node moving its registration adds and
    // removes bus listeners), so the data lock is never waited for here: a
    // reader slot keeps the table in place, the cache has its own lock, and
    // while a writer is busy the refresh waits for the next display value.
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        ReadWriteSpinLock::ScopedTryReadLock sl(getDataLock());

        if (sl.isLocked())
        {
            refreshCachedCoefficients();
            return;
        }

        std::this_thread::yield();
    }
}

void FilterDataObject::refreshCachedCoefficients()
{
    for (int i = 0; i < numUsed; ++i)
    {
        auto& e = entries[static_cast<size_t>(i)];

        if (auto* node = dynamic_cast<weavenet::data::filter_base*>(e.source.get()))
        {
            const auto c = node->getApproximateCoefficients();
            const juce::SpinLock::ScopedLockType cl(coefficientLock);
            e.data = c;
        }
    }
}

} // namespace runa
