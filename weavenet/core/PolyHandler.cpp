/*
 * Works out which voice the calling thread may address, and provides scope guards that change this
 * state and put it back. A guard saves the old values on construction and restores them on
 * destruction, so guards on the same handler can nest if they end in reverse order.
 */
#include "weavenet/core/PolyHandler.h"

namespace runa
{

int PolyHandler::getVoiceIndex(const PolyHandler* handler) noexcept
{
    if (handler == nullptr)
        return -1;

    const auto self = juce::Thread::getCurrentThreadId();
    const auto t = handler->allVoicesThread.load();

    // Negating the flag gives -1 for an enabled handler and 0 for a disabled one.
    if (t != nullptr && t == self)
        return -handler->enabled;

    const auto index = handler->voiceIndex.load();

    // a voice that another thread renders is not this thread's
    if (index != -1 && handler->voiceThread.load() != self)
        return -handler->enabled;

    return index * handler->enabled;
}

PolyHandler::ScopedVoiceSetter::ScopedVoiceSetter(PolyHandler* h, int voice) noexcept : handler(h)
{
    if (handler != nullptr && handler->isEnabled())
    {
        // Must be read before setVoiceIndex(), which overwrites it with the calling thread.
        previousThread = handler->voiceThread.load();
        previous = handler->setVoiceIndex(voice);
    }
    else
        handler = nullptr;
}

PolyHandler::ScopedVoiceSetter::~ScopedVoiceSetter()
{
    if (handler != nullptr)
    {
        // Stored directly, because setVoiceIndex() would record the current thread as the owner.
        handler->voiceIndex.store(previous);
        handler->voiceThread.store(previousThread);
    }
}

PolyHandler::ScopedAllVoiceSetter::ScopedAllVoiceSetter(PolyHandler* h) noexcept : handler(h)
{
    if (handler != nullptr)
        previous = handler->setAllVoicesThread(juce::Thread::getCurrentThreadId());
}

PolyHandler::ScopedAllVoiceSetter::~ScopedAllVoiceSetter()
{
    if (handler != nullptr)
        handler->setAllVoicesThread(previous);
}

} // namespace runa
