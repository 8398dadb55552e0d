#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace runa
{

class DspBaseObject;
class Processor;

/** A library of DSP modules that scripts load by name ("Libraries.load")
    and create modules from ("createModule"). Static libraries are compiled
    in; dynamic ones are library files in the "dll" folder of the
    application data folder.

    Its constructor publishes "createModule", "getModuleList" and
    "getErrorCode" as script methods.
*/
class DspFactory : public juce::DynamicObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<DspFactory>;

    DspFactory();
    ~DspFactory() override;

    /** The library name scripts load it by. */
    virtual juce::Identifier getId() const = 0;

    /** The script handle of a new module, or undefined when the module
        cannot be made (the reason is not reported). */
    virtual juce::var createModule(const juce::String& name);

    /** A bare module, or null. */
    virtual DspBaseObject* createDspObject(const juce::String& name) = 0;

    /** Deletes a module that createDspObject() made; null is ignored. */
    virtual void destroyDspObject(DspBaseObject* object) = 0;

    /** The names of the modules, as an array of texts. */
    virtual juce::var getModuleList() = 0;

    /** The load state: 0 for static libraries. */
    virtual juce::var getErrorCode() { return 0; }

    /** Releases a dynamic library's file; nothing for static libraries. */
    virtual void unloadToRecompile() {}

    /** The processor of the script that loaded it last; null when none did
        or it is gone (the library outlives the scripts that share it). */
    Processor* getProcessor() const noexcept;
    void setProcessor(Processor* p) noexcept;

    class Handler;
    class LibraryLoader;

private:
    juce::WeakReference<Processor> processor;

    JUCE_DECLARE_NON_COPYABLE(DspFactory)
};

/** A library whose modules are compiled into the program: a table of names
    and creators that registerModules() fills once. */
class StaticDspFactory : public DspFactory
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<StaticDspFactory>;
    using Creator = std::function<DspBaseObject*()>;

    ~StaticDspFactory() override;

    /** Fills the module table. */
    virtual void registerModules() = 0;

    /** Appends one entry to the module table. */
    void addModuleType(const juce::Identifier& name, Creator creator);

    /** The first entry whose name matches exactly (case-sensitive). */
    DspBaseObject* createDspObject(const juce::String& name) override;
    void destroyDspObject(DspBaseObject* object) override;
    juce::var getModuleList() override;

private:
    juce::Array<juce::Identifier> names;
    std::vector<Creator> creators;
};

/** The framework's built-in static library "core" of twelve modules. */
class RunaCoreDspFactory : public StaticDspFactory
{
public:
    juce::Identifier getId() const override;
    void registerModules() override;
};

/** A library file "<name>_x64.dll" in the "dll" folder of the application
    data folder. Only the file's functions "initialise", "createDspObject",
    "destroyDspObject" and "getModuleList" are used. The status codes are
    also properties of the object, for scripts to compare with. */
class DynamicDspFactory : public DspFactory
{
public:
    enum Status
    {
        LoadingSuccessful = 0,
        Uninitialised,
        MissingLibrary,
        NoValidLibrary,
        NoVersionMatch
    };

    /** Opens the library file at once. */
    DynamicDspFactory(const juce::String& name, const juce::String& initialisationText);
    ~DynamicDspFactory() override;

    /** The library name; the null identifier for an empty one. */
    juce::Identifier getId() const override
    {
        return libraryName.isEmpty() ? juce::Identifier() : juce::Identifier(libraryName);
    }

    /** Fails with a script error while the library is unloaded for a recompile. */
    juce::var createModule(const juce::String& name) override;

    DspBaseObject* createDspObject(const juce::String& name) override;
    void destroyDspObject(DspBaseObject* object) override;

    /** Undefined without a library file; a script error when the file has
        no "getModuleList". */
    juce::var getModuleList() override;

    juce::var getErrorCode() override { return status; }

    /** Frees the file once; reloadAfterRecompile() opens it again. */
    void unloadToRecompile() override;
    void reloadAfterRecompile();

    /** Frees the file and forgets the library object. */
    void closeLibrary();

    /** The folder library files are loaded from. */
    static juce::File getLibraryFolder();

private:
    void openLibraryFile();
    int runLibraryInitialise();
    void* getFunction(const char* name) const;

    int unloadedForRecompile = 0;
    int status = MissingLibrary;
    juce::String libraryName;
    juce::String initialisationText;
    std::unique_ptr<juce::DynamicLibrary> library;
};

/** The libraries of the process, shared by every loader: created by the
    first loader (which runs the static libraries' registration) and
    destroyed with the last, dynamic libraries first. */
class DspFactory::Handler
{
public:
    using Registration = void (*)(Handler*);

    ~Handler();

    /** The shared handler, made (and registered) when it does not exist. */
    static std::shared_ptr<Handler> getShared();

    /** The function that adds the static libraries of the project; without
        one the handler registers the framework's core library. Set before
        the first loader is made. */
    static void setStaticRegistration(Registration f) noexcept;

    /** Appends the factory; a null pointer is ignored. */
    void addStaticFactory(StaticDspFactory::Ptr factory);

    int getNumStaticFactories() const noexcept { return staticFactories.size(); }
    StaticDspFactory* getStaticFactory(int index) const noexcept { return staticFactories[index].get(); }

    /** A static library of that name, else a dynamic one already loaded,
        else a new dynamic library (its initialisation text is only used
        when it is created). */
    DspFactory* findOrLoadFactory(const juce::String& name, const juce::String& initialisationText);

    void collectStaticLibraryNames(juce::StringArray& names) const;
    void collectDynamicLibraryNames(juce::StringArray& names) const;

    Handler();

private:
    juce::ReferenceCountedArray<StaticDspFactory> staticFactories;
    juce::ReferenceCountedArray<DspFactory> dynamicFactories;

    JUCE_DECLARE_NON_COPYABLE(Handler)
};

/** The script object "Libraries": "load" (name, initialisation text) and
    "list". Without a processor it only keeps the shared handler alive. */
class DspFactory::LibraryLoader : public juce::DynamicObject
{
public:
    explicit LibraryLoader(Processor* p);
    ~LibraryLoader() override;

    juce::var load(const juce::String& name, const juce::String& initialisationText);
    juce::String list() const;

private:
    std::shared_ptr<Handler> handler;
    Processor* processor = nullptr;
};

} // namespace runa
