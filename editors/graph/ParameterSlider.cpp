#include "editors/graph/ParameterSlider.h"

#include "editors/graph/DspNetworkGraph.h"
#include "editors/graph/NodeComponent.h"
#include "frontend/MainController.h"
#include "resources/dialogs/DialogUtilities.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/containers/CloneNode.h"
#include "weavenet/hosting/ParameterRange.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/templates/NodePropertyRegistry.h"

namespace weavenet
{

namespace parameter_slider_cpp
{

void showMessage(const juce::String& title, const juce::String& text)
{
    runa::DialogPresenter::getCurrent().askOkCancel(title, text);
}

} // namespace parameter_slider_cpp

//==============================================================================

juce::Font ParameterKnobLookAndFeel::getLabelFont(juce::Label&)
{
    return NodeBase::getEditorFont(14.0f);
}

void ParameterKnobLookAndFeel::drawRotarySlider(juce::Graphics& g, int, int, int width, int, float, float, float,
                                                juce::Slider& s)
{
    auto* ps = dynamic_cast<ParameterSlider*>(&s);

    if (ps == nullptr || ps->getParameter() == nullptr)
        return;

    const auto range = s.getRange();
    auto p = std::pow((ps->getValueToDisplay() - range.getStart()) / juce::jmax(1e-12, range.getLength()),
                      s.getSkewFactor());

    if (!std::isfinite(p))
        p = 0.0;

    p = juce::jlimit(0.0, 1.0, p);
    const bool bipolar = range.getStart() * -1.0 == range.getEnd();
    const bool hover = s.isMouseOverOrDragging() || ps->isConnected();
    const auto area = juce::Rectangle<float>((float)(width - 48) * 0.5f, 3.0f, 48.0f, 48.0f);
    drawVectorKnob(g, area, p, bipolar, hover, s.isMouseButtonDown(), s.isEnabled(), (float)p);
}

juce::Label* ParameterKnobLookAndFeel::createSliderTextBox(juce::Slider& s)
{
    auto* l = new juce::Label();
    l->setJustificationType(juce::Justification::centred);
    l->setColour(juce::Label::textColourId, s.findColour(juce::Slider::textBoxTextColourId));
    l->setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    l->setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
    l->setColour(juce::TextEditor::textColourId, s.findColour(juce::Slider::textBoxTextColourId));
    l->setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    l->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    l->setColour(juce::TextEditor::highlightColourId, juce::Colour(0xff90ffb1).withAlpha(0.5f));
    l->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xff90ffb1));
    l->setColour(juce::Label::outlineWhenEditingColourId, juce::Colour(0xff90ffb1));
    return l;
}

//==============================================================================

ParameterSlider::ParameterSlider(NodeBase* n, int i) : SimpleTimer(NodeComponent::getUIUpdater(n)), node(n), index(i)
{
    auto* p = n != nullptr ? n->getParameterFromIndex(i) : nullptr;
    parameter = p;

    if (p != nullptr)
        parameterTree = p->getTreeData();

    setName(parameterTree[PropertyIds::ID].toString());
    setTooltip((n != nullptr ? n->getId() : juce::String()) + "." + getName());

    if (p != nullptr)
    {
        auto root = parameterTree;

        while (root.getParent().isValid())
            root = root.getParent();

        connectionListener.setTypesToWatch(
            {PropertyIds::Connections, PropertyIds::ModulationTargets, PropertyIds::Nodes});
        connectionListener.setCallback(root, runa::valuetree::AsyncMode::Asynchronously,
                                       [this](juce::ValueTree& child, bool wasAdded)
                                       {
                                           auto* param = parameter.get();

                                           if (param == nullptr)
                                               return;

                                           if (child.hasType(PropertyIds::Node) && wasAdded)
                                               return;

                                           if (param->matchesConnectionTree(child))
                                               updateConnectionState();
                                       });

        rangeListener.setCallback(
            parameterTree, runa::ParameterRange::getRangeIds(runa::ParameterRange::NodeParameters),
            runa::valuetree::AsyncMode::Coalesced, [this](const juce::Identifier&, const juce::var&) { applyRange(); });
        valueListener.setCallback(parameterTree, {PropertyIds::Value}, runa::valuetree::AsyncMode::Asynchronously,
                                  [this](const juce::Identifier&, const juce::var& v)
                                  {
                                      setValue((double)v, juce::dontSendNotification);
                                      repaint();
                                  });
        defaultValueListener.setCallback(parameterTree, {PropertyIds::DefaultValue},
                                         runa::valuetree::AsyncMode::Asynchronously,
                                         [this](const juce::Identifier&, const juce::var&) { applyDefault(); });
        automatedListener.setCallback(parameterTree, {PropertyIds::Automated},
                                      runa::valuetree::AsyncMode::Asynchronously,
                                      [this](const juce::Identifier&, const juce::var&) { updateConnectionState(); });

        applyRange();
        setValue((double)parameterTree[PropertyIds::Value], juce::dontSendNotification);

        if (!parameterTree.hasProperty(PropertyIds::DefaultValue))
            parameterTree.setProperty(PropertyIds::DefaultValue, parameterTree[PropertyIds::Value],
                                      n->getRootNetwork() != nullptr ? n->getRootNetwork()->getUndoManager() : nullptr);

        applyDefault();
    }

    addListener(this);
    setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    setColour(juce::Slider::textBoxTextColourId, juce::Colours::white);
    setLookAndFeel(&laf);
    setTextBoxStyle(juce::Slider::TextBoxBelow, false, 100, 18);
    setScrollWheelEnabled(false);
    updateLabel();
    updateConnectionState();
}

ParameterSlider::~ParameterSlider()
{
    stop();
    removeListener(this);
    setLookAndFeel(nullptr);
}

Parameter* ParameterSlider::getParameter() const
{
    return parameter.get();
}

void ParameterSlider::applyRange()
{
    const auto r = runa::ParameterRange::fromValueTree(parameterTree);
    setRange(r.start, juce::jmax(r.end, r.start), r.interval);
    setSkewFactor(r.skew, false);

    if (parameterTree.hasProperty(PropertyIds::DefaultValue))
        applyDefault();

    repaint();
}

void ParameterSlider::applyDefault()
{
    const auto r = runa::ParameterRange::fromValueTree(parameterTree);
    const auto d = (double)parameterTree[PropertyIds::DefaultValue];

    if ((r.start <= d && d < r.end) || d == r.end)
        setDoubleClickReturnValue(true, d, juce::ModifierKeys::altModifier);
    else
        setDoubleClickReturnValue(false, 0.0);
}

juce::String ParameterSlider::getConnectionSourcePath() const
{
    auto* p = parameter.get();

    if (p == nullptr)
        return {};

    auto source = p->getConnectionSourceTree(false);
    juce::StringArray names;

    for (auto t = source; t.isValid(); t = t.getParent())
    {
        if (parameterTree.isAChildOf(t))
            break;

        if (t.hasType(PropertyIds::Parameter) || t.hasType(PropertyIds::Node))
        {
            auto name = t[PropertyIds::Name].toString();
            names.insert(0, name.isNotEmpty() ? name : t[PropertyIds::ID].toString());
        }
    }

    return names.joinIntoString(".");
}

void ParameterSlider::updateConnectionState()
{
    connected = parameter != nullptr && static_cast<bool>(parameterTree[PropertyIds::Automated]);
    setEnabled(!connected);

    auto tip = (node != nullptr ? node->getId() : juce::String()) + "." + getName();

    if (connected)
        tip << " - connected to: " << getConnectionSourcePath();

    setTooltip(tip);

    if (connected)
        start();
    else
        stop();

    if (auto* g = findParentComponentOfClass<DspNetworkGraph>())
        g->repaint();
}

double ParameterSlider::getValueToDisplay() const
{
    auto* p = parameter.get();

    if (p == nullptr)
        return getValue();

    if (auto* network = node != nullptr ? node->getRootNetwork() : nullptr)
        if (network->getRootNode() == node.get() && network->isForwardingControlsToParameters())
            return getValue();

    return p->getValue();
}

juce::String ParameterSlider::getTextFromValue(double v)
{
    auto* p = parameter.get();

    if (p == nullptr)
        return "Empty";

    const auto& names = p->getValueNames();

    if (!names.isEmpty())
        return names[(int)v];

    return juce::String(v, getRange().getLength() > 4.0 ? 1 : 2);
}

double ParameterSlider::getValueFromText(const juce::String& text)
{
    auto* p = parameter.get();

    if (p == nullptr)
        return 0.0;

    if (p->getValueNames().contains(text))
        return (double)p->getValueNames().indexOf(text);

    return juce::Slider::getValueFromText(text);
}

void ParameterSlider::updateLabel()
{
    // the value box is the slider's own text box: it shows the value while
    // hovered or dragged, the parameter id otherwise
    auto* p = parameter.get();

    if (p != nullptr && isMouseOverOrDragging())
    {
        if (!isEnabled())
            setValue(p->getValue(), juce::dontSendNotification);
    }

    updateText();
    repaint();
}

juce::Array<juce::ValueTree> ParameterSlider::getSourceParameterTrees(const juce::ValueTree& connectionTree)
{
    auto source = connectionTree.getParent().getParent();

    if (source.hasType(PropertyIds::Parameter))
        return {source};

    if (source.hasType(PropertyIds::Node))
        return {source.getChildWithName(PropertyIds::Parameters).getChildWithProperty(PropertyIds::ID, "Value")};

    return {juce::ValueTree()};
}

void ParameterSlider::sliderValueChanged(juce::Slider*)
{
    auto* p = parameter.get();

    if (p == nullptr)
        return;

    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;
    parameterTree.setProperty(PropertyIds::Value, getValue(), network != nullptr ? network->getUndoManager() : nullptr);

    if (network != nullptr && network->getRootNode() == node.get() && network->isForwardingControlsToParameters())
        if (auto* h = network->getParameterHandler())
            h->setParameter(index, (float)getValue());

    updateLabel();
}

void ParameterSlider::sliderDragStarted(juce::Slider*)
{
    updateLabel();
}

void ParameterSlider::sliderDragEnded(juce::Slider*)
{
    updateLabel();
}

bool ParameterSlider::isInOtherClone() const
{
    auto* n = node.get();
    auto* clone = n != nullptr ? n->findParentCloneNode() : nullptr;

    if (clone == nullptr)
        return false;

    // the index of the clone that holds the node's tree
    auto t = n->getValueTree();

    while (t.isValid() && t.getParent().getParent() != clone->getValueTree())
        t = t.getParent();

    return t.isValid() && t.getParent().indexOf(t) > 0;
}

void ParameterSlider::itemDragEnter(const SourceDetails&)
{
    dragHover = 1;
    repaint();
}

void ParameterSlider::itemDragExit(const SourceDetails&)
{
    dragHover = -1;
    repaint();
}

void ParameterSlider::itemDropped(const SourceDetails& details)
{
    dragHover = -1;
    repaint();

    if (isInOtherClone())
    {
        parameter_slider_cpp::showMessage("Must connect to first clone", "You need to connect the first clone");
        return;
    }

    auto* sourceComponent = details.sourceComponent.get();
    auto* from = sourceComponent != nullptr ? sourceComponent->findParentComponentOfClass<NodeComponent>() : nullptr;

    if (from != nullptr && from == findParentComponentOfClass<NodeComponent>())
    {
        parameter_slider_cpp::showMessage("Can't assign to itself", "You cannot modulate the node with itself");
        return;
    }

    if (auto* p = parameter.get())
        lastConnection = p->addConnectionFrom(details.description);
}

void ParameterSlider::mouseEnter(const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter(e);
    updateLabel();

    if (!isEnabled())
        if (auto* g = findParentComponentOfClass<DspNetworkGraph>())
            g->repaint();
}

void ParameterSlider::mouseExit(const juce::MouseEvent& e)
{
    juce::Slider::mouseExit(e);

    if (!textBoxShown)
        updateLabel();
}

void ParameterSlider::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isShiftDown())
    {
        textBoxShown = true;
        showTextBox();
        textBoxShown = false;
        return;
    }

    if (auto* g = findParentComponentOfClass<DspNetworkGraph>(); g != nullptr && g->probeSelectionEnabled)
    {
        if (isEnabled())
            if (auto* p = parameter.get())
            {
                p->setProbed(!p->isProbed());
                g->repaint();
            }

        return;
    }

    juce::Slider::mouseDown(e);
}

void ParameterSlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (isEnabled())
    {
        juce::Slider::mouseDoubleClick(e);
        return;
    }

    if (isInOtherClone())
    {
        parameter_slider_cpp::showMessage("Use the first clone",
                                          "Double click on the first clone parameter to remove the connection");
        return;
    }

    auto* p = parameter.get();

    if (p == nullptr)
        return;

    auto source = p->getConnectionSourceTree(true);

    if (!source.isValid())
        return;

    auto sourceNode = source;

    while (sourceNode.isValid() && !sourceNode.hasType(PropertyIds::Node))
        sourceNode = sourceNode.getParent();

    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;
    auto* um = network != nullptr ? network->getUndoManager() : nullptr;
    bool visible = true;

    for (auto t = sourceNode.getParent(); t.isValid(); t = t.getParent())
        if (t.hasType(PropertyIds::Node) && static_cast<bool>(t[PropertyIds::Folded]))
            visible = false;

    const bool inside = parameterTree.isAChildOf(sourceNode);

    if (inside)
        visible = static_cast<bool>(sourceNode[PropertyIds::ShowParameters]);

    if (visible)
    {
        p->addConnectionFrom(juce::var());
        setValue(p->getValue(), juce::dontSendNotification);
    }
    else if (inside)
        sourceNode.setProperty(PropertyIds::ShowParameters, true, um);
    else
        for (auto t = sourceNode.getParent(); t.isValid(); t = t.getParent())
            if (t.hasType(PropertyIds::Node))
                t.setProperty(PropertyIds::Folded, false, um);
}

void ParameterSlider::paint(juce::Graphics& g)
{
    juce::Slider::paint(g);

    const auto knob = juce::Rectangle<float>((float)(getWidth() - 48) * 0.5f, 3.0f, 48.0f, 48.0f);

    if (parameterTree.getParent().isValid() && node != nullptr)
    {
        NodePropertyRegistry::Holder registry;

        if (registry->isUnscaledParameter(node->getFactoryName(), getName()))
        {
            auto icon = NodeComponentFactory::createShape(NodeComponentFactory::Shape::Unscaled);
            icon.scaleToFit((float)getWidth() - 10.0f, 0.0f, 10.0f, 10.0f, true);
            g.setColour(juce::Colours::white.withAlpha(0.4f));
            g.fillPath(icon);
        }
    }

    if (flashAlpha > 0.0f && connected)
    {
        g.setColour(juce::Colours::white.withAlpha(flashAlpha * 0.7f));
        g.drawEllipse(knob.getX() + 8.8f, knob.getY() + 8.8f, 30.4f, 30.4f, 4.0f);
    }

    if (dragHover != -1)
    {
        g.setColour(juce::Colour(0xff90ffb1));
        g.drawRect(getLocalBounds(), 1);
    }
}

void ParameterSlider::timerCallback()
{
    const auto v = getValueToDisplay();

    if (v == lastDisplayValue && flashAlpha == 0.0f)
        return;

    const auto span = juce::jmax(1e-12, getRange().getLength());

    if (std::abs(v - lastDisplayValue) / span > 0.01)
    {
        lastDisplayValue = v;
        flashAlpha = 1.0f;
        updateLabel();
    }
    else
        flashAlpha = juce::jmax(0.0f, flashAlpha - 0.08f);

    repaint();
}

} // namespace weavenet
