#pragma once

#include "core/util/RelaxedAtomic.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/node/DynamicBase.h"
#include "weavenet/nodes/control/ModeSelector.h"
#include "weavenet/templates/DataBase.h"
#include "weavenet/templates/ParameterNodeBase.h"

namespace weavenet
{
namespace file_analysers
{

/** What the file analyser reads from a loaded file, chosen by "Mode":
    "Peak" (largest magnitude), "Pitch" (Hz, first channel) or "Length"
    (ms). An unknown text analyses nothing. */
class dynamic
{
public:
    enum Mode
    {
        Peak,
        Pitch,
        Length
    };

    class editor;

    dynamic() : mode({"Peak", "Pitch", "Length"}, "Peak") {}
    ~dynamic() { masterReference.clear(); }

    void initialise(NodeBase* n, control::ModeSelector::Callback onChange)
    {
        node = n;
        mode.initialise(n, std::move(onChange));
    }

    /** The result for the file's samples; 0 when there is nothing to read. */
    static double analyse(int modeIndex, const juce::AudioBuffer<float>& b, double sampleRate);

    control::ModeSelector mode;
    NodeBase* node = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE(dynamic)
};

} // namespace file_analysers

namespace control
{

/** "control.file_analyser": analyses each file its slot is given and sends
    the result when it is not 0 (unscaled). */
template <class ParameterType, class AnalyserType>
struct file_analyser : public data::base,
                       public pimpl::no_processing,
                       public pimpl::templated_mode,
                       public pimpl::no_mod_normalisation,
                       public pimpl::parameter_node_base<ParameterType>
{
    static constexpr bool isNormalisedModulation = false;

    file_analyser()
        : pimpl::templated_mode("file_analyser", "file_analysers"), pimpl::no_mod_normalisation("file_analyser", {}),
          pimpl::parameter_node_base<ParameterType>("file_analyser")
    {
    }

    ~file_analyser() override { masterReference.clear(); }

    void initialise(NodeBase* n)
    {
        analyser.initialise(n,
                            [this](int)
                            {
                                if (auto* o = externalData.obj)
                                    o->getUpdater().sendIndexChangeMessage(juce::sendNotificationAsync, 0);
                            });
    }

    void setExternalData(const kolt::ExternalData& d, int index) override
    {
        const auto b = d.toAudioSampleBuffer();

        if (b.getNumSamples() == 0 || b.getNumChannels() == 0)
            return;

        data::base::setExternalData(d, index);
        const auto m = analyser.mode.getMode();

        if (m != -1)
            value = AnalyserType::analyse(m, b, d.sampleRate);

        if (value.get() != 0.0)
            this->getParameter().call(value);
    }

    void createParameters(ParameterDescriptionList&) {}

    runa::RelaxedAtomic<double> value{0.0};
    AnalyserType analyser;

    JUCE_DECLARE_WEAK_REFERENCEABLE(file_analyser)
};

} // namespace control
} // namespace weavenet
