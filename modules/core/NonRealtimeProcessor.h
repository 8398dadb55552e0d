#pragma once

namespace runa
{

/** A module that can switch to a non-realtime mode, for offline rendering.
    The sample manager tells it of a change at the start of the next audio
    block, under the audio lock. */
class NonRealtimeProcessor
{
public:
    virtual ~NonRealtimeProcessor() = default;

    virtual void nonRealtimeModeChanged(bool isNonRealtime) = 0;
};

} // namespace runa
