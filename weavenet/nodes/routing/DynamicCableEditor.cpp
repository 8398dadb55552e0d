/*
 * Shows a cable's level on its send or receive node and lets the user connect or disconnect the
 * pair by mouse. One class serves both sides and tests the node object's type to tell which it is
 * on. A left press starts a drag in the outermost drag container and highlights the editors that
 * can take it; the editor under the drag compares the specs, and a drop calls connect() on the
 * send's cable. The connection state lives in the cables, so refresh() has to follow a change to
 * keep the meter's visibility in line.
 */
#include "weavenet/nodes/routing/DynamicCableEditor.h"

#include "ui/widgets/ZoomableViewport.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/NodeComponentCreator.h"
#include "weavenet/node/Parameter.h"

namespace weavenet
{
namespace cable
{

namespace dynamic_cable_editor_cpp
{

// Specs whose three values are all zero count as not prepared yet; one non-zero value is enough to
// pass.
bool hasSpecs(const PrepareSpecs& ps)
{
    return ps.sampleRate != 0.0 || ps.blockSize != 0 || ps.numChannels != 0;
}

// Walks c and everything below it depth first, going on below an editor it has found. A null c is
// accepted, so callers can pass the result of a failed cast. f is handed down as an lvalue, so one
// callable serves the whole walk.
template <class F>
void forEachEditor(juce::Component* c, F&& f)
{
    if (c == nullptr)
        return;

    if (auto* e = dynamic_cast<dynamic::editor*>(c))
        f(*e);

    for (auto* child : c->getChildren())
        forEachEditor(child, f);
}

} // namespace dynamic_cable_editor_cpp

dynamic::editor::editor(routing::base* o, runa::PooledUIUpdater* u)
    : WeavenetExtraComponent<routing::base>(o, u), icon(ModulationSourceBaseComponent::createDragIcon()),
      meter(0.0f, 0.0f, runa::VuMeter::StereoHorizontal)
{
    meter.setNormalisedInput(true);
    meter.setColour(runa::VuMeter::backgroundColour, juce::Colour(0xff383838));
    meter.setColour(runa::VuMeter::ledColour, juce::Colour(0xffaaaaaa));
    addAndMakeVisible(meter);
    // Calls resized() synchronously, which places the meter and scales the icon; the cursor below
    // is therefore made from the scaled path.
    setSize(Width, Height);

    setMouseCursor(ExtraComponentHelpers::createIconCursor(icon));

    start();
    refresh();
}

dynamic::editor::~editor() = default;

juce::Component* dynamic::editor::createExtraComponent(void* o, runa::PooledUIUpdater* u)
{
    // o has to be a mothernode pointer passed as void*, since static_cast can't check it. The
    // dynamic_cast gives null for a node that is neither send nor receive.
    return new editor(dynamic_cast<routing::base*>(static_cast<mothernode*>(o)), u);
}

routing::send<dynamic>* dynamic::editor::getSend() const
{
    return dynamic_cast<routing::send<dynamic>*>(getObject());
}

routing::receive<dynamic>* dynamic::editor::getReceive() const
{
    return dynamic_cast<routing::receive<dynamic>*>(getObject());
}

bool dynamic::editor::canConnect(const editor* other) const
{
    if (other == nullptr || other == this)
        return false;

    // Exactly one of the two has to be a send, so a pair of sends or a pair of receives is refused
    // in both drag directions.
    return (getSend() != nullptr) != (other->getSend() != nullptr);
}

// A receive is unconnected while its source points at its own cable. A send is judged by its
// "Connection" text alone.
bool dynamic::editor::isConnected() const
{
    if (auto* r = getReceive())
        return r->source != &r->cable;

    if (auto* s = getSend())
        return s->cable.connection.getValue().isNotEmpty();

    return false;
}

void dynamic::editor::refresh()
{
    meter.setVisible(isConnected());
    repaint();
}

// Works in both drag directions: s becomes the send of the pair and b the receive's specs. Only
// the first difference is reported, in the order channels, sample rate, block size, with the
// send's value as expected. A send at 2 channels, 44100 Hz and block size 512 against a receive at
// 2, 44100 and 256 gives BlockSizeMismatch with expected 512 and actual 256.
Error dynamic::editor::checkCompatibility(const editor* dragged) const
{
    auto* s = dragged != nullptr && dragged->getReceive() != nullptr
                  ? getSend()
                  : (dragged != nullptr ? dragged->getSend() : nullptr);

    if (s == nullptr)
        return {};

    const auto& a = s->cable.sendSpecs;
    const auto* r = dragged->getReceive() != nullptr ? dragged->getReceive() : getReceive();
    const auto& b = r != nullptr ? r->cable.receiveSpecs : s->cable.receiveSpecs;

    if (!dynamic_cable_editor_cpp::hasSpecs(a) || !dynamic_cable_editor_cpp::hasSpecs(b))
        return {};

    Error e;

    if (a.numChannels != b.numChannels)
        e.error = Error::ChannelMismatch, e.expected = a.numChannels, e.actual = b.numChannels;
    else if (a.sampleRate != b.sampleRate)
        e.error = Error::SampleRateMismatch, e.expected = static_cast<int>(a.sampleRate),
        e.actual = static_cast<int>(b.sampleRate);
    else if (a.blockSize != b.blockSize)
        e.error = Error::BlockSizeMismatch, e.expected = a.blockSize, e.actual = b.blockSize;

    return e;
}

juce::DragAndDropContainer* dynamic::editor::getDragContainer() const
{
    juce::DragAndDropContainer* found = nullptr;

    // Doesn't stop at the first hit: a container further out replaces the one found before, so
    // editors in different nested containers still meet in the same drag.
    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* d = dynamic_cast<juce::DragAndDropContainer*>(p))
            found = d;

    return found;
}

void dynamic::editor::resized()
{
    // At 100 x 18 inner spans x 15 to 85 and the meter gets 68 x 16 pixels. The icon square is 18
    // wide, at x 67 to 85 on a send and 15 to 33 on a receive. The second scaleToFit insets the
    // icon by 2 pixels per side, and jmax keeps its size from going negative in a tiny editor.
    auto inner = getLocalBounds().withTrimmedLeft(15).withTrimmedRight(15);
    meter.setBounds(inner.reduced(1));

    const int s = juce::jmin(inner.getWidth(), getHeight());
    const bool isSend = getSend() != nullptr;
    auto square = isSend ? inner.removeFromRight(s) : inner.removeFromLeft(s);
    icon.scaleToFit(static_cast<float>(square.getX()), 0.0f, static_cast<float>(square.getWidth()),
                    static_cast<float>(getHeight()), true);
    const auto b = icon.getBounds();
    icon.scaleToFit(b.getX() + 2.0f, b.getY() + 2.0f, juce::jmax(0.0f, b.getWidth() - 4.0f),
                    juce::jmax(0.0f, b.getHeight() - 4.0f), true);

    getProperties().set("circleOffsetX", isSend ? 41.0 : -41.0);
    getProperties().set("circleOffsetY", -11.5);
}

void dynamic::editor::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::white.withAlpha(0.5f));
    const auto b = getLocalBounds().toFloat().reduced(0.5f);
    g.drawRoundedRectangle(b, b.getHeight() * 0.5f, 1.0f);
    g.fillPath(icon);

    if (!meter.isVisible())
    {
        g.setFont(ExtraComponentHelpers::getBoldFont(12.0f));
        g.drawText(juce::String("Drag to ") + (getSend() != nullptr ? "receive" : "send"), meter.getBounds(),
                   juce::Justification::centred, true);
    }

    if (dragOver)
    {
        g.setColour(dragError.isOk() ? juce::Colour(0xff90ffb1) : juce::Colour(0xffff0000));
        g.drawRect(getLocalBounds(), 1);
    }
}

// Drawn after the children so that the meter can't cover the tints. isMouseOver(true) counts the
// meter as part of the editor, which keeps the red disconnect hint while the mouse is over it.
void dynamic::editor::paintOverChildren(juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();

    if (canConnectHighlight)
    {
        g.setColour(juce::Colour(0xff90ffb1).withAlpha(0.1f));
        g.fillRoundedRectangle(b, b.getHeight() * 0.5f);
    }

    if (isMouseOver(true) && getReceive() != nullptr && isConnected())
    {
        g.setColour(juce::Colours::red.withAlpha(0.2f));
        g.fillRoundedRectangle(b, b.getHeight() * 0.5f);
    }
}

// A receive shows its source's level after "Feedback": a peak of 0.8 at feedback 0.5 shows as 0.4.
// Unless the cable has exactly two channels, both bars show channel 0. Without a send or receive
// object the meter is zeroed and the timer stops itself.
void dynamic::editor::timerCallback()
{
    dynamic* c = nullptr;
    float gain = 1.0f;

    if (auto* r = getReceive())
    {
        c = r->source;
        gain = r->feedback.load(std::memory_order_relaxed);
    }
    else if (auto* s = getSend())
        c = &s->cable;

    if (c == nullptr)
    {
        meter.setPeak(0.0f, 0.0f);
        stop();
        return;
    }

    const float l = c->getDisplayValue(0);
    const float r = c->numChannels == 2 ? c->getDisplayValue(1) : l;
    meter.setPeak(l * gain, r * gain);
}

void dynamic::editor::disconnectReceive()
{
    auto* r = getReceive();

    if (r == nullptr || r->source == &r->cable)
        return;

    // The call goes to the source, the send's cable, because that one holds the "Connection" text
    // with this receive's id.
    r->source->connect(*r, false);

    if (auto* c = dynamic_cast<juce::Component*>(getDragContainer()))
        c->repaint();
}

// Passing false clears the flag on all editors below the container, whether or not they could
// connect.
void dynamic::editor::setHighlightInContainer(bool on)
{
    dynamic_cable_editor_cpp::forEachEditor(dynamic_cast<juce::Component*>(getDragContainer()),
                                            [&](editor& e)
                                            {
                                                e.canConnectHighlight = on && canConnect(&e);
                                                e.repaint();
                                            });
}

void dynamic::editor::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (getReceive() != nullptr && isConnected())
            disconnectReceive();

        refresh();
        return;
    }

    auto* container = getDragContainer();

    if (container == nullptr)
        return;

    const float scale = ExtraComponentHelpers::getDisplayScale();
    const int size = juce::roundToInt(28.0f * scale);
    // The drag carries no description; targets recognise it by its source component. The image is
    // cleared and thus fully transparent, so nothing visible follows the mouse.
    container->startDragging(juce::var(), this, juce::ScaledImage(juce::Image(juce::Image::ARGB, size, size, true)),
                             false);

    if (auto* c = dynamic_cast<juce::Component*>(container))
        c->repaint();

    setHighlightInContainer(true);
}

void dynamic::editor::mouseDrag(const juce::MouseEvent& e)
{
    runa::ZoomableViewport::checkDragScroll(e, false);

    if (auto* c = dynamic_cast<juce::Component*>(getDragContainer()))
        c->repaint();
}

void dynamic::editor::mouseUp(const juce::MouseEvent& e)
{
    // Undoes the highlight from mouseDown() whether the drag ended on a target or not.
    setHighlightInContainer(false);
    runa::ZoomableViewport::checkDragScroll(e, true);

    if (auto* c = dynamic_cast<juce::Component*>(getDragContainer()))
        c->repaint();
}

void dynamic::editor::mouseDoubleClick(const juce::MouseEvent&)
{
    if (getReceive() != nullptr && isConnected())
        disconnectReceive();

    refresh();
}

bool dynamic::editor::isInterestedInDragSource(const SourceDetails& details)
{
    // A source that is gone or is no cable editor casts to null, which canConnect() refuses.
    return canConnect(dynamic_cast<editor*>(details.sourceComponent.get()));
}

void dynamic::editor::itemDragEnter(const SourceDetails& details)
{
    dragOver = true;
    // The result only picks the frame colour in paint(), green or red; itemDropped() doesn't
    // consult it.
    dragError = checkCompatibility(dynamic_cast<editor*>(details.sourceComponent.get()));
    repaint();
}

void dynamic::editor::itemDragExit(const SourceDetails&)
{
    dragOver = false;
    repaint();
}

void dynamic::editor::itemDropped(const SourceDetails& details)
{
    auto* other = dynamic_cast<editor*>(details.sourceComponent.get());

    if (other == nullptr)
        return;

    // Whichever side was dragged, connect() runs on the send's cable with the receive as its
    // argument.
    if (auto* s = getSend(); s != nullptr && other->getReceive() != nullptr)
        s->cable.connect(*other->getReceive(), true);
    else if (auto* r = getReceive(); r != nullptr && other->getSend() != nullptr)
        other->getSend()->cable.connect(*r, true);

    if (auto* c = dynamic_cast<juce::Component*>(getDragContainer()))
        c->repaint();

    // Cleared here too, so the frame goes without relying on an itemDragExit(). Both editors
    // refresh because both may have to swap the hint for the meter.
    dragOver = false;
    refresh();
    other->refresh();
}

} // namespace cable
} // namespace weavenet
