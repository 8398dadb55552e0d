/*
 * Shows audio for a script's waveform component in one of two widgets, chosen in the constructor:
 * a sampler waveform when the component is connected to a sampler, otherwise a plain buffer
 * display. For a sampler, a SamplerListener links both sides: it shows a fixed sound or the last
 * one started, writes a dragged range into the sound's properties and refreshes the widget when
 * those change. updateComplexDataConnection() sets which sound is shown, and refreshWidget()
 * passes changed script properties to the widget. Sampler, sample map and widget may each
 * disappear first, so the listener checks for null.
 */
#include "scripting/wrappers/AudioWaveformWrapper.h"

#include "core/gui/SafeAsyncCall.h"
#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/synth/ModulatorSynthVoice.h"
#include "scripting/components/ScriptAudioWaveform.h"
#include "scripting/graphics/ScriptConversions.h"
#include "ui/data/MultiChannelAudioBufferDisplay.h"
#include "ui/data/SamplerSoundWaveform.h"

namespace runa
{

using ScriptAudioWaveformType = ScriptingApi::Content::ScriptAudioWaveform;

using WaveformWrapper = ScriptCreatedComponentWrappers::AudioWaveformWrapper;

namespace
{

// Picks out the sample properties after which the displayed ranges are refreshed. The list is
// built once, on the first call.
bool isAreaProperty(const juce::Identifier& id)
{
    static const juce::Identifier ids[] = {"SampleStart", "SampleEnd", "SampleStartMod", "LoopStart",
                                           "LoopEnd",     "LoopXFade", "LoopEnabled",    "ReleaseStart"};

    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

ModulatorSamplerSound* getSoundAt(ModulatorSampler* sampler, int index)
{
    if (sampler == nullptr || index < 0)
        return nullptr;

    // The lock spans the size check and the fetch, so the index cannot become invalid between
    // them.
    ReadWriteSpinLock::ScopedReadLock sl(sampler->getSoundLock());

    if (index >= sampler->getNumSounds())
        return nullptr;

    // A sound of another class yields null, just as an index out of range does.
    return dynamic_cast<ModulatorSamplerSound*>(sampler->getSound(index).get());
}

ModulatorSamplerSound::Ptr getLastStartedSound(ModulatorSampler* sampler)
{
    return sampler != nullptr ? sampler->getLastStartedSound() : nullptr;
}

} // namespace

WaveformWrapper::SamplerListener::SamplerListener(ModulatorSampler* s, SamplerSoundWaveform* w)
    : Processor::OtherListener(s, 4), sampler(s), sampleMap(s->getSampleMap()), waveform(w)
{
    if (auto* map = sampleMap.get())
        map->addListener(this);

    // Range edits are heard only if the area is enabled at this moment, which is why the wrapper
    // enables it before creating the listener.
    if (auto* area = w->getSampleArea(0); area != nullptr && area->isAreaEnabled())
        w->addAreaListener(this);

    // Recorded without being passed to the widget; otherChange() then reacts only to a different
    // sound.
    currentSound = getLastStartedSound(s);
}

WaveformWrapper::SamplerListener::~SamplerListener()
{
    // Signs off from whichever of the two still exists; otherwise they would go on calling a
    // deleted listener.
    if (auto* map = sampleMap.get())
        map->removeListener(this);

    if (auto* w = waveform.getComponent())
        w->removeAreaListener(this);
}

void WaveformWrapper::SamplerListener::show(ModulatorSamplerSound* s)
{
    currentSound = s;

    if (auto* w = waveform.getComponent())
        w->showSound(s, 0);
}

// Follows the playing voice while no fixed index is set. Comparing with currentSound keeps
// repeated notes on one sound from showing it again each time.
void WaveformWrapper::SamplerListener::otherChange(Processor*)
{
    if (!followLastVoice)
        return;

    auto s = getLastStartedSound(dynamic_cast<ModulatorSampler*>(sampler.get()));

    if (s != nullptr && s != currentSound)
        show(s.get());
}

void WaveformWrapper::SamplerListener::showSelectedSound()
{
    if (selectedIndex == -1)
        return;

    // the map may change on the loading thread
    if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        // The widget or this listener may be deleted before the message is handled, so the call
        // holds weak references to both and does nothing if either is gone. The second run, on the
        // message thread, reads selectedIndex afresh and uses the value it has by then.
        juce::Component::SafePointer<SamplerSoundWaveform> safe(waveform);
        juce::WeakReference<SampleMap::Listener> self(this);
        juce::MessageManager::callAsync(
            [safe, self]
            {
                if (safe != nullptr && self != nullptr)
                    static_cast<SamplerListener*>(self.get())->showSelectedSound();
            });
        return;
    }

    show(getSoundAt(dynamic_cast<ModulatorSampler*>(sampler.get()), selectedIndex));
}

void WaveformWrapper::SamplerListener::onSamplePropertyChanged(ModulatorSamplerSound* s, const juce::Identifier& id,
                                                               const juce::var&)
{
    if (s == nullptr || !isAreaProperty(id))
        return;

    // the sound may change on the loading thread; the widget is asked on the message thread
    ModulatorSamplerSound::Ptr sound(s);

    // The lambda holds a counted reference, which keeps the sound alive until the call has run.
    if (auto* w = waveform.getComponent())
        SafeAsyncCall::call(*w,
                            [sound](SamplerSoundWaveform& shown)
                            {
                                // By now the widget may show another sound, whose ranges this
                                // change does not concern.
                                if (shown.getCurrentSound() == sound.get())
                                    shown.updateRanges(nullptr);
                            });
}

// Stores a dragged range in the sound and, if its loop is enabled, adjusts the loop points first.
// With a null um the same values are written without undo.
void WaveformWrapper::SamplerListener::writeRange(ModulatorSamplerSound& s, juce::Range<int> range,
                                                  juce::UndoManager* um)
{
    const int start = range.getStart();
    const int end = range.getEnd();

    // one drag is one undo step
    if (um != nullptr)
        um->beginNewTransaction();

    if (static_cast<bool>(s.getSampleProperty("LoopEnabled")))
    {
        const int loopStart = StoredNumber::toInt(s.getSampleProperty("LoopStart"));
        const int loopEnd = StoredNumber::toInt(s.getSampleProperty("LoopEnd"));
        // A loop of 1000 to 5000 and a new range of 2000 to 4000 give a loop of 2000 to 4000. With
        // a range of 6000 to 8000 both loop points become 6000: the outer jmax keeps the end from
        // falling before the start.
        const int newStart = juce::jmax(loopStart, start);
        const int newEnd = juce::jmax(newStart, juce::jmin(juce::jmax(loopStart, loopEnd), end));

        s.setSampleProperty("LoopStart", newStart, um != nullptr);
        s.setSampleProperty("LoopEnd", newEnd, um != nullptr);
    }

    s.setSampleProperty("SampleStart", start, um != nullptr);
    s.setSampleProperty("SampleEnd", end, um != nullptr);
}

void WaveformWrapper::SamplerListener::rangeChanged(AudioDisplayComponent* display, int changedArea)
{
    auto* w = waveform.getComponent();

    // Accepts only edits that come from this listener's own widget and name an area it has.
    if (w == nullptr || display != w || changedArea < 0 || changedArea >= w->getNumAreas())
        return;

    auto* s = w->getCurrentSound();

    if (s == nullptr)
        return;

    auto* p = sampler.get();
    // The undo manager is reached through the sampler. If the sampler is gone, the edit is still
    // written, but without undo.
    writeRange(*s, w->getSampleArea(changedArea)->getSampleRange(),
               p != nullptr ? p->getMainController()->getControlUndoManager() : nullptr);
    w->updateRanges(nullptr);
}

ScriptCreatedComponentWrappers::AudioWaveformWrapper::AudioWaveformWrapper(ScriptContentComponent* content, int i)
    : ComplexDataWrapper(content, i)
{
    auto* wf = dynamic_cast<ScriptAudioWaveformType*>(getScriptComponent());
    auto* sampler = wf != nullptr ? wf->getConnectedSampler() : nullptr;

    if (sampler != nullptr)
    {
        auto* w = new SamplerSoundWaveform(sampler);
        w->setName(getScriptComponent()->getName().toString());
        w->getSampleArea(0)->setAreaEnabled(true);
        w->setReducedInteraction(true);
        setWidget(w);
        samplerListener = std::make_unique<SamplerListener>(sampler, w);
    }
    else
    {
        auto* display = new MultiChannelAudioBufferDisplay();
        display->setName(getScriptComponent()->getName().toString());
        setWidget(display);
    }

    watchSource();
    // Needs the widget and, for a sampler, the listener in place; without them it would take the
    // base class's path.
    updateComplexDataConnection();
    applyAllProperties();

    // Only a look and feel that implements the thumbnail's drawing methods qualifies. If none is
    // found, the thumbnail keeps the one it has.
    if (auto* l =
            findDataLookAndFeel([](juce::LookAndFeel* laf)
                                { return dynamic_cast<RunaAudioThumbnail::LookAndFeelMethods*>(laf) != nullptr; }))
        getAudioDisplay()->getThumbnail().setLookAndFeel(l);
}

ScriptCreatedComponentWrappers::AudioWaveformWrapper::~AudioWaveformWrapper()
{
    // Destroyed before the base class is torn down, so the listener can still sign off from a
    // widget that exists.
    samplerListener = nullptr;
}

void ScriptCreatedComponentWrappers::AudioWaveformWrapper::updateComplexDataConnection()
{
    auto* wf = dynamic_cast<ScriptAudioWaveformType*>(getScriptComponent());
    auto* w = getSamplerWaveform();

    // Without a sampler waveform the base class handles the connection.
    if (w == nullptr || wf == nullptr || samplerListener == nullptr)
    {
        ComplexDataWrapper::updateComplexDataConnection();
        return;
    }

    const int index = StoredNumber::toInt(wf->getPropertyValue(wf->getIdFor(ScriptAudioWaveformType::sampleIndex)));
    // The two fields select opposite modes: -1 lets otherChange() follow the last started sound
    // and makes showSelectedSound() return at once, while any other index does the reverse.
    samplerListener->selectedIndex = index;
    samplerListener->followLastVoice = index == -1;

    // following forgets the fixed index, so the same index later shows its sound again
    if (index == -1)
    {
        lastIndex = -1;
        return;
    }

    // The sequence 3, 3 shows the sound once, while 3, -1, 3 shows it twice because -1 resets
    // lastIndex.
    if (index != lastIndex)
    {
        samplerListener->show(getSoundAt(wf->getConnectedSampler(), index));
        lastIndex = index;
    }
}

MultiChannelAudioBufferDisplay* ScriptCreatedComponentWrappers::AudioWaveformWrapper::getDisplay() const
{
    return dynamic_cast<MultiChannelAudioBufferDisplay*>(getComponent());
}

SamplerSoundWaveform* ScriptCreatedComponentWrappers::AudioWaveformWrapper::getSamplerWaveform() const
{
    return dynamic_cast<SamplerSoundWaveform*>(getComponent());
}

AudioDisplayComponent* ScriptCreatedComponentWrappers::AudioWaveformWrapper::getAudioDisplay() const
{
    return dynamic_cast<AudioDisplayComponent*>(getComponent());
}

void ScriptCreatedComponentWrappers::AudioWaveformWrapper::updateColours()
{
    auto* display = getAudioDisplay();
    auto* sc = getScriptComponent();

    if (display == nullptr || sc == nullptr)
        return;

    const auto colour = [sc](int index)
    { return juce::Colour(ScriptConversions::colourFromVar(sc->getPropertyValueAt(index))); };

    display->setColour(0, colour(ScriptComponent::bgColour));

    auto& thumbnail = display->getThumbnail();
    thumbnail.setColour(1, colour(ScriptComponent::itemColour));
    thumbnail.setColour(2, colour(ScriptComponent::itemColour2));
    thumbnail.setColour(3, colour(ScriptComponent::textColour));

    // The thumbnail holds colours of its own, so it is repainted along with the display around it.
    display->repaint();
    thumbnail.repaint();
}

// Makes both edges of the first area react to the mouse or let clicks pass through. The two flags
// cover the edge and its child components.
void ScriptCreatedComponentWrappers::AudioWaveformWrapper::setRangeDraggable(bool shouldBeDraggable)
{
    if (auto* display = getAudioDisplay())
        if (auto* area = display->getSampleArea(0))
        {
            area->getEdge(true).setInterceptsMouseClicks(shouldBeDraggable, shouldBeDraggable);
            area->getEdge(false).setInterceptsMouseClicks(shouldBeDraggable, shouldBeDraggable);
        }
}

// Lets the base class handle the property first, then applies what is specific to the audio
// widgets. Properties not listed in the switch are left to the base class.
void ScriptCreatedComponentWrappers::AudioWaveformWrapper::refreshWidget(int i, const juce::var& v)
{
    ScriptCreatedComponentWrapper::refreshWidget(i, v);

    auto* display = getAudioDisplay();

    if (display == nullptr)
        return;

    switch (i)
    {
    case ScriptComponent::enabled:
        if (auto* area = display->getSampleArea(0))
            area->setAreaEnabled(static_cast<bool>(v));
        break;
    case ScriptComponent::tooltip:
        display->setTooltip(v.toString());
        break;
    case ScriptComponent::bgColour:
    case ScriptComponent::itemColour:
    case ScriptComponent::itemColour2:
    case ScriptComponent::textColour:
    case ScriptAudioWaveformType::itemColour3:
        updateColours();
        break;
    case ScriptComponent::processorId:
    case ScriptAudioWaveformType::sampleIndex:
        // A new processor or sample index can change which sound is shown, so the choice is made
        // again from the current properties.
        updateComplexDataConnection();
        break;
    case ScriptAudioWaveformType::opaque:
        display->setOpaque(static_cast<bool>(v));
        break;
    case ScriptAudioWaveformType::showLines:
        display->getThumbnail().setDrawHorizontalLines(static_cast<bool>(v));
        break;
    case ScriptAudioWaveformType::showFileName:
        // getDisplay() is null when the widget is a sampler waveform, so this property and
        // loadWithLeftClick take effect only on the plain buffer display.
        if (auto* bd = getDisplay())
            bd->setShowFileName(static_cast<bool>(v));
        break;
    case ScriptAudioWaveformType::enableRange:
        setRangeDraggable(static_cast<bool>(v));
        break;
    case ScriptAudioWaveformType::loadWithLeftClick:
        if (auto* bd = getDisplay())
            bd->loadWithLeftClick = static_cast<bool>(v);
        break;
    default:
        break;
    }
}

} // namespace runa
