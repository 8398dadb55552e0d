#pragma once

#include "ui/data/FilterDataObject.h"
#include "weavenet/templates/DataBase.h"

namespace weavenet
{
namespace data
{

/** A filter node that publishes its coefficients to the filter data object
    of its descriptor, so that a filter graph can draw its response. */
struct filter_base : public base, public runa::FilterDataObject::Broadcaster
{
    ~filter_base() override;

    /** Moves the node's registration from the previous object to d's. */
    void setExternalData(const kolt::ExternalData& d, int index) override;

    /** The coefficients a display draws; asked on the thread that delivers
        the data object's display-value events, never on the audio thread. */
    virtual runa::FilterDataObject::CoefficientData getApproximateCoefficients() const = 0;

    /** Tells the displays of the filter data object that this node's
        coefficients changed. Never waits: skipped when the lock is busy. */
    void sendCoefficientUpdateMessage();

    /** The linked filter data object while it lives; the descriptor's raw
        pointer may outlive it (its data slot goes before the node). */
    runa::FilterDataObject* getFilterData() const noexcept { return filterData.get(); }

protected:
    /** Gives the linked filter data object a new sample rate above 0 and
        announces it (asynchronously, not forced); the same rate again does
        nothing. */
    void publishSampleRate(double sampleRate);

private:
    juce::WeakReference<runa::FilterDataObject> filterData;
};

} // namespace data
} // namespace weavenet
