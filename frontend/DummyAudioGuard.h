#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** Names operations that must not run on the audio thread. */
struct DummyAudioGuard
{
    /** What guarded operations ask: whether the guard watches, and a report
        for an operation code. */
    class Handler
    {
    public:
        virtual ~Handler() = default;

        virtual bool isGuardActive() const { return false; }
        virtual void warn(int operationCode) { juce::ignoreUnused(operationCode); }
        virtual juce::String getOperationName(int operationCode) const
        {
            juce::ignoreUnused(operationCode);
            return {};
        }
    };
};

} // namespace runa
