/*
 * Gives scripts control of one sampler: round robin groups, a selection of sounds, mic positions,
 * sample maps and playback options. The constructor registers static wrapper functions, which
 * convert the script's values and forward to the member functions. Calls that need the sampler
 * fetch it anew through samplerFor or samplerCall, which report an error and return null when
 * there is none. Changes to the loaded sounds or the sample map are handed as jobs to
 * killAllVoicesAndCall, so their effect may come after the script call has returned. The selection
 * is state kept between calls: selectSounds replaces it, and the property calls read it.
 */
#include "scripting/api/Sampler.h"

#include "core/compression/ZCompressor.h"
#include "core/platform/Platform.h"
#include "core/util/MemoryBlockText.h"
#include "core/util/RegexSearch.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/SfzImporter.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/ModulatorSamplerSoundPool.h"
#include "resources/pools/PoolCollection.h"
#include "scripting/api/MidiList.h"
#include "scripting/api/ScriptFile.h"
#include "scripting/api/ScriptingSamplerSound.h"
#include "scripting/interpreter/IntegerClass.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/objects/WeakCallbackHolder.h"

#include <array>

namespace runa
{

namespace sampler_api_cpp
{
using Status = SafeFunctionCall::Status;

constexpr const char* roundRobinOn =
    "Round Robin is not disabled. Call 'Synth.enableRoundRobin(false)' before calling this method.";

// Gives null for a null pointer and for a processor of another type, so one test in a job covers
// both.
ModulatorSampler* asSampler(Processor* p)
{
    return dynamic_cast<ModulatorSampler*>(p);
}

juce::String invalidGroup(int index)
{
    return juce::String(index) + " is not a valid group index.";
}

/** A file of a script file object or an absolute path text. */
juce::File fileOf(const juce::var& v, bool& valid)
{
    // The flag says whether the value had a usable form, not whether the file exists; a caller
    // that needs an existing file has to test that itself.
    valid = true;

    if (auto* f = dynamic_cast<ScriptingObjects::ScriptFile*>(v.getObject()))
        return f->getFile();

    // juce::File expects an absolute path, so a relative text is refused here instead of being
    // resolved against some working folder.
    if (v.isString() && juce::File::isAbsolutePath(v.toString()))
        return juce::File(v.toString());

    valid = false;
    return {};
}

// Copies the properties of the tree's top level; child trees are left out. An invalid tree has no
// properties and gives an empty object, so the result can be used as an object in either case.
juce::var objectOf(const juce::ValueTree& v)
{
    auto* d = new juce::DynamicObject();

    for (int i = 0; i < v.getNumProperties(); ++i)
    {
        const auto id = v.getPropertyName(i);
        d->setProperty(id, v.getProperty(id));
    }

    return juce::var(d);
}
/** The selection a pattern makes of the current one. */
ScriptingApi::Sampler::SoundList select(const ModulatorSampler& sampler, const juce::String& pattern,
                                        const ScriptingApi::Sampler::SoundList& current)
{
    // The set starts with the current sounds, so the pattern is applied with them in place.
    // Passing an empty list makes the result independent of the script's selection.
    ModulatorSamplerSound::Selection set;

    for (auto* s : current)
        set.addToSelection(s);

    // Thrown before a result is returned, so in selectSounds the assignment does not happen and
    // the earlier selection stays as it was.
    if (!ModulatorSamplerSound::selectSoundsBasedOnRegex(pattern, sampler, set))
        throw juce::String(RegexSearch::limitMessage);

    ScriptingApi::Sampler::SoundList result;

    for (const auto& s : set)
        result.add(s.get());

    return result;
}

} // namespace sampler_api_cpp

//==============================================================================
struct ScriptingApi::Sampler::Wrapper
{
    // The cast is unchecked. It holds because these functions are registered by the constructor of
    // Sampler alone, so the object handed in is a Sampler.
    static Sampler& self(ApiClass* o) { return *static_cast<Sampler*>(o); }

    static juce::var enableRoundRobin(ApiClass* o, juce::var a)
    {
        self(o).enableRoundRobin(static_cast<bool>(a));
        return juce::var::undefined();
    }

    static juce::var setActiveGroup(ApiClass* o, juce::var a)
    {
        self(o).setActiveGroup(VarKind::toInt(a));
        return juce::var::undefined();
    }

    static juce::var setActiveGroupForEventId(ApiClass* o, juce::var e, juce::var g)
    {
        self(o).setActiveGroupForEventId(VarKind::toInt(e), VarKind::toInt(g));
        return juce::var::undefined();
    }

    static juce::var setMultiGroupIndexForEventId(ApiClass* o, juce::var e, juce::var g, juce::var on)
    {
        // The group stays a var here, because setMultiGroup tells a number, an array and a
        // MidiList apart; converting it to an integer would lose the last two.
        self(o).setMultiGroupIndexForEventId(VarKind::toInt(e), g, static_cast<bool>(on));
        return juce::var::undefined();
    }

    static juce::var setRRGroupVolume(ApiClass* o, juce::var g, juce::var db)
    {
        self(o).setRRGroupVolume(VarKind::toInt(g), static_cast<double>(db));
        return juce::var::undefined();
    }

    static juce::var setMultiGroupIndex(ApiClass* o, juce::var g, juce::var on)
    {
        self(o).setMultiGroupIndex(g, static_cast<bool>(on));
        return juce::var::undefined();
    }

    static juce::var refreshRRMap(ApiClass* o)
    {
        self(o).refreshRRMap();
        return juce::var::undefined();
    }

    static juce::var selectSounds(ApiClass* o, juce::var r)
    {
        self(o).selectSounds(r.toString());
        return juce::var::undefined();
    }

    static juce::var setSoundPropertyForSelection(ApiClass* o, juce::var p, juce::var v)
    {
        self(o).setSoundPropertyForSelection(VarKind::toInt(p), v);
        return juce::var::undefined();
    }

    static juce::var setSoundPropertyForAllSamples(ApiClass* o, juce::var p, juce::var v)
    {
        self(o).setSoundPropertyForAllSamples(VarKind::toInt(p), v);
        return juce::var::undefined();
    }

    static juce::var setSoundProperty(ApiClass* o, juce::var i, juce::var p, juce::var v)
    {
        self(o).setSoundProperty(VarKind::toInt(i), VarKind::toInt(p), v);
        return juce::var::undefined();
    }

    static juce::var purgeMicPosition(ApiClass* o, juce::var n, juce::var on)
    {
        self(o).purgeMicPosition(n.toString(), static_cast<bool>(on));
        return juce::var::undefined();
    }

    static juce::var purgeSampleSelection(ApiClass* o, juce::var l)
    {
        self(o).purgeSampleSelection(l);
        return juce::var::undefined();
    }

    static juce::var refreshInterface(ApiClass* o)
    {
        self(o).refreshInterface();
        return juce::var::undefined();
    }

    static juce::var loadSampleMap(ApiClass* o, juce::var f)
    {
        self(o).loadSampleMap(f.toString());
        return juce::var::undefined();
    }

    static juce::var setAttribute(ApiClass* o, juce::var i, juce::var v)
    {
        self(o).setAttribute(VarKind::toInt(i), static_cast<float>(v));
        return juce::var::undefined();
    }

    static juce::var setUseStaticMatrix(ApiClass* o, juce::var on)
    {
        self(o).setUseStaticMatrix(static_cast<bool>(on));
        return juce::var::undefined();
    }

    static juce::var setSortByRRGroup(ApiClass* o, juce::var on)
    {
        self(o).setSortByRRGroup(static_cast<bool>(on));
        return juce::var::undefined();
    }

    static juce::var loadSampleMapFromJSON(ApiClass* o, juce::var j)
    {
        self(o).loadSampleMapFromJSON(j);
        return juce::var::undefined();
    }

    static juce::var loadSampleMapFromBase64(ApiClass* o, juce::var b)
    {
        self(o).loadSampleMapFromBase64(b.toString());
        return juce::var::undefined();
    }

    static juce::var setTimestretchRatio(ApiClass* o, juce::var r)
    {
        self(o).setTimestretchRatio(static_cast<double>(r));
        return juce::var::undefined();
    }

    static juce::var setTimestretchOptions(ApiClass* o, juce::var v)
    {
        self(o).setTimestretchOptions(v);
        return juce::var::undefined();
    }

    static juce::var setReleaseStartOptions(ApiClass* o, juce::var v)
    {
        self(o).setReleaseStartOptions(v);
        return juce::var::undefined();
    }

    static juce::var getActiveRRGroup(ApiClass* o) { return self(o).getActiveRRGroup(); }

    static juce::var getActiveRRGroupForEventId(ApiClass* o, juce::var e)
    {
        return self(o).getActiveRRGroupForEventId(VarKind::toInt(e));
    }

    static juce::var getRRGroupsForMessage(ApiClass* o, juce::var n, juce::var v)
    {
        return self(o).getRRGroupsForMessage(VarKind::toInt(n), VarKind::toInt(v));
    }

    static juce::var getNumSelectedSounds(ApiClass* o) { return self(o).getNumSelectedSounds(); }

    static juce::var getSoundProperty(ApiClass* o, juce::var p, juce::var i)
    {
        return self(o).getSoundProperty(VarKind::toInt(p), VarKind::toInt(i));
    }

    static juce::var getMicPositionName(ApiClass* o, juce::var i)
    {
        return self(o).getMicPositionName(VarKind::toInt(i));
    }

    static juce::var getNumMicPositions(ApiClass* o) { return self(o).getNumMicPositions(); }

    static juce::var isMicPositionPurged(ApiClass* o, juce::var i)
    {
        return self(o).isMicPositionPurged(VarKind::toInt(i));
    }

    static juce::var getCurrentSampleMapId(ApiClass* o) { return self(o).getCurrentSampleMapId(); }

    static juce::var getSampleMapList(ApiClass* o) { return self(o).getSampleMapList(); }

    static juce::var getNumAttributes(ApiClass* o) { return self(o).getNumAttributes(); }

    static juce::var getAttribute(ApiClass* o, juce::var i) { return self(o).getAttribute(VarKind::toInt(i)); }

    static juce::var getAttributeId(ApiClass* o, juce::var i) { return self(o).getAttributeId(VarKind::toInt(i)); }

    static juce::var getAttributeIndex(ApiClass* o, juce::var id) { return self(o).getAttributeIndex(id.toString()); }

    static juce::var isNoteNumberMapped(ApiClass* o, juce::var n)
    {
        return self(o).isNoteNumberMapped(VarKind::toInt(n));
    }

    static juce::var loadSampleForAnalysis(ApiClass* o, juce::var i)
    {
        return self(o).loadSampleForAnalysis(VarKind::toInt(i));
    }

    static juce::var loadSfzFile(ApiClass* o, juce::var f) { return self(o).loadSfzFile(f); }

    static juce::var createSelection(ApiClass* o, juce::var r) { return self(o).createSelection(r.toString()); }

    static juce::var createSelectionFromIndexes(ApiClass* o, juce::var d)
    {
        return self(o).createSelectionFromIndexes(d);
    }

    static juce::var createSelectionWithFilter(ApiClass* o, juce::var f)
    {
        return self(o).createSelectionWithFilter(f);
    }

    static juce::var createListFromScriptSelection(ApiClass* o) { return self(o).createListFromScriptSelection(); }

    static juce::var saveCurrentSampleMap(ApiClass* o, juce::var p)
    {
        return self(o).saveCurrentSampleMap(p.toString());
    }

    static juce::var parseSampleFile(ApiClass* o, juce::var f) { return self(o).parseSampleFile(f); }

    static juce::var clearSampleMap(ApiClass* o) { return self(o).clearSampleMap(); }

    static juce::var getSampleMapAsBase64(ApiClass* o) { return self(o).getSampleMapAsBase64(); }

    static juce::var getAudioWaveformContentAsBase64(ApiClass* o, juce::var p)
    {
        return self(o).getAudioWaveformContentAsBase64(p);
    }

    static juce::var getTimestretchOptions(ApiClass* o) { return self(o).getTimestretchOptions(); }

    static juce::var getReleaseStartOptions(ApiClass* o) { return self(o).getReleaseStartOptions(); }

    // the plug-in has no sample editor selection and imports no samples
    static juce::var createListFromGUISelection(ApiClass*) { return {}; }
    static juce::var setGUISelection(ApiClass*, juce::var, juce::var) { return juce::var::undefined(); }
    static juce::var importSamples(ApiClass*, juce::var, juce::var) { return {}; }
};

ScriptingApi::Sampler::Sampler(ProcessorWithScriptingContent* p, ModulatorSampler* s)
    : ConstScriptingObject(p, 24), sampler(s)
{
    const auto& ids = ModulatorSamplerSound::getSamplePropertyIds();

    // The constant's value is the position in the property list, which is the number the property
    // calls pass to getSamplePropertyId. The count starts at 1, so the first id gets no constant.
    for (int i = 1; i < ids.size(); ++i)
        addConstant(ids[i].toString(), i);

    using W = Wrapper;
    // A script call consists of three parts: the member function, its wrapper and a registration
    // here. The parameter order a script sees is that of the wrapper.
    addFunction(RUNA_API_NAME("enableRoundRobin"), W::enableRoundRobin);
    addFunction(RUNA_API_NAME("setActiveGroup"), W::setActiveGroup);
    addFunction(RUNA_API_NAME("getActiveRRGroup"), W::getActiveRRGroup);
    addFunction(RUNA_API_NAME("setActiveGroupForEventId"), W::setActiveGroupForEventId);
    addFunction(RUNA_API_NAME("getActiveRRGroupForEventId"), W::getActiveRRGroupForEventId);
    addFunction(RUNA_API_NAME("setMultiGroupIndexForEventId"), W::setMultiGroupIndexForEventId);
    addFunction(RUNA_API_NAME("setRRGroupVolume"), W::setRRGroupVolume);
    addFunction(RUNA_API_NAME("setMultiGroupIndex"), W::setMultiGroupIndex);
    addFunction(RUNA_API_NAME("getRRGroupsForMessage"), W::getRRGroupsForMessage);
    addFunction(RUNA_API_NAME("refreshRRMap"), W::refreshRRMap);
    addFunction(RUNA_API_NAME("selectSounds"), W::selectSounds);
    addFunction(RUNA_API_NAME("getNumSelectedSounds"), W::getNumSelectedSounds);
    addFunction(RUNA_API_NAME("setSoundPropertyForSelection"), W::setSoundPropertyForSelection);
    addFunction(RUNA_API_NAME("setSoundPropertyForAllSamples"), W::setSoundPropertyForAllSamples);
    addFunction(RUNA_API_NAME("getSoundProperty"), W::getSoundProperty);
    addFunction(RUNA_API_NAME("setSoundProperty"), W::setSoundProperty);
    addFunction(RUNA_API_NAME("purgeMicPosition"), W::purgeMicPosition);
    addFunction(RUNA_API_NAME("purgeSampleSelection"), W::purgeSampleSelection);
    addFunction(RUNA_API_NAME("getMicPositionName"), W::getMicPositionName);
    addFunction(RUNA_API_NAME("getNumMicPositions"), W::getNumMicPositions);
    addFunction(RUNA_API_NAME("isMicPositionPurged"), W::isMicPositionPurged);
    addFunction(RUNA_API_NAME("refreshInterface"), W::refreshInterface);
    addFunction(RUNA_API_NAME("loadSampleMap"), W::loadSampleMap);
    addFunction(RUNA_API_NAME("getCurrentSampleMapId"), W::getCurrentSampleMapId);
    addFunction(RUNA_API_NAME("getSampleMapList"), W::getSampleMapList);
    addFunction(RUNA_API_NAME("getNumAttributes"), W::getNumAttributes);
    addFunction(RUNA_API_NAME("getAttribute"), W::getAttribute);
    addFunction(RUNA_API_NAME("getAttributeId"), W::getAttributeId);
    addFunction(RUNA_API_NAME("getAttributeIndex"), W::getAttributeIndex);
    addFunction(RUNA_API_NAME("setAttribute"), W::setAttribute);
    addFunction(RUNA_API_NAME("isNoteNumberMapped"), W::isNoteNumberMapped);
    addFunction(RUNA_API_NAME("loadSampleForAnalysis"), W::loadSampleForAnalysis);
    addFunction(RUNA_API_NAME("loadSfzFile"), W::loadSfzFile);
    addFunction(RUNA_API_NAME("setUseStaticMatrix"), W::setUseStaticMatrix);
    addFunction(RUNA_API_NAME("setSortByRRGroup"), W::setSortByRRGroup);
    addFunction(RUNA_API_NAME("createSelection"), W::createSelection);
    addFunction(RUNA_API_NAME("createSelectionFromIndexes"), W::createSelectionFromIndexes);
    addFunction(RUNA_API_NAME("createSelectionWithFilter"), W::createSelectionWithFilter);
    addFunction(RUNA_API_NAME("createListFromGUISelection"), W::createListFromGUISelection);
    addFunction(RUNA_API_NAME("createListFromScriptSelection"), W::createListFromScriptSelection);
    addFunction(RUNA_API_NAME("saveCurrentSampleMap"), W::saveCurrentSampleMap);
    addFunction(RUNA_API_NAME("parseSampleFile"), W::parseSampleFile);
    addFunction(RUNA_API_NAME("importSamples"), W::importSamples);
    addFunction(RUNA_API_NAME("clearSampleMap"), W::clearSampleMap);
    addFunction(RUNA_API_NAME("setGUISelection"), W::setGUISelection);
    addFunction(RUNA_API_NAME("loadSampleMapFromJSON"), W::loadSampleMapFromJSON);
    addFunction(RUNA_API_NAME("loadSampleMapFromBase64"), W::loadSampleMapFromBase64);
    addFunction(RUNA_API_NAME("getSampleMapAsBase64"), W::getSampleMapAsBase64);
    addFunction(RUNA_API_NAME("getAudioWaveformContentAsBase64"), W::getAudioWaveformContentAsBase64);
    addFunction(RUNA_API_NAME("setTimestretchRatio"), W::setTimestretchRatio);
    addFunction(RUNA_API_NAME("setTimestretchOptions"), W::setTimestretchOptions);
    addFunction(RUNA_API_NAME("getTimestretchOptions"), W::getTimestretchOptions);
    addFunction(RUNA_API_NAME("getReleaseStartOptions"), W::getReleaseStartOptions);
    addFunction(RUNA_API_NAME("setReleaseStartOptions"), W::setReleaseStartOptions);
}

ScriptingApi::Sampler::~Sampler() = default;

bool ScriptingApi::Sampler::wrappedObjectExists() const
{
    return getSampler() != nullptr;
}

// The type is tested on each call, so the result is null both when the processor is gone and when
// it is not a sampler. Callers should not keep the pointer beyond the call; the jobs below use the
// processor they are handed instead.
ModulatorSampler* ScriptingApi::Sampler::getSampler() const
{
    return sampler_api_cpp::asSampler(sampler.get());
}

void ScriptingApi::Sampler::report(const juce::String& message) const
{
    reportObjectError(this, message);
}

// Puts the name into the message, as in "setActiveGroup() only works with Samplers." It still
// returns null after reporting, so the caller has to test the result before using it.
ModulatorSampler* ScriptingApi::Sampler::samplerFor(const char* methodName) const
{
    auto* s = getSampler();

    if (s == nullptr)
        report(juce::String(methodName) + "() only works with Samplers.");

    return s;
}

// The same lookup as samplerFor with one fixed message, used by the calls for sample map data,
// file parsing, timestretching and release start.
ModulatorSampler* ScriptingApi::Sampler::samplerCall() const
{
    auto* s = getSampler();

    if (s == nullptr)
        report("Invalid sampler call");

    return s;
}

// Returns true when the caller must stop. It reads from s without a test, so callers check for
// null first; in conditions such as "s == nullptr || refuseWhileRoundRobin(s)" the order of the
// two matters.
bool ScriptingApi::Sampler::refuseWhileRoundRobin(ModulatorSampler* s) const
{
    if (!s->isRoundRobinEnabled())
        return false;

    report(sampler_api_cpp::roundRobinOn);
    return true;
}

//==============================================================================
// groups

void ScriptingApi::Sampler::enableRoundRobin(bool shouldUseRoundRobin)
{
    if (auto* s = samplerFor("enableRoundRobin"))
        s->setUseRoundRobinLogic(shouldUseRoundRobin);
}

void ScriptingApi::Sampler::setActiveGroup(int activeGroupIndex)
{
    auto* s = samplerFor("setActiveGroup");

    // Groups can be chosen by the script only while the sampler's own round robin logic is off.
    if (s == nullptr || refuseWhileRoundRobin(s))
        return;

    // The sampler checks the index itself and answers false for one it does not accept, which
    // becomes the error message.
    if (!s->setCurrentGroupIndex(activeGroupIndex))
        report(sampler_api_cpp::invalidGroup(activeGroupIndex));
}

void ScriptingApi::Sampler::setActiveGroupForEventId(int eventId, int activeGroupIndex)
{
    // An id of -1 stands for no particular event: the group is set for the sampler as a whole, and
    // the audio thread test below does not apply.
    if (eventId == -1)
    {
        // Fetched here so that a missing sampler is reported under this method's name;
        // setActiveGroup would report its own.
        if (samplerFor("setActiveGroupForEventId") != nullptr)
            setActiveGroup(activeGroupIndex);

        return;
    }

    auto* s = samplerFor("setActiveGroupForEventId");

    if (s == nullptr || refuseWhileRoundRobin(s))
        return;

    // An event's group is recorded on the audio thread only. A call from another thread is
    // reported and leaves the event without an entry.
    if (s->getMainController()->getKillStateHandler().getCurrentThread() != ThreadRole::AudioThread)
    {
        report("This method is only available in the onNoteOnCallback");
        return;
    }

    // Tested up front, because the result of addEventGroup is not looked at and a bad index would
    // otherwise pass without a message.
    if (!s->isValidGroupIndex(activeGroupIndex))
    {
        report(sampler_api_cpp::invalidGroup(activeGroupIndex));
        return;
    }

    s->addEventGroup(eventId, activeGroupIndex);
}

int ScriptingApi::Sampler::getActiveRRGroup() const
{
    auto* s = samplerFor("getActiveRRGroup");
    // 0 is the answer without a sampler.
    return s != nullptr ? s->getCurrentRRGroup() : 0;
}

int ScriptingApi::Sampler::getActiveRRGroupForEventId(int eventId) const
{
    auto* s = samplerFor("getActiveRRGroupForEventId");
    return s != nullptr ? s->getGroupForEvent(eventId) : 0;
}

// Shared by the calls with and without an event id. The group can be a MidiList, an array of
// indices or a single index, tested in that order, since a MidiList is an object and whatever is
// left is converted to a number.
void ScriptingApi::Sampler::setMultiGroup(ModulatorSampler* s, int eventId, const juce::var& groupIndex, bool enabled)
{
    if (refuseWhileRoundRobin(s))
        return;

    if (auto* list = dynamic_cast<ScriptingObjects::MidiList*>(groupIndex.getObject()))
    {
        // The 128 values are copied into an array on the stack, so this step allocates nothing.
        std::array<int, 128> slots;

        for (int i = 0; i < 128; ++i)
            slots[static_cast<size_t>(i)] = list->getValue(i);

        // The list carries its own values, so the enabled flag plays no part in this branch. The
        // count of set values goes along with the slots.
        s->setMultiGroupIndices(slots.data(), list->getNumSetValues());
    }
    else if (auto* a = groupIndex.getArray())
    {
        for (const auto& g : *a)
        {
            const int index = VarKind::toInt(g);

            // -1 is let through without the range test. Another index that is out of range is
            // reported and not applied.
            if (index != -1 && !s->isValidGroupIndex(index))
                report(sampler_api_cpp::invalidGroup(index));
            else
                s->setMultiGroupIndex(index, enabled);
        }
    }
    else
    {
        const int index = VarKind::toInt(groupIndex);

        // The same rule as in the array branch, but here an invalid index ends the call, so the
        // event gets no entry either.
        if (index != -1 && !s->isValidGroupIndex(index))
        {
            report(sampler_api_cpp::invalidGroup(index));
            return;
        }

        s->setMultiGroupIndex(index, enabled);
    }

    // Comes after the groups are set. The event is recorded with -1 in place of a single group
    // index; an eventId of -1 means there is no event to record.
    if (eventId != -1)
        s->addEventGroup(eventId, -1);
}

void ScriptingApi::Sampler::setMultiGroupIndex(const juce::var& groupIndex, bool enabled)
{
    if (auto* s = samplerFor("setMultiGroupIndex"))
        setMultiGroup(s, -1, groupIndex, enabled);
}

void ScriptingApi::Sampler::setMultiGroupIndexForEventId(int eventId, const juce::var& groupIndex, bool enabled)
{
    if (auto* s = samplerFor("setMultiGroupIndexForEventId"))
        setMultiGroup(s, eventId, groupIndex, enabled);
}

void ScriptingApi::Sampler::setRRGroupVolume(int groupIndex, double gainInDecibels)
{
    // The gain is linear: -20 dB gives 0.1 and 0 dB gives 1. At -100 dB or below the conversion
    // returns exactly 0, so the group is silent.
    if (auto* s = samplerFor("setRRGroupVolume"))
        // the decibels are taken as a whole number
        s->setRRGroupVolume(
            groupIndex,
            juce::Decibels::decibelsToGain(
                static_cast<float>(RunaJavascriptEngine::RootObject::IntegerClass::truncateToInt(gainInDecibels)),
                -100.0f));
}

int ScriptingApi::Sampler::getRRGroupsForMessage(int noteNumber, int velocity) const
{
    auto* s = samplerFor("getRRGroupsForMessage");

    // A refused call returns 0 as well, so a 0 alone does not tell a script that no group matches.
    if (s == nullptr || refuseWhileRoundRobin(s))
        return 0;

    return s->getNumGroupsFor(noteNumber, velocity);
}

void ScriptingApi::Sampler::refreshRRMap()
{
    auto* s = samplerFor("refreshRRMap");

    // The null test has to come first, since refuseWhileRoundRobin reads from the sampler.
    if (s != nullptr && !refuseWhileRoundRobin(s))
        s->refreshRRMap();
}

//==============================================================================
// selections and properties

void ScriptingApi::Sampler::selectSounds(const juce::String& regex)
{
    // The current selection goes in and the result replaces it, so what a pattern yields can
    // depend on earlier calls. createSelection starts from an empty list instead.
    if (auto* s = samplerFor("selectSounds"))
        selection = sampler_api_cpp::select(*s, regex, selection);
}

int ScriptingApi::Sampler::getNumSelectedSounds() const
{
    // -1 means there is no sampler, while 0 means that the selection is empty.
    return samplerFor("getNumSelectedSounds") != nullptr ? selection.size() : -1;
}

void ScriptingApi::Sampler::setSoundPropertyForSelection(int propertyIndex, const juce::var& newValue)
{
    auto* s = samplerFor("setSoundPropertyForSelection");

    if (s == nullptr)
        return;

    const auto id = ModulatorSamplerSound::getSamplePropertyId(propertyIndex);
    // The job gets its own copy of the list, because it may run after the script has made another
    // selection. The change then still goes to the sounds selected at the time of the call.
    auto sounds = selection;

    s->callAsyncIfJobsPending(
        [sounds, id, newValue](Processor*)
        {
            for (auto* sound : sounds)
                sound->setSampleProperty(id, newValue, false);

            return SafeFunctionCall::done;
        });
}

void ScriptingApi::Sampler::setSoundPropertyForAllSamples(int propertyIndex, const juce::var& newValue)
{
    auto* s = samplerFor("setSoundPropertyForAllSamples");

    if (s == nullptr)
        return;

    // The index is turned into the property id before the job is made, so the job carries the id
    // and the value and does not depend on this object.
    const auto id = ModulatorSamplerSound::getSamplePropertyId(propertyIndex);

    s->callAsyncIfJobsPending(
        [id, newValue](Processor* p)
        {
            // The sounds are read when the job runs, so it covers those loaded at that moment, not
            // those loaded at the time of the call. The sampler comes from the job's argument and
            // is tested again.
            if (auto* sm = sampler_api_cpp::asSampler(p))
                for (auto* sound : sm->getSounds())
                    sound->setSampleProperty(id, newValue, false);

            return SafeFunctionCall::done;
        });
}

// Takes the property first and the sound second, the reverse of setSoundProperty. Swapped
// arguments are both plain integers and compile without complaint.
juce::var ScriptingApi::Sampler::getSoundProperty(int propertyIndex, int soundIndex) const
{
    if (samplerFor("getSoundProperty") == nullptr)
        return juce::var::undefined();

    // Refuses a negative index, one past the end and an empty entry. With three sounds selected, 0
    // to 2 are valid; in an empty selection no index is.
    if (!juce::isPositiveAndBelow(soundIndex, selection.size()) || selection[soundIndex] == nullptr)
    {
        report("no sound with index " + juce::String(soundIndex));
        return juce::var::undefined();
    }

    return selection[soundIndex]->getSampleProperty(ModulatorSamplerSound::getSamplePropertyId(propertyIndex));
}

void ScriptingApi::Sampler::setSoundProperty(int soundIndex, int propertyIndex, const juce::var& newValue)
{
    if (samplerFor("setSoundProperty") == nullptr)
        return;

    if (!juce::isPositiveAndBelow(soundIndex, selection.size()) || selection[soundIndex] == nullptr)
    {
        report("no sound with index " + juce::String(soundIndex));
        return;
    }

    // Written at once and not through callAsyncIfJobsPending, unlike the two calls that change
    // many sounds.
    selection[soundIndex]->setSampleProperty(ModulatorSamplerSound::getSamplePropertyId(propertyIndex), newValue,
                                             false);
}

// Wraps each sound in a script object of its own, in list order. The script gets a new array, so
// adding to it or removing from it does not change the selection kept here.
juce::var ScriptingApi::Sampler::makeHandles(const SoundList& sounds)
{
    juce::Array<juce::var> handles;

    for (auto* sound : sounds)
        handles.add(new ScriptingObjects::ScriptingSamplerSound(getScriptProcessor(), getSampler(), sound));

    return juce::var(handles);
}

juce::var ScriptingApi::Sampler::createSelection(const juce::String& regex)
{
    auto* s = samplerFor("createSelection");
    // Works from an empty list and returns handles, so the selection used by the property calls
    // stays as it is.
    return s != nullptr ? makeHandles(sampler_api_cpp::select(*s, regex, {})) : juce::var::undefined();
}

juce::var ScriptingApi::Sampler::createSelectionFromIndexes(const juce::var& indexData)
{
    auto* s = samplerFor("createSelectionFromIndexes");

    if (s == nullptr)
        return juce::var::undefined();

    // One copy of the sound list serves the whole call, so the indices in one request refer to the
    // same order.
    const auto all = s->getSounds();
    SoundList picked;
    juce::Array<juce::var> handles;

    auto addIndex = [&](int i)
    {
        // An index out of range still adds a handle, one without a sound, so the result lines up
        // with the input. For [0, 999] and ten sounds, two handles come back and the second is
        // empty. Repeated indices give repeated handles.
        ModulatorSamplerSound::Ptr sound = juce::isPositiveAndBelow(i, all.size()) ? all[i] : nullptr;
        handles.add(new ScriptingObjects::ScriptingSamplerSound(getScriptProcessor(), s, sound));
    };

    if (auto* a = indexData.getArray())
    {
        for (const auto& i : *a)
            addIndex(VarKind::toInt(i));
    }
    else if (indexData.isInt() || indexData.isInt64() || indexData.isDouble())
    {
        const int i = VarKind::toInt(indexData);

        // A single -1 asks for the whole list of sounds. Inside an array, -1 is just an index out
        // of range and gives an empty handle.
        if (i == -1)
            return makeHandles(all);

        addIndex(i);
    }

    // Input that is neither an array nor a number reaches this point without a handle and gives an
    // empty array.
    return juce::var(handles);
}

juce::var ScriptingApi::Sampler::createSelectionWithFilter(const juce::var& filterFunction)
{
    auto* s = samplerFor("createSelectionWithFilter");

    if (s == nullptr)
        return juce::var::undefined();

    juce::Array<juce::var> handles;
    auto* jp = dynamic_cast<JavascriptProcessor*>(getScriptProcessor());

    // Without a script engine there is nothing to run the filter, so the result is an empty array
    // rather than undefined.
    if (jp == nullptr || jp->getScriptEngine() == nullptr)
        return juce::var(handles);

    // The filter takes no arguments; the sound under test reaches it as the this object, set anew
    // before each call.
    WeakCallbackHolder filter(getScriptProcessor(), filterFunction, 0);

    for (auto* sound : s->getSounds())
    {
        juce::var handle(new ScriptingObjects::ScriptingSamplerSound(getScriptProcessor(), s, sound));
        filter.setStrongThisObject(handle);

        juce::var keep;

        // The call runs synchronously for one sound after another, so the time grows with the
        // number of sounds. A sound is kept only if the call succeeded and returned something
        // true; a filter that fails or returns nothing drops the sound.
        if (filter.callSync(nullptr, 0, &keep).wasOk() && static_cast<bool>(keep))
            handles.add(handle);
    }

    return juce::var(handles);
}

juce::var ScriptingApi::Sampler::createListFromScriptSelection()
{
    // The handles show the selection as it is now; a later selectSounds does not change an array
    // already returned.
    return samplerFor("createListFromScriptSelection") != nullptr ? makeHandles(selection) : juce::var::undefined();
}

//==============================================================================
// mic positions

juce::String ScriptingApi::Sampler::getMicPositionName(int channelIndex) const
{
    auto* s = samplerFor("getMicPositionName");

    if (s == nullptr)
        return {};

    if (!s->isMultiMic())
    {
        report("getMicPositionName() only works with multi mic Samplers.");
        return {};
    }

    const auto& channels = s->getChannels();
    // An index out of range falls back to the first channel: with three channels, both 5 and -1
    // give the name of channel 0. A script therefore cannot find the end by waiting for an empty
    // name and should use getNumMicPositions.
    const auto index = juce::isPositiveAndBelow(channelIndex, static_cast<int>(channels.size())) ? channelIndex : 0;
    return channels[static_cast<size_t>(index)].suffix;
}

int ScriptingApi::Sampler::getNumMicPositions() const
{
    auto* s = samplerFor("getNumMicPositions");
    return s != nullptr ? static_cast<int>(s->getChannels().size()) : 0;
}

bool ScriptingApi::Sampler::isMicPositionPurged(int micIndex) const
{
    auto* s = samplerFor("isMicPositionPurged");

    // An unknown mic position counts as not purged and is not reported.
    if (s == nullptr || !juce::isPositiveAndBelow(micIndex, s->getNumMicPositions()))
        return false;

    // The sampler stores whether a channel is enabled, so the answer is the opposite of that flag.
    return !s->getChannelData(micIndex).enabled;
}

void ScriptingApi::Sampler::purgeMicPosition(const juce::String& micName, bool shouldBePurged)
{
    auto* s = samplerFor("purgeMicPosition");

    if (s == nullptr)
        return;

    // Told apart from an unknown name, so that a missing argument gets its own message.
    if (micName.isEmpty())
    {
        report("Mic position name must not be empty.");
        return;
    }

    if (!s->isMultiMic())
    {
        report("purgeMicPosition() only works with multi mic Samplers.");
        return;
    }

    int index = -1;
    const auto& channels = s->getChannels();

    // The loop does not stop at a match, so if several channels had the same suffix, the last one
    // would be taken. The comparison respects case.
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i].suffix == micName)
            index = static_cast<int>(i);

    if (index < 0)
    {
        report("Channel not found. Use getMicPositionName()");
        return;
    }

    // The name is resolved before voices are stopped, so a wrong name does not interrupt playback.
    s->killAllVoicesAndCall(
        [index, shouldBePurged](Processor* p)
        {
            auto* sm = sampler_api_cpp::asSampler(p);

            // Enabled and purged are opposites, so equal values mean that the channel has to
            // change. Enabled with a purge request gives true and true and switches it off;
            // already off gives false and true and leaves it alone. Channels from
            // MaxNumPurgeableChannels upwards are not touched.
            if (sm != nullptr && index < ModulatorSampler::MaxNumPurgeableChannels &&
                sm->getChannels()[static_cast<size_t>(index)].enabled == shouldBePurged)
                sm->setChannelEnabled(index, !shouldBePurged);

            return SafeFunctionCall::done;
        });
}

void ScriptingApi::Sampler::purgeSampleSelection(const juce::var& list)
{
    auto* s = samplerFor("purgeSampleSelection");

    if (s == nullptr)
        return;

    auto* items = list.getArray();

    // A value that is no array ends the call without a change. An empty array goes on, and its
    // meaning is different, as the job below shows.
    if (items == nullptr)
        return;

    const auto all = s->getSounds();
    // The list names the sounds that stay loaded, not those to be purged.
    SoundList keep;

    for (const auto& item : *items)
    {
        auto* handle = dynamic_cast<ScriptingObjects::ScriptingSamplerSound*>(item.getObject());

        // Covers entries that are no sound handles and also handles without a sound, such as
        // createSelectionFromIndexes makes for an index out of range.
        if (handle == nullptr || handle->getSound() == nullptr)
        {
            report("the array must contain only Sound objects");
            continue;
        }

        auto* sound = handle->getSound();
        const auto name = sound->getPropertyAsString("FileName");

        // Only sounds that this sampler holds get into the list, and each one once. A handle taken
        // before another map was loaded can refer to a sound that is no longer here.
        if (!all.contains(sound))
            report("the sound " + name + " is not loaded into the Sampler");
        else if (keep.contains(sound))
            report("the sound " + name + " exists more than once in the selection");
        else
            keep.add(sound);
    }

    s->killAllVoicesAndCall(
        [keep](Processor* p)
        {
            if (auto* sm = sampler_api_cpp::asSampler(p))
            {
                // Goes through the sounds present when the job runs. Those in the list are loaded
                // again if they were purged, and the others are purged; an empty list thus purges
                // them all.
                for (auto* sound : sm->getSounds())
                    sound->setPurged(!keep.contains(sound));

                // Called once after the loop, when each sound has its new state.
                sm->refreshAfterPurge();
            }

            return SafeFunctionCall::done;
        },
        true);
}

//==============================================================================
// sample maps

void ScriptingApi::Sampler::refreshInterface()
{
    auto* s = samplerFor("refreshInterface");

    if (s == nullptr)
        return;

    // Both messages are asynchronous, so listeners react after this call and a script can change
    // several properties before refreshing once.
    s->sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);

    // The sound pool has listeners of its own and is told separately. Without a pool collection or
    // a sound pool, the sampler's message is still sent.
    if (auto* pools = s->getMainController()->getSampleManager().getProjectHandler().getPoolCollection())
        if (auto* pool = pools->getSamplerSoundPool())
            pool->sendPoolChangeMessage(PoolBase::Changed, juce::sendNotificationAsync);
}

void ScriptingApi::Sampler::loadSampleMap(const juce::String& fileName)
{
    auto* s = samplerFor("loadSampleMap");

    if (s == nullptr)
        return;

    if (fileName.isEmpty())
        report("Trying to load a empty sample map...");

    const PoolReference r(s->getMainController(), fileName, FileHandlerBase::SampleMaps);

    // Checked before the job is handed over, so a bad reference neither stops voices nor touches
    // the loaded map.
    if (!r.isValid())
    {
        report("Samplemap " + r.getReferenceString() + " is not valid");
        return;
    }

    // The reference is captured by value, since the job may run after the script's text is gone.
    s->killAllVoicesAndCall(
        [r](Processor* p)
        {
            auto* sm = sampler_api_cpp::asSampler(p);
            // A map that fails to load is answered with aborted, as is a processor that is no
            // sampler. The script call itself returns nothing, so the script does not learn the
            // outcome from it.
            return sm != nullptr && sm->loadSampleMap(r) ? SafeFunctionCall::done : SafeFunctionCall::aborted;
        },
        true);
}

juce::String ScriptingApi::Sampler::getCurrentSampleMapId() const
{
    auto* s = samplerFor("getCurrentSampleMapId");
    return s != nullptr ? s->getSampleMap()->getId() : juce::String();
}

juce::var ScriptingApi::Sampler::getSampleMapList() const
{
    auto* s = samplerFor("getSampleMapList");

    if (s == nullptr)
        return juce::var::undefined();

    juce::StringArray names;

    // Without a pool collection the list stays empty and the script gets an empty array. Undefined
    // is kept for a missing sampler.
    if (auto* pools = s->getMainController()->getSampleManager().getProjectHandler().getPoolCollection())
        for (const auto& r : pools->getSampleMapPool().collectReferences(true))
            names.addIfNotAlreadyThere(r.getReferenceString());

    // The order respects case, so "Zither" comes before "bass".
    names.sort(false);

    juce::Array<juce::var> list;

    for (const auto& n : names)
        list.add(n);

    return juce::var(list);
}

bool ScriptingApi::Sampler::clearSampleMap()
{
    auto* s = samplerFor("clearSampleMap");

    if (s == nullptr)
        return false;

    // The clearing is a job of its own. The true returned below says that the request was made,
    // not that the map is already empty.
    s->killAllVoicesAndCall(
        [](Processor* p)
        {
            if (auto* sm = sampler_api_cpp::asSampler(p))
                sm->getSampleMap()->clear(true);

            return SafeFunctionCall::done;
        });

    return true;
}

bool ScriptingApi::Sampler::saveCurrentSampleMap(const juce::String& relativePathWithoutXml)
{
    auto* s = samplerFor("saveCurrentSampleMap");

    // A sampler without sounds writes no file, so an existing map is not replaced by an empty one.
    if (s == nullptr || s->getNumSounds() == 0 || s->getSampleMap() == nullptr)
        return false;

    auto& project = s->getMainController()->getSampleManager().getProjectHandler();
    auto folder = project.getSubDirectory(FileHandlerBase::SampleMaps);

    // without a folder of the project the path would resolve against the file system's root
    if (folder == juce::File() && project.getRootFolder() != juce::File())
        folder =
            project.getRootFolder().getChildFile(FileHandlerBase::getSubDirectoryName(FileHandlerBase::SampleMaps));

    // A sample maps folder is required, and the name has to be a relative path inside it. With an
    // absolute path, the folder would have no say in where the file ends up.
    if (folder == juce::File() || relativePathWithoutXml.isEmpty() ||
        juce::File::isAbsolutePath(relativePathWithoutXml))
        return false;

    // The extension is replaced if there is one: "Pianos/Soft" becomes "Pianos/Soft.xml", and
    // "Soft.v2" becomes "Soft.xml".
    const auto target = Platform::getChildFile(folder, relativePathWithoutXml).withFileExtension("xml");

    // Tested on the resolved path, because a relative name such as "../Other" can still lead out
    // of the folder.
    if (!Platform::isBelow(target, folder))
        return false;

    if (target.existsAsFile())
        report("Overwriting file " + target.getFullPathName());

    // The name may contain subfolders that do not exist yet, and the file cannot be written
    // without them.
    target.getParentDirectory().createDirectory();
    return s->getSampleMap()->save(target);
}

// Builds a sample map tree with one child per array entry, in the order of the array. Both the
// JSON loader and the waveform export go through here, so a change to the header or the defaults
// affects both.
juce::ValueTree ScriptingApi::Sampler::convertJSONListToValueTree(const juce::var& list)
{
    auto* items = list.getArray();

    // The invalid tree is the sign for input that is no array. An empty array gives a valid map
    // without samples instead.
    if (items == nullptr)
        return {};

    juce::ValueTree map("samplemap");
    map.setProperty("ID", "CustomJSON", nullptr);
    map.setProperty("SaveMode", 0, nullptr);
    map.setProperty("RRGroupAmount", 1, nullptr);
    map.setProperty("MicPositions", ";", nullptr);

    // Used only for properties an entry does not set. An entry with just a file name and a Root of
    // 60 keeps 60 and gets keys 0 to 127, velocities 0 to 127 and group 1.
    static const std::pair<const char*, int> defaults[] = {{"LoVel", 0},   {"HiVel", 127}, {"LoKey", 0},
                                                           {"HiKey", 127}, {"Root", 64},   {"RRGroup", 1}};

    for (const auto& item : *items)
    {
        juce::ValueTree sample("sample");

        // An entry that is no object still adds a sample, one made of the defaults alone. Nested
        // objects and methods are left out, since the tree is to hold plain values.
        if (auto* d = item.getDynamicObject())
            for (const auto& p : d->getProperties())
                if (!p.value.isObject() && !p.value.isMethod())
                    sample.setProperty(p.name, p.value, nullptr);

        // Runs after the entry's own properties are copied, so the test sees them and does not
        // overwrite a value.
        for (const auto& [id, value] : defaults)
            if (!sample.hasProperty(id))
                sample.setProperty(id, value, nullptr);

        map.appendChild(sample, nullptr);
    }

    return map;
}

void ScriptingApi::Sampler::loadSampleMapFromJSON(const juce::var& jsonSampleMap)
{
    auto* s = samplerCall();
    const auto tree = convertJSONListToValueTree(jsonSampleMap);

    // Input that is no array leaves the current map alone. An empty array passes and loads a map
    // without samples.
    if (s == nullptr || !tree.isValid())
        return;

    // The tree is finished before the job is made, so the job only has to load it.
    s->killAllVoicesAndCall(
        [tree](Processor* p)
        {
            if (auto* sm = sampler_api_cpp::asSampler(p))
                sm->getSampleMap()->load(tree);

            return SafeFunctionCall::done;
        },
        true);
}

juce::String ScriptingApi::Sampler::compressToBase64(const juce::ValueTree& v)
{
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(2, 19);
    juce::MemoryBlock bytes;

    // A failed compression gives an empty text, which loadSampleMapFromBase64 refuses in turn.
    if (compressor.compress(v, bytes).failed())
        return {};

    // The text form has to match the decoder in loadSampleMapFromBase64; changing one side alone
    // makes texts already stored unreadable.
    return MemoryBlockText::encode(bytes.getData(), bytes.getSize());
}

void ScriptingApi::Sampler::loadSampleMapFromBase64(const juce::String& b64)
{
    auto* s = samplerCall();

    if (s == nullptr)
        return;

    // Decoding is part of the job, so a broken text is noticed there and not by the calling
    // script.
    s->killAllVoicesAndCall(
        [b64](Processor* p)
        {
            juce::MemoryBlock bytes;
            juce::ValueTree tree;
            // Uses the same compressor type and dictionary provider as compressToBase64, which
            // wrote the data.
            zstd::ZCompressor<zstd::NoDictionaryProvider<void>> expander(1, 0);

            // outside text: a failed decode or expansion loads nothing
            if (!MemoryBlockText::decode(b64, bytes) || bytes.getSize() == 0 || expander.expand(bytes, tree).failed() ||
                !tree.isValid())
                return SafeFunctionCall::aborted;

            // Reached once the text is decoded and expanded into a valid tree, so the earlier map
            // stays in place until then.
            if (auto* sm = sampler_api_cpp::asSampler(p))
                sm->getSampleMap()->load(tree);

            return SafeFunctionCall::done;
        },
        true);
}

juce::String ScriptingApi::Sampler::getSampleMapAsBase64() const
{
    auto* s = samplerCall();
    // The counterpart of loadSampleMapFromBase64: the text holds the map's whole value tree.
    return s != nullptr ? compressToBase64(s->getSampleMap()->getValueTree()) : juce::String();
}

juce::String ScriptingApi::Sampler::getAudioWaveformContentAsBase64(const juce::var& presetObj) const
{
    auto* s = samplerCall();

    if (s == nullptr)
        return {};

    // Reads data as the reference to an audio file and the two range values as sample positions.
    // Properties that are missing become an empty text and 0.
    const auto data = presetObj.getProperty("data", "").toString();
    const auto rangeStart = VarKind::toInt64(presetObj.getProperty("rangeStart", 0));
    const auto rangeEnd = VarKind::toInt64(presetObj.getProperty("rangeEnd", 0));

    juce::Array<juce::var> list;

    if (data.isNotEmpty())
    {
        const PoolReference r(s->getMainController(), data, FileHandlerBase::AudioFiles);
        // objectOf returns an object even for an invalid tree, so getDynamicObject below does not
        // give null.
        auto sample = sampler_api_cpp::objectOf(s->createSampleTreeFromFile(r.getFile()));

        // 0 counts as not given. A range of 0 to 48000 sets just SampleEnd and leaves the start as
        // the file's tree has it.
        if (rangeStart != 0)
            sample.getDynamicObject()->setProperty("SampleStart", rangeStart);
        if (rangeEnd != 0)
            sample.getDynamicObject()->setProperty("SampleEnd", rangeEnd);

        list.add(sample);
    }

    // Without data the list is empty, and the result is the text of a map without samples rather
    // than an empty text.
    return compressToBase64(convertJSONListToValueTree(juce::var(list)));
}

juce::var ScriptingApi::Sampler::parseSampleFile(const juce::var& sampleFile) const
{
    auto* s = samplerCall();

    if (s == nullptr)
        return juce::var::undefined();

    bool valid = false;
    const auto f = sampler_api_cpp::fileOf(sampleFile, valid);

    // Input of the wrong form is reported and gives an empty value.
    if (!valid)
    {
        report("not a valid file input");
        return {};
    }

    const auto tree = s->createSampleTreeFromFile(f);
    // A file that yields no sample tree gives undefined and no message, so a script can test for
    // that case.
    return tree.isValid() ? sampler_api_cpp::objectOf(tree) : juce::var::undefined();
}

// The outcome is told by the return value: a text on failure and an empty value once the map has
// been handed over. The file is parsed during the call, and only the loading is left to the job.
juce::var ScriptingApi::Sampler::loadSfzFile(const juce::var& sfzFile)
{
    auto* s = samplerFor("loadSfzFile");
    bool valid = false;
    const auto f = sampler_api_cpp::fileOf(sfzFile, valid);

    // A missing sampler, an unusable argument and a file that does not exist share this answer.
    if (s == nullptr || !valid || !f.existsAsFile())
        return "Unknown error";

    juce::ValueTree tree("samplemap");
    // Marks the start of the parsing, whose duration is given back to the script further down.
    const auto start = juce::Time::getMillisecondCounter();

    try
    {
        SfzImporter importer(f);
        tree = importer.importSfzFile(tree);
    }
    catch (const SfzImporter::SfzParsingError& e)
    {
        // A parsing error becomes the returned text. It leaves before voices are stopped, so the
        // loaded map keeps playing.
        return e.getErrorMessage();
    }

    if (auto* jp = dynamic_cast<JavascriptProcessor*>(getScriptProcessor()))
        if (auto* e = jp->getScriptEngine())
            e->extendDeadline(static_cast<int>(juce::Time::getMillisecondCounter() - start));

    // A file that parses but has no samples is turned away here, so it does not replace the
    // current map with an empty one.
    if (tree.getNumChildren() == 0)
        return "No sample content";

    tree.setProperty("ID", "CustomSFZ", nullptr);

    s->killAllVoicesAndCall(
        [tree](Processor* p)
        {
            if (auto* sm = sampler_api_cpp::asSampler(p))
            {
                sm->getSampleMap()->load(tree);
                // Comes after the load, so that the refresh works on the new sounds.
                sm->refreshRRMap();
            }

            return SafeFunctionCall::done;
        },
        true);

    return {};
}

juce::var ScriptingApi::Sampler::loadSampleForAnalysis(int indexInSelection) const
{
    // An index outside the selection gives undefined without a report; only a missing sampler is
    // reported.
    if (samplerFor("loadSampleForAnalysis") == nullptr || !juce::isPositiveAndBelow(indexInSelection, selection.size()))
        return juce::var::undefined();

    return ScriptingObjects::ScriptingSamplerSound::readAllPositions(*selection[indexInSelection]);
}

//==============================================================================
// attributes and switches

int ScriptingApi::Sampler::getNumAttributes() const
{
    auto* s = samplerFor("getNumAttributes");
    return s != nullptr ? s->getNumAttributes() : 0;
}

juce::var ScriptingApi::Sampler::getAttribute(int index) const
{
    auto* s = samplerFor("getAttribute");

    // An index out of range gives an empty value, so a script can tell it from an attribute that
    // is 0.
    if (s == nullptr || !juce::isPositiveAndBelow(index, s->getNumAttributes()))
        return {};

    return s->getAttribute(index);
}

juce::String ScriptingApi::Sampler::getAttributeId(int index) const
{
    auto* s = samplerFor("getAttributeId");

    if (s == nullptr || !juce::isPositiveAndBelow(index, s->getNumAttributes()))
        return {};

    // The index is checked above. The result is the text that getAttributeIndex takes to get back
    // to a number.
    return s->getParameterId(index).toString();
}

int ScriptingApi::Sampler::getAttributeIndex(const juce::String& id) const
{
    auto* s = samplerFor("getAttributeIndex");

    // An empty text has to be caught first, because a juce::Identifier must not be built from one.
    if (s == nullptr || id.isEmpty())
        return -1;

    return s->getParameterIndex(juce::Identifier(id));
}

void ScriptingApi::Sampler::setAttribute(int index, float newValue)
{
    if (auto* s = samplerFor("setAttribute"))
        s->setAttribute(index, newValue, dispatch::DispatchType::sendNotification);
}

bool ScriptingApi::Sampler::isNoteNumberMapped(int noteNumber) const
{
    auto* s = samplerFor("isNoteNumberMapped");
    // A missing sampler answers false, the same as a note without a sample.
    return s != nullptr && s->isNoteNumberMapped(noteNumber);
}

void ScriptingApi::Sampler::setUseStaticMatrix(bool shouldUseStaticMatrix)
{
    if (auto* s = samplerFor("setUseStaticMatrix"))
        s->setUseStaticMatrix(shouldUseStaticMatrix);
}

void ScriptingApi::Sampler::setSortByRRGroup(bool shouldSort)
{
    if (auto* s = samplerFor("setSortByRRGroup"))
        s->setSortByRRGroup(shouldSort);
}

//==============================================================================
// playback options

void ScriptingApi::Sampler::setTimestretchRatio(double newRatio)
{
    if (auto* s = samplerCall())
        s->setTimestretchRatio(newRatio);
}

juce::var ScriptingApi::Sampler::getTimestretchOptions() const
{
    auto* s = samplerCall();
    return s != nullptr ? s->getTimestretchOptions().toJSON() : juce::var::undefined();
}

void ScriptingApi::Sampler::setTimestretchOptions(const juce::var& newOptions)
{
    if (auto* s = samplerCall())
    {
        // Starts from a default object and not from the sampler's current options, so a value that
        // fromJSON leaves alone takes its default. To change a single option, a script should read
        // the options, edit them and pass the whole object back.
        ModulatorSampler::TimestretchOptions o;
        o.fromJSON(newOptions);
        s->setTimestretchOptions(o);
    }
}

juce::var ScriptingApi::Sampler::getReleaseStartOptions() const
{
    auto* s = samplerCall();
    // These options belong to the sample map, while the timestretch options belong to the sampler
    // itself.
    return s != nullptr ? s->getSampleMap()->getReleaseStartOptions()->toJSON() : juce::var();
}

void ScriptingApi::Sampler::setReleaseStartOptions(const juce::var& newOptions)
{
    if (auto* s = samplerCall())
        s->getSampleMap()->setReleaseStartOptions(SampleMap::ReleaseStartOptions::fromJSON(newOptions));
}

} // namespace runa
