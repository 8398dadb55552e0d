/*
 * Turns controller events into notes at the pitch of the held key. The note callbacks mute the
 * keys and keep one pitch, which the controller callback needs before it does anything. Matching
 * events also flip a toggle that paces the random draw of group pairs.
 */
#include "scripting/modules/CCToNoteProcessor.h"

#include "core/util/StoredNumber.h"
#include "modules/synth/ModulatorSynth.h"
#include "scripting/api/Content.h"
#include "scripting/api/Message.h"
#include "scripting/api/Synth.h"

namespace runa
{

CCToNoteProcessor::CCToNoteProcessor(MainController* mc, const juce::String& id) : HardcodedScriptProcessor(mc, id)
{
    runOnInit();
    finishConstruction();
}

void CCToNoteProcessor::onInit()
{
    heldNote = -1;
    groupCount = 1;
    lastPair = 0;
    currentPair = 0;
    selectedController = 0;
    toggle = false;
    random.setSeedRandomly();

    getScriptingContent()->setHeight(80);
    addButton(bypassButton, 0, 0);

    juce::StringArray items;

    for (int i = 1; i <= 126; ++i)
        items.add("CC " + juce::String(i));

    setProperties(addComponent("ScriptComboBox", ccSelector, 309, 15), {{"items", items.joinIntoString("\n")}});
}

void CCToNoteProcessor::onControl(ScriptComponent* component, const juce::var& value)
{
    const auto* owner = getOwnerSynth();
    // The -1 fallback makes the range in drawPair negative, so its loop never runs.
    groupCount = owner != nullptr && owner->getNumAttributes() > 7 ? static_cast<int>(owner->getAttribute(7)) : -1;

    if (component->getName() == ccSelector)
        selectedController = StoredNumber::toInt(value);
}

void CCToNoteProcessor::onNoteOn()
{
    heldNote = getCurrentEvent()->getNoteNumber();
    ignoreEvent(true);
}

void CCToNoteProcessor::onNoteOff()
{
    ignoreEvent(true);

    // Only the latest key counts: after pressing 60 then 64, releasing 60 leaves 64 held.
    if (getCurrentEvent()->getNoteNumber() == heldNote)
        heldNote = -1;
}

void CCToNoteProcessor::onController()
{
    if (heldNote == -1 || messageObject->getControllerNumber() != selectedController)
        return;

    if (static_cast<double>(getControlValue(bypassButton)) < 0.5)
    {
        // A pair is drawn on every second matching event, when the toggle falls back to false.
        // Events with value 0 count too, as this runs before the velocity check.
        const bool wasOn = toggle;
        toggle = !toggle;

        if (wasOn)
            drawPair();

        // the active sampler group (currentPair * 2 + 1 + toggle) needs a
        // sampler owner
    }

    // a value of 0 plays nothing
    if (const int velocity = messageObject->getControllerValue(); velocity > 0)
        synthObject->addNoteOn(1, heldNote, velocity, 0);
}

void CCToNoteProcessor::drawPair()
{
    // Eight groups give a range of 4, so the truncated draw yields pairs 0 to 3. Repeats of the
    // last pair are redrawn, at most 64 times, so the callback cannot hang.
    const double range = static_cast<double>(groupCount) * 0.5;

    // with one possible pair there is nothing else to draw
    for (int attempt = 0; range > 1.0 && attempt < 64; ++attempt)
    {
        const int pair = static_cast<int>(range * random.nextDouble());

        if (pair != lastPair)
        {
            lastPair = currentPair = pair;
            return;
        }
    }
}

} // namespace runa
