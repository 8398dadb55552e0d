#include "core/data/ComplexDataUIUpdaterBase.h"

#include <algorithm>

namespace runa
{

ComplexDataUIUpdaterBase::EventListener::~EventListener()
{
    masterReference.clear();
}

ComplexDataUIUpdaterBase::~ComplexDataUIUpdaterBase()
{
    {
        const juce::ScopedLock sl(updateLock);

        for (auto& l : listeners)
            l = nullptr;

        numListeners = 0;
    }

    currentUpdater = nullptr;
}

void ComplexDataUIUpdaterBase::setUpdater(PooledUIUpdater* updater)
{
    if (globalUIUpdater != nullptr)
        return;

    std::shared_ptr<Updater> toStart, toRelease;

    {
        const juce::ScopedLock sl(updateLock);
        globalUIUpdater = updater;
        updateUpdater(toStart, toRelease);
    }

    if (toStart != nullptr)
        toStart->start();
}

void ComplexDataUIUpdaterBase::removeSlot(int index)
{
    const int last = numListeners - 1;

    if (index != last)
        listeners[static_cast<size_t>(index)] = listeners[static_cast<size_t>(last)];

    listeners[static_cast<size_t>(last)] = nullptr;
    numListeners = std::max(0, last);
}

void ComplexDataUIUpdaterBase::addEventListener(EventListener* l)
{
    std::shared_ptr<Updater> toStart, toRelease;

    {
        const juce::ScopedLock sl(updateLock);

        for (int i = 0; i < numListeners;)
        {
            if (listeners[static_cast<size_t>(i)].get() == nullptr)
                removeSlot(i);
            else
                ++i;
        }

        bool found = false;

        for (int i = 0; i < numListeners; ++i)
            found |= listeners[static_cast<size_t>(i)].get() == l;

        if (!found && l != nullptr)
        {
            // slot 127 takes a listener beyond the 127th, but is never delivered to
            listeners[static_cast<size_t>(numListeners)] = l;
            numListeners = std::min(numListeners + 1, NumListenerSlots - 1);
        }

        updateUpdater(toStart, toRelease);
    }

    if (toStart != nullptr)
        toStart->start();
}

void ComplexDataUIUpdaterBase::removeEventListener(EventListener* l)
{
    std::shared_ptr<Updater> toStart, toRelease;

    {
        const juce::ScopedLock sl(updateLock);

        for (int i = 0; i < numListeners;)
        {
            if (listeners[static_cast<size_t>(i)].get() == l)
                removeSlot(i);
            else
                ++i;
        }

        updateUpdater(toStart, toRelease);
    }

    if (toStart != nullptr)
        toStart->start();
}

void ComplexDataUIUpdaterBase::updateUpdater(std::shared_ptr<Updater>& toStart, std::shared_ptr<Updater>& toRelease)
{
    if (globalUIUpdater != nullptr && numListeners > 0)
    {
        if (currentUpdater == nullptr)
        {
            currentUpdater = std::make_shared<Updater>(*this, globalUIUpdater);
            toStart = currentUpdater;
        }
    }
    else
    {
        toRelease = std::move(currentUpdater);
    }
}

void ComplexDataUIUpdaterBase::sendDisplayValueMessage(float newValue, juce::NotificationType n, bool forceUpdate)
{
    sendUpdate(EventType::DisplayValue, newValue, n, forceUpdate);
}

void ComplexDataUIUpdaterBase::sendIndexChangeMessage(juce::NotificationType n, int index)
{
    sendUpdate(EventType::IndexChange, index, n, true);
}

void ComplexDataUIUpdaterBase::sendContentChangeMessage()
{
    sendUpdate(EventType::ContentChange, juce::var(), juce::sendNotificationSync, true);
}

void ComplexDataUIUpdaterBase::sendDisplayValueIfIdle(float newValue) noexcept
{
    lastDisplayValue.store(newValue, std::memory_order_relaxed);

    auto p = pendingEvent.load();

    // the value travels in the atomic: the pending var belongs to the other senders
    if (p == EventType::Idle || p == EventType::DisplayValue)
        pendingEvent = EventType::DisplayValue;
}

void ComplexDataUIUpdaterBase::sendUpdate(EventType t, const juce::var& v, juce::NotificationType n, bool forceUpdate)
{
    if (n == juce::dontSendNotification)
        return;

    if (t == EventType::DisplayValue)
        lastDisplayValue.store(static_cast<float>(v), std::memory_order_relaxed);

    if (n == juce::sendNotificationSync)
    {
        const bool deliver = forceUpdate || (t >= pendingEvent.load() && v != lastValue);

        if (deliver)
        {
            // Listeners are called outside the lock, so that one taking a lock of
            // its own (the script lock) cannot deadlock against a thread that holds
            // that lock and adds, removes or sends here. Raw pointers keep the
            // audio thread free of reference counting; each is checked again
            // under the lock, so a listener removed meanwhile is not called.
            std::array<EventListener*, NumListenerSlots> toCall{};
            int numToCall = 0;
            EventType p;

            auto isListening = [this](const EventListener* l)
            {
                const juce::ScopedLock sl(updateLock);

                for (int i = 0; i < numListeners; ++i)
                    if (listeners[static_cast<size_t>(i)].get() == l)
                        return true;

                return false;
            };

            {
                const juce::ScopedLock sl(updateLock);
                p = std::max(t, pendingEvent.load());
                pendingEvent = p;

                for (int i = 0; i < numListeners; ++i)
                    if (auto* l = listeners[static_cast<size_t>(i)].get())
                        toCall[static_cast<size_t>(numToCall++)] = l;
            }

            for (int i = 0; i < numToCall; ++i)
            {
                auto* l = toCall[static_cast<size_t>(i)];

                if (!isListening(l))
                    continue;

                l->onComplexDataEvent(t, v);

                if (p != EventType::DisplayValue && isListening(l))
                    l->onComplexDataEvent(EventType::DisplayValue, getLastDisplayValue());
            }
        }

        pendingEvent = EventType::Idle;
        return;
    }

    if (t >= pendingEvent.load())
    {
        pendingEvent = t;
        lastValue = v;
    }
}

void ComplexDataUIUpdaterBase::Updater::timerCallback()
{
    const auto p = parent.pendingEvent.load();

    if (p != EventType::Idle)
    {
        const auto v = p == EventType::DisplayValue ? juce::var(parent.getLastDisplayValue()) : parent.lastValue;
        parent.sendUpdate(p, v, juce::sendNotificationSync, true);
    }
}

} // namespace runa
