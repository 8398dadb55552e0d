/*
 * Shifts notes by adding a fixed number of semitones to the transpose field of each note-on,
 * leaving the note number and other events as they are. The amount is one int, kept in the value
 * tree next to the base class's state.
 */
#include "modules/midi/Transposer.h"

#include "core/util/FloatSanitizers.h"

namespace runa
{

namespace transposer_detail
{
const juce::Identifier& transposeAmountId()
{
    static const juce::Identifier id("TransposeAmount");
    return id;
}
} // namespace transposer_detail

Transposer::Transposer(MainController* mc, const juce::String& id) : MidiProcessor(mc, id)
{
    parameterNames.add(transposer_detail::transposeAmountId());
    updateParameterSlots();
}

Transposer::~Transposer() = default;

juce::String Transposer::getDescription() const
{
    return "Transposes all midi note messages by the specified amount.";
}

float Transposer::getAttribute(int) const
{
    return static_cast<float>(transposeAmount);
}

void Transposer::applyAttribute(int, float value, dispatch::DispatchType)
{
    // the 8-bit transpose field's range; a value that is not finite keeps 0
    transposeAmount = FloatSanitizers::toClampedInt(value, -128, 127, 0);
}

void Transposer::processEvent(RunaEvent& e)
{
    // The amount is added to what the field already holds, so shifts from several processors add
    // up: a field of 3 and an amount of -12 give -9.
    if (e.isNoteOn())
        e.setTransposeAmount(static_cast<std::int8_t>(e.getTransposeAmount() + transposeAmount));
}

juce::ValueTree Transposer::saveToValueTree() const
{
    auto v = MidiProcessor::saveToValueTree();
    v.setProperty(transposer_detail::transposeAmountId(), static_cast<double>(getAttribute(TransposeAmount)), nullptr);
    return v;
}

void Transposer::loadFromValueTree(const juce::ValueTree& v)
{
    MidiProcessor::loadFromValueTree(v);

    // A missing property falls back to false, which converts to 0, so such a tree loads as no
    // transposition.
    const float amount = static_cast<float>(v.getProperty(transposer_detail::transposeAmountId(), false));
    setAttribute(TransposeAmount, amount, dispatch::DispatchType::dontSendNotification);
}

} // namespace runa
