#pragma once

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <array>
#include <atomic>
#include <string>
#include <tuple>
#include <vector>

namespace runa::plugintest
{

/** A host object the plug-in holds references to. The host owns it: release
    never deletes, and heldByPlugin() tells what the plug-in still holds, so
    a host can check that nothing is left before it frees the object. */
template <typename... Interfaces>
class HostObject : public Interfaces...
{
public:
    HostObject() = default;
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;
    virtual ~HostObject() = default;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override
    {
        *object = nullptr;
        ((Steinberg::FUnknownPrivate::iidEqual(iid, Interfaces::iid) && *object == nullptr
              ? (*object = static_cast<Interfaces*>(this), true)
              : false),
         ...);

        if (*object == nullptr && Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid))
            *object = static_cast<Steinberg::FUnknown*>(
                static_cast<std::tuple_element_t<0, std::tuple<Interfaces...>>*>(this));

        if (*object == nullptr)
            return Steinberg::kNoInterface;

        addRef();
        return Steinberg::kResultOk;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return static_cast<Steinberg::uint32>(++references); }
    Steinberg::uint32 PLUGIN_API release() override { return static_cast<Steinberg::uint32>(--references); }

    /** References taken and not given back (the host's own not counted). */
    int heldByPlugin() const noexcept { return references.load() - 1; }

private:
    std::atomic<int> references{1};
};

/** The host application a DAW hands the plug-in: a name, and no messages
    (the toolkit's component and controller connect directly). */
class RawHostApplication final : public HostObject<Steinberg::Vst::IHostApplication>
{
public:
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** object) override;
};

/** Takes the controller's edits and restart requests, on any thread. */
class RawComponentHandler final : public HostObject<Steinberg::Vst::IComponentHandler>
{
public:
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32) override;

    std::atomic<int> calls{0};
};

/** A growable stream in memory, for states. */
class RawMemoryStream final : public HostObject<Steinberg::IBStream>
{
public:
    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numRead) override;
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numWritten) override;
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 position, Steinberg::int32 mode,
                                       Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* position) override;

    void rewind() noexcept { offset = 0; }

    std::vector<char> bytes;

private:
    Steinberg::int64 offset = 0;
};

/** The parameter changes of one block: up to eight parameters, one point each. */
class RawParameterChanges final : public HostObject<Steinberg::Vst::IParameterChanges>
{
public:
    class Queue final : public HostObject<Steinberg::Vst::IParamValueQueue>
    {
    public:
        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return 1; }
        Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                               Steinberg::Vst::ParamValue& pointValue) override;
        Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32, Steinberg::Vst::ParamValue,
                                               Steinberg::int32& index) override;

        Steinberg::Vst::ParamID id = 0;
        Steinberg::Vst::ParamValue value = 0.0;
    };

    Steinberg::int32 PLUGIN_API getParameterCount() override { return used; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    void clear() noexcept { used = 0; }

    /** Adds a change at the block's start; false when the block is full. */
    bool add(Steinberg::Vst::ParamID id, double value) noexcept;

    int heldByPlugin() const noexcept;

private:
    std::array<Queue, 8> queues;
    int used = 0;
};

/** The plug-in module as a host that does not use the toolkit drives it
    (as Ardour does): opened with dlopen, entered, its factory asked for
    instances, left, closed. */
class RawPluginModule
{
public:
    explicit RawPluginModule(std::string modulePath) : path(std::move(modulePath)) {}
    ~RawPluginModule();

    RawPluginModule(const RawPluginModule&) = delete;
    RawPluginModule& operator=(const RawPluginModule&) = delete;

    /** dlopen and ModuleEntry, then the factory, given the host context. */
    bool enter(Steinberg::FUnknown* hostContext, std::string& error);

    /** Releases the factory, ModuleExit and dlclose; true when the module's
        exit reported success. */
    bool leave();

    bool isEntered() const noexcept { return factory != nullptr; }
    Steinberg::IPluginFactory* getFactory() const noexcept { return factory; }
    const Steinberg::TUID& getComponentClass() const noexcept { return componentClass; }

private:
    std::string path;
    void* handle = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::TUID componentClass{};
};

/** One instance of the plug-in: its audio component and its edit controller,
    connected as a DAW connects them. Each call may come from any thread,
    as a DAW's do; process() from one audio thread at a time. */
class RawPluginInstance
{
public:
    struct Parameter
    {
        Steinberg::Vst::ParamID id = 0;
        std::string title;
        int steps = 0;
    };

    RawPluginInstance() = default;
    ~RawPluginInstance() { destroy(); }

    RawPluginInstance(const RawPluginInstance&) = delete;
    RawPluginInstance& operator=(const RawPluginInstance&) = delete;

    bool create(RawPluginModule& module, RawHostApplication& host, RawComponentHandler& handler, std::string& error);

    /** Stereo in and out, the processing set up, active and processing. */
    bool prepare(double sampleRate, int maximumBlockSize, bool offline, std::string& error);

    /** Stops processing and deactivates. */
    void unprepare();

    /** One block of stereo audio in place, with the block's parameter
        changes; without channels, a flush of the changes alone (no buses,
        no samples), as hosts send them while the transport stands. */
    void process(float* const* channels, int numSamples, RawParameterChanges* changes);

    /** The component's state into the stream. */
    bool saveState(RawMemoryStream& stream);

    /** The component's and then the controller's state from the stream. */
    bool restoreState(RawMemoryStream& stream);

    /** A value set on the controller, as a host's editor or automation lane does. */
    void setControllerValue(Steinberg::Vst::ParamID id, double value);

    /** The automatable parameters, not the bypass. */
    const std::vector<Parameter>& getParameters() const noexcept { return parameters; }
    const Parameter* findParameter(const std::string& title) const;

    /** Terminates and releases both halves. */
    void destroy();

    bool isCreated() const noexcept { return component != nullptr; }

private:
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    std::vector<Parameter> parameters;
    Steinberg::Vst::ProcessContext context{};
    RawParameterChanges outputChanges;
    double rate = 48000.0;
    bool prepared = false;
    bool offlineMode = false;
};

} // namespace runa::plugintest
