/*
 * Lets a script callback compute the modulation value of each starting voice. startVoice() runs
 * onVoiceStart, stores its result as the pending value and leaves the rest to the module base.
 * handleEvent() serves note-offs and controllers, with the message object set to the event for the
 * length of the callback.
 */
#include "scripting/modules/JavascriptVoiceStartModulator.h"

#include "modules/synth/ModulatorSynth.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"

#include <cmath>

namespace runa
{

JavascriptVoiceStartModulator::JavascriptVoiceStartModulator(MainController* mc, const juce::String& id, int numVoices,
                                                             int mode)
    : Modulation(mode), JavascriptModule(mc, id,
                                         {{"onInit", ""},
                                          {"onVoiceStart", "voiceIndex"},
                                          {"onVoiceStop", "voiceIndex"},
                                          {"onController", ""},
                                          {"onControl", "number value"}},
                                         numVoices, mode)
{
}

JavascriptVoiceStartModulator::~JavascriptVoiceStartModulator()
{
    releaseScript();
    masterReference.clear();
}

void JavascriptVoiceStartModulator::runCallback(int index)
{
    if (scriptEngine != nullptr)
        scriptEngine->executeCallback(index, &lastResult);
}

void JavascriptVoiceStartModulator::handleEvent(const RunaEvent& e)
{
    if (messageObject == nullptr || scriptEngine == nullptr)
        return;

    // Set before any callback runs, so the script can query the current event, and cleared at the
    // end because the pointer is only valid during this call.
    messageObject->setMessage(nullptr, &e);
    synthObject->handleNoteCounter(e);

    if (e.isNoteOff() && !getSnippet(onVoiceStop)->isEmptySnippet())
    {
        scriptEngine->setCallbackArgument(onVoiceStop, 0, 0);
        runCallback(onVoiceStop);
    }
    else if (e.getType() == RunaEvent::Type::Controller && !getSnippet(onController)->isEmptySnippet())
        runCallback(onController);

    messageObject->setMessage(nullptr, nullptr);
}

float JavascriptVoiceStartModulator::startVoice(int voiceIndex)
{
    if (scriptEngine != nullptr && !getSnippet(onVoiceStart)->isEmptySnippet())
    {
        if (auto* owner = synthObject != nullptr ? dynamic_cast<ModulatorSynth*>(getParentProcessor(true)) : nullptr)
        {
            // Done before the callback, so factors left from an earlier voice with this index are
            // gone, while those the script sets itself are not overwritten.
            owner->setVoiceGainValue(voiceIndex, 1.0f);
            owner->setVoicePitchValue(voiceIndex, 1.0);
        }

        scriptEngine->setCallbackArgument(onVoiceStart, 0, voiceIndex);
        const auto v =
            static_cast<float>(static_cast<double>(scriptEngine->executeCallback(onVoiceStart, &lastResult)));

        // a value that is not a number would spoil the voice's gain or pitch
        if (std::isfinite(v))
            setPendingValue(v);
    }

    // Comes last, after a finite result such as 0.5 has been stored as pending. With an empty
    // callback or a result that is not finite, the pending value is not touched here.
    return VoiceStartModulator::startVoice(voiceIndex);
}

} // namespace runa
