/*
 * Loads a VST 3 module with dlopen and drives its plug-in through the raw interfaces, with small
 * host-side objects answering the plug-in's calls. The order is enter on the module, then create,
 * prepare and process on an instance, and back through unprepare, destroy and leave. An instance
 * gets its factory and class id from the entered module, so it has to be destroyed before the
 * module is left. State passes between component and controller as bytes in a memory stream, while
 * parameter changes reach the processor as queues of one point.
 */
#include "tests/plugin/RawPluginModule.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

namespace runa::plugintest
{

using namespace Steinberg;

tresult PLUGIN_API RawHostApplication::getName(Vst::String128 name)
{
    const char text[] = "Raw Stress Host";
    // The zero fill supplies the terminator, since the copy leaves out the literal's own: 15
    // characters are copied and the 113 zeros after them end the name.
    std::fill(name, name + 128, Vst::TChar(0));
    std::copy(text, text + sizeof(text) - 1, name);
    return kResultOk;
}

// Makes no host-side objects: a plug-in that asks for a message or an attribute list gets a null
// pointer and kResultFalse.
tresult PLUGIN_API RawHostApplication::createInstance(TUID, TUID, void** object)
{
    *object = nullptr;
    return kResultFalse;
}

// The handler's callbacks share one count and drop their arguments, so the count tells how often
// the plug-in called back, but not with which call or parameter.
tresult PLUGIN_API RawComponentHandler::beginEdit(Vst::ParamID)
{
    ++calls;
    return kResultOk;
}

tresult PLUGIN_API RawComponentHandler::performEdit(Vst::ParamID, Vst::ParamValue)
{
    ++calls;
    return kResultOk;
}

tresult PLUGIN_API RawComponentHandler::endEdit(Vst::ParamID)
{
    ++calls;
    return kResultOk;
}

// Accepts the request but restarts nothing and ignores the flags.
tresult PLUGIN_API RawComponentHandler::restartComponent(int32)
{
    ++calls;
    return kResultOk;
}

// A short read still succeeds, so the caller learns of the end from numRead: with 10 bytes and the
// offset at 8, a request for 4 copies 2. A negative request, or an offset past the end, copies
// nothing and leaves the offset alone.
tresult PLUGIN_API RawMemoryStream::read(void* buffer, int32 numBytes, int32* numRead)
{
    const auto available = std::max<int64>(0, static_cast<int64>(bytes.size()) - offset);
    const auto n = static_cast<int32>(std::min<int64>(std::max<int32>(0, numBytes), available));

    if (n > 0)
        std::memcpy(buffer, bytes.data() + offset, static_cast<size_t>(n));

    offset += n;

    if (numRead != nullptr)
        *numRead = n;

    return kResultOk;
}

tresult PLUGIN_API RawMemoryStream::write(void* buffer, int32 numBytes, int32* numWritten)
{
    if (numBytes < 0)
        return kInvalidArgument;

    // Writing overwrites from the offset and grows the stream just as far as needed: 4 bytes
    // written at offset 6 of 8 replace two bytes and add two. Bytes beyond the written range are
    // kept.
    const auto end = static_cast<size_t>(offset) + static_cast<size_t>(numBytes);

    if (end > bytes.size())
        bytes.resize(end);

    if (numBytes > 0)
        std::memcpy(bytes.data() + offset, buffer, static_cast<size_t>(numBytes));

    offset += numBytes;

    if (numWritten != nullptr)
        *numWritten = numBytes;

    return kResultOk;
}

tresult PLUGIN_API RawMemoryStream::seek(int64 position, int32 mode, int64* result)
{
    // A mode other than current or end counts from the start. With 10 bytes, -4 from the end gives
    // offset 6. Positions past the end are allowed: a read there yields nothing, and a write fills
    // the gap with zeros.
    const int64 base = mode == kIBSeekCur ? offset : mode == kIBSeekEnd ? static_cast<int64>(bytes.size()) : 0;

    // A refused seek leaves both the offset and result untouched.
    if (base + position < 0)
        return kInvalidArgument;

    offset = base + position;

    if (result != nullptr)
        *result = offset;

    return kResultOk;
}

tresult PLUGIN_API RawMemoryStream::tell(int64* position)
{
    if (position == nullptr)
        return kInvalidArgument;

    *position = offset;
    return kResultOk;
}

// Each queue holds a single point at sample offset 0, so a change applies from the start of its
// block.
tresult PLUGIN_API RawParameterChanges::Queue::getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& pointValue)
{
    if (index != 0)
        return kInvalidArgument;

    sampleOffset = 0;
    pointValue = value;
    return kResultOk;
}

tresult PLUGIN_API RawParameterChanges::Queue::addPoint(int32, Vst::ParamValue, int32& index)
{
    index = -1;
    return kResultFalse;
}

Vst::IParamValueQueue* PLUGIN_API RawParameterChanges::getParameterData(int32 index)
{
    return index >= 0 && index < used ? &queues[static_cast<size_t>(index)] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API RawParameterChanges::addParameterData(const Vst::ParamID&, int32& index)
{
    index = -1;
    return nullptr;
}

// Takes the next unused queue and returns false once they are used up, dropping the change. Ids
// are not merged: adding the same id twice fills two queues.
bool RawParameterChanges::add(Vst::ParamID id, double value) noexcept
{
    if (used >= static_cast<int>(queues.size()))
        return false;

    auto& queue = queues[static_cast<size_t>(used++)];
    queue.id = id;
    queue.value = value;
    return true;
}

// Sums the references to the list itself and to its queues, including unused ones, because a
// plug-in could keep a queue after letting go of the list.
int RawParameterChanges::heldByPlugin() const noexcept
{
    int held = HostObject::heldByPlugin();

    for (const auto& queue : queues)
        held += queue.heldByPlugin();

    return held;
}

RawPluginModule::~RawPluginModule()
{
    leave();
}

bool RawPluginModule::enter(FUnknown* hostContext, std::string& error)
{
    using Entry = bool (*)(void*);
    using GetFactory = IPluginFactory* (*)();

    // A second call while entered succeeds at once and does not look at the new hostContext.
    if (factory != nullptr)
        return true;

    // RTLD_NOW makes a missing symbol fail here, with a text from dlerror, rather than at some
    // later call into the module.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        error = dlerror();
        return false;
    }

    auto entry = reinterpret_cast<Entry>(dlsym(handle, "ModuleEntry"));
    auto getFactory = reinterpret_cast<GetFactory>(dlsym(handle, "GetPluginFactory"));

    if (entry == nullptr || getFactory == nullptr || !entry(handle))
    {
        error = "the module's entry failed";
        // ModuleExit is not run here, because no ModuleEntry has succeeded that it would have to
        // balance.
        dlclose(handle);
        handle = nullptr;
        return false;
    }

    factory = getFactory();

    if (factory == nullptr)
    {
        error = "the module has no factory";
        // The entry has succeeded by now, so leave() is used to run ModuleExit; it skips the
        // release, as factory is null.
        leave();
        return false;
    }

    // The host context is optional: a factory without IPluginFactory3 is used without one.
    IPluginFactory3* third = nullptr;

    if (factory->queryInterface(IPluginFactory3::iid, reinterpret_cast<void**>(&third)) == kResultOk &&
        third != nullptr)
    {
        third->setHostContext(hostContext);
        third->release();
    }

    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo info{};

        if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
        {
            // The first audio effect class wins; later ones in the same module are not considered.
            std::memcpy(componentClass, info.cid, sizeof(TUID));
            return true;
        }
    }

    error = "the factory has no audio effect";
    leave();
    return false;
}

// Returns what ModuleExit reported, and false when the module is not loaded. The factory goes
// first because its code lives in the library that dlclose may unmap.
bool RawPluginModule::leave()
{
    if (handle == nullptr)
        return false;

    if (factory != nullptr)
    {
        factory->release();
        factory = nullptr;
    }

    using Exit = bool (*)();
    auto exit = reinterpret_cast<Exit>(dlsym(handle, "ModuleExit"));
    const bool left = exit != nullptr && exit();
    dlclose(handle);
    handle = nullptr;
    return left;
}

namespace
{
std::string titleText(const Vst::String128 title)
{
    std::string text;

    // Titles are UTF-16, and units from 128 up become '?', so findParameter can match just the
    // ASCII form. The bound of 128 also stops a title without a terminator.
    for (int i = 0; i < 128 && title[i] != 0; ++i)
        text += title[i] < 128 ? static_cast<char>(title[i]) : '?';

    return text;
}
} // namespace

bool RawPluginInstance::create(RawPluginModule& module, RawHostApplication& host, RawComponentHandler& handler,
                               std::string& error)
{
    // Clears a previous instance, so that the interface pointers filled in below start out null.
    destroy();
    auto* factory = module.getFactory();

    if (factory == nullptr)
    {
        error = "the module is not entered";
        return false;
    }

    void* object = nullptr;

    if (factory->createInstance(module.getComponentClass(), Vst::IComponent::iid, &object) != kResultOk ||
        object == nullptr)
    {
        error = "the factory made no component";
        return false;
    }

    component = static_cast<Vst::IComponent*>(object);

    if (component->initialize(static_cast<Vst::IHostApplication*>(&host)) != kResultOk ||
        component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor)) != kResultOk)
    {
        error = "the component did not start";
        destroy();
        return false;
    }

    // The controller is a separate object whose class the component names; a component that names
    // none makes create fail.
    TUID controllerClass{};

    if (component->getControllerClassId(controllerClass) != kResultOk ||
        factory->createInstance(controllerClass, Vst::IEditController::iid, &object) != kResultOk || object == nullptr)
    {
        error = "the factory made no controller";
        destroy();
        return false;
    }

    controller = static_cast<Vst::IEditController*>(object);

    if (controller->initialize(static_cast<Vst::IHostApplication*>(&host)) != kResultOk)
    {
        error = "the controller did not start";
        destroy();
        return false;
    }

    // Connection points are optional, so the results are not checked; the two halves are joined
    // when both offer one.
    component->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&componentPoint));
    controller->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&controllerPoint));

    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->connect(controllerPoint);
        controllerPoint->connect(componentPoint);
    }

    controller->setComponentHandler(&handler);

    // the controller starts from the component's state, as hosts do
    RawMemoryStream state;

    if (component->getState(&state) == kResultOk)
    {
        // getState left the offset behind the written bytes, so the controller would read nothing
        // without this.
        state.rewind();
        controller->setComponentState(&state);
    }

    parameters.clear();

    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info{};

        if (controller->getParameterInfo(i, info) != kResultOk)
            continue;

        // Keeps just parameters that can be automated and leaves out bypass.
        if ((info.flags & Vst::ParameterInfo::kCanAutomate) == 0 || (info.flags & Vst::ParameterInfo::kIsBypass) != 0)
            continue;

        parameters.push_back({info.id, titleText(info.title), info.stepCount});
    }

    return true;
}

bool RawPluginInstance::prepare(double sampleRate, int maximumBlockSize, bool offline, std::string& error)
{
    if (processor == nullptr)
    {
        error = "no instance";
        return false;
    }

    // An active component must be stopped before its buses and processing set-up may change.
    unprepare();
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;

    if (processor->setBusArrangements(&stereo, 1, &stereo, 1) != kResultTrue)
    {
        error = "the plug-in refused stereo in and out";
        return false;
    }

    Vst::ProcessSetup setup{offline ? Vst::kOffline : Vst::kRealtime, Vst::kSample32, maximumBlockSize, sampleRate};

    if (processor->setupProcessing(setup) != kResultOk)
    {
        error = "the plug-in refused the processing set-up";
        return false;
    }

    component->activateBus(Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus(Vst::kAudio, Vst::kOutput, 0, true);

    if (component->setActive(true) != kResultOk)
    {
        error = "the plug-in did not activate";
        return false;
    }

    processor->setProcessing(true);
    // Each prepare starts the song position at zero again, with a fixed 120 bpm in 4/4.
    context = {};
    context.sampleRate = sampleRate;
    context.tempo = 120.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid |
                    Vst::ProcessContext::kTimeSigValid | Vst::ProcessContext::kProjectTimeMusicValid;
    rate = sampleRate;
    offlineMode = offline;
    prepared = true;
    return true;
}

void RawPluginInstance::unprepare()
{
    if (!prepared)
        return;

    processor->setProcessing(false);
    component->setActive(false);
    prepared = false;
}

void RawPluginInstance::process(float* const* channels, int numSamples, RawParameterChanges* changes)
{
    if (!prepared)
        return;

    Vst::AudioBusBuffers input{}, output{};
    input.numChannels = output.numChannels = 2;
    // Input and output share the same buffers, so the plug-in works in place and overwrites the
    // caller's audio.
    input.channelBuffers32 = output.channelBuffers32 = const_cast<float**>(channels);

    Vst::ProcessData data{};
    data.processMode = offlineMode ? Vst::kOffline : Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;

    // Null channels give a call with no samples and no buses, which delivers parameter changes
    // without audio and leaves the song position where it is.
    if (channels != nullptr)
    {
        data.numSamples = numSamples;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &input;
        data.outputs = &output;
    }

    data.inputParameterChanges = changes;
    outputChanges.clear();
    data.outputParameterChanges = &outputChanges;
    data.processContext = &context;
    processor->process(data);

    context.projectTimeSamples += data.numSamples;
    // Position in quarter notes: 48000 samples at 48000 Hz are one second, which at 120 bpm gives
    // 2.0.
    context.projectTimeMusic = static_cast<double>(context.projectTimeSamples) / rate * context.tempo / 60.0;
}

bool RawPluginInstance::saveState(RawMemoryStream& stream)
{
    // Emptying the stream first keeps the tail of a longer, older state from surviving behind a
    // shorter one.
    stream.bytes.clear();
    stream.rewind();
    return component != nullptr && component->getState(&stream) == kResultOk;
}

bool RawPluginInstance::restoreState(RawMemoryStream& stream)
{
    if (component == nullptr)
        return false;

    stream.rewind();
    const bool restored = component->setState(&stream) == kResultOk;
    // The component's reading moved the offset, so the stream is rewound for the controller, which
    // gets the state even if the component refused it.
    stream.rewind();
    controller->setComponentState(&stream);
    return restored;
}

// Tells the controller alone; the processor hears of a value through the changes given to
// process().
void RawPluginInstance::setControllerValue(Vst::ParamID id, double value)
{
    if (controller != nullptr)
        controller->setParamNormalized(id, value);
}

// Matches the whole title and returns the first hit. The pointer goes into the parameter list, so
// the next create() or destroy() invalidates it.
const RawPluginInstance::Parameter* RawPluginInstance::findParameter(const std::string& title) const
{
    for (const auto& parameter : parameters)
        if (parameter.title == title)
            return &parameter;

    return nullptr;
}

// Undoes create() in reverse and checks each pointer, so it also cleans up a half-built instance
// and may be called twice. Disconnecting comes before the points are released, as each side is
// handed the other's pointer.
void RawPluginInstance::destroy()
{
    unprepare();

    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->disconnect(controllerPoint);
        controllerPoint->disconnect(componentPoint);
    }

    for (auto** point : {&componentPoint, &controllerPoint})
        if (*point != nullptr)
        {
            (*point)->release();
            *point = nullptr;
        }

    if (controller != nullptr)
    {
        // The handler is detached before terminate, so the controller no longer holds it while
        // shutting down.
        controller->setComponentHandler(nullptr);
        controller->terminate();
        controller->release();
        controller = nullptr;
    }

    if (processor != nullptr)
    {
        processor->release();
        processor = nullptr;
    }

    if (component != nullptr)
    {
        component->terminate();
        component->release();
        component = nullptr;
    }

    parameters.clear();
}

} // namespace runa::plugintest
