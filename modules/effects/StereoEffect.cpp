/*
 * Pans each voice and sets the stereo width of the signal in two separate stages. applyEffect()
 * works on one voice at a time and scales the Pan setting by that voice's modulation, while
 * renderBlock() applies the width as a mid/side change and uses no modulation. Both settings are
 * stored normalised and converted in the attribute methods.
 */
#include "modules/effects/StereoEffect.h"

#include "core/util/Balance.h"
#include "ui/data/Table.h"

namespace runa
{

StereoEffect::StereoEffect(MainController* mc, const juce::String& id, int numVoices)
    : VoiceEffectProcessor(mc, id, numVoices)
{
    using Slot = ModulatorChain::BufferedChain;
    // The only chain added, so it lands at index 0, which is BalanceChain.
    addChainSetup({this, "Pan Modulation", Slot::Normal, Modulation::PanMode});

    parameterNames.add("Pan");
    parameterNames.add("Width");
    editorStateIdentifiers.add("PanChainShown");
    finishChainSetup();

    auto& slot = modChains[BalanceChain];
    slot.setIncludeMonophonicValues(true);
    slot.setCheckForConstantValues(true);

    // The converter may be called after the effect is gone, so it holds a weak reference and falls
    // back to the default text. With Pan at 50 and a table value of 0.5 it shows the text for a
    // balance of 25.
    const juce::WeakReference<Processor> self(this);
    slot.getChain()->setTableValueConverter(
        [self](float v)
        {
            if (auto* p = self.get())
                return balanceText(juce::roundToInt(p->getAttribute(Pan) * v));

            return Table::getDefaultTextValue(v);
        });
}

StereoEffect::~StereoEffect() = default;

float StereoEffect::getAttribute(int index) const
{
    switch (index)
    {
    case Pan:
        return pan * 200.0f - 100.0f;
    case Width:
        return width * 100.0f;
    default:
        return 1.0f;
    }
}

float StereoEffect::getDefaultAttribute(int index) const
{
    return index == Pan || index == Width ? 100.0f : 1.0f;
}

void StereoEffect::applyAttribute(int index, float value, dispatch::DispatchType)
{
    // Maps -100..100 to 0..1, the inverse of getAttribute(): 50 is stored as 0.75 and reads back
    // as 0.75 * 200 - 100 = 50. Values are not clamped.
    if (index == Pan)
        pan = (value + 100.0f) / 200.0f;
    else if (index == Width)
        width = value / 100.0f;
}

void StereoEffect::applyEffect(int, juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    auto& slot = modChains[BalanceChain];
    auto* chain = slot.getChain();

    // A voice passes through unpanned here, whatever Pan is set to.
    if (chain == nullptr || !chain->needsProcessing() || buffer.getNumChannels() < 2)
        return;

    // Back to -100..100: a stored 0.75 gives 50, and a modulation value of 0.5 then gives a
    // balance of 25.
    const float depth = (pan - 0.5f) * 200.0f;
    float* l = buffer.getWritePointer(0, startSample);
    float* r = buffer.getWritePointer(1, startSample);

    // Without a value array the modulation is one constant for this piece, so both gains are
    // computed once instead of per sample.
    if (const float* values = slot.getVoiceValues(startSample))
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float b = depth * values[i];
            l[i] *= balanceGain(b, true);
            r[i] *= balanceGain(b, false);
        }

        return;
    }

    const float b = depth * slot.getConstantValue();
    juce::FloatVectorOperations::multiply(l, balanceGain(b, true), numSamples);
    juce::FloatVectorOperations::multiply(r, balanceGain(b, false), numSamples);
}

void StereoEffect::renderBlock(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    const float w = width;

    // At width 1 the formula below returns its input, so the loop can be skipped.
    if (w == 1.0f || buffer.getNumChannels() < 2)
        return;

    float* l = buffer.getWritePointer(0, startSample);
    float* r = buffer.getWritePointer(1, startSample);

    for (int i = 0; i < numSamples; ++i)
    {
        const float mid = (l[i] + r[i]) * 0.5f;
        // For l = 1 and r = 0, width 0 gives 0.5 on both sides (mono), and width 2 gives a side of
        // -1, so l = 1.5 and r = -0.5.
        const float side = (r[i] - l[i]) * w * 0.5f;
        l[i] = mid - side;
        r[i] = mid + side;
    }
}

juce::ValueTree StereoEffect::saveToValueTree() const
{
    auto v = VoiceEffectProcessor::saveToValueTree();
    writeAttributes(v, numParameters);
    return v;
}

void StereoEffect::loadFromValueTree(const juce::ValueTree& v)
{
    VoiceEffectProcessor::loadFromValueTree(v);
    readAttributes(v, numParameters);
}

} // namespace runa
