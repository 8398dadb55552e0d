/*
 * Keeps the state that the script processors of one controller share and passes the news of a
 * compilation on to listeners. Listeners are held weakly, while script files and web views are
 * counted references that live here until cleared. Settings and the processor tree are reached by
 * casting this object to the class that derives from it, so those calls fall back to defaults or
 * empty results when the object is not of that class.
 */
#include "frontend/GlobalScriptCompileBroadcaster.h"

#include "core/util/WeakListenerList.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/files/FrontendHandler.h"
#include "resources/settings/GlobalSettingManager.h"
#include "scripting/objects/DspFactory.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/ScriptComponentEditBroadcaster.h"
#include "ui/data/WebViewData.h"

namespace runa
{

namespace globalscriptcompile_detail
{
/** The script processors of the controller's master chain, listed under the
    iterator lock. */
juce::Array<JavascriptProcessor*> collectScriptProcessors(GlobalScriptCompileBroadcaster& b)
{
    // The pointers are plain and own nothing, so the list is for immediate use while the
    // processors exist.
    juce::Array<JavascriptProcessor*> result;

    auto* mc = dynamic_cast<MainController*>(&b);

    if (mc == nullptr || mc->getMainSynthChain() == nullptr)
        return result;

    ProcessorIterator<JavascriptProcessor> iter(mc->getMainSynthChain());

    while (auto* jp = iter.getNextProcessor())
        result.add(jp);

    return result;
}
} // namespace globalscriptcompile_detail

GlobalScriptCompileListener::~GlobalScriptCompileListener()
{
    // Turns every weak reference to this listener null, which is how callListeners() recognises an
    // entry to drop.
    masterReference.clear();
}

GlobalScriptCompileBroadcaster::GlobalScriptCompileBroadcaster()
    : editBroadcaster(std::make_unique<ScriptComponentEditBroadcaster>()),
      libraryLoader(new DspFactory::LibraryLoader(nullptr))
{
}

GlobalScriptCompileBroadcaster::~GlobalScriptCompileBroadcaster()
{
    // The order is explicit because it differs from the one members would be destroyed in: the
    // library loader goes last here, after the script files, look-and-feel, routing manager and
    // web views.
    editBroadcaster.reset();
    externalScriptFiles.clear();
    priorityListeners.clear();
    listeners.clear();
    externalScriptData = {};
    globalRoutingManager = nullptr;
    currentScriptLookAndFeel = nullptr;
    webViews.clear();
    libraryLoader = nullptr;
}

void GlobalScriptCompileBroadcaster::addScriptListener(GlobalScriptCompileListener* listener, bool isPriority)
{
    // The two lists are separate, so a listener added with both flags is told twice for each
    // compilation.
    WeakListenerList::addOnce(isPriority ? priorityListeners : listeners, listener);
}

void GlobalScriptCompileBroadcaster::removeScriptListener(GlobalScriptCompileListener* listener)
{
    for (auto* list : {&priorityListeners, &listeners})
        WeakListenerList::remove(*list, listener);
}

void GlobalScriptCompileBroadcaster::callListeners(ListenerList& list, JavascriptProcessor* processor)
{
    // The index moves on only past a live entry, since a removal shifts the next one into its
    // place. With A, a gone entry and C, A is told at 0, the entry at 1 is removed, and C is told
    // at 1.
    for (int i = 0; i < list.size();)
    {
        if (auto* l = list.getReference(i).get())
        {
            l->scriptCompiled(processor);
            ++i;
        }
        else
        {
            list.remove(i);
        }
    }
}

void GlobalScriptCompileBroadcaster::sendScriptCompileMessage(JavascriptProcessor* processor)
{
    // A message sent while recompiling is off is dropped, not kept for later.
    if (!recompileEnabled)
        return;

    callListeners(priorityListeners, processor);
    callListeners(listeners, processor);
}

juce::var GlobalScriptCompileBroadcaster::getGlobalSetting(const juce::Identifier& id) const
{
    // The plug-in processor is this broadcaster and the settings manager.
    if (auto* gm = dynamic_cast<const GlobalSettingManager*>(this))
        if (auto* settings = gm->getSettingsObject())
            return settings->getSetting(id);

    // A void value means "not set"; the callers below replace it with their own default.
    return {};
}

double GlobalScriptCompileBroadcaster::getCompileTimeout() const
{
    const auto v = getGlobalSetting("CompileTimeout");
    const double seconds = v.isVoid() ? 5.0 : static_cast<double>(v);
    // An unset value gives 5.0, a setting of 0.5 is raised to 2.0, and 12 stays 12.
    return juce::jmax(2.0, seconds);
}

bool GlobalScriptCompileBroadcaster::isCallstackEnabled() const
{
    const auto v = getGlobalSetting("EnableCallstack");
    return !v.isVoid() && static_cast<bool>(v);
}

void GlobalScriptCompileBroadcaster::applyCallstackSetting()
{
    // The setting is read once, so all processors get the same value.
    applyCallstackSetting(isCallstackEnabled());
}

void GlobalScriptCompileBroadcaster::applyCallstackSetting(bool enabled)
{
    for (auto* jp : globalscriptcompile_detail::collectScriptProcessors(*this))
        jp->setCallStackEnabled(enabled);
}

juce::String GlobalScriptCompileBroadcaster::getEmbeddedScriptContent(const juce::String& fileName) const
{
    auto name = fileName;

    if (name.contains("{DEVICE}"))
        name = name.replace("{DEVICE}", JavascriptProcessor::getDeviceTypeName(
                                            static_cast<int>(MainController::getCurrentDeviceType())));

    for (const auto& child : externalScriptData)
    {
        // Only the stored name has its backslashes turned, so the name asked for must use "/": a
        // stored "UI\Main.js" is found as "UI/Main.js". The comparison is case-sensitive, and the
        // first match wins.
        if (child["FileName"].toString().replaceCharacter('\\', '/') == name)
            return child["Content"].toString();
    }

    return {};
}

// Scripts that include the same file share one entry, and with it one document and one error list.
// A caller's pointer keeps its entry alive after the registry is cleared.
ExternalScriptFile::Ptr GlobalScriptCompileBroadcaster::getExternalScriptFile(const juce::File& file, bool create)
{
    for (auto* f : externalScriptFiles)
        if (f->getFile() == file)
            return f;

    if (!create)
        return nullptr;

    ExternalScriptFile::Ptr newFile = new ExternalScriptFile(file);
    externalScriptFiles.add(newFile);
    return newFile;
}

void GlobalScriptCompileBroadcaster::saveExternalScriptFiles()
{
    if (!scriptFileWritingEnabled)
        return;

    for (auto* f : externalScriptFiles)
    {
        // An embedded entry is left out until extractToDisk() has made it file-based.
        if (f->getResourceType() != ExternalScriptFile::EmbeddedInSnippet)
            f->writeDocumentToFile();
    }
}

void GlobalScriptCompileBroadcaster::collectWatchedFiles(juce::Array<juce::File>& files,
                                                         juce::StringArray& processorIds)
{
    for (auto* jp : globalscriptcompile_detail::collectScriptProcessors(*this))
    {
        auto* p = dynamic_cast<Processor*>(jp);

        for (int i = 0; i < jp->getNumWatchedFiles(); ++i)
        {
            auto f = jp->getWatchedFile(i);

            // A file watched by several processors is listed once, under the first that reports
            // it.
            if (f == nullptr || files.contains(f->getFile()))
                continue;

            files.add(f->getFile());
            // An empty ID is added when there is no processor, so that both arrays grow together.
            // An ID can be matched to its file by index only if the arrays passed in had equal
            // lengths.
            processorIds.add(p != nullptr ? p->getId() : juce::String());
        }
    }
}

void GlobalScriptCompileBroadcaster::setCurrentScriptLookAndFeel(juce::ReferenceCountedObject* newLookAndFeel)
{
    if (newLookAndFeel != currentScriptLookAndFeel.get())
        currentScriptLookAndFeel = newLookAndFeel;
}

void GlobalScriptCompileBroadcaster::setGlobalRoutingManager(juce::ReferenceCountedObject* newManager)
{
    if (newManager != globalRoutingManager.get())
        globalRoutingManager = newManager;
}

// The pointer returned is owned by the list. It survives the list growing, but clearing or
// restoring the web views drops the reference that keeps it valid.
WebViewData* GlobalScriptCompileBroadcaster::getOrCreateWebView(const juce::Identifier& id)
{
    for (auto& e : webViews)
        if (e.second == id)
            return e.first.get();

    webViews.emplace_back(new WebViewData(webViewRoot), id);
    return webViews.back().first.get();
}

juce::Array<juce::Identifier> GlobalScriptCompileBroadcaster::getAllWebViewIds() const
{
    juce::Array<juce::Identifier> ids;

    for (const auto& e : webViews)
        ids.add(e.second);

    return ids;
}

void GlobalScriptCompileBroadcaster::restoreWebViewResources(const juce::ValueTree& v)
{
    // The old entries go first, so each ID is made anew with the current root. Two children with
    // the same ID restore into one entry, one after the other.
    webViews.clear();

    for (const auto& child : v)
    {
        const auto id = child["ID"].toString();

        // an identifier cannot be empty
        if (id.isEmpty())
            continue;

        getOrCreateWebView(juce::Identifier(id))->restoreFromValueTree(child);
    }
}

juce::ValueTree GlobalScriptCompileBroadcaster::exportWebViewResources()
{
    juce::ValueTree v("WebViewResources");

    for (const auto& e : webViews)
    {
        // Only a web view whose root is an existing directory causes the export folder to be
        // created, and this happens before any data is exported.
        if (!e.first->getRootDirectory().isDirectory())
            continue;

        if (auto* mc = dynamic_cast<MainController*>(this))
            mc->getSampleManager()
                .getProjectHandler()
                .getRootFolder()
                .getChildFile("Images/exported_webviews/Windows")
                .createDirectory();
    }

    for (const auto& e : webViews)
    {
        auto child = e.first->exportAsValueTree();
        // Each web view becomes one child, in list order, carrying the ID that
        // restoreWebViewResources() looks for.
        child.setProperty("ID", e.second.toString(), nullptr);
        v.appendChild(child, nullptr);
    }

    return v;
}

void GlobalScriptCompileBroadcaster::clearWebViewResources()
{
    webViews.clear();
}

} // namespace runa
