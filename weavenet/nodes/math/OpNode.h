#pragma once

#include "core/util/RelaxedFloatAccess.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/templates/Mothernode.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/PolyphonicBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

namespace weavenet
{
namespace math
{

/** The 21 operations of the math operator nodes. Each has its node id, the
    default of its "Value" parameter v, a block form over one channel and a
    per-sample form for frames; both give the same single-precision result. */
namespace Operations
{

#define WEAVENET_MATH_OPERATION(name, defaultV)                                                                        \
    struct name                                                                                                        \
    {                                                                                                                  \
        static constexpr const char* getId() { return #name; }                                                         \
        static constexpr float defaultValue = defaultV;                                                                \
        static void block(float* d, int numSamples, float v) noexcept;                                                 \
        static float sample(float x, float v) noexcept;                                                                \
    };

WEAVENET_MATH_OPERATION(abs, 0.0f)
WEAVENET_MATH_OPERATION(add, 0.0f)
WEAVENET_MATH_OPERATION(clear, 0.0f)
WEAVENET_MATH_OPERATION(clip, 1.0f)
WEAVENET_MATH_OPERATION(div, 1.0f)
WEAVENET_MATH_OPERATION(fill1, 0.0f)
WEAVENET_MATH_OPERATION(fmod, 1.0f)
WEAVENET_MATH_OPERATION(intensity, 0.0f)
WEAVENET_MATH_OPERATION(inv, 0.0f)
WEAVENET_MATH_OPERATION(mod2sig, 0.0f)
WEAVENET_MATH_OPERATION(mod_inv, 0.0f)
WEAVENET_MATH_OPERATION(mul, 1.0f)
WEAVENET_MATH_OPERATION(pi, 2.0f)
WEAVENET_MATH_OPERATION(pow, 1.0f)
WEAVENET_MATH_OPERATION(rect, 0.0f)
WEAVENET_MATH_OPERATION(sig2mod, 0.0f)
WEAVENET_MATH_OPERATION(sin, 2.0f)
WEAVENET_MATH_OPERATION(sqrt, 1.0f)
WEAVENET_MATH_OPERATION(square, 1.0f)
WEAVENET_MATH_OPERATION(sub, 0.0f)
WEAVENET_MATH_OPERATION(tanh, 1.0f)

#undef WEAVENET_MATH_OPERATION

} // namespace Operations

/** The part every voice count of one operation shares: building it records
    the operation's id under "IsPolyphonic" (the mono-only operations too). */
template <class Operation>
struct OpNodeBase : public mothernode, public polyphonic_base
{
    OpNodeBase() : polyphonic_base(getStaticId(), false) {}

    static const juce::Identifier& getStaticId()
    {
        static const juce::Identifier id(Operation::getId());
        return id;
    }
};

/** One operation applied in place to every sample of every channel, with
    the operand "Value" kept once per voice (NV = 1 or 256). The operands
    start at 0; the host applies the parameter default. */
template <class Operation, int NV>
struct OpNode : public OpNodeBase<Operation>
{
    static constexpr bool isPolyphonic = NV > 1;

    /** Hands the voice handler to the operands; nothing else. */
    void prepare(const PrepareSpecs& ps) noexcept { value.prepare(ps); }

    void process(ProcessData& d) noexcept
    {
        const float v = getOperand();

        for (int c = 0; c < d.numChannels; ++c)
            Operation::block(d.data[c], d.numSamples, v);
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame) noexcept
    {
        const float v = getOperand();

        for (auto& s : frame)
            s = Operation::sample(s, v);
    }

    /** Outside a voice every voice's operand, inside one only its own. */
    template <int P>
    void setParameter(double newValue) noexcept
    {
        static_assert(P == 0, "the operator nodes have one parameter");
        const auto f = static_cast<float>(newValue);
        value.forEachVoice([f](float& e) { runa::RelaxedFloatAccess::store(&e, f); });
    }

    void createParameters(ParameterDescriptionList& list)
    {
        ParameterDescription p("Value");
        p.index = 0;
        p.defaultValue = Operation::defaultValue;
        p.setCallback(this, StaticCallbacks::setParameter<OpNode, 0>);
        list.add(p);
    }

    /** The operand of the voice being rendered. */
    float getOperand() noexcept { return runa::RelaxedFloatAccess::load(&value.get()); }

    PolyData<float, NV> value;
};

} // namespace math
} // namespace weavenet
