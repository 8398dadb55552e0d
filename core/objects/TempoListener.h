#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace runa
{

/** A receiver of tempo and transport changes.

    The main controller holds its listeners by weak reference, so a listener
    may go away without removing itself; every notification does nothing
    unless overridden.
*/
class TempoListener
{
public:
    virtual ~TempoListener();

    virtual void tempoChanged(double newTempo);

    /** The play state changed; the position is in quarter notes. */
    virtual void onTransportChange(bool isPlaying, double ppqPosition);

    /** The position jumped; in quarter notes. */
    virtual void onResync(double ppqPosition);

    virtual void onBeatChange(int beatIndex, bool isNewBar);

    /** A grid event at that sample offset of the block. */
    virtual void onGridChange(int gridIndex, std::uint16_t timestamp, bool firstGridEventInPlayback);

    virtual void onSignatureChange(int numerator, int denominator);

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(TempoListener)
};

} // namespace runa
