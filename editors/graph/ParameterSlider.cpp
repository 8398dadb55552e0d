/*
 * Draws and drives the rotary knob of one node parameter, plus the overlay that edits its range.
 * The parameter's value tree is the shared state: a knob move writes the value into it, the
 * overlay writes the range into it, and listeners bring changes back to the knob without
 * notification, so nothing loops. While a connection drives the parameter the knob is disabled,
 * and a timer follows the live value and flashes on larger moves. The overlay sits beside the knob
 * in the same parent and cross-fades with it, one timer running its countdown, fades and bar
 * animation.
 */
#include "editors/graph/ParameterSlider.h"

#include "editors/graph/CloneOptionComponent.h"
#include "editors/graph/DspNetworkGraph.h"
#include "editors/graph/NodeComponent.h"
#include "frontend/MainController.h"
#include "resources/dialogs/DialogUtilities.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "ui/laf/WeavenetComboBoxLookAndFeel.h"
#include "ui/widgets/ZoomableViewport.h"
#include "weavenet/containers/CloneNode.h"
#include "weavenet/hosting/ParameterRange.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/MacroPropertyEditor.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/templates/NodePropertyRegistry.h"

namespace weavenet
{

namespace parameter_slider_cpp
{

// Uses the ok/cancel dialog as a plain notice: the answer is dropped, and the callers return right
// after it.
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

// Draws from the displayed value instead of the slider's own position, so a connected knob turns
// with its modulation. A slider that is no ParameterSlider, or whose parameter is gone, draws
// nothing.
void ParameterKnobLookAndFeel::drawRotarySlider(juce::Graphics& g, int, int, int width, int, float, float, float,
                                                juce::Slider& s)
{
    auto* ps = dynamic_cast<ParameterSlider*>(&s);

    if (ps == nullptr || ps->getParameter() == nullptr)
        return;

    const auto range = s.getRange();
    // Same curve as the slider's own mapping: with a range of 0 to 100, a skew of 0.5 and a value
    // of 25, 0.25 to the power 0.5 puts the knob at 0.5. The tiny minimum length avoids a division
    // by zero on an empty range.
    auto p = std::pow((ps->getValueToDisplay() - range.getStart()) / juce::jmax(1e-12, range.getLength()),
                      s.getSkewFactor());

    // A value below the range start gives a negative base, and with a fractional skew the power is
    // then NaN. It is set to 0 here, since the clamp below would not catch NaN.
    if (!std::isfinite(p))
        p = 0.0;

    p = juce::jlimit(0.0, 1.0, p);
    // A range mirrored around zero, such as -1 to 1, counts as bipolar; 0 to 1 does not.
    const bool bipolar = range.getStart() * -1.0 == range.getEnd();
    const bool hover = s.isMouseOverOrDragging() || ps->isConnected();
    const auto area = juce::Rectangle<float>((float)(width - 48) * 0.5f, 3.0f, 48.0f, 48.0f);
    drawVectorKnob(g, area, p, bipolar, hover, s.isMouseButtonDown(), s.isEnabled(), (float)p);
}

ParameterKnobLookAndFeel::SliderLabel::SliderLabel(juce::Slider& k) : knob(&k)
{
    // The slider writes its value text into a new text box right after creating it, so the name is
    // set in a later message. By then the label or the knob may be gone, hence the weak reference
    // and the null checks.
    juce::WeakReference<SliderLabel> self(this);
    juce::MessageManager::callAsync(
        [self]()
        {
            if (auto* l = self.get(); l != nullptr && l->knob != nullptr)
                l->setText(l->knob->getName(), juce::dontSendNotification);
        });
}

void ParameterKnobLookAndFeel::SliderLabel::resized()
{
    juce::Label::resized();

    // A layout pass puts the name back, except while the user is typing, when it would wipe the
    // input.
    if (!isBeingEdited() && knob != nullptr)
        setText(knob->getName(), juce::dontSendNotification);
}

void ParameterKnobLookAndFeel::SliderLabel::mouseEnter(const juce::MouseEvent& e)
{
    juce::Label::mouseEnter(e);
    refresh();
}

void ParameterKnobLookAndFeel::SliderLabel::mouseExit(const juce::MouseEvent& e)
{
    juce::Label::mouseExit(e);
    refresh();
}

// Chooses between value and name for the box. It does nothing during an edit, so typed text
// survives hover changes. Children count as part of the knob here, so the pointer may rest on this
// label and still show the value.
void ParameterKnobLookAndFeel::SliderLabel::refresh()
{
    if (!showValueOnHover || knob == nullptr || isBeingEdited())
        return;

    if (knob->isMouseOverOrDragging(true))
    {
        const auto knobValue = knob->getValue();
        auto shown = knobValue;

        if (auto* ps = dynamic_cast<ParameterSlider*>(knob.getComponent()))
            if (auto* p = ps->getParameter())
            {
                // The knob can lag behind the parameter, so it is brought up to date first,
                // without notification, to keep a hover from writing to the tree.
                const auto v = p->getValue();

                if (v != knobValue)
                    knob->setValue(v, juce::dontSendNotification);

                // A disabled knob is a connected one. Its live value is shown as it is, because
                // the slider would have forced it into its range and onto its interval.
                if (!knob->isEnabled())
                    shown = v;
            }

        setText(knob->getTextFromValue(shown), juce::dontSendNotification);
    }
    else
        setText(knob->getName(), juce::dontSendNotification);

    repaint();
}

// The slider takes ownership of the returned label. Text colours are taken from the slider at
// creation time, so they must be set on it beforehand.
juce::Label* ParameterKnobLookAndFeel::createSliderTextBox(juce::Slider& s)
{
    auto* l = new SliderLabel(s);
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
    // Node and parameter may both be missing. The knob then stays an inert control: no listeners
    // are attached, the tree is invalid and the text reads "Empty".
    auto* p = n != nullptr ? n->getParameterFromIndex(i) : nullptr;
    parameter = p;

    if (p != nullptr)
        parameterTree = p->getTreeData();

    setName(parameterTree[PropertyIds::ID].toString());
    setTooltip((n != nullptr ? n->getId() : juce::String()) + "." + getName());

    if (p != nullptr)
    {
        // A connection is stored below its source, which can sit in any branch, so the listener
        // has to watch from the topmost tree and not from this parameter.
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

                                           // A newly added node is skipped; the removal of a node
                                           // goes on to the check below, since it can take the
                                           // source of this connection with it.
                                           if (child.hasType(PropertyIds::Node) && wasAdded)
                                               return;

                                           if (param->matchesConnectionTree(child))
                                               updateConnectionState();
                                       });

        rangeListener.setCallback(
            parameterTree, runa::ParameterRange::getRangeIds(runa::ParameterRange::NodeParameters),
            runa::valuetree::AsyncMode::Coalesced, [this](const juce::Identifier&, const juce::var&) { applyRange(); });
        // Runs without notification, so a change that came from the tree is not written into it
        // again by sliderValueChanged.
        valueListener.setCallback(parameterTree, {PropertyIds::Value}, runa::valuetree::AsyncMode::Asynchronously,
                                  [this](const juce::Identifier&, const juce::var& v)
                                  {
                                      setValue((double)v, juce::dontSendNotification);
                                      updateLabel();
                                  });
        defaultValueListener.setCallback(parameterTree, {PropertyIds::DefaultValue},
                                         runa::valuetree::AsyncMode::Asynchronously,
                                         [this](const juce::Identifier&, const juce::var&) { applyDefault(); });
        automatedListener.setCallback(parameterTree, {PropertyIds::Automated},
                                      runa::valuetree::AsyncMode::Asynchronously,
                                      [this](const juce::Identifier&, const juce::var&) { updateConnectionState(); });

        // The range must come before the value: a slider forces a new value into its current
        // range, so a value of 500 would be cut down if the real range were not yet set.
        applyRange();
        setValue((double)parameterTree[PropertyIds::Value], juce::dontSendNotification);

        // A parameter with no default takes its present value as the default. applyRange skipped
        // applyDefault for this reason, so it is called explicitly afterwards.
        if (!parameterTree.hasProperty(PropertyIds::DefaultValue))
            parameterTree.setProperty(PropertyIds::DefaultValue, parameterTree[PropertyIds::Value],
                                      n->getRootNetwork() != nullptr ? n->getRootNetwork()->getUndoManager() : nullptr);

        applyDefault();
    }

    addListener(this);
    setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    setColour(juce::Slider::textBoxTextColourId, juce::Colours::white);
    // Set before the text box style, because the look and feel creates the SliderLabel that
    // updateLabel later searches for among the children.
    setLookAndFeel(&laf);
    setTextBoxStyle(juce::Slider::TextBoxBelow, false, 100, 18);
    // Leaves the mouse wheel to the parent components, so turning it over a knob does not change
    // the value.
    setScrollWheelEnabled(false);
    updateLabel();
    updateConnectionState();

    rangeButton = std::make_unique<RangeButton>();
    addAndMakeVisible(*rangeButton);
}

// The overlay holds a reference to this knob and goes first. The look and feel is a member, so it
// must be detached before it is destroyed ahead of the slider base class.
ParameterSlider::~ParameterSlider()
{
    rangeComponent.reset();
    stop();
    removeListener(this);
    setLookAndFeel(nullptr);
}

Parameter* ParameterSlider::getParameter() const
{
    return parameter.get();
}

// Copies the tree's range to the slider. An end below the start is raised to the start, since a
// slider needs its maximum at or above its minimum: 5 to 2 becomes the empty range 5 to 5.
void ParameterSlider::applyRange()
{
    const auto r = runa::ParameterRange::fromValueTree(parameterTree);
    setRange(r.start, juce::jmax(r.end, r.start), r.interval);
    setSkewFactor(r.skew, false);

    // Whether the default is usable depends on the range, so it is checked again. On the first
    // call from the constructor the property may not exist yet.
    if (parameterTree.hasProperty(PropertyIds::DefaultValue))
        applyDefault();

    repaint();
}

// Sets the value that a double click, or a click with Alt held, returns to. A default outside the
// range switches the reset off. The end is tested separately so that a default of 1 in a range of
// 0 to 1 is accepted.
void ParameterSlider::applyDefault()
{
    const auto r = runa::ParameterRange::fromValueTree(parameterTree);
    const auto d = (double)parameterTree[PropertyIds::DefaultValue];

    if ((r.start <= d && d < r.end) || d == r.end)
        setDoubleClickReturnValue(true, d, juce::ModifierKeys::altModifier);
    else
        setDoubleClickReturnValue(false, 0.0);
}

// Builds a dotted path, outermost name first, for the tooltip. It climbs from the source and stops
// at the first tree that also holds this parameter, leaving out the ancestors they share. A
// parameter "Value" in node "lfo" inside "mod" reads "mod.lfo.Value" if "mod" does not contain
// this knob.
juce::String ParameterSlider::getConnectionSourcePath() const
{
    auto* p = parameter.get();

    if (p == nullptr)
        return {};

    auto source = p->findConnectionSourceTree();
    juce::StringArray names;

    for (auto t = source; t.isValid(); t = t.getParent())
    {
        if (parameterTree.isAChildOf(t))
            break;

        if (t.hasType(PropertyIds::Parameter) || t.hasType(PropertyIds::Node))
        {
            // The ID is the fallback for trees without a name.
            auto name = t[PropertyIds::Name].toString();
            names.insert(0, name.isNotEmpty() ? name : t[PropertyIds::ID].toString());
        }
    }

    return names.joinIntoString(".");
}

// Brings everything that depends on the connection in line with the Automated flag: enablement,
// tooltip, timer and the graph's picture. The timer runs only while connected, since an
// unconnected knob gets its changes through the value listener.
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

    // No graph is found when the constructor calls this, because the knob has no parent yet; the
    // same holds for knobs shown outside a graph.
    if (auto* g = findParentComponentOfClass<DspNetworkGraph>())
        g->repaint();
}

double ParameterSlider::getValueToDisplay() const
{
    auto* p = parameter.get();

    if (p == nullptr)
        return getValue();

    // When the network forwards the controls of its root node to its parameter handler, the slider
    // holds the value to show and the parameter object is not asked.
    if (auto* network = node != nullptr ? node->getRootNetwork() : nullptr)
        if (network->getRootNode() == node.get() && network->isForwardingControlsToParameters())
            return getValue();

    return p->getValue();
}

// Named values use the value as an index, cut to a whole number: 2.0 picks the third name, and an
// index outside the list gives an empty string. Otherwise ranges longer than 4 get one decimal and
// shorter ones two, so 3.14159 reads 3.1 in a range of 0 to 10.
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

// The reverse of getTextFromValue: a known name becomes its index, other text goes through the
// slider's number parsing.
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

    // Writes the value into the text box, so the refresh of the label has to follow to put the
    // name back when the knob is not hovered.
    updateText();

    for (auto* c : getChildren())
        if (auto* l = dynamic_cast<ParameterKnobLookAndFeel::SliderLabel*>(c))
            l->refresh();

    repaint();
}

// Finds the parameter tree behind a connection by going up two levels, past the list to its owner.
// A parameter is returned itself, a node gives its "Value" parameter. The array holds exactly one
// tree, which can be invalid, so callers may take the first element but must check it.
juce::Array<juce::ValueTree> ParameterSlider::getSourceParameterTrees(const juce::ValueTree& connectionTree)
{
    auto source = connectionTree.getParent().getParent();

    if (source.hasType(PropertyIds::Parameter))
        return {source};

    if (source.hasType(PropertyIds::Node))
        return {source.getChildWithName(PropertyIds::Parameters).getChildWithProperty(PropertyIds::ID, "Value")};

    return {juce::ValueTree()};
}

// Stores a user change in the tree with undo. The value listener answers later without
// notification, which ends the round trip.
void ParameterSlider::sliderValueChanged(juce::Slider*)
{
    auto* p = parameter.get();

    if (p == nullptr)
        return;

    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;
    parameterTree.setProperty(PropertyIds::Value, getValue(), network != nullptr ? network->getUndoManager() : nullptr);

    // With forwarding active, the root node's knobs also send their value to the network's
    // parameter handler, addressed by the knob's index.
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

// True if the node lies in any clone but the first. Connections are made and removed on the first
// clone, so itemDropped and mouseDoubleClick use this to turn the user away.
bool ParameterSlider::isInOtherClone() const
{
    auto* n = node.get();
    auto* clone = n != nullptr ? n->findParentCloneNode() : nullptr;

    if (clone == nullptr)
        return false;

    // the index of the clone that holds the node's tree
    auto t = n->getValueTree();

    // Climbs until the tree is a direct entry of the clone node's list, which means its
    // grandparent is the clone node. Its position there is the clone index: 0 is the first clone,
    // 1 or more another one.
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

// Connects the dropped source to this parameter after refusing two cases: a target outside the
// first clone, and a source from the same node.
void ParameterSlider::itemDropped(const SourceDetails& details)
{
    dragHover = -1;
    repaint();

    // inside clones the lookup records error 22 on any clone but the first,
    // and clears it on the first
    auto* n = node.get();
    const bool cloned = n != nullptr && n->findParentCloneNode() != nullptr && parameter != nullptr;

    const bool mismatch = cloned && getCloneTargets(parameter.get()).isEmpty();

    if (mismatch || isInOtherClone())
    {
        parameter_slider_cpp::showMessage("Must connect to first clone", "You need to connect the first clone");
        return;
    }

    auto* sourceComponent = details.sourceComponent.get();
    auto* from = sourceComponent != nullptr ? sourceComponent->findParentComponentOfClass<NodeComponent>() : nullptr;

    // The null test matters: a source and a knob that both lie outside a node component would
    // otherwise compare as equal and be refused.
    if (from != nullptr && from == findParentComponentOfClass<NodeComponent>())
    {
        parameter_slider_cpp::showMessage("Can't assign to itself", "You cannot modulate the node with itself");
        return;
    }

    // The drag description is handed on unchanged as the description of the source.
    if (auto* p = parameter.get())
        lastConnection = p->addConnectionFrom(details.description);
}

void ParameterSlider::mouseEnter(const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter(e);
    updateLabel();

    if (e.mods.isAltDown())
        openAutoClosingRangeComponent();

    if (!isEnabled())
        if (auto* g = findParentComponentOfClass<DspNetworkGraph>())
            g->repaint();
}

void ParameterSlider::mouseMove(const juce::MouseEvent& e)
{
    juce::Slider::mouseMove(e);

    if (e.mods.isAltDown())
        openAutoClosingRangeComponent();
}

// Opened by hovering with Alt held, from mouseEnter and again from mouseMove, so Alt may also be
// pressed after entering. An overlay that is already open stays as it is.
void ParameterSlider::openAutoClosingRangeComponent()
{
    if (rangeComponent != nullptr || getParentComponent() == nullptr)
        return;

    if (auto* g = findParentComponentOfClass<DspNetworkGraph>())
    {
        // Walks the whole component tree below the graph and closes the other overlays that close
        // by themselves; sticky ones stay open. Capturing by reference is fine, as the function
        // runs before this block ends.
        std::function<void(juce::Component&)> closeOthers = [&](juce::Component& c)
        {
            if (auto* rc = dynamic_cast<RangeComponent*>(&c); rc != nullptr && rc->isAutoClose())
                rc->startClosing();

            for (auto* child : c.getChildren())
                closeOthers(*child);
        };

        closeOthers(*g);
    }

    showRangeComponent(true);
}

// Adds the overlay to the knob's parent and not to the knob. The overlay fades the knob out while
// it fades in, and as a child it would inherit the knob's alpha and vanish with it.
void ParameterSlider::showRangeComponent(bool autoClose)
{
    auto* p = getParentComponent();

    if (p == nullptr)
        return;

    rangeComponent.reset();
    rangeComponent = std::make_unique<RangeComponent>(autoClose, *this);
    p->addAndMakeVisible(*rangeComponent);
    rangeComponent->setBounds(getBounds());
}

// The overlay changed the knob's alpha during its fades, so full opacity is restored here in
// whatever phase it was removed.
void ParameterSlider::removeRangeComponent()
{
    rangeComponent.reset();
    setAlpha(1.0f);
    resized();
}

// Rebuilds a range from the slider's settings. Inversion is read from the tree, since the slider
// has no such setting.
runa::ParameterRange ParameterSlider::getKnobRange() const
{
    const auto r = getRange();
    runa::ParameterRange pr(r.getStart(), juce::jmax(r.getStart(), r.getEnd()), getInterval(), getSkewFactor());
    pr.inverted = runa::ParameterRange::isInverted(parameterTree);
    return pr;
}

juce::UndoManager* ParameterSlider::getNetworkUndoManager() const
{
    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;
    return network != nullptr ? network->getUndoManager() : nullptr;
}

void ParameterSlider::resized()
{
    juce::Slider::resized();

    // The slider lays itself out during construction, before the button exists. Later passes bring
    // the button to the front, above a text box the slider may have created since.
    if (rangeButton != nullptr)
    {
        rangeButton->setBounds(0, 0, 14, 14);
        rangeButton->toFront(false);
    }
}

void ParameterSlider::mouseExit(const juce::MouseEvent& e)
{
    juce::Slider::mouseExit(e);

    // The flag is set while mouseDown opens the text box; an exit event arriving then must not
    // rewrite the text.
    if (!textBoxShown)
        updateLabel();
}

// The gestures are tested in order: Shift types a value, the right button opens the property
// editor, probe selection toggles the probe. These return before the slider sees the press, so
// none of them starts a knob drag.
void ParameterSlider::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isShiftDown())
    {
        textBoxShown = true;
        showTextBox();
        textBoxShown = false;
        return;
    }

    if (e.mods.isRightButtonDown())
    {
        if (auto* vp = findParentComponentOfClass<runa::ZoomableViewport>())
        {
            auto* editor = new MacroPropertyEditor(node.get(), parameterTree, PropertyIds::Connections);
            editor->setName("Edit Parameter");
            vp->setCurrentModalWindow(editor, vp->getLocalArea(this, getLocalBounds()));
        }

        return;
    }

    if (auto* g = findParentComponentOfClass<DspNetworkGraph>(); g != nullptr && g->probeSelectionEnabled)
    {
        // Connected knobs cannot be probed; the click is used up all the same.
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

// An enabled knob resets to its default. A connected one loses its connection, but only if the
// source is in view; otherwise the first double click reveals the source and a second one
// disconnects.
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

    // The source can be a parameter or another tree inside a node, so this climbs to the node that
    // holds it.
    auto sourceNode = source;

    while (sourceNode.isValid() && !sourceNode.hasType(PropertyIds::Node))
        sourceNode = sourceNode.getParent();

    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;
    auto* um = network != nullptr ? network->getUndoManager() : nullptr;
    bool visible = true;

    // One folded container around the source node is enough to hide it. The node's own fold state
    // does not count, as the search starts at its parent.
    for (auto t = sourceNode.getParent(); t.isValid(); t = t.getParent())
        if (t.hasType(PropertyIds::Node) && static_cast<bool>(t[PropertyIds::Folded]))
            visible = false;

    // If the source node contains this knob, the connection starts at a parameter of an enclosing
    // container. What counts then is whether that container shows its parameters, which replaces
    // the result of the fold search.
    const bool inside = parameterTree.isAChildOf(sourceNode);

    if (inside)
        visible = static_cast<bool>(sourceNode[PropertyIds::ShowParameters]);

    if (visible)
    {
        // An empty description removes the connection. The knob then takes over the parameter's
        // last value, so it does not jump back to an older setting.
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

    // The same 48 pixel square, 3 pixels from the top, that drawRotarySlider uses; both must
    // change together or the flash ring leaves the knob.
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
        // The ring is centred in the square: 8.8 + 30.4 + 8.8 makes 48.
        g.drawEllipse(knob.getX() + 8.8f, knob.getY() + 8.8f, 30.4f, 30.4f, 4.0f);
    }

    if (dragHover != -1)
    {
        g.setColour(juce::Colour(0xff90ffb1));
        g.drawRect(getLocalBounds(), 1);
    }
}

// Runs while connected. A move of more than 1% of the range since the last flash starts a new one
// at full strength; otherwise the flash fades by 0.08 per tick and is gone after 13 ticks.
void ParameterSlider::timerCallback()
{
    const auto v = getValueToDisplay();

    if (v == lastDisplayValue && flashAlpha == 0.0f)
        return;

    const auto span = juce::jmax(1e-12, getRange().getLength());

    // The reference value changes only when a flash starts, so slow drift adds up: in a range of 0
    // to 100, steps of 0.4 trigger on the third, at 1.2.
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

//==============================================================================

juce::Path ParameterSlider::ParameterIcons::createPath(const juce::String& name)
{
    juce::Path p;

    if (name == "range")
    {
        // two end stops joined by a bar
        p.addRectangle(0.0f, 0.0f, 2.0f, 10.0f);
        p.addRectangle(8.0f, 0.0f, 2.0f, 10.0f);
        p.addRectangle(2.0f, 4.0f, 6.0f, 2.0f);
    }

    return p;
}

// Opens the overlay as a sticky one, in contrast to the Alt hover, and replaces an overlay that is
// already open.
void ParameterSlider::RangeButton::mouseUp(const juce::MouseEvent&)
{
    if (auto* knob = findParentComponentOfClass<ParameterSlider>())
        knob->showRangeComponent(false);
}

void ParameterSlider::RangeButton::paint(juce::Graphics& g)
{
    const bool down = isMouseButtonDown();
    auto icon = ParameterIcons::createPath("range");
    const auto b = getLocalBounds().toFloat().reduced(down ? 2.0f : 1.0f);
    icon.scaleToFit(b.getX(), b.getY(), juce::jmax(0.0f, b.getWidth()), juce::jmax(0.0f, b.getHeight()), true);

    // Invisible until the pointer comes near: 0.05 over the knob, 0.4 over the button itself, and
    // 0.2 more while pressed.
    float a = 0.0f;

    if (isMouseOver())
        a = 0.4f;
    else if (auto* p = getParentComponent(); p != nullptr && p->isMouseOverOrDragging(true))
        a = 0.05f;

    if (isMouseButtonDown(true))
        a += 0.2f;

    g.setColour(juce::Colours::white.withAlpha(a));
    g.fillPath(icon);
}

//==============================================================================

namespace parameter_slider_cpp
{

// Milliseconds between two steps of the overlay's animations.
constexpr int timerInterval = 30;

juce::Font boldFont()
{
    return NodeBase::getEditorFont(14.0f);
}

/** A range from the bounds of another; interval 0, skew 1. */
runa::ParameterRange unitRange()
{
    return runa::ParameterRange(0.0, 1.0);
}

} // namespace parameter_slider_cpp

// Works with two scales: currentRange holds real parameter values, displayRange the bar as
// fractions of it, 0 to 1 at rest. The knob must outlive this object, which keeps a plain
// reference to it.
ParameterSlider::RangeComponent::RangeComponent(bool shouldAutoClose, ParameterSlider& knob)
    : parent(knob), autoClose(shouldAutoClose)
{
    if (auto* p = parent.getParameter())
        connectionSource = p->getConnectionSourceTree(true);

    displayRange = parameter_slider_cpp::unitRange();
    // Kept untouched from here on, so that "Reset Range" returns to the state at opening.
    openingRange = parent.getKnobRange();
    currentRange = openingRange;
    dragStartRange = displayRange;
    setAlpha(0.0f);
    setRepaintsOnMouseActivity(true);
    startTimer(parameter_slider_cpp::timerInterval);
    timerCallback();
}

ParameterSlider::RangeComponent::~RangeComponent()
{
    stopTimer();
    textEditor.reset();
}

// Multiplies the zoom of this component and its ancestors. A transform that doubles both axes has
// a determinant of 4, and its root gives 2. A result of 0 is replaced by 1, because callers divide
// by it.
float ParameterSlider::RangeComponent::getScale() const
{
    float s = 1.0f;

    for (auto* c = static_cast<const juce::Component*>(this); c != nullptr; c = c->getParentComponent())
        if (c->isTransformed())
        {
            const auto t = c->getTransform();
            s *= std::sqrt(std::abs(t.getDeterminant()));
        }

    return s > 0.0f ? s : 1.0f;
}

// Keeps 18 pixels free at the bottom for the text and a side margin that looks the same at any
// zoom: 3 units at zoom 1, 1.5 at zoom 2.
juce::Rectangle<float> ParameterSlider::RangeComponent::getDrawingArea() const
{
    const auto s = getScale();
    auto b = getLocalBounds().toFloat();
    b.setHeight(juce::jmax(0.0f, b.getHeight() - 18.0f));
    const auto m = 3.0f / s;
    return {b.getX() + m, b.getY(), juce::jmax(0.0f, b.getWidth() - 2.0f * m), b.getHeight()};
}

// Turns the fractions of displayRange into a rectangle. With a width of 100 and a range of 0.2 to
// 0.7, left is 20 and the width is 50. Unclamped, the bar may reach past the area while a range is
// widened: an end of 1.5 makes it 130 wide. The clamped form serves hit tests and handles, which
// must stay within reach.
juce::Rectangle<float> ParameterSlider::RangeComponent::getBarArea(bool clamped) const
{
    const auto area = getDrawingArea();
    const auto m = 3.0f / getScale();
    const auto inner =
        juce::Rectangle<float>(area.getX() + m, area.getY() + m, juce::jmax(0.0f, area.getWidth() - 2 * m),
                               juce::jmax(0.0f, area.getHeight() - 2 * m));
    auto start = displayRange.start;
    auto end = juce::jmax(displayRange.end, displayRange.start);

    if (clamped)
    {
        start = juce::jlimit(0.0, 1.0, start);
        end = juce::jlimit(0.0, 1.0, end);
    }

    const auto w = (double)inner.getWidth();
    const auto left = juce::jmin(w, w * start);
    const auto width = w - left - juce::jmin(w - left, (1.0 - end) * w);
    return {inner.getX() + (float)left, inner.getY(), (float)width, inner.getHeight()};
}

juce::Rectangle<int> ParameterSlider::RangeComponent::getTextRow() const
{
    return getLocalBounds().removeFromBottom(juce::jmin(getHeight(), 24));
}

// A running drag keeps its mode wherever the pointer goes. Otherwise the edges come first, 8 units
// to either side, with the minimum winning where both overlap on a narrow bar. The rest of the bar
// bends the curve, and the area outside it sets the value.
int ParameterSlider::RangeComponent::getDragModeAt(juce::Point<float> p) const
{
    if (dragMode != NoDrag)
        return dragMode;

    if (!getLocalBounds().toFloat().contains(p))
        return NoDrag;

    const auto bar = getBarArea(true);

    if (std::abs(p.x - bar.getX()) < 8.0f)
        return MinDrag;

    if (std::abs(p.x - bar.getRight()) < 8.0f)
        return MaxDrag;

    if (bar.getX() <= p.x && p.x < bar.getRight() && bar.getY() <= p.y && p.y < bar.getBottom())
        return SkewDrag;

    return ValueDrag;
}

// Stores the range in the tree, from where the knob's range listener picks it up. Only a commit
// moves currentRange: during a drag it must stay put, since displayRange is measured against it.
void ParameterSlider::RangeComponent::applyRange(const runa::ParameterRange& r, bool commit)
{
    auto tree = parent.getParameterTree();

    if (tree.isValid())
        runa::ParameterRange::storeToValueTree(tree, r, parent.getNetworkUndoManager());

    if (commit)
        currentRange = r;

    repaint();
}

void ParameterSlider::RangeComponent::applyDragRange(bool commit)
{
    const auto span = juce::jmax(currentRange.end, currentRange.start) - currentRange.start;
    runa::ParameterRange r(currentRange.start + span * displayRange.start, currentRange.start + span * displayRange.end,
                           parent.getInterval(), dragSkew);
    r.inverted = currentRange.inverted;
    applyRange(r, commit);
}

// Maps the horizontal position to the knob range and sets the value with notification, so
// sliderValueChanged stores it like a normal knob move.
void ParameterSlider::RangeComponent::setValueFromPosition(float x)
{
    const auto area = getDrawingArea();
    const auto v = juce::jlimit(0.0, 1.0, (double)((x - area.getX()) / juce::jmax(1.0f, area.getWidth())));
    parent.setValue(parent.getKnobRange().convertFrom0to1(v, true), juce::sendNotificationSync);
    repaint();
}

void ParameterSlider::RangeComponent::startClosing()
{
    closing = true;
    // Must be cleared, because the timer handles fading in before closing.
    fadingIn = false;
    startTimer(parameter_slider_cpp::timerInterval);
}

void ParameterSlider::RangeComponent::startCountdown()
{
    closeStart = juce::Time::currentTimeMillis();
    startTimer(parameter_slider_cpp::timerInterval);
}

// Called from this object's own timer callback, so the deletion is posted and not done on the
// spot. Knob and overlay are both held weakly, as either may be gone by then.
void ParameterSlider::RangeComponent::postRemoval()
{
    juce::WeakReference<ParameterSlider> knob(&parent);
    juce::WeakReference<RangeComponent> self(this);

    juce::MessageManager::callAsync(
        [knob, self]()
        {
            auto* k = knob.get();

            if (k == nullptr)
                return;

            if (auto* s = self.get(); s != nullptr && s->isShowing())
                juce::Desktop::getInstance().getAnimator().fadeOut(s, 100);

            // The knob may have opened a new overlay in the meantime; that one must not be removed
            // in place of this one.
            if (self.get() != nullptr && k->getRangeComponent() == self.get())
                k->removeRangeComponent();
        });
}

// The callers include callbacks of the text editor, which must not be deleted while its own code
// is still running. A second posted removal finds no editor and merely repeats layout and repaint.
void ParameterSlider::RangeComponent::postTextEditorRemoval()
{
    juce::WeakReference<RangeComponent> self(this);
    juce::MessageManager::callAsync(
        [self]()
        {
            if (auto* s = self.get())
                s->removeTextEditor();
        });
}

void ParameterSlider::RangeComponent::removeTextEditor()
{
    textEditor.reset();
    resized();
    repaint();
}

// One timer serves four phases, tested in order of priority: countdown, fade in, fade out, and the
// bar's return to full width. A phase that applies returns early, so the later ones wait for it.
void ParameterSlider::RangeComponent::timerCallback()
{
    if (closeStart != 0)
    {
        // a countdown cancelled by re-entering left the editor fading in,
        // which would win over closing and stop the timer for good
        if (juce::Time::currentTimeMillis() - closeStart > 500)
        {
            closing = true;
            fadingIn = false;
            closeStart = 0;
        }

        return;
    }

    if (fadingIn)
    {
        // From 0, steps of 0.15 reach full opacity on the seventh tick, about 210 milliseconds.
        // The knob fades the opposite way.
        alpha += 0.15f;

        if (alpha >= 1.0f)
        {
            alpha = 1.0f;
            stopTimer();
            fadingIn = false;
        }

        setAlpha(alpha);
        parent.setAlpha(1.0f - alpha);
        return;
    }

    if (closing)
    {
        alpha -= 0.15f;
        // Alpha can drop below 0 on the last step, so both opacities are limited.
        setAlpha(juce::jmax(0.0f, alpha));
        parent.setAlpha(juce::jlimit(0.0f, 1.0f, 1.0f - alpha));

        if (alpha < 0.1f)
        {
            stopTimer();
            postRemoval();
        }

        return;
    }

    // Each tick removes 30% of the distance to the full bar. After a drag to a start of 0.3 the
    // steps are 0.21, 0.147 and so on; the tenth leaves less than 0.01, and the bar snaps to
    // exactly 0 to 1.
    displayRange.start *= 0.7;
    displayRange.end = 0.7 * displayRange.end + 0.3;
    repaint();

    if (std::abs(1.0 - (displayRange.end - displayRange.start)) < 0.01)
    {
        displayRange = parameter_slider_cpp::unitRange();
        stopTimer();

        // The pointer may have left during the animation, when mouseExit starts no countdown
        // because the timer is running.
        if (autoClose && !getLocalBounds().contains(getMouseXYRelative()))
            startClosing();
    }
}

void ParameterSlider::RangeComponent::mouseMove(const juce::MouseEvent& e)
{
    // Lets an overlay opened with Alt close on the first move after Alt is released, unless an
    // animation is still running.
    if (!closing && autoClose && !e.mods.isAltDown() && !isTimerRunning())
        startClosing();

    switch (getDragModeAt(e.position))
    {
    case ValueDrag:
        setMouseCursor(juce::MouseCursor::NormalCursor);
        break;
    case SkewDrag:
        setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
        break;
    case MinDrag:
        setMouseCursor(juce::MouseCursor::LeftEdgeResizeCursor);
        break;
    case MaxDrag:
        setMouseCursor(juce::MouseCursor::RightEdgeResizeCursor);
        break;
    default:
        break;
    }

    repaint();
}

void ParameterSlider::RangeComponent::mouseEnter(const juce::MouseEvent&)
{
    // Only a pending countdown can be cancelled; once it has expired and the fade-out has begun,
    // coming back does not stop it.
    if (closeStart == 0)
        return;

    closing = false;
    fadingIn = true;
    closeStart = 0;
    stopTimer();
}

void ParameterSlider::RangeComponent::mouseExit(const juce::MouseEvent&)
{
    dragMode = NoDrag;

    if (autoClose && !isTimerRunning())
        startCountdown();

    repaint();
}

void ParameterSlider::RangeComponent::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isShiftDown())
    {
        // Made sticky, so the overlay does not close while the user types.
        autoClose = false;
        showTextEditor(getDragModeAt(e.position));
        return;
    }

    if (e.mods.isRightButtonDown())
    {
        auto menu = createMenu();
        // The overlay can be deleted while the menu is open, so it is checked before the result is
        // used.
        juce::WeakReference<RangeComponent> self(this);
        const auto result = runa::DialogPresenter::getCurrent().showMenu(menu, this);

        if (self.get() != nullptr)
            handleMenuResult(result);

        return;
    }

    dragMode = getDragModeAt(e.position);
    // Fresh baseline for the drag: the range may have changed in the tree since the last one.
    currentRange = parent.getKnobRange();

    if (dragMode == ValueDrag)
        setValueFromPosition(e.position.x);

    // Holds the bar's fractions together with the real skew factor, so the drag is computed from
    // its start and not step by step.
    dragStartRange = displayRange;
    dragStartRange.skew = parent.getSkewFactor();
    dragSkew = parent.getSkewFactor();
    repaint();
}

void ParameterSlider::RangeComponent::mouseDrag(const juce::MouseEvent& e)
{
    // Shift and right clicks were used up in mouseDown and set no baseline; small jitter before a
    // real drag is ignored too.
    if (e.mods.isRightButtonDown() || e.mods.isShiftDown() || !e.mouseWasDraggedSinceMouseDown())
        return;

    const auto area = getDrawingArea();

    if (dragMode == ValueDrag)
    {
        if (!connectionSource.isValid())
            setValueFromPosition(e.position.x);
    }
    else if (dragMode == SkewDrag)
    {
        const auto dy = (double)e.getDistanceFromDragStartY();
        // Exponential, so equal distances scale the skew equally: dragging up by the full area
        // height doubles it, down by the same distance halves it. The lower limit keeps it
        // positive.
        dragSkew = juce::jmax(0.001, dragStartRange.skew * std::pow(2.0, -dy / juce::jmax(1.0f, area.getHeight())));
        displayRange.skew = dragSkew;
        applyDragRange(false);
    }
    else if (dragMode == MinDrag || dragMode == MaxDrag)
    {
        auto d = (double)e.getDistanceFromDragStartX() / juce::jmax(1.0f, area.getWidth());

        // With Ctrl held the movement locks to quarters of the width, cut towards zero: 0.6
        // becomes 0.5 and -0.6 becomes -0.5.
        if (e.mods.isCtrlDown())
            d -= std::fmod(d, 0.25);

        const auto s0 = dragStartRange.start;
        const auto e0 = dragStartRange.end;
        const auto span = juce::jmax(e0, s0) - s0;

        if (dragMode == MinDrag)
            displayRange.start = juce::jmin(s0 + d * span, e0 - 0.05);
        else
            displayRange.end = juce::jmax(e0 + d * span, s0 + 0.05);

        applyDragRange(false);
    }

    repaint();
}

void ParameterSlider::RangeComponent::mouseUp(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || e.mods.isShiftDown())
        return;

    applyDragRange(true);

    if (dragMode == MinDrag || dragMode == MaxDrag)
    {
        // The committed range is now the full width, so the timer lets the bar grow back to 0 to
        // 1. An active closing phase would take precedence over that animation.
        closing = false;
        startTimer(parameter_slider_cpp::timerInterval);
    }

    dragMode = NoDrag;
    repaint();
}

void ParameterSlider::RangeComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    const bool wasAutoClose = autoClose;
    autoClose = !autoClose;

    if (wasAutoClose && !e.mods.isAltDown())
        startCountdown();
}

juce::PopupMenu ParameterSlider::RangeComponent::createMenu()
{
    juce::PopupMenu m;
    m.setLookAndFeel(&parent.laf);
    m.addItem(MakeSticky, "Make sticky", true, !autoClose);
    m.addSeparator();

    const auto knob = parent.getKnobRange();
    juce::PopupMenu presetMenu;

    for (int i = 0; i < presets.getNumPresets(); i++)
    {
        const auto& p = presets.getPreset(i);
        // The tick needs an exact match in all five settings; a range changed by the slightest
        // amount shows no preset as active.
        const bool ticked = p.range.start == knob.start && p.range.end == knob.end && p.range.skew == knob.skew &&
                            p.range.interval == knob.interval && p.range.inverted == knob.inverted;
        // handleMenuResult subtracts PresetOffset + 1 to get the list position, so the first
        // preset needs index 1 and the indices must follow the list without gaps.
        presetMenu.addItem(PresetOffset + p.index, p.id, true, ticked);
    }

    m.addSubMenu("Load Range Preset", presetMenu);
    m.addItem(SavePreset, "Save Range Preset");
    m.addSeparator();
    m.addItem(ResetRange, "Reset Range");
    m.addItem(ResetSkew, "Reset skew", parent.getSkewFactor() != 1.0);
    m.addSeparator();
    m.addItem(InvertRange, "Invert range", true, knob.inverted);
    m.addItem(CopyToSource, "Copy range to source", connectionSource.isValid());
    m.addItem(SetDefault, "Set as default value");
    return m;
}

void ParameterSlider::RangeComponent::handleMenuResult(int result)
{
    auto knob = parent.getKnobRange();

    switch (result)
    {
    case 0:
        // Menu dismissed. The pointer may have left the overlay while the menu was open, so
        // closing is started from here.
        if (autoClose && !getLocalBounds().contains(getMouseXYRelative()))
            startClosing();
        break;
    case MakeSticky:
        autoClose = !autoClose;

        if (autoClose)
            startClosing();
        break;
    case SavePreset:
    {
        const auto name = runa::askForUniqueName("Range");

        if (name.isNotEmpty())
            presets.createPreset(name, knob, -10000000.0);
        break;
    }
    case ResetRange:
        applyRange(openingRange, true);
        break;
    case InvertRange:
        knob.inverted = !knob.inverted;
        applyRange(knob, true);
        break;
    case ResetSkew:
        knob.skew = 1.0;
        applyRange(knob, true);
        break;
    case CopyToSource:
    {
        // Inverse direction of the connection: the knob's range is written to the parameter that
        // drives it. The tree is a handle to shared data, so storing into this local copy changes
        // the real source.
        auto target = ParameterSlider::getSourceParameterTrees(connectionSource).getFirst();

        if (target.isValid())
            runa::ParameterRange::storeToValueTree(target, knob, parent.getNetworkUndoManager());
        break;
    }
    case SetDefault:
    {
        auto tree = parent.getParameterTree();
        tree.setProperty(PropertyIds::DefaultValue, tree[PropertyIds::Value], parent.getNetworkUndoManager());
        break;
    }
    default:
        if (result > PresetOffset)
        {
            const auto i = result - PresetOffset - 1;

            // A position beyond the list falls back to the plain range of 0 to 1.
            if (i < presets.getNumPresets())
                applyRange(presets.getPreset(i).range, true);
            else
                applyRange(parameter_slider_cpp::unitRange(), true);
        }
        break;
    }

    repaint();
}

// Opens a text field for the part that was clicked and remembers it in textTarget for the Return
// key. The range test relies on the enum order, with ValueDrag as the lowest mode and NoDrag after
// the last editable one.
void ParameterSlider::RangeComponent::showTextEditor(int target)
{
    textTarget = target;

    if (target < ValueDrag || target >= NoDrag)
    {
        postTextEditorRemoval();
        return;
    }

    textEditor.reset();
    auto t = std::make_unique<juce::TextEditor>();
    t->setColour(juce::Label::textColourId, juce::Colours::white);
    t->setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    t->setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
    t->setColour(juce::Label::outlineWhenEditingColourId, juce::Colour(0xff90ffb1));
    t->setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    t->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    t->setColour(juce::TextEditor::textColourId, juce::Colours::white);
    t->setColour(juce::TextEditor::highlightColourId, juce::Colour(0xff90ffb1).withAlpha(0.5f));
    t->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xff90ffb1));
    t->setJustification(juce::Justification::centred);
    t->setFont(runa::getCurrentBoldFont(14.0f));
    t->addListener(this);

    juce::String text;
    const auto knob = parent.getKnobRange();

    switch (target)
    {
    case ValueDrag:
        text = parent.getTextFromValue(parent.getValue());
        break;
    case SkewDrag:
        // The skew is edited as the value at the knob's middle position, which is easier to judge
        // than the factor; the Return handler converts it back.
        text = juce::String(knob.convertFrom0to1(0.5, false));
        break;
    case MinDrag:
        text = parent.getTextFromValue(parent.getMinimum());
        break;
    case MaxDrag:
        text = parent.getTextFromValue(parent.getMaximum());
        break;
    default:
        break;
    }

    t->setText(text, juce::dontSendNotification);
    // Stored before resized, which positions it only through this member, and shown before it
    // grabs the focus, which needs a visible component.
    textEditor = std::move(t);
    addAndMakeVisible(*textEditor);
    resized();
    textEditor->selectAll();
    textEditor->grabKeyboardFocus();
}

// Applies the typed text to the part chosen in showTextEditor. This is the one path that stores
// the input: Escape and a loss of focus discard it.
void ParameterSlider::RangeComponent::textEditorReturnKeyPressed(juce::TextEditor& t)
{
    const auto v = parent.getValueFromText(t.getText());
    auto r = parent.getKnobRange();

    switch (textTarget)
    {
    case SkewDrag:
    {
        // a middle outside the range gives no skew: the skew stays
        const auto n = (v - r.start) / (r.end - r.start);

        if (std::isfinite(n) && n > 0.0 && n < 1.0 && n != 0.5)
        {
            // Solves n to the power of skew = 0.5. For a middle of 25 in a range of 0 to 100, n is
            // 0.25 and the skew becomes 0.5.
            r.skew = std::log(0.5) / std::log(n);
            r.symmetricSkew = false;
        }
        else if (n == 0.5)
        {
            r.skew = 1.0;
            r.symmetricSkew = false;
        }
        break;
    }
    case ValueDrag:
        parent.setValue(v, juce::sendNotificationAsync);
        break;
    case MinDrag:
        r.start = v;
        break;
    case MaxDrag:
        r.end = v;
        break;
    default:
        break;
    }

    if (std::isfinite(r.start) && std::isfinite(r.end))
        applyRange(r, true);

    postTextEditorRemoval();
}

void ParameterSlider::RangeComponent::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    postTextEditorRemoval();
}

void ParameterSlider::RangeComponent::textEditorFocusLost(juce::TextEditor&)
{
    postTextEditorRemoval();
}

void ParameterSlider::RangeComponent::resized()
{
    if (textEditor != nullptr)
        textEditor->setBounds(getTextRow());
}

// Draws the response curve of the range, dashed in full and solid up to the current value, then
// the edge handle, the text and the value track. The curve is built in a unit square and stretched
// onto the bar at the end, so it follows the bar during a drag.
void ParameterSlider::RangeComponent::paint(juce::Graphics& g)
{
    const auto s = getScale();
    // Stroke factor that offsets the zoom: 1.5 at zoom 1, 0.5 at zoom 3, and capped at 2 when
    // zoomed far out.
    const auto k = juce::jmin(1.5f / s, 2.0f);
    const auto area = getDrawingArea();
    const auto bar = getBarArea(false);
    const auto clampedBar = getBarArea(true);
    const bool timerRunning = isTimerRunning();
    const auto mode = dragMode != NoDrag ? dragMode : getDragModeAt(getMouseXYRelative().toFloat());
    const auto knob = parent.getKnobRange();

    runa::WeavenetComboBoxLookAndFeel::drawNodeBackground(g, area, false);
    g.setColour(juce::Colour(0xff060609));

    // quarter lines, one physical pixel wide on the pixel grid
    const auto physical = juce::jmax(0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto px = 1.0f / physical;

    for (int i = 1; i < 4; i++)
    {
        // Rounded in physical pixels and converted back, so the lines stay sharp at any zoom.
        const auto x = std::round((bar.getX() + bar.getWidth() * (float)i * 0.25f) * physical) / physical;
        g.fillRect(juce::Rectangle<float>(x, bar.getY(), px, bar.getHeight()));
    }

    g.saveState();
    // Cuts off both sides, as the unclamped bar can push the curve past the drawing area. At zoom
    // 1 the area starts at 3, so the strips are 5 wide.
    const auto strip = juce::jmin(getWidth(), (int)(area.getX() + 2.0f));
    g.excludeClipRegion({0, 0, strip, getHeight()});
    g.excludeClipRegion({getWidth() - juce::jmin(getWidth() - strip, strip), 0, strip, getHeight()});

    const auto pValue = knob.convertTo0to1(parent.getValueToDisplay(), false);
    const auto limit = knob.inverted ? 1.0 - pValue : pValue;
    auto pointAt = [&](double t, double v)
    { return juce::Point<float>((float)t, (float)(knob.inverted ? v : 1.0 - v)); };
    auto normalised = [&](double v) { return (v - knob.start) / juce::jmax(1e-12, knob.end - knob.start); };

    juce::Path full, valuePath;
    const auto first = pointAt(0.0, normalised(knob.convertFrom0to1(0.0, false)));
    full.startNewSubPath(first);
    valuePath.startNewSubPath(first);
    // Two samples per unit of width: a bar 100 wide gives a step of 0.005.
    const auto step = 0.5 / juce::jmax(1.0f, clampedBar.getWidth());

    for (double t = 0.0; t < 1.0; t += step)
    {
        auto v = knob.convertFrom0to1(t, false);

        // Snapping the samples turns the curve into the staircase the parameter really follows:
        // with start 0 and interval 0.25, 0.3 is drawn at 0.25.
        if (knob.snapToLegalValueFunction)
            v = knob.snapToLegalValueFunction(knob.start, knob.end, v);
        else if (knob.interval > 0.0)
            v = knob.start + knob.interval * std::round((v - knob.start) / knob.interval);

        v = juce::jlimit(knob.start, knob.end, v);
        const auto pt = pointAt(t, normalised(v));
        full.lineTo(pt);

        if (t < limit)
            valuePath.lineTo(pt);
    }

    const auto last = pointAt(1.0, normalised(knob.convertFrom0to1(1.0, false)));
    // The samples stop short of 1, so the end point is added on its own. It makes the bounds span
    // the full width, which the stretch below relies on.
    full.startNewSubPath(last);
    valuePath.startNewSubPath(last);

    const auto inner = bar.reduced(2.0f / s);
    const auto target = juce::Rectangle<float>(inner.getX(), inner.getY(), juce::jmax(0.0f, inner.getWidth()),
                                               juce::jmax(0.0f, inner.getHeight()));
    const auto fb = full.getBounds();
    const auto transform =
        juce::AffineTransform::fromTargetPoints(fb.getTopLeft(), target.getTopLeft(), fb.getTopRight(),
                                                target.getTopRight(), fb.getBottomLeft(), target.getBottomLeft());

    // A flat curve, as from an empty range, has bounds without height and cannot be stretched.
    // Both paths use the same transform, so the solid line lies on the dashed one.
    if (fb.getWidth() > 0.0f && fb.getHeight() > 0.0f)
    {
        full.applyTransform(transform);
        valuePath.applyTransform(transform);
    }

    juce::Path dashed;
    const float dashes[] = {2.0f * k, 2.0f * k};
    juce::PathStrokeType(2.0f * k).createDashedStroke(dashed, full, dashes, 2);
    g.setColour(juce::Colours::white.withAlpha(0.5f));
    g.fillPath(dashed);

    g.setColour(juce::Colour(0xff262626));
    g.strokePath(valuePath,
                 juce::PathStrokeType(4.5f * k, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour(juce::Colour(0xff9099aa));
    g.strokePath(valuePath,
                 juce::PathStrokeType(3.0f * k, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // Lifts the side clipping, so the handles at the edges are not cut off.
    g.restoreState();

    auto highlight = isMouseButtonDown() ? 0.7f : 0.5f;

    if (isMouseOverOrDragging())
        highlight += 0.1f;

    g.setColour(juce::Colour(0xff90ffb1).withAlpha(highlight));
    g.setFont(parameter_slider_cpp::boldFont());

    // Handles and text are held back while the timer runs, because the bar's fractions do not
    // match the committed range during the return animation.
    if (!timerRunning && (mode == MinDrag || mode == MaxDrag))
    {
        const auto w = juce::jmin(clampedBar.getWidth(), 4.0f / s);
        const auto x = mode == MinDrag ? clampedBar.getX() : clampedBar.getRight() - w;
        g.fillRect(juce::Rectangle<float>(x, clampedBar.getY(), w, clampedBar.getHeight()));
    }

    // The text field covers the row where the text and the value track would go.
    if (textEditor != nullptr)
        return;

    juce::String text;

    if (!timerRunning)
    {
        if (mode == SkewDrag)
            text = "Mid: " + juce::String(knob.convertFrom0to1(0.5, false));
        else if (mode == MinDrag || mode == MaxDrag)
        {
            const auto span = juce::jmax(currentRange.end, currentRange.start) - currentRange.start;
            // Uses the same conversion as applyDragRange, so the text shows the bounds being
            // stored during the drag.
            text = parent.getTextFromValue(currentRange.start + span * displayRange.start) + " - " +
                   parent.getTextFromValue(currentRange.start + span * displayRange.end);
        }
    }

    const auto row = getTextRow();
    g.setColour(juce::Colours::white);
    g.drawText(text, row, juce::Justification::centred, true);

    // Shown only without a connection, when dragging can set the value.
    if (mode == ValueDrag && !connectionSource.isValid())
    {
        const auto q = juce::jmin(1.0f, 1.0f / s);
        const auto b = getLocalBounds().toFloat();
        const auto rowH = juce::jmin(b.getHeight(), 24.0f);
        const auto W = juce::jmax(b.getWidth() - 6.0f * q, 0.0f);
        const auto H = juce::jmax(rowH - 24.0f + 6.0f * q, 0.0f);
        const auto top = b.getBottom() - rowH + 12.0f - 3.0f * q;
        const juce::Rectangle<float> track(b.getX() + 3.0f * q, top, W, H);
        g.setColour(juce::Colours::white.withAlpha(0.1f));
        g.fillRoundedRectangle(track, H * 0.5f);

        auto p = knob.convertTo0to1(parent.getValue(), false);
        p = knob.inverted ? 1.0 - p : p;
        // At least as wide as it is high, so the rounded ends still form a full dot at the lowest
        // value.
        const auto fillW = juce::jmin(W, juce::jmax(H, W * (float)juce::jlimit(0.0, 1.0, p)));
        g.setColour(juce::Colours::white.withAlpha(isMouseButtonDown(true) ? 0.8f : 0.6f));
        g.fillRoundedRectangle(track.withWidth(fillW), H * 0.5f);
    }
}

} // namespace weavenet
