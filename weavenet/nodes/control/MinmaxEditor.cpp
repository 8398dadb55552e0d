#include "weavenet/nodes/control/MinmaxEditor.h"

#include "weavenet/node/NodeBase.h"
#include "weavenet/node/Parameter.h"

namespace weavenet
{
namespace control
{

minmax_editor::minmax_editor(ObjectType* o, runa::PooledUIUpdater* u, std::unique_ptr<RangePresets> p)
    : WeavenetExtraComponent<ObjectType>(o, u), dragger(u), presets(std::move(p))
{
    if (presets == nullptr)
        presets = std::make_unique<RangePresets>();

    rangeSelector.setLookAndFeel(&laf);
    rangeSelector.setColour(juce::ComboBox::textColourId, juce::Colours::white.withAlpha(0.8f));

    for (int i = 0; i < presets->getNumPresets(); ++i)
        rangeSelector.addItem(presets->getPreset(i).id, i + 1);

    rangeSelector.addListener(this);
    addAndMakeVisible(rangeSelector);
    addAndMakeVisible(dragger);
    setSize(Width, Height);
    start();
}

minmax_editor::~minmax_editor()
{
    rangeSelector.removeListener(this);
    rangeSelector.setLookAndFeel(nullptr);
}

juce::Component* minmax_editor::createExtraComponent(void* o, runa::PooledUIUpdater* u)
{
    return new minmax_editor(dynamic_cast<ObjectType*>(static_cast<mothernode*>(o)), u);
}

void minmax_editor::comboBoxChanged(juce::ComboBox*)
{
    for (int i = 0; i < presets->getNumPresets(); ++i)
        if (presets->getPreset(i).id == rangeSelector.getText())
            applyRange(presets->getPreset(i).range);
}

void minmax_editor::applyRange(const runa::ParameterRange& r)
{
    auto* n = getNode();

    if (n == nullptr)
        return;

    auto* um = n->getUndoManager();

    for (int i : {1, 2})
        if (auto* p = n->getParameterFromIndex(i))
        {
            auto tree = p->getTreeData();
            runa::ParameterRange::storeToValueTree(tree, r, um);
        }

    auto store = [n](const char* id, double v)
    {
        if (auto* p = n->getParameterFromName(id))
            p->storeValueInTree(v);
    };

    store("Minimum", r.inverted ? r.end : r.start);
    store("Maximum", r.inverted ? r.start : r.end);
    store("Skew", r.skew);
    store("Step", r.interval);
    store("Polarity", r.inverted ? 1.0 : 0.0);
    rebuild();
}

void minmax_editor::resized()
{
    auto b = getLocalBounds();
    auto row = b.removeFromBottom(28);
    dragger.setBounds(row.removeFromRight(28));
    rangeSelector.setBounds(row.withWidth(juce::jmax(0, getWidth() - 28 - 10)));
    b.removeFromBottom(10);
    area = b.toFloat();
    rebuild();
}

void minmax_editor::rebuild()
{
    fullPath.clear();
    valuePath.clear();

    if (getWidth() == 0 || !(range.end > range.start))
    {
        repaint();
        return;
    }

    const auto c = static_cast<float>(range.convertFrom0to1(1.0, false));
    const auto e = static_cast<float>(range.convertFrom0to1(0.0, false));

    for (auto* p : {&fullPath, &valuePath})
    {
        p->startNewSubPath(1.0f, -c);
        p->startNewSubPath(1.0f, -e);
        p->startNewSubPath(0.0f, -c);
        p->startNewSubPath(0.0f, -e);
    }

    bool fullStarted = false, valueStarted = false;

    for (int x = 0; x < getWidth(); x += 3)
    {
        const double p = static_cast<double>(x) / getWidth();
        double y = range.convertFrom0to1(p, false);

        if (range.snapToLegalValueFunction)
            y = range.snapToLegalValueFunction(range.start, range.end, y);
        else if (range.interval > 0.0)
            y = range.start + range.interval * std::floor((y - range.start) / range.interval + 0.5);

        y = juce::jlimit(range.start, range.end, y);
        const juce::Point<float> pt(static_cast<float>(p), static_cast<float>(-y));

        fullStarted ? fullPath.lineTo(pt) : fullPath.startNewSubPath(pt);
        fullStarted = true;

        if (p < input)
        {
            valueStarted ? valuePath.lineTo(pt) : valuePath.startNewSubPath(pt);
            valueStarted = true;
        }
    }

    fullPath.lineTo(1.0f, -c);

    if (input == 1.0)
        valuePath.lineTo(1.0f, -c);

    ExtraComponentHelpers::fitPaths(fullPath, valuePath, area.reduced(10.0f));

    repaint();
}

void minmax_editor::timerCallback()
{
    auto* o = getObject();

    if (o == nullptr)
        return;

    const auto d = o->getUIData();
    runa::ParameterRange r(d.start, d.end, d.interval, d.skew);
    r.inverted = d.inverted;

    if (!(r == range) || d.value.get() != input)
    {
        input = d.value;
        range = r;
        inverted = d.inverted;
        rebuild();
    }
}

void minmax_editor::paint(juce::Graphics& g)
{
    runa::WeavenetComboBoxLookAndFeel::drawNodeBackground(g, area, false);

    const auto text = "[" + juce::String(range.start) + " - " + juce::String(range.end) + "]";
    g.setColour(juce::Colours::white);
    g.setFont(ExtraComponentHelpers::getBoldFont(14.0f));
    g.drawText(text, area.reduced(10.0f),
               range.skew < 1.0 ? juce::Justification::centredTop : juce::Justification::centredBottom);

    auto colour = juce::Colours::transparentBlack;

    if (ExtraComponentHelpers::isInsideNodeComponent(this))
        colour = ExtraComponentHelpers::getNodeColour(this, juce::Colours::white);

    const float d = ExtraComponentHelpers::getDevicePixel(this);
    g.setColour(colour);
    ExtraComponentHelpers::fillDashed(g, fullPath, d);
    g.strokePath(valuePath, juce::PathStrokeType(4.0f * d));
}

} // namespace control
} // namespace weavenet
