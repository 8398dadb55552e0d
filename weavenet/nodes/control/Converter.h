/*
 * Turns each incoming value into another unit and passes it on to the node's parameter. The node
 * template stores the raw input, asks its converter object for the result and calls the parameter
 * with it; the converter object holds the mode and the sample rate that the result depends on.
 * Until prepare supplies a sample rate it is 0, and the conversions to or from samples give 0.
 */
#pragma once

#include "core/util/RelaxedAtomic.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/node/DynamicBase.h"
#include "weavenet/nodes/control/ModeSelector.h"
#include "weavenet/templates/Mothernode.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/ParameterNodeBase.h"

namespace weavenet
{
namespace conversion_logic
{

/** The unit conversions of the converter node, chosen by "Mode". A text
    that names no mode passes the value through. */
class dynamic
{
public:
    enum Mode
    {
        Ms2Freq,
        Freq2Ms,
        Freq2Samples,
        Ms2Samples,
        Samples2Ms,
        Ms2BPM,
        Pitch2St,
        St2Pitch,
        Pitch2Cent,
        Cent2Pitch,
        Midi2Freq,
        Freq2Norm,
        Gain2dB,
        db2Gain,
        numModes
    };

    class editor;

    dynamic();
    // Clearing the master reference here turns outstanding weak references to null before the
    // members are destroyed.
    ~dynamic() { masterReference.clear(); }

    static juce::StringArray getModes();

    void initialise(NodeBase* n) { mode.initialise(n); }
    void prepare(double newSampleRate) noexcept { sampleRate = newSampleRate; }

    int getMode() const noexcept { return mode.getMode(); }
    double getSampleRate() const noexcept { return sampleRate; }

    double convert(double x) const noexcept { return convert(getMode(), x, sampleRate); }
    static double convert(int modeIndex, double x, double sampleRate) noexcept;

    control::ModeSelector mode;

private:
    runa::RelaxedAtomic<double> sampleRate{0.0};

    JUCE_DECLARE_WEAK_REFERENCEABLE(dynamic)
};

} // namespace conversion_logic

namespace control
{

/** "control.converter": sends "Value" converted by its mode; a prepare at
    a new sample rate sends the last value again. */
template <class ParameterType, class ConverterClass>
struct converter : public mothernode,
                   public pimpl::templated_mode,
                   public pimpl::no_mod_normalisation,
                   public pimpl::parameter_node_base<ParameterType>,
                   public pimpl::no_processing
{
    static constexpr bool isNormalisedModulation = false;

    converter()
        : pimpl::templated_mode("converter", "conversion_logic"), pimpl::no_mod_normalisation("converter", {"Value"}),
          pimpl::parameter_node_base<ParameterType>("converter")
    {
    }

    void initialise(NodeBase* n) { obj.initialise(n); }

    void prepare(PrepareSpecs& ps)
    {
        // The rate must be stored before the resend below, which converts with it.
        obj.prepare(ps.sampleRate);

        // Without this check a node that has not had a value yet would send the conversion of 0.
        // The resend keeps results in samples right: 10 ms in Ms2Samples is 441 at 44100 Hz but
        // 480 at 48000 Hz.
        if (received)
            this->getParameter().call(obj.convert(lastInput));
    }

    template <int P>
    void setParameter(double v)
    {
        // The raw input is kept, not the result, so that prepare can convert it afresh.
        lastInput = v;
        received = true;
        this->getParameter().call(obj.convert(v));
    }

    void createParameters(ParameterDescriptionList& list)
    {
        NodeParameters::add(list, "Value", {0.0, 1.0}, NodeParameters::linear(), 0.0, this,
                            StaticCallbacks::setParameter<converter, 0>);
    }

    ConverterClass obj;
    runa::RelaxedAtomic<bool> received{false};
    runa::RelaxedAtomic<double> lastInput{0.0};
};

} // namespace control
} // namespace weavenet
