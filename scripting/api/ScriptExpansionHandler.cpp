#include "scripting/api/ScriptExpansionHandler.h"

#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "resources/files/FrontendHandler.h"
#include "scripting/api/ScriptExpansionReference.h"
#include "scripting/api/ScriptFile.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

namespace script_expansion_handler_cpp
{
using H = ScriptExpansionHandler;

struct Wrapper
{
    static H& self(ApiClass* o) { return *static_cast<H*>(o); }
    static juce::var none() { return juce::var::undefined(); }

    static juce::var setErrorFunction(ApiClass* o, juce::var f)
    {
        self(o).setErrorFunction(f);
        return none();
    }

    static juce::var setErrorMessage(ApiClass* o, juce::var m)
    {
        self(o).setErrorMessage(m.toString());
        return none();
    }

    static juce::var getExpansionList(ApiClass* o) { return self(o).getExpansionList(); }
    static juce::var getExpansion(ApiClass* o, juce::var name) { return self(o).getExpansion(name.toString()); }

    static juce::var setExpansionCallback(ApiClass* o, juce::var f)
    {
        self(o).setExpansionCallback(f);
        return none();
    }

    static juce::var setCurrentExpansion(ApiClass* o, juce::var name) { return self(o).setCurrentExpansion(name); }

    static juce::var setInstallFullDynamics(ApiClass* o, juce::var b)
    {
        self(o).setInstallFullDynamics(static_cast<bool>(b));
        return none();
    }

    static juce::var refreshExpansions(ApiClass* o) { return self(o).refreshExpansions(); }

    static juce::var installExpansionFromPackage(ApiClass* o, juce::var package, juce::var samples)
    {
        return self(o).installExpansionFromPackage(package, samples);
    }

    static juce::var setAllowedExpansionTypes(ApiClass* o, juce::var list)
    {
        self(o).setAllowedExpansionTypes(list);
        return none();
    }

    static juce::var getCurrentExpansion(ApiClass* o) { return self(o).getCurrentExpansion(); }

    static juce::var setInstallCallback(ApiClass* o, juce::var f)
    {
        self(o).setInstallCallback(f);
        return none();
    }

    static juce::var getExpansionForInstallPackage(ApiClass* o, juce::var package)
    {
        return self(o).getExpansionForInstallPackage(package);
    }
};

const juce::File* fileOf(const juce::var& v)
{
    auto* f = dynamic_cast<ScriptingObjects::ScriptFile*>(v.getObject());
    return f != nullptr ? &f->getFile() : nullptr;
}
} // namespace script_expansion_handler_cpp

//==============================================================================
ScriptExpansionHandler::InstallState::InstallState(ScriptExpansionHandler& parent) : owner(parent)
{
    if (auto* h = owner.getHandler())
        h->addListener(this);
}

ScriptExpansionHandler::InstallState::~InstallState()
{
    stopTimer();

    if (auto* h = owner.getHandler())
        h->removeListener(this);
}

juce::var ScriptExpansionHandler::InstallState::createStateObject() const
{
    auto* p = owner.getScriptProcessor();
    auto* mc = owner.ControlledObject::getMainController();
    auto* obj = new juce::DynamicObject();
    juce::var result(obj);

    obj->setProperty("Status", status.load());
    obj->setProperty("Progress", mc != nullptr ? mc->getSampleManager().getLoadingProgress() : 0.0);
    obj->setProperty("TotalProgress", mc != nullptr ? mc->getExpansionHandler().getInstallProgress() : 0.0);
    obj->setProperty("SourceFile", juce::var(new ScriptingObjects::ScriptFile(p, sourceFile)));
    obj->setProperty("TargetFolder", juce::var(new ScriptingObjects::ScriptFile(p, targetFolder)));
    obj->setProperty("SampleFolder", juce::var(new ScriptingObjects::ScriptFile(p, sampleFolder)));
    obj->setProperty("Expansion", owner.createReference(installedExpansion));
    return result;
}

void ScriptExpansionHandler::InstallState::callOwner()
{
    if (owner.installCallback)
        owner.installCallback.callWithValue(createStateObject());
}

void ScriptExpansionHandler::InstallState::installStarted(const juce::File& target, const juce::File& package,
                                                          const juce::File& samples)
{
    {
        const ReadWriteSpinLock::ScopedWriteLock sl(stateLock);
        targetFolder = target;
        sourceFile = package;
        sampleFolder = samples;
        installedExpansion = nullptr;
        status = 0;
        callOwner();
    }

    startTimer(300);
}

void ScriptExpansionHandler::InstallState::timerCallback()
{
    const ReadWriteSpinLock::ScopedTryReadLock sl(stateLock);

    if (!sl.isLocked() || status.load() == 2)
        return;

    status = 1;
    callOwner();
}

void ScriptExpansionHandler::InstallState::installFinished(Expansion* e)
{
    const ReadWriteSpinLock::ScopedWriteLock sl(stateLock);
    stopTimer();
    status = 2;

    if (e != nullptr && e->getRootFolder() == targetFolder)
        installedExpansion = e;

    callOwner();
}

//==============================================================================
ScriptExpansionHandler::ScriptExpansionHandler(ProcessorWithScriptingContent* p)
    : ConstScriptingObject(p, 2), ControlledObject(p != nullptr ? p->getMainController() : nullptr),
      errorCallback(p, this, juce::var(), 2), loadCallback(p, this, juce::var(), 1),
      installCallback(p, this, juce::var(), 1)
{
    using W = script_expansion_handler_cpp::Wrapper;

    addConstant(Expansion::getExpansionTypeName(Expansion::FileBased), Expansion::FileBased);
    addConstant(Expansion::getExpansionTypeName(Expansion::Intermediate), Expansion::Intermediate);

    addFunction(RUNA_API_NAME("setErrorFunction"), W::setErrorFunction);
    addFunction(RUNA_API_NAME("setErrorMessage"), W::setErrorMessage);
    addFunction(RUNA_API_NAME("getExpansionList"), W::getExpansionList);
    addFunction(RUNA_API_NAME("getExpansion"), W::getExpansion);
    addFunction(RUNA_API_NAME("setExpansionCallback"), W::setExpansionCallback);
    addFunction(RUNA_API_NAME("setCurrentExpansion"), W::setCurrentExpansion);
    addFunction(RUNA_API_NAME("setInstallFullDynamics"), W::setInstallFullDynamics);
    addFunction(RUNA_API_NAME("refreshExpansions"), W::refreshExpansions);
    addFunction(RUNA_API_NAME("installExpansionFromPackage"), W::installExpansionFromPackage);
    addFunction(RUNA_API_NAME("setAllowedExpansionTypes"), W::setAllowedExpansionTypes);
    addFunction(RUNA_API_NAME("getCurrentExpansion"), W::getCurrentExpansion);
    addFunction(RUNA_API_NAME("setInstallCallback"), W::setInstallCallback);
    addFunction(RUNA_API_NAME("getExpansionForInstallPackage"), W::getExpansionForInstallPackage);

    if (auto* h = getHandler())
        h->addListener(this);
}

ScriptExpansionHandler::~ScriptExpansionHandler()
{
    if (auto* h = getHandler())
        h->removeListener(this);

    masterReference.clear();
    installState.reset();
}

ExpansionHandler* ScriptExpansionHandler::getHandler() const
{
    // the script's handle changes the manager from const queries' callers too
    auto* mc = const_cast<ScriptExpansionHandler*>(this)->getMainController();
    return mc != nullptr ? &mc->getExpansionHandler() : nullptr;
}

juce::var ScriptExpansionHandler::createReference(Expansion* e) const
{
    if (e == nullptr)
        return {};

    return juce::var(new ScriptExpansionReference(getScriptProcessor(), e));
}

void ScriptExpansionHandler::setErrorFunction(const juce::var& f)
{
    if (WeakCallbackHolder(getScriptProcessor(), f, 1))
    {
        errorCallback = WeakCallbackHolder(getScriptProcessor(), this, f, 1);
        errorCallback.retainFunction();
    }

    errorCallback.setHighPriority(true);
}

void ScriptExpansionHandler::setErrorMessage(const juce::String& errorMessage)
{
    logMessage(errorMessage, false);
}

juce::var ScriptExpansionHandler::getExpansionList() const
{
    juce::Array<juce::var> list;

    if (auto* h = getHandler())
        for (int i = 0; i < h->getNumExpansions(); ++i)
            list.add(createReference(h->getExpansion(i)));

    return list;
}

juce::var ScriptExpansionHandler::getExpansion(const juce::String& name) const
{
    auto* h = getHandler();
    return h != nullptr ? createReference(h->getExpansionFromName(name)) : juce::var();
}

void ScriptExpansionHandler::setExpansionCallback(const juce::var& f)
{
    if (WeakCallbackHolder(getScriptProcessor(), f, 1))
    {
        loadCallback = WeakCallbackHolder(getScriptProcessor(), this, f, 1);
        loadCallback.retainFunction();
        loadCallback.registerCallSource(this, "onExpansionLoad");
        loadCallback.setThisObject(this);
    }

    loadCallback.setHighPriority(true);
}

bool ScriptExpansionHandler::setCurrentExpansion(const juce::var& expansionName)
{
    auto* h = getHandler();

    if (h == nullptr)
        return false;

    if (expansionName.isString())
        return h->setCurrentExpansion(expansionName.toString());

    if (auto* ref = dynamic_cast<ScriptExpansionReference*>(expansionName.getObject()))
    {
        auto* e = ref->getExpansion();
        return e != nullptr && h->setCurrentExpansion(e->getProperty("Name"));
    }

    reportObjectError(this, "can't find expansion");
    return false;
}

void ScriptExpansionHandler::setInstallFullDynamics(bool shouldInstallFullDynamics)
{
    if (auto* h = getHandler())
        h->setInstallFullDynamics(shouldInstallFullDynamics);
}

bool ScriptExpansionHandler::refreshExpansions()
{
    auto* h = getHandler();
    return h != nullptr && h->scanExpansionFolder();
}

bool ScriptExpansionHandler::installExpansionFromPackage(const juce::var& packageFile, const juce::var& sampleDirectory)
{
    using namespace script_expansion_handler_cpp;

    auto* h = getHandler();
    const auto* package = fileOf(packageFile);

    if (h == nullptr || package == nullptr)
    {
        reportObjectError(this, "argument is not a file");
        return false;
    }

    juce::File sampleFolder;

    if (sampleDirectory.isInt() || sampleDirectory.isInt64())
    {
        const int which = VarKind::toInt(sampleDirectory);

        if (which == 1)
            sampleFolder = h->getExpansionFolder();
        else if (which == 2)
            sampleFolder =
                getMainController()->getSampleManager().getProjectHandler().getSubDirectory(FileHandlerBase::Samples);
    }
    else if (const auto* f = fileOf(sampleDirectory))
        sampleFolder = *f;

    if (!sampleFolder.isDirectory())
        reportObjectError(this, "The sample directory does not exist");

    if (installCallback)
    {
        installState.reset();
        installState = std::make_unique<InstallState>(*this);
    }

    return h->installExpansionFromPackage(*package, sampleFolder);
}

void ScriptExpansionHandler::setAllowedExpansionTypes(const juce::var& typeList)
{
    const auto* list = typeList.getArray();

    if (list == nullptr)
    {
        reportObjectError(this, "Argument must be an array");
        return;
    }

    juce::Array<int> types;

    for (const auto& t : *list)
        types.add(VarKind::toInt(t));

    if (auto* h = getHandler())
        h->setAllowedExpansionTypes(types);
}

juce::var ScriptExpansionHandler::getCurrentExpansion() const
{
    auto* h = getHandler();
    return h != nullptr ? createReference(h->getCurrentExpansion()) : juce::var();
}

void ScriptExpansionHandler::setInstallCallback(const juce::var& f)
{
    if (!WeakCallbackHolder(getScriptProcessor(), f, 1))
        return;

    installCallback = WeakCallbackHolder(getScriptProcessor(), this, f, 1);
    installCallback.retainFunction();
    installCallback.registerCallSource(this, "onExpansionInstall");
    installCallback.setThisObject(this);
}

juce::var ScriptExpansionHandler::getExpansionForInstallPackage(const juce::var& packageFile)
{
    const auto* package = script_expansion_handler_cpp::fileOf(packageFile);
    auto* h = getHandler();

    if (package == nullptr || h == nullptr)
    {
        reportObjectError(this, "getExpansionForInstallPackage requires a file as parameter");
        return {};
    }

    const auto target = h->getTargetFolderForPackage(*package);

    if (target == juce::File())
        logMessage("Can't read metadata of package", false);

    auto* e = target != juce::File() ? h->getExpansionForRootFolder(target) : nullptr;

    if (e != nullptr && e->getExpansionType() != Expansion::FileBased)
        return createReference(e);

    return {};
}

void ScriptExpansionHandler::expansionListChanged(Expansion* currentExpansion)
{
    currentExpansionChanged(currentExpansion);
}

void ScriptExpansionHandler::currentExpansionChanged(Expansion* currentExpansion)
{
    if (loadCallback)
        loadCallback.callWithValue(createReference(currentExpansion));
}

void ScriptExpansionHandler::logMessage(const juce::String& message, bool isCritical)
{
    if (errorCallback)
    {
        const juce::var args[2] = {juce::var(message), juce::var(isCritical)};
        errorCallback.call(args, 2);
    }
}

} // namespace runa
