#include "weavenet/core/PolyHandler.h"

namespace runa
{

int PolyHandler::getVoiceIndex(const PolyHandler* handler) noexcept
{
    if (handler == nullptr)
        return -1;

    const auto t = handler->allVoicesThread.load();

    if (t != nullptr && t == juce::Thread::getCurrentThreadId())
        return -handler->enabled;

    return handler->voiceIndex.load() * handler->enabled;
}

PolyHandler::ScopedVoiceSetter::ScopedVoiceSetter(PolyHandler* h, int voice) noexcept : handler(h)
{
    if (handler != nullptr && handler->isEnabled())
        previous = handler->setVoiceIndex(voice);
    else
        handler = nullptr;
}

PolyHandler::ScopedVoiceSetter::~ScopedVoiceSetter()
{
    if (handler != nullptr)
        handler->setVoiceIndex(previous);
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
