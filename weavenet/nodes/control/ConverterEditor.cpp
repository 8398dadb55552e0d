/*
 * Shows the converter's current input and result as text and adapts the input parameter's range to
 * the picked mode. The timer fills the mode box and repaints, and each paint reads the parameter
 * and converts it again, so no value is cached here. Picking a mode takes the other path: the
 * box's text becomes an index, the index a range, and the range is written to the parameter's
 * tree.
 */
#include "weavenet/nodes/control/ConverterEditor.h"

#include "weavenet/kolt/Types.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"

#include <cmath>

namespace weavenet
{
namespace conversion_logic
{

dynamic::editor::editor(dynamic* d, runa::PooledUIUpdater* u) : WeavenetExtraComponent<dynamic>(d, u), dragger(u)
{
    addAndMakeVisible(modeSelector);
    addAndMakeVisible(dragger);
    modeSelector.addListener(this);
    setSize(Width, Height);
}

dynamic::editor::~editor()
{
    // The box is a member and outlives this destructor body, so the listener is taken off while
    // the editor is still whole.
    modeSelector.removeListener(this);
}

juce::Component* dynamic::editor::createExtraComponent(void* o, runa::PooledUIUpdater* u)
{
    // The void pointer is first read as a mothernode and only then cast down to the converter.
    // With several base classes the two addresses can differ, and a direct cast would skip that
    // adjustment.
    auto* c = static_cast<control::converter<parameter::dynamic_base_holder, dynamic>*>(static_cast<mothernode*>(o));
    return new editor(c != nullptr ? &c->obj : nullptr, u);
}

std::pair<juce::String, juce::String> dynamic::editor::getUnits(int modeIndex)
{
    // One row per mode in enum order, input unit first; a new mode needs its row at the same
    // position.
    static const char* const units[numModes][2] = {
        {"ms", "Hz"}, {"Hz", "ms"}, {"Hz", "smp"}, {"ms", " smp"}, {"smp", "ms"}, {"ms", "BPM"}, {"", "st"},
        {"st", ""},   {"", "ct"},   {"ct", ""},    {"", "Hz"},     {"Hz", ""},    {"", "dB"},    {"dB", ""}};

    // A text that names no mode arrives here as -1 and gets two empty units.
    if (!juce::isPositiveAndBelow(modeIndex, static_cast<int>(numModes)))
        return {};

    return {units[modeIndex][0], units[modeIndex][1]};
}

std::optional<dynamic::editor::InputRange> dynamic::editor::getInputRange(int modeIndex)
{
    switch (modeIndex)
    {
    case Ms2Freq:
    case Ms2Samples:
        return InputRange{0.0, 1000.0, 1.0, 1.0, {}};
    case Freq2Ms:
    case Freq2Samples:
        // The centre puts 1000 Hz in the middle of the range, as a linear range would leave the
        // low frequencies little room.
        return InputRange{20.0, 20000.0, 0.1, 1.0, 1000.0};
    case Samples2Ms:
        return InputRange{0.0, 44100.0, 1.0, 1.0, {}};
    case Ms2BPM:
        return InputRange{0.0, 2000.0, 1.0, 1.0, {}};
    case Pitch2St:
    case Pitch2Cent:
        return InputRange{0.5, 2.0, 0.0, 1.0, 1.0};
    case St2Pitch:
        return InputRange{-12.0, 12.0, 1.0, 1.0, {}};
    case Cent2Pitch:
        return InputRange{-100.0, 100.0, 0.0, 1.0, {}};
    case Midi2Freq:
        return InputRange{0.0, 127.0, 1.0, 1.0, {}};
    case Freq2Norm:
        return InputRange{0.0, 20000.0, 0.0, 1.0, {}};
    case Gain2dB:
        return InputRange{0.0, 1.0, 0.0, 1.0, {}};
    case db2Gain:
        return InputRange{-100.0, 0.0, 0.1, 1.0, -12.0};
    default:
        return {};
    }
}

juce::String dynamic::editor::getNumberText(double v)
{
    auto s = kolt::Types::getCppValueString(v, kolt::Types::ID::Double);
    // A literal that ends in its point gets a zero, so "2." is shown as "2.0".
    return s.endsWithChar('.') ? s + "0" : s;
}

juce::String dynamic::editor::getText() const
{
    auto* n = getNode();
    auto* o = getObject();
    auto* p = n != nullptr ? n->getParameterFromIndex(0) : nullptr;

    if (p == nullptr || o == nullptr)
        return {};

    const double input = p->getValue();
    const auto [in, out] = getUnits(dynamic::getModes().indexOf(modeSelector.getText()));
    return getNumberText(input) + in + " -> " + getNumberText(o->convert(input)) + out;
}

void dynamic::editor::comboBoxChanged(juce::ComboBox*)
{
    const auto range = getInputRange(dynamic::getModes().indexOf(modeSelector.getText()));
    auto* n = getNode();
    auto* p = n != nullptr ? n->getParameterFromIndex(0) : nullptr;

    // An unknown mode or an absent parameter leaves the present range as it is.
    if (!range || p == nullptr)
        return;

    auto tree = p->getTreeData();
    auto* um = n->getUndoManager();
    auto skew = range->skew;

    // The skew solves proportion ^ skew = 0.5 for the centre. For 20 to 20000 with centre 1000 the
    // proportion is 980 / 19980, about 0.049, and the skew about 0.23. The centre must lie
    // strictly between start and end, or the logarithms give no usable skew.
    if (range->centre)
        skew = std::log(0.5) / std::log((*range->centre - range->start) / (range->end - range->start));

    // The range goes through the tree with the node's undo manager, so the change can be undone
    // along with other edits.
    tree.setProperty(PropertyIds::MinValue, range->start, um);
    tree.setProperty(PropertyIds::MaxValue, range->end, um);
    tree.setProperty(PropertyIds::StepSize, range->interval, um);
    tree.setProperty(PropertyIds::SkewFactor, skew, um);
}

void dynamic::editor::timerCallback()
{
    modeSelector.initModes(dynamic::getModes(), getNode());
    repaint();
}

void dynamic::editor::resized()
{
    auto b = getLocalBounds();
    // Each strip is limited to the height that is left, so a very small editor gives empty areas
    // and not negative ones.
    modeSelector.setBounds(b.removeFromTop(juce::jmin(b.getHeight(), 24)));
    dragger.setBounds(b.removeFromBottom(juce::jmin(b.getHeight(), 28)));
    textArea = b.toFloat();
}

void dynamic::editor::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::white.withAlpha(0.5f));
    g.setFont(ExtraComponentHelpers::getBoldFont(14.0f));
    g.drawText(getText(), textArea, juce::Justification::centred, true);
}

} // namespace conversion_logic
} // namespace weavenet
