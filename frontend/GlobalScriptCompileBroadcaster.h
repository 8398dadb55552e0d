#pragma once

#include "frontend/ExternalScriptFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <utility>
#include <vector>

namespace runa
{

class JavascriptProcessor;
class ScriptComponentEditBroadcaster;
class WebViewData;

/** Told after any script of the module tree has compiled. */
class GlobalScriptCompileListener
{
public:
    virtual ~GlobalScriptCompileListener();

    virtual void scriptCompiled(JavascriptProcessor* processor) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(GlobalScriptCompileListener)
};

/** What every script processor of the module tree shares: the listeners told
    after a compilation, the external files scripts include, the embedded
    interface scripts, the current script look-and-feel and the global
    routing manager, the DSP libraries scripts loaded, and the script
    settings. A base of the main controller.

    Listener lists, the file registry and the embedded scripts have no lock
    of their own: compile messages arrive on the thread that compiled.
*/
class GlobalScriptCompileBroadcaster
{
public:
    GlobalScriptCompileBroadcaster();
    virtual ~GlobalScriptCompileBroadcaster();

    //==========================================================================
    /** Adds a weak reference to the priority or the plain list, once per list. */
    void addScriptListener(GlobalScriptCompileListener* listener, bool isPriority = false);

    /** Removes every entry of the listener from both lists. */
    void removeScriptListener(GlobalScriptCompileListener* listener);

    /** While recompiling is enabled: the priority listeners, then the others,
        each told scriptCompiled(); entries of gone listeners are dropped. */
    void sendScriptCompileMessage(JavascriptProcessor* processor);

    void setRecompileEnabled(bool shouldBeEnabled) noexcept { recompileEnabled = shouldBeEnabled; }
    bool isRecompileEnabled() const noexcept { return recompileEnabled; }

    void setCompileProgressEnabled(bool shouldBeEnabled) noexcept { compileProgressEnabled = shouldBeEnabled; }
    bool isCompileProgressEnabled() const noexcept { return compileProgressEnabled; }

    /** The "CompileTimeout" setting (5.0 when unset), at least 2.0 seconds. */
    double getCompileTimeout() const;

    /** The "EnableCallstack" setting (off when unset). */
    bool isCallstackEnabled() const;

    /** Gives every script processor of the master chain the current
        "EnableCallstack" setting. */
    void applyCallstackSetting();

    /** Gives every script processor of the master chain this call-stack
        setting. */
    void applyCallstackSetting(bool enabled);

    //==========================================================================
    // Embedded interface scripts.

    /** The "ExternalScripts" tree: "Script" children with "FileName" and
        "Content". */
    void setExternalScriptData(const juce::ValueTree& data) { externalScriptData = data; }
    const juce::ValueTree& getExternalScriptData() const noexcept { return externalScriptData; }

    /** The "Content" of the first embedded script whose "FileName" (with "/"
        as separator) equals the name, "{DEVICE}" standing for the current
        device type; empty when there is none. */
    juce::String getEmbeddedScriptContent(const juce::String& fileName) const;

    //==========================================================================
    // External script files.

    /** The entry of the file; with create a new entry is appended when there
        is none, otherwise null. */
    ExternalScriptFile::Ptr getExternalScriptFile(const juce::File& file, bool create);
    ExternalScriptFile::Ptr getExternalScriptFile(int index) const { return externalScriptFiles[index]; }
    int getNumExternalScriptFiles() const noexcept { return externalScriptFiles.size(); }
    void clearExternalScriptFiles() { externalScriptFiles.clear(); }

    /** Writes every file-based entry's document to its file; embedded
        entries are skipped. Only where script files are edited: while file
        writing is off (always in the plug-in) nothing is written. */
    void saveExternalScriptFiles();

    /** Off at first; only an authoring build switches it on. */
    void setScriptFileWritingEnabled(bool shouldBeEnabled) noexcept { scriptFileWritingEnabled = shouldBeEnabled; }

    /** Appends each file that a script processor watches and that files does
        not hold yet, with the processor's ID in processorIds. */
    void collectWatchedFiles(juce::Array<juce::File>& files, juce::StringArray& processorIds);

    //==========================================================================
    juce::ReferenceCountedObject* getCurrentScriptLookAndFeel() const noexcept
    {
        return currentScriptLookAndFeel.get();
    }

    /** Setting the object already held does nothing. */
    virtual void setCurrentScriptLookAndFeel(juce::ReferenceCountedObject* newLookAndFeel);

    juce::ReferenceCountedObject* getGlobalRoutingManager() const noexcept { return globalRoutingManager.get(); }
    void setGlobalRoutingManager(juce::ReferenceCountedObject* newManager);

    /** The edit selection of the script components. */
    ScriptComponentEditBroadcaster* getScriptComponentEditBroadcaster() noexcept { return editBroadcaster.get(); }

    //==========================================================================
    // Web views.

    /** The root directory given to web views made from now on. */
    void setWebViewRoot(const juce::File& root) { webViewRoot = root; }
    const juce::File& getWebViewRoot() const noexcept { return webViewRoot; }

    /** The data of the id; made with the current root when there is none. */
    WebViewData* getOrCreateWebView(const juce::Identifier& id);

    juce::Array<juce::Identifier> getAllWebViewIds() const;

    /** Replaces every web view with one per child of the tree (by its "ID"),
        each restored from its child. */
    void restoreWebViewResources(const juce::ValueTree& v);

    /** An empty "WebViewResources" tree; the web views' data is not exported. */
    juce::ValueTree exportWebViewResources();

    void clearWebViewResources();

    int getNumScriptListeners(bool priority) const noexcept
    {
        return priority ? priorityListeners.size() : listeners.size();
    }

    /** A value of the global settings tree ("CompileTimeout",
        "EnableCallstack", "EnableAutosave" ...); undefined when the owner
        keeps no settings. */
    virtual juce::var getGlobalSetting(const juce::Identifier& id) const;

private:
    using ListenerList = juce::Array<juce::WeakReference<GlobalScriptCompileListener>>;

    static void callListeners(ListenerList& list, JavascriptProcessor* processor);

    using WebViewEntry = std::pair<juce::ReferenceCountedObjectPtr<WebViewData>, juce::Identifier>;

    juce::File webViewRoot;
    std::vector<WebViewEntry> webViews;
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> currentScriptLookAndFeel;
    std::unique_ptr<ScriptComponentEditBroadcaster> editBroadcaster;
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> globalRoutingManager;
    bool compileProgressEnabled = false;
    bool recompileEnabled = true;
    bool scriptFileWritingEnabled = false;
    juce::ValueTree externalScriptData;

    // a library loader without a processor: the DSP libraries scripts loaded
    // stay registered across compiles
    juce::DynamicObject::Ptr libraryLoader;

    juce::ReferenceCountedArray<ExternalScriptFile> externalScriptFiles;
    ListenerList priorityListeners;
    ListenerList listeners;

    JUCE_DECLARE_NON_COPYABLE(GlobalScriptCompileBroadcaster)
};

} // namespace runa
