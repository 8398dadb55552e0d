/*
 * Gives the notifications empty bodies, so a derived listener writes just the ones it wants to
 * hear.
 */
#include "core/objects/TempoListener.h"

namespace runa
{

TempoListener::~TempoListener() = default;

void TempoListener::tempoChanged(double) {}

void TempoListener::onTransportChange(bool, double) {}

void TempoListener::onResync(double) {}

void TempoListener::onBeatChange(int, bool) {}

void TempoListener::onGridChange(int, std::uint16_t, bool) {}

void TempoListener::onSignatureChange(int, int) {}

} // namespace runa
