#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "ui/data/VuMeter.h"

#include <functional>

namespace weavenet
{

/** A level meter of a node's modulation value. Its source reads the node's
    record (a changed flag and a value): it clears the flag and gives the
    value, or returns false when nothing changed. */
class VuMeterWithModValue : public runa::VuMeter, public runa::PooledUIUpdater::SimpleTimer
{
public:
    using Source = std::function<bool(float& value)>;

    explicit VuMeterWithModValue(runa::PooledUIUpdater* updater);
    ~VuMeterWithModValue() override;

    void setModValueSource(Source s) { source = std::move(s); }

    void timerCallback() override;

private:
    Source source;
};

} // namespace weavenet
