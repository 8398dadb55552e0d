#include "tests/plugin/PluginTestSupport.h"
#include "tools/PluginHost.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <iterator>
#include <set>
#include <string>
#include <thread>

namespace runa::plugintest
{
namespace
{

juce::File builtModule()
{
    const auto bundle = PluginHost::getBuiltBundle();
    return bundle.getChildFile("Contents/x86_64-linux").getChildFile(bundle.getFileNameWithoutExtension() + ".so");
}

template <typename T>
bool readAt(const juce::MemoryBlock& file, std::uint64_t offset, T& value)
{
    if (offset > file.getSize() || file.getSize() - offset < sizeof(T))
        return false;

    std::memcpy(&value, static_cast<const char*>(file.getData()) + offset, sizeof(T));
    return true;
}

/** The names of the symbols a shared object defines for others to bind to
    (its dynamic symbols that are defined and not local), or of those it
    takes from other objects (undefined). Empty with an error when the file
    is not a 64-bit ELF object. */
std::set<std::string> dynamicSymbols(const juce::File& path, bool defined, juce::String& error)
{
    juce::MemoryBlock file;
    Elf64_Ehdr header{};

    if (!path.loadFileAsData(file) || !readAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64)
    {
        error = "not a 64-bit ELF object: " + path.getFullPathName();
        return {};
    }

    std::set<std::string> names;

    for (int s = 0; s < header.e_shnum; ++s)
    {
        Elf64_Shdr table{}, strings{};

        if (!readAt(file, header.e_shoff + std::uint64_t(s) * header.e_shentsize, table) || table.sh_type != SHT_DYNSYM)
            continue;

        if (!readAt(file, header.e_shoff + std::uint64_t(table.sh_link) * header.e_shentsize, strings) ||
            table.sh_entsize != sizeof(Elf64_Sym))
        {
            error = "a broken dynamic symbol table";
            return {};
        }

        for (std::uint64_t i = 1; i < table.sh_size / sizeof(Elf64_Sym); ++i)
        {
            Elf64_Sym symbol{};

            if (!readAt(file, table.sh_offset + i * sizeof(Elf64_Sym), symbol) || symbol.st_name >= strings.sh_size)
            {
                error = "a broken dynamic symbol";
                return {};
            }

            if ((symbol.st_shndx == SHN_UNDEF) == defined || ELF64_ST_BIND(symbol.st_info) == STB_LOCAL)
                continue;

            const auto* name = static_cast<const char*>(file.getData()) + strings.sh_offset + symbol.st_name;
            names.insert(std::string(name, strnlen(name, strings.sh_size - symbol.st_name)));
        }
    }

    return names;
}

// A host binds to the VST3 entry points only; anything else the module
// exports is looked up against every library of the host at each load.
TEST(PluginModule, ExportsOnlyTheVst3EntryPoints)
{
    juce::String error;
    const auto names = dynamicSymbols(builtModule(), true, error);

    ASSERT_TRUE(error.isEmpty()) << error;
    EXPECT_EQ(names, (std::set<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit"}));
}

// The module allocates and frees with the process's allocator, so whatever
// memory passes between it and the host is freed by the one that made it;
// and it registers no static destructor with the C library, since those
// would run at the process's exit while its threads and the host's late
// teardown still use what they destroy.
TEST(PluginModule, SharesTheProcesssAllocatorAndRegistersNoExitHandler)
{
    juce::String error;
    const auto taken = dynamicSymbols(builtModule(), false, error);
    ASSERT_TRUE(error.isEmpty()) << error;

    for (const auto* name : {"malloc", "free", "realloc", "_Znwm", "_ZdlPv"})
        EXPECT_EQ(taken.count(name), 1u) << name << " is not taken from the process";

    for (const auto* name : {"__cxa_atexit", "atexit", "at_quick_exit", "__cxa_at_quick_exit"})
        EXPECT_EQ(taken.count(name), 0u) << name;
}

// Hosts close the module when its last instance goes and open it again for
// the next one; it stays mapped in between, so nothing a closed instance left
// behind (threads, callbacks) outlives the code it runs.
TEST(PluginModule, StaysLoadedOnceOpenedAndFindsItsEntryPoints)
{
    const auto path = builtModule().getFullPathName();
    void* handle = dlopen(path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();

    for (const auto* entry : {"GetPluginFactory", "ModuleEntry", "ModuleExit"})
        EXPECT_NE(dlsym(handle, entry), nullptr) << entry;

    dlclose(handle);

    void* again = dlopen(path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    EXPECT_NE(again, nullptr) << "the module was unloaded";

    if (again != nullptr)
        dlclose(again);
}

// JUCE's window system in the module opens these and closes them with the
// module's last instance; a host that makes a scan's instance and then the
// real one would load and relocate them twice.
TEST(PluginModule, WindowSystemLibrariesOutliveTheLastInstance)
{
    const char* const libraries[] = {"libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXrender.so.1",
                                     "libXrandr.so.2"};
    const auto loaded = [](const char* name)
    {
        void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);

        if (handle != nullptr)
            dlclose(handle);

        return handle != nullptr;
    };

    for (const auto* name : libraries)
        if (loaded(name))
            GTEST_SKIP() << name << " is loaded by this process already";

    {
        PluginHost host;
        juce::String error;
        ASSERT_TRUE(host.load(PluginHost::getBuiltBundle(), error)) << error;
        host.unload();
    }

    for (const auto* name : libraries)
        EXPECT_TRUE(loaded(name)) << name;
}

/** Waits up to five seconds for a thread started since before to take the
    given name (a thread names itself once it runs). */
void waitForNamedThread(const std::set<int>& before, const juce::String& name)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);

    for (;;)
    {
        std::set<int> started;
        const auto now = threadIds();
        std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                            std::inserter(started, started.begin()));

        if (!threadsNamed(started, name).empty() || std::chrono::steady_clock::now() > deadline)
            return;

        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

/** The module as a VST3 host drives it: entered, instances made from its
    factory and released, left. */
struct RawModule
{
    using Factory = Steinberg::IPluginFactory* (*)();
    using Entry = bool (*)(void*);
    using Exit = bool (*)();

    explicit RawModule(void* h)
        : handle(h), factory(reinterpret_cast<Factory>(dlsym(h, "GetPluginFactory"))),
          entry(reinterpret_cast<Entry>(dlsym(h, "ModuleEntry"))), exit(reinterpret_cast<Exit>(dlsym(h, "ModuleExit")))
    {
    }

    bool enter() { return factory != nullptr && entry != nullptr && exit != nullptr && entry(handle); }

    /** Makes the audio component and releases it; whether it was made. */
    bool makeAndReleaseAnInstance()
    {
        auto* f = factory();

        if (f == nullptr)
            return false;

        bool made = false;

        for (Steinberg::int32 i = 0; i < f->countClasses() && !made; ++i)
        {
            Steinberg::PClassInfo info{};
            void* object = nullptr;

            if (f->getClassInfo(i, &info) == Steinberg::kResultOk &&
                std::strcmp(info.category, kVstAudioEffectClass) == 0 &&
                f->createInstance(info.cid, Steinberg::Vst::IComponent::iid, &object) == Steinberg::kResultOk)
            {
                static_cast<Steinberg::Vst::IComponent*>(object)->release();
                made = true;
            }
        }

        f->release();
        return made;
    }

    void* handle;
    Factory factory;
    Entry entry;
    Exit exit;
};

// A host scans the plug-in with an instance of its own and then makes the
// real one: JUCE's message thread (and with it the window system and the
// timer thread) stays from the first instance until the host leaves the
// module, which tears it down; a module entered again sets JUCE up anew.
TEST(PluginModule, KeepsJuceSetUpBetweenInstancesUntilTheHostLeaves)
{
    const auto path = builtModule().getFullPathName();
    void* loadedAlready = dlopen(path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);

    if (loadedAlready != nullptr)
    {
        dlclose(loadedAlready);
        GTEST_SKIP() << "the module is loaded by this process already";
    }

    void* handle = dlopen(path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    RawModule module(handle);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto before = threadIds();
        ASSERT_TRUE(module.enter());
        ASSERT_TRUE(module.makeAndReleaseAnInstance());

        // JUCE's message and timer threads stay (a sanitizer may add one of
        // its own); the instance's own have ended
        waitForNamedThread(before, "JUCE Timer");
        std::set<int> started;
        const auto after = threadIds();
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                            std::inserter(started, started.begin()));
        const auto timers = threadsNamed(started, "JUCE Timer");
        EXPECT_EQ(timers.size(), 1u) << "JUCE was torn down with the first instance";

        ASSERT_TRUE(module.makeAndReleaseAnInstance());
        EXPECT_EQ(threadIds(), after) << "the second instance set JUCE up anew";

        EXPECT_TRUE(module.exit());
        const auto left = stillRunning(started);
        EXPECT_GE(started.size() - left.size(), 2u) << "JUCE's threads outlived the module's exit";
        EXPECT_TRUE(threadsNamed(left, "JUCE Timer").empty()) << "the timer thread outlived the module's exit";
    }

    dlclose(handle);
}

} // namespace
} // namespace runa::plugintest
