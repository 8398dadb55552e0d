/*
 * Ends voices through the voice resetter of a polyphonic host and draws the small editor that
 * shows how many voices run. The static message and the panic button both reach the resetter
 * through a PolyHandler, and a missing handler or resetter ends the call quietly. The editor polls
 * the resetter on a timer and caches the count and its presence; painting reads that cache, not
 * the resetter.
 */
#include "weavenet/core/VoiceManagerBase.h"

#include "ui/laf/RunaShapeButton.h"
#include "ui/laf/WeavenetComboBoxLookAndFeel.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/kolt/VoiceResetter.h"
#include "weavenet/node/NodeBase.h"

namespace weavenet
{
namespace envelope
{

void voice_manager_base::sendVoiceResetMessage(runa::PolyHandler* handler, bool allVoices)
{
    auto* r = handler != nullptr ? handler->getVoiceResetter() : nullptr;

    if (r == nullptr)
        return;

    const auto voice = handler->getVoiceIndex();

    if (!allVoices && voice == r->getStartingVoice())
        return;

    r->onVoiceReset(allVoices, voice);
}

juce::Path voice_manager_base::editor::Icons::createPath(const juce::String& name)
{
    if (name != "panic")
        return {};

    addId(name);

    // an octagon with an exclamation mark cut out
    juce::Path p;
    // k is the tangent of 22.5 degrees, which makes the eight sides equal: a straight side is 2k =
    // 0.828 long, a diagonal one (1 - k) times the root of 2, also 0.828.
    const float r = 1.0f, k = 0.41421356f;
    p.startNewSubPath(-k * r, -r);
    p.lineTo(k * r, -r);
    p.lineTo(r, -k * r);
    p.lineTo(r, k * r);
    p.lineTo(k * r, r);
    p.lineTo(-k * r, r);
    p.lineTo(-r, k * r);
    p.lineTo(-r, -k * r);
    p.closeSubPath();
    p.addRectangle(-0.1f, -0.6f, 0.2f, 0.75f);
    p.addEllipse(-0.11f, 0.33f, 0.22f, 0.22f);
    // Even-odd filling turns the bar and the dot into holes, whichever way round their outlines
    // run.
    p.setUsingNonZeroWinding(false);
    return p;
}

voice_manager_base::editor::editor(voice_manager_base* n, runa::PooledUIUpdater* updater)
    : SimpleTimer(updater), node(n)
{
    panic = std::make_unique<runa::RunaShapeButton>("panic", nullptr, icons);
    panic->setTooltip("Send a reset message for all active voices");
    panic->onClick = [this] { sendPanic(); };
    addAndMakeVisible(*panic);
    setSize(256, 42);
    start();
}

voice_manager_base::editor::~editor()
{
    stop();
}

juce::Button& voice_manager_base::editor::getPanicButton() noexcept
{
    return *panic;
}

runa::PolyHandler* voice_manager_base::editor::getHandler() const
{
    // The weak reference gives null once the node is gone, so the timer and the button then find
    // no handler.
    auto* n = static_cast<voice_manager_base*>(node.get());
    return n != nullptr ? n->polyHandler : nullptr;
}

void voice_manager_base::editor::sendPanic()
{
    if (auto* h = getHandler())
        if (auto* r = h->getVoiceResetter())
            r->onVoiceReset(true, -1);
}

void voice_manager_base::editor::timerCallback()
{
    auto* h = getHandler();
    auto* r = h != nullptr ? h->getVoiceResetter() : nullptr;
    const int count = r != nullptr ? static_cast<int>(r->getNumActiveVoices()) : 0;
    const bool present = r != nullptr;

    if (count != numActiveVoices || present != resetterPresent)
    {
        numActiveVoices = count;
        resetterPresent = present;
        repaint();
    }
}

juce::String voice_manager_base::editor::getText() const
{
    if (!resetterPresent)
        return "    Add a WeavenetVoiceKillerEnvelope.";

    return juce::String(numActiveVoices) + " active voice" + (numActiveVoices != 1 ? "s" : "");
}

void voice_manager_base::editor::resized()
{
    // At the initial 256 x 42 the area is 32 high, so the button gets 32 x 32 less 4 on each side:
    // 24 x 24.
    const auto area = getDrawingArea();
    panic->setBounds(area.withWidth(juce::jmin(32, area.getWidth())).reduced(4));
}

void voice_manager_base::editor::paint(juce::Graphics& g)
{
    const auto area = getDrawingArea();
    runa::WeavenetComboBoxLookAndFeel::drawNodeBackground(g, area.toFloat(), true);

    // The steps add up: 0.4 at rest, 0.5 under the mouse, 0.1 more while pressed and 0.2 more with
    // active voices, at most 0.8.
    float alpha = isMouseOver(true) ? 0.5f : 0.4f;

    if (isMouseButtonDown(true))
        alpha += 0.1f;

    if (numActiveVoices != 0)
        alpha += 0.2f;

    g.setColour(juce::Colours::white.withAlpha(alpha));
    g.setFont(NodeBase::getEditorFont(14.0f));
    g.drawText(getText(), area, juce::Justification::centred, true);
}

} // namespace envelope
} // namespace weavenet
