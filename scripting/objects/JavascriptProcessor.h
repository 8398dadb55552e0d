#pragma once

#include "frontend/ExternalScriptFile.h"
#include "modules/data/ProcessorWithDynamicExternalData.h"
#include "scripting/interpreter/ApiProviderBase.h"
#include "scripting/objects/WeakCallbackHolder.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace runa
{

class MainController;
class Processor;
class ProcessorWithScriptingContent;
class RunaJavascriptEngine;

/** The script side every script-running module shares: the script as an
    ordered list of callback snippets (snippet 0 is "onInit"), its stored
    and external forms, the interface models per device type, the files its
    last compile included and the compile path.

    A compile requested from any thread runs on the script thread with the
    audio silent (as a compile job of the script thread pool), or at once
    when no suspension is needed (while the plug-in is being built); its
    follow-up (watched files, compile listeners) runs on the message thread.

    As the holder of its engine's debug rows it tells its tool components
    that the provider is cleared when a compile starts (on the compiling
    thread) and rebuilt at the end of the follow-up. Its compile lock is the
    script thread pool's draw lock, which every compile holds for writing.

    Its data slots (tables, slider packs, audio files, ...) are made on
    demand; scripts, interface components and the nodes of its networks
    share them. The object counts are saved with the script.
*/
class JavascriptProcessor : public WeakCallbackHolder::CallableObjectManager,
                            public ApiProviderBase::Holder,
                            public ProcessorWithDynamicExternalData
{
public:
    /** A compile's result and the index of the failing snippet, or the
        number of snippets after a success. */
    struct SnippetResult
    {
        juce::Result r = juce::Result::ok();
        int index = 0;
    };

    using ResultFunction = std::function<void(const SnippetResult&)>;

    /** One callback snippet: its text, name and parameters. */
    class SnippetDocument : public juce::CodeDocument
    {
    public:
        /** The parameters are the blank-separated words of the text. */
        SnippetDocument(const juce::Identifier& callbackName, const juce::String& parameters = {});

        /** Active unless the text holds only whitespace or only the template. */
        void updateActiveState();

        /** The template while inactive, else the whole text. */
        juce::String getFunctionText() const;

        bool isEmptySnippet() const noexcept { return !active; }
        const juce::Identifier& getCallbackName() const noexcept { return callbackName; }
        int getParameterCount() const noexcept { return parameters.size(); }
        const juce::String& getEmptyText() const noexcept { return emptyText; }

        /** Replaces the whole text (an ordinary edit). */
        void replaceText(const juce::String& newText);

    private:
        juce::Identifier callbackName;
        juce::StringArray parameters;
        juce::String emptyText;
        bool active = true;
    };

    explicit JavascriptProcessor(MainController* mc);
    virtual ~JavascriptProcessor();

    //==========================================================================
    // What the module type supplies.

    /** Creates and registers the module's script objects for one compile. */
    virtual void registerApiClasses() {}

    virtual SnippetDocument* getSnippet(int index);
    virtual const SnippetDocument* getSnippet(int index) const;
    virtual int getNumSnippets() const { return 0; }

    /** Run after a compile that succeeded. */
    virtual void afterCompile() {}

    /** The compile step, on the thread the compile runs on. */
    virtual SnippetResult compileInternal();

    //==========================================================================
    // Snippets and stored forms.

    /** Appends every snippet's function text, each followed by separator. */
    void joinSnippets(juce::String& target, const juce::String& separator) const;

    /** Cuts the text at the callback headers from the last snippet back;
        false (earlier snippets keep their text) when a header is missing. */
    bool splitIntoSnippets(const juce::String& text);

    /** "Script" (or "{EXTERNAL_SCRIPT}" + the file) and "UIData". */
    void saveScript(juce::ValueTree& v) const;

    /** The reverse; compiles, or defers the compile while the controller
        builds a preset's modules. */
    void restoreScript(const juce::ValueTree& v);

    /** Takes the script from the embedded file of the reference (".cjs"
        decoded first). */
    void connectToFile(const juce::String& reference, bool compileAfterLoad);
    bool isConnectedToFile() const noexcept { return connectedFileReference.isNotEmpty(); }
    const juce::String& getConnectedFileReference() const noexcept { return connectedFileReference; }
    void disconnectFromFile();
    void reloadConnectedFile();

    /** The joined script with includes expanded, compressed (zlib level 9)
        in the memory-block base-64 form. The user is asked whether to strip
        comments and layout first; a suppressed question counts as yes. */
    juce::String exportCompressedScript(bool suppressQuestion) const;

    /** The script token by token without comments or layout: strings in
        double quotes, a blank only where tokens would run together or after
        the keywords that take one, a line feed after every 256th token. A
        text that does not tokenize comes back unchanged. */
    static juce::String stripCommentsAndWhitespace(const juce::String& text);

    /** Splits the decoded text into the snippets; false for a text that
        does not decode (the snippets are left alone) or does not split. */
    bool importCompressedScript(const juce::String& compressedText);

    /** Decodes a compressed script; false for a bad or oversized text. */
    static bool decodeCompressedScript(const juce::String& compressedText, juce::String& script);

    //==========================================================================
    // Compiling.

    /** Starts a recompile; f runs on the message thread with the result. */
    void compileScript(const ResultFunction& f = {});

    RunaJavascriptEngine* getScriptEngine() noexcept { return scriptEngine.get(); }

    /** The engine; null before the first compile. */
    ApiProviderBase* getProviderBase() override;

    /** The controller's code font size; 15 without a controller. */
    int getCodeFontSize() const override;

    /** The script thread pool's draw lock; the holder's own one without a
        controller. */
    ReadWriteSpinLock& getCompileLock() noexcept override;

    /** The engine's time-out setting once a compile has ended (during one it
        is the compile time-out). */
    static constexpr double callbackTimeLimitSeconds = 5.0;

    bool isCompiledOk() const noexcept { return compiledOk; }

    /** The script's inline functions a node can call: those of the root by
        name, then those of namespaces as "Namespace.name"; empty before the
        first compile and while a compile runs. */
    juce::StringArray getListOfCallableFunctions();

    juce::Result getLastResult() const { return lastResult; }
    juce::Result& getLastResultRef() noexcept { return lastResult; }

    /** The joined snippets with every include statement expanded. */
    juce::String getScriptWithIncludesExpanded() const;

    /** Replaces each include statement by the file's expanded text between
        "//{BEGIN}" and "//{END}" markers; a file already in the list gives
        nothing. */
    static juce::String expandIncludes(const juce::String& text, juce::Array<juce::File>& included,
                                       const JavascriptProcessor* p);

    /** The reverse: marked blocks become include statements again; returns
        the files with their texts, nested ones first. */
    static juce::Array<std::pair<juce::File, juce::String>>
    collapseIncludes(juce::String& text, const juce::File& folder, const JavascriptProcessor* p);

    /** Every script processor of the tree, root first when it is one. */
    static juce::Array<juce::WeakReference<JavascriptProcessor>> collectScriptProcessors(Processor* root);

    //==========================================================================
    // Interface models per device type.

    /** The "UIData" tree: one "ContentProperties" child per device type. */
    const juce::ValueTree& getUIData() const noexcept { return uiData; }

    /** Takes "UIData" (shared with the state) and applies the model of the
        current device type, else the first; an old single "ContentProperties"
        child becomes the one "Desktop" model. Numeric layout properties are
        sanitised; a tree with neither keeps the current models. */
    void restoreUIData(const juce::ValueTree& moduleTree);

    /** Gives the content the applied model (its numbers were sanitised
        when "UIData" was restored) and lets it build its components from it. */
    void installContentProperties();

    /** "Desktop", "iPad", "iPadAUv3", "iPhone" or "iPhoneAUv3"; "Desktop"
        for any other number. */
    static juce::String getDeviceTypeName(int deviceType);

    /** The model of the device type, else the "Desktop" model, else an
        invalid tree. */
    juce::ValueTree getModelForDevice(int deviceType) const;
    bool hasModelForDevice(int deviceType) const;

    /** Applies the model of the device type, else the first model. */
    void switchToDeviceModel(int deviceType);

    /** Copies the desktop model for the current device type, asking before
        it replaces an existing one; nothing on the desktop. */
    void createModelForCurrentDevice();

    /** Makes the model the one the content is built from and gives the
        module one attribute slot per component node in it. */
    void applyInterfaceModel(const juce::ValueTree& model);

    /** The model applied last (shared with "UIData"). */
    const juce::ValueTree& getAppliedInterfaceModel() const noexcept { return appliedModel; }

    //==========================================================================
    void setCallStackEnabled(bool shouldBeEnabled);
    bool isCallStackEnabled() const noexcept { return callStackEnabled; }

    /** Lists an included file once. */
    void addWatchedFile(ExternalScriptFile::Ptr f);
    void clearWatchedFiles() { watchedFiles.clear(); }
    /** Variables whose API class the tools know: pairs of name and class
        (completion templates). Empty unless an owner fills it. */
    std::vector<std::pair<juce::String, juce::Identifier>> typedVariables;

    int getNumWatchedFiles() const noexcept { return watchedFiles.size(); }
    ExternalScriptFile::Ptr getWatchedFile(int index) const { return watchedFiles[index]; }
    void setWatchedFileResult(const juce::File& f, const juce::Result& r);

    /** The controller of the owning module, or null. */
    MainController* getScriptMainController() const;

protected:
    /** Runs snippet text through the interpreter in the root scope; errors
        carry their line and column. */
    juce::Result evaluateSnippet(const juce::String& code, const juce::Identifier& callbackName);

    /** The module's content side, null for modules without one. */
    ProcessorWithScriptingContent* getContentSide() const;

    std::unique_ptr<RunaJavascriptEngine> scriptEngine;
    juce::Result lastResult = juce::Result::ok();

private:
    void setupInterpreter();

    /** On the message thread after a compile: watches the files the compile
        included and tells the listeners; the watch is left to the next
        compile's follow-up when that compile already runs. */
    void runCompileFollowUp(const SnippetResult& r);
    void watchIncludedFiles(const SnippetResult& r);

    bool callStackEnabled = false;
    bool compiledOk = false;
    bool contentRestoredFromState = false;
    juce::String connectedFileReference;
    juce::ValueTree uiData;
    juce::ValueTree appliedModel;
    juce::ReferenceCountedArray<ExternalScriptFile> watchedFiles;

    JUCE_DECLARE_WEAK_REFERENCEABLE(JavascriptProcessor)
};

} // namespace runa
