#include "scripting/objects/DspFactory.h"

#include "core/platform/Platform.h"
#include "modules/core/Processor.h"
#include "modules/dsp/AdditiveSynthesiser.h"
#include "modules/dsp/Allpass.h"
#include "modules/dsp/Biquad.h"
#include "modules/dsp/Delay.h"
#include "modules/dsp/GlitchCreator.h"
#include "modules/dsp/MidSideEncoder.h"
#include "modules/dsp/NoiseGenerator.h"
#include "modules/dsp/PeakMeter.h"
#include "modules/dsp/SignalSmoother.h"
#include "modules/dsp/SineGenerator.h"
#include "modules/dsp/SmoothedGainer.h"
#include "modules/dsp/StereoWidener.h"
#include "resources/files/FrontendHandler.h"
#include "scripting/objects/DspInstance.h"

#include <mutex>

namespace runa
{

namespace dsp_factory_cpp_helpers
{
using Args = juce::var::NativeFunctionArgs;

juce::var argument(const Args& a, int index)
{
    return index < a.numArguments ? a.arguments[index] : juce::var();
}

template <class ObjectType, class Function>
juce::var::NativeFunction method(Function f)
{
    return [f](const Args& a) -> juce::var
    {
        if (auto* o = dynamic_cast<ObjectType*>(a.thisObject.getObject()))
            return f(*o, a);

        return {};
    };
}

template <class ModuleType>
DspBaseObject* create()
{
    return new (std::nothrow) ModuleType();
}

void registerCoreLibrary(DspFactory::Handler* handler)
{
    StaticDspFactory::Ptr core = new RunaCoreDspFactory();
    core->registerModules();
    handler->addStaticFactory(core);
}

struct SharedHandler
{
    juce::SpinLock lock;
    std::weak_ptr<DspFactory::Handler> handler;
    DspFactory::Handler::Registration registration = nullptr;
};

SharedHandler& getSharedHandler()
{
    static SharedHandler s;
    return s;
}
} // namespace dsp_factory_cpp_helpers

//==============================================================================
DspFactory::DspFactory()
{
    using namespace dsp_factory_cpp_helpers;

    setMethod("createModule", method<DspFactory>([](DspFactory& f, const Args& a)
                                                 { return f.createModule(argument(a, 0).toString()); }));
    setMethod("getModuleList", method<DspFactory>([](DspFactory& f, const Args&) { return f.getModuleList(); }));
    setMethod("getErrorCode", method<DspFactory>([](DspFactory& f, const Args&) { return f.getErrorCode(); }));
}

DspFactory::~DspFactory() = default;

Processor* DspFactory::getProcessor() const noexcept
{
    return processor.get();
}

void DspFactory::setProcessor(Processor* p) noexcept
{
    processor = p;
}

juce::var DspFactory::createModule(const juce::String& name)
{
    DspInstance::Ptr instance = new DspInstance(this, name);
    instance->attachToProcessor(processor.get());

    if (juce::Identifier::isValidIdentifier(name))
        instance->setLoggingId(name);

    try
    {
        instance->createModuleAndApi();
    }
    catch (const juce::String&)
    {
        return {};
    }

    return juce::var(instance.get());
}

//==============================================================================
StaticDspFactory::~StaticDspFactory() = default;

void StaticDspFactory::addModuleType(const juce::Identifier& name, Creator creator)
{
    names.add(name);
    creators.push_back(std::move(creator));
}

DspBaseObject* StaticDspFactory::createDspObject(const juce::String& name)
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].toString() == name)
            return creators[static_cast<size_t>(i)] != nullptr ? creators[static_cast<size_t>(i)]() : nullptr;

    return nullptr;
}

void StaticDspFactory::destroyDspObject(DspBaseObject* object)
{
    delete object;
}

juce::var StaticDspFactory::getModuleList()
{
    juce::Array<juce::var> list;

    for (const auto& n : names)
        list.add(n.toString());

    return list;
}

//==============================================================================
juce::Identifier RunaCoreDspFactory::getId() const
{
    static const juce::Identifier id("core");
    return id;
}

void RunaCoreDspFactory::registerModules()
{
    using namespace dsp_factory_cpp_helpers;
    using namespace ScriptingDsp;

    // the names are made once and shared by every core library
    static const juce::Identifier ids[] = {"delay",      "smoother",       "smoothed_gainer", "stereo",
                                           "sine",       "noise",          "allpass",         "ms_encoder",
                                           "peak_meter", "additive_synth", "glitch_creator",  "biquad"};

    const Creator table[] = {
        create<Delay>,         create<SignalSmoother>,      create<SmoothedGainer>, create<StereoWidener>,
        create<SineGenerator>, create<NoiseGenerator>,      create<Allpass>,        create<MidSideEncoder>,
        create<PeakMeter>,     create<AdditiveSynthesiser>, create<GlitchCreator>,  create<Biquad>};

    for (size_t i = 0; i < std::size(ids); ++i)
        addModuleType(ids[i], table[i]);
}

//==============================================================================
DynamicDspFactory::DynamicDspFactory(const juce::String& name, const juce::String& text)
    : libraryName(name), initialisationText(text)
{
    using namespace dsp_factory_cpp_helpers;

    setMethod("createModule", method<DynamicDspFactory>([](DynamicDspFactory& f, const Args& a)
                                                        { return f.createModule(argument(a, 0).toString()); }));
    setMethod("unloadToRecompile", method<DynamicDspFactory>(
                                       [](DynamicDspFactory& f, const Args&)
                                       {
                                           f.unloadToRecompile();
                                           return juce::var();
                                       }));
    setMethod("reloadAfterRecompile", method<DynamicDspFactory>(
                                          [](DynamicDspFactory& f, const Args&)
                                          {
                                              f.reloadAfterRecompile();
                                              return juce::var();
                                          }));

    setProperty("LoadingSuccessful", LoadingSuccessful);
    setProperty("Uninitialised", Uninitialised);
    setProperty("MissingLibrary", MissingLibrary);
    setProperty("NoValidLibrary", NoValidLibrary);
    setProperty("NoVersionMatch", NoVersionMatch);

    openLibraryFile();
}

DynamicDspFactory::~DynamicDspFactory()
{
    closeLibrary();
}

juce::File DynamicDspFactory::getLibraryFolder()
{
    return FrontendHandler::getAppDataDirectory().getChildFile("dll");
}

void DynamicDspFactory::openLibraryFile()
{
    const auto folder = getLibraryFolder();

    // the name comes from a script: it may only name a file of that folder
    if (!folder.isDirectory() || !Platform::isPlainFileName(libraryName + "_x64.dll"))
    {
        status = MissingLibrary;
        return;
    }

    const auto file = folder.getChildFile(libraryName + "_x64.dll");

    if (!file.existsAsFile())
    {
        status = MissingLibrary;
        return;
    }

    auto newLibrary = std::make_unique<juce::DynamicLibrary>();
    closeLibrary();
    library = std::move(newLibrary);
    library->open(file.getFullPathName());
    status = runLibraryInitialise();
}

void* DynamicDspFactory::getFunction(const char* name) const
{
    return library != nullptr && library->getNativeHandle() != nullptr ? library->getFunction(name) : nullptr;
}

int DynamicDspFactory::runLibraryInitialise()
{
    if (library == nullptr)
        return MissingLibrary;

    using Initialise = int (*)(const char*);
    auto* initialise = reinterpret_cast<Initialise>(getFunction("initialise"));

    if (initialise == nullptr)
        return NoValidLibrary;

    unloadedForRecompile = 0;
    return initialise(initialisationText.toRawUTF8());
}

juce::var DynamicDspFactory::createModule(const juce::String& name)
{
    if (unloadedForRecompile != 0)
        throw juce::String("Can't load modules for \"unloaded for recompile\" Libraries");

    return DspFactory::createModule(name);
}

DspBaseObject* DynamicDspFactory::createDspObject(const juce::String& name)
{
    using Create = DspBaseObject* (*)(const char*);

    if (auto* f = reinterpret_cast<Create>(getFunction("createDspObject")))
        return f(name.toRawUTF8());

    return nullptr;
}

void DynamicDspFactory::destroyDspObject(DspBaseObject* object)
{
    using Destroy = void (*)(DspBaseObject*);

    if (object == nullptr)
        return;

    if (auto* f = reinterpret_cast<Destroy>(getFunction("destroyDspObject")))
        f(object);
}

juce::var DynamicDspFactory::getModuleList()
{
    if (library == nullptr)
        return {};

    using GetList = const juce::StringArray* (*)();
    auto* f = reinterpret_cast<GetList>(getFunction("getModuleList"));

    if (f == nullptr)
        throw juce::String("getModuleList not implemented in Dynamic Library " + libraryName);

    juce::Array<juce::var> list;

    if (const auto* names = f())
        for (const auto& n : *names)
            list.add(n);

    return list;
}

void DynamicDspFactory::unloadToRecompile()
{
    if (unloadedForRecompile != 0)
        return;

    if (library != nullptr)
        library->close();

    unloadedForRecompile = 1;
}

void DynamicDspFactory::reloadAfterRecompile()
{
    if (unloadedForRecompile != 1)
        return;

    unloadedForRecompile = 0;
    openLibraryFile();
}

void DynamicDspFactory::closeLibrary()
{
    if (library != nullptr)
        library->close();

    library.reset();
}

//==============================================================================
DspFactory::Handler::Handler() = default;

DspFactory::Handler::~Handler()
{
    dynamicFactories.clear();
    staticFactories.clear();
}

std::shared_ptr<DspFactory::Handler> DspFactory::Handler::getShared()
{
    auto& s = dsp_factory_cpp_helpers::getSharedHandler();
    const juce::SpinLock::ScopedLockType sl(s.lock);

    if (auto existing = s.handler.lock())
        return existing;

    auto created = std::make_shared<Handler>();
    (s.registration != nullptr ? s.registration : dsp_factory_cpp_helpers::registerCoreLibrary)(created.get());
    s.handler = created;
    return created;
}

void DspFactory::Handler::setStaticRegistration(Registration f) noexcept
{
    auto& s = dsp_factory_cpp_helpers::getSharedHandler();
    const juce::SpinLock::ScopedLockType sl(s.lock);
    s.registration = f;
}

void DspFactory::Handler::addStaticFactory(StaticDspFactory::Ptr factory)
{
    if (factory != nullptr)
        staticFactories.add(factory);
}

DspFactory* DspFactory::Handler::findOrLoadFactory(const juce::String& name, const juce::String& initialisationText)
{
    for (auto* f : staticFactories)
        if (f->getId().toString() == name)
            return f;

    for (auto* f : dynamicFactories)
        if (f->getId().toString() == name)
            return f;

    // an empty name too: a library without a file (status MissingLibrary)
    return dynamicFactories.add(new DynamicDspFactory(name, initialisationText));
}

void DspFactory::Handler::collectStaticLibraryNames(juce::StringArray& names) const
{
    for (auto* f : staticFactories)
        names.add(f->getId().toString());
}

void DspFactory::Handler::collectDynamicLibraryNames(juce::StringArray& names) const
{
    for (auto* f : dynamicFactories)
        names.add(f->getId().toString());
}

//==============================================================================
DspFactory::LibraryLoader::LibraryLoader(Processor* p) : handler(Handler::getShared()), processor(p)
{
    using namespace dsp_factory_cpp_helpers;

    if (processor == nullptr)
        return;

    setMethod("load", method<LibraryLoader>([](LibraryLoader& l, const Args& a)
                                            { return l.load(argument(a, 0).toString(), argument(a, 1).toString()); }));
    setMethod("list", method<LibraryLoader>([](LibraryLoader& l, const Args&) { return juce::var(l.list()); }));
}

DspFactory::LibraryLoader::~LibraryLoader() = default;

juce::var DspFactory::LibraryLoader::load(const juce::String& name, const juce::String& initialisationText)
{
    auto* f = handler->findOrLoadFactory(name, initialisationText);
    f->setProcessor(processor);
    return juce::var(f);
}

juce::String DspFactory::LibraryLoader::list() const
{
    juce::StringArray staticNames, dynamicNames;
    handler->collectStaticLibraryNames(staticNames);
    handler->collectDynamicLibraryNames(dynamicNames);

    return "Available static libraries: \n" + staticNames.joinIntoString("\n") +
           "\nAvailable dynamic libraries: " + "\n" + dynamicNames.joinIntoString("\n");
}

} // namespace runa
