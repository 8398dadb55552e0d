/*
 * Keeps a script module's code as one text per callback, saves and restores it together with its
 * interface models, and compiles it into an engine. Restoring installs the interface data first,
 * then splits the script, or a connected file's text, into the snippets and usually compiles. A
 * compile runs on the scripting thread with voices killed: it replaces the engine, evaluates the
 * snippets in order and restores the control values, after which a follow-up on the message thread
 * refreshes watched files and tools. The engine, the snippets and the applied model are shared by
 * these steps, and the compile lock keeps readers off the engine meanwhile.
 */
#include "scripting/objects/JavascriptProcessor.h"

#include "core/dispatch/RootObject.h"
#include "core/platform/Platform.h"
#include "core/util/MemoryBlockText.h"
#include "core/util/Utf8.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockFreeDispatcher.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "frontend/UserPresetHandler.h"
#include "modules/core/Processor.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/dsp/VariantBuffer.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/files/FrontendHandler.h"
#include "resources/settings/RunaSettings.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/interpreter/Callback.h"
#include "scripting/interpreter/JavascriptNamespace.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/objects/DspFactory.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/parser/Tokenizer.h"

#include <juce_events/juce_events.h>

#include <regex>

namespace runa
{

namespace js_processor_cpp
{

// Starts the saved "Script" property when the code lives in a file; the rest of the property is
// then the file reference and not code.
const juce::String externalScriptTag("{EXTERNAL_SCRIPT}");
// Marks an include reference as relative to the global script folder instead of the project's
// scripts folder.
const juce::String globalFolderTag("{GLOBAL_SCRIPT_FOLDER}");

/** Decompressed scripts larger than this are refused. */
constexpr size_t MaxScriptBytes = 64u * 1024u * 1024u;

// For comparing texts only: blanks inside string literals go as well, so the result is not
// equivalent code.
juce::String withoutLayout(const juce::String& s)
{
    return s.removeCharacters(" \t\n\r");
}

// Asks for an existing message manager and does not create one, so without one, as in a run with
// no user interface, the answer is false.
bool onMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

juce::File getScriptsFolder(MainController* mc)
{
    if (mc == nullptr)
        return {};

    return mc->getSampleManager().getProjectHandler().getSubDirectory(FileHandlerBase::Scripts);
}

} // namespace js_processor_cpp

//==============================================================================
JavascriptProcessor::SnippetDocument::SnippetDocument(const juce::Identifier& name, const juce::String& parameterText)
    : callbackName(name)
{
    // The parameter text is split at blanks, so "a b" gives two names and the shell text below
    // reads "(a, b)". Empty tokens from doubled blanks are dropped, or they would count as
    // parameters.
    parameters.addTokens(parameterText, " ", "");
    parameters.removeEmptyStrings();

    // onInit is plain code and gets a single blank. The other callbacks get an empty function
    // shell, whose header is what splitIntoSnippets() looks for later.
    if (callbackName == juce::Identifier("onInit"))
        emptyText = " ";
    else
        emptyText = "function " + callbackName.toString() + "(" + parameters.joinIntoString(", ") + ")\n" + "{\n" +
                    "\t\n" + "}\n" + " ";

    setNewLineCharacters("\n");
    // The undo limits are at their lowest while the shell is filled in and are raised afterwards
    // to leave room for real edits.
    getUndoManager().setMaxNumberOfStoredUnits(0, 0);
    replaceAllContent(emptyText);
    getUndoManager().setMaxNumberOfStoredUnits(300000, 10);
    updateActiveState();
}

// A snippet is inactive when it is blank or differs from the shell by layout alone, such as extra
// line breaks between the braces. The flag is not updated by edits to the document itself, so
// compileInternal() calls this again before it reads the snippets.
void JavascriptProcessor::SnippetDocument::updateActiveState()
{
    const auto text = getAllContent();

    active =
        !(text.trim().isEmpty() || js_processor_cpp::withoutLayout(text) == js_processor_cpp::withoutLayout(emptyText));
}

juce::String JavascriptProcessor::SnippetDocument::getFunctionText() const
{
    // A callback whose text was deleted still yields its shell. Joined scripts therefore keep its
    // header, without which splitIntoSnippets() would fail when the script is loaded again.
    if (!active)
        return emptyText;

    return getAllContent();
}

void JavascriptProcessor::SnippetDocument::replaceText(const juce::String& newText)
{
    replaceAllContent(newText);
    updateActiveState();
}

//==============================================================================
JavascriptProcessor::JavascriptProcessor(MainController* mc) : ProcessorWithDynamicExternalData(mc), uiData("UIData")
{
    juce::ValueTree desktop("ContentProperties");
    desktop.setProperty("DeviceType", "Desktop", nullptr);
    uiData.addChild(desktop, -1, nullptr);
    // Refers to the same tree node as the child of uiData and is not a copy, so changes to the
    // applied model are saved along with uiData.
    appliedModel = desktop;
}

JavascriptProcessor::~JavascriptProcessor()
{
    // Code still running on the engine has to be told to end before the engine is deleted beneath
    // it.
    if (scriptEngine != nullptr)
        scriptEngine->abortExecution();

    scriptEngine.reset();
    masterReference.clear();
}

JavascriptProcessor::SnippetDocument* JavascriptProcessor::getSnippet(int)
{
    // There are no snippets at this level, which is why the loops over the snippets test each
    // pointer for null.
    return nullptr;
}

const JavascriptProcessor::SnippetDocument* JavascriptProcessor::getSnippet(int) const
{
    return nullptr;
}

ProcessorWithScriptingContent* JavascriptProcessor::getContentSide() const
{
    // A cast across to a sibling base class of the complete object. It gives null when the object
    // has no content side, so callers have to test it; the const_cast lets const methods share
    // this one lookup.
    return dynamic_cast<ProcessorWithScriptingContent*>(const_cast<JavascriptProcessor*>(this));
}

MainController* JavascriptProcessor::getScriptMainController() const
{
    if (auto* c = getContentSide())
        return c->getMainController();

    return nullptr;
}

void JavascriptProcessor::setCallStackEnabled(bool shouldBeEnabled)
{
    // Kept here as well as in the engine, because a compile creates a new engine and
    // setupInterpreter() hands the setting on to it.
    callStackEnabled = shouldBeEnabled;

    if (scriptEngine != nullptr)
        scriptEngine->setCallStackRecording(shouldBeEnabled);
}

void JavascriptProcessor::addWatchedFile(ExternalScriptFile::Ptr f)
{
    // Null and files already in the list are ignored, so a file included from several places is
    // watched once.
    if (f != nullptr && !watchedFiles.contains(f.get()))
        watchedFiles.add(f);
}

void JavascriptProcessor::setWatchedFileResult(const juce::File& f, const juce::Result& r)
{
    for (auto* w : watchedFiles)
        if (w->getFile() == f)
            w->setResult(r);
}

//==============================================================================
void JavascriptProcessor::joinSnippets(juce::String& target, const juce::String& separator) const
{
    // Snippets are joined in index order, which splitIntoSnippets() depends on when it cuts the
    // text apart again.
    for (int i = 0; i < getNumSnippets(); ++i)
        if (auto* s = getSnippet(i))
            target << s->getFunctionText() << separator;
}

// Cuts from the end. With onInit, onNoteOn and onNoteOff, the part from "function onNoteOff(" goes
// to the last snippet, the remainder is cut at "function onNoteOn(", and what is left in front
// belongs to onInit. The callbacks must therefore stand in snippet order.
bool JavascriptProcessor::splitIntoSnippets(const juce::String& text)
{
    auto rest = text;
    int n = getNumSnippets();

    while (n > 1)
    {
        --n;
        auto* s = getSnippet(n);
        const auto header = "function " + s->getCallbackName().toString() + "(";
        const int index = rest.indexOf(header);

        // Snippets behind the missing header have already been replaced at this point, while this
        // one and those in front of it keep their old text.
        if (index < 0 || !text.contains(header))
            return false;

        s->replaceText(rest.substring(index));
        rest = rest.substring(0, index);
    }

    // With a single snippet the loop does not run, and the whole text goes here without a search.
    if (auto* first = getSnippet(0))
        first->replaceText(rest);

    return true;
}

void JavascriptProcessor::saveScript(juce::ValueTree& v) const
{
    saveDataObjectCounts(v);

    juce::String script;

    // For a connected file just the reference is stored, for example "{EXTERNAL_SCRIPT}Main.js".
    // Edits held in the snippets are then not part of the saved tree.
    if (isConnectedToFile())
        script = js_processor_cpp::externalScriptTag + connectedFileReference;
    else
        joinSnippets(script, {});

    // A tree node can have one parent only, so a copy is added and uiData stays independent of the
    // saved tree.
    v.addChild(uiData.createCopy(), -1, nullptr);
    v.setProperty("Script", script, nullptr);
}

// Handles three forms of saved data: a UIData tree with a model per device, a lone
// ContentProperties tree, which becomes the Desktop model, and neither, where the present model is
// installed again.
void JavascriptProcessor::restoreUIData(const juce::ValueTree& moduleTree)
{
    const auto stored = moduleTree.getChildWithName("UIData");

    if (stored.isValid())
    {
        uiData = stored;
        // Number properties are put in order before the model is applied, because applying it
        // installs the tree into the content.
        ScriptingApi::Content::sanitiseNumberProperties(uiData);
        switchToDeviceModel(static_cast<int>(MainController::getCurrentDeviceType()));
        return;
    }

    const auto old = moduleTree.getChildWithName("ContentProperties");

    if (old.isValid())
    {
        uiData = juce::ValueTree("UIData");
        auto copy = old.createCopy();
        ScriptingApi::Content::sanitiseNumberProperties(copy);
        copy.setProperty("DeviceType", "Desktop", nullptr);
        uiData.addChild(copy, -1, nullptr);
        applyInterfaceModel(copy);
        return;
    }

    installContentProperties();
}

juce::String JavascriptProcessor::getDeviceTypeName(int deviceType)
{
    // Negative types are treated as 0, and a type without a name falls back to "Desktop", so the
    // property searches below do not look for an empty name.
    const auto name = MainController::getDeviceTypeName(juce::jmax(0, deviceType));
    return name.isNotEmpty() ? name : juce::String("Desktop");
}

juce::ValueTree JavascriptProcessor::getModelForDevice(int t) const
{
    auto model = uiData.getChildWithProperty("DeviceType", getDeviceTypeName(t));

    // Falls back to the Desktop model, and the result is still invalid if uiData holds neither.
    // hasModelForDevice() makes the same search without the fallback, to tell a device's own model
    // from a borrowed one.
    if (!model.isValid())
        model = uiData.getChildWithProperty("DeviceType", "Desktop");

    return model;
}

bool JavascriptProcessor::hasModelForDevice(int t) const
{
    return uiData.getChildWithProperty("DeviceType", getDeviceTypeName(t)).isValid();
}

void JavascriptProcessor::switchToDeviceModel(int t)
{
    auto model = uiData.getChildWithProperty("DeviceType", getDeviceTypeName(t));
    // The fallback here is the first model in uiData, whatever its device type.
    applyInterfaceModel(model.isValid() ? model : uiData.getChild(0));
}

void JavascriptProcessor::createModelForCurrentDevice()
{
    const auto current = MainController::getCurrentDeviceType();

    // Desktop is the source of the copy below, so there is nothing to create for it.
    if (current == MainController::DeviceType::Desktop)
        return;

    const auto name = getDeviceTypeName(static_cast<int>(current));

    if (auto existing = uiData.getChildWithProperty("DeviceType", name); existing.isValid())
    {
        if (!askYesNoWithIcon("Overwrite existing data",
                              "There is already a UI model for this device type.\nThe current data will be "
                              "merciless overwritten",
                              static_cast<int>(MessageIconType::Warning)))
            return;

        // The old model is removed only after the question was answered with yes. It has to go
        // before the copy is added, or the search by device type would still find the old one
        // first. Without an undo manager the removal is final.
        uiData.removeChild(existing, nullptr);
    }

    auto copy = uiData.getChildWithProperty("DeviceType", "Desktop").createCopy();

    if (copy.isValid())
    {
        // The copy still carries "Desktop" as its type; unless that is renamed, searches for this
        // device would miss it.
        copy.setProperty("DeviceType", name, nullptr);
        uiData.addChild(copy, -1, nullptr);
    }

    applyInterfaceModel(copy);
}

void JavascriptProcessor::applyInterfaceModel(const juce::ValueTree& model)
{
    // Stored before installContentProperties() runs, since that method prefers this model over a
    // search by device.
    appliedModel = model;

    // Counts nested components too: a panel with two knobs inside gives 3. A std::function is used
    // because the lambda has to call itself.
    std::function<int(const juce::ValueTree&)> countComponents = [&](const juce::ValueTree& v)
    {
        int n = 0;

        for (const auto& child : v)
            n += (child.hasType("Component") ? 1 : 0) + countComponents(child);

        return n;
    };

    // The count is limited before the cast to 16 bits; 70000 would otherwise wrap round to 4464.
    // compileInternal() replaces the number with the real parameter count after a successful
    // compile.
    if (auto* p = dynamic_cast<Processor*>(this))
        p->getDispatcher().setNumAttributes(static_cast<std::uint16_t>(juce::jlimit(0, 65535, countComponents(model))));

    installContentProperties();
}

void JavascriptProcessor::installContentProperties()
{
    auto* side = getContentSide();
    auto* content = side != nullptr ? side->getScriptingContent() : nullptr;

    if (content == nullptr)
        return;

    // The model is chosen in three steps: the applied one, then the one for the current device
    // with its Desktop fallback, then the first child of uiData.
    auto properties = appliedModel.isValid()
                          ? appliedModel
                          : getModelForDevice(static_cast<int>(MainController::getCurrentDeviceType()));

    if (!properties.isValid())
        properties = uiData.getChild(0);

    content->installPropertyTree(properties);
}

void JavascriptProcessor::restoreScript(const juce::ValueTree& v)
{
    using namespace js_processor_cpp;

    restoreDataObjectCounts(v);

    const auto script = v.getProperty("Script", "").toString();
    // Comes before the script is loaded and compiled, so that onInit meets the restored component
    // properties.
    restoreUIData(v);

    // The false keeps connectToFile() from compiling, as the code below decides whether and when
    // that happens; otherwise the script could be compiled twice.
    if (script.startsWith(externalScriptTag))
        connectToFile(script.fromFirstOccurrenceOf(externalScriptTag, false, false), false);
    else
    {
        // a stored script ends an earlier file connection
        connectedFileReference = {};
        splitIntoSnippets(script);
    }

    auto* p = dynamic_cast<Processor*>(this);
    auto* mc = getScriptMainController();

    // A processor that is not yet part of a module tree just keeps its text and is not compiled
    // here.
    if (p == nullptr || mc == nullptr || p->findParentProcessor(true) == nullptr)
        return;

    // While modules are being built the compile is left for later, and the saved control values
    // are parked. The flag tells compileInternal() not to overwrite them with the values currently
    // on the interface.
    if (mc->isBuildingModules())
    {
        if (auto* c = getContentSide())
            c->restoredValues = v.getChildWithName("Content");

        contentRestoredFromState = true;
    }
    else
        compileScript();
}

void JavascriptProcessor::connectToFile(const juce::String& reference, bool compileAfterLoad)
{
    // An empty reference changes nothing, so an existing connection stays.
    if (reference.isEmpty())
        return;

    connectedFileReference = reference;

    auto* mc = getScriptMainController();
    auto text = mc != nullptr ? mc->getEmbeddedScriptContent(reference) : juce::String();

    // These files hold compressed text. If it cannot be decoded the text becomes empty, and with
    // more than one snippet the split then fails at the first header it looks for and leaves the
    // snippets as they were.
    if (reference.endsWith(".cjs"))
    {
        juce::String decoded;
        text = decodeCompressedScript(text, decoded) ? decoded : juce::String();
    }

    splitIntoSnippets(text);

    if (compileAfterLoad)
        compileScript();

    if (auto* p = dynamic_cast<Processor*>(this))
        p->sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
}

void JavascriptProcessor::disconnectFromFile()
{
    // Drops just the link. The snippets keep the text last loaded, which is from now on saved with
    // the module.
    connectedFileReference = {};

    if (auto* p = dynamic_cast<Processor*>(this))
        p->sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
}

void JavascriptProcessor::reloadConnectedFile()
{
    if (isConnectedToFile())
        connectToFile(connectedFileReference, true);
}

//==============================================================================
juce::String JavascriptProcessor::stripCommentsAndWhitespace(const juce::String& text)
{
    using Tokenizer = RunaJavascriptEngine::RootObject::Tokenizer;
    using T = Tokenizer::TokenTypes;

    // Keywords that get a blank after them whatever follows. The test for joined word characters
    // alone would not separate "return" from a following sign or bracket.
    static const Tokenizer::TokenType blankAfter[] = {T::namespace_, T::function, T::const_, T::extern_, T::case_,
                                                      T::local,      T::var,      T::in,     T::inline_, T::return_,
                                                      T::typeof_,    T::reg,      T::new_,   T::else_,   T::global};

    auto isWordChar = [](juce::juce_wchar c) { return juce::CharacterFunctions::isLetterOrDigit(c) || c == '_'; };

    // Pairs that would read as another token or start a comment when joined.
    auto wouldJoin = [](juce::juce_wchar last, juce::juce_wchar first)
    {
        return (last == '+' && first == '+') || (last == '-' && first == '-') ||
               (last == '/' && (first == '/' || first == '*'));
    };

    juce::String result;

    try
    {
        // The text is rebuilt from the tokens, so comments and layout, which are not tokens, drop
        // out by themselves.
        Tokenizer t(text, {});
        int numTokens = 0;
        bool blankPending = false;

        while (t.currentType != T::eof)
        {
            juce::String token(t.location.position, t.p);

            // The token's value has its escapes already resolved, so they are written again and
            // the literal comes out in double quotes whatever it had before. The backslash is
            // replaced first, since otherwise the backslashes added for quotes and line breaks
            // would be doubled.
            if (t.currentType == T::literal && t.currentValue.isString())
                token = "\"" +
                        t.currentValue.toString()
                            .replace("\\", "\\\\")
                            .replace("\"", "\\\"")
                            .replace("\n", "\\n")
                            .replace("\r", "\\r") +
                        "\"";

            const auto last = result.getLastCharacter();
            const auto first = token[0];

            // A blank is needed where two words meet or two signs would merge. "a + +b" becomes
            // "a+ +b": the second plus gets a blank, because "++" would read as another operator.
            // "in" gets one in front even after a bracket or a quote.
            if (!blankPending && result.isNotEmpty() && last != '\n' &&
                ((isWordChar(last) && isWordChar(first)) || wouldJoin(last, first) || t.currentType == T::in))
                blankPending = true;

            if (blankPending && last != ' ' && last != '\n' && result.isNotEmpty())
                result << ' ';

            result << token;
            blankPending =
                std::find(std::begin(blankAfter), std::end(blankAfter), t.currentType) != std::end(blankAfter);

            // A line break after 256 tokens keeps the lines from growing without bound. It
            // separates tokens as well as a blank does, so a pending blank is dropped.
            if (++numTokens % 256 == 0)
            {
                result << '\n';
                blankPending = false;
            }

            t.advance();
        }
    }
    catch (...)
    {
        // A text the tokenizer rejects is returned unchanged, so a script with a syntax error can
        // still be exported.
        return text;
    }

    return result;
}

juce::String JavascriptProcessor::exportCompressedScript(bool suppressQuestion) const
{
    // Includes are written out first, so the exported text does not depend on the script files
    // being present where it is imported.
    auto text = getScriptWithIncludesExpanded();

    // Suppressing the question means yes: the text is then stripped without asking.
    if (suppressQuestion ||
        askYesNoWithIcon("Uglify Script", "Do you want to strip comments & whitespace before compressing?",
                         static_cast<int>(MessageIconType::Question)))
        text = stripCommentsAndWhitespace(text);

    juce::MemoryOutputStream compressed;

    {
        // The inner scope ends the compressor before its output is encoded, so no buffered bytes
        // are left out.
        juce::GZIPCompressorOutputStream zipper(compressed, 9);
        // Writes the text as UTF-8 with a closing zero byte, which decodeCompressedScript()
        // requires and removes.
        zipper.writeString(text);
        zipper.flush();
    }

    return MemoryBlockText::encode(compressed.getData(), compressed.getDataSize());
}

// Reverses exportCompressedScript(). The result is written at the very end, so the caller's string
// is untouched when false is returned.
bool JavascriptProcessor::decodeCompressedScript(const juce::String& compressedText, juce::String& script)
{
    juce::MemoryBlock mb;

    if (!MemoryBlockText::decode(compressedText, mb))
        return false;

    juce::MemoryInputStream input(mb, false);
    juce::GZIPDecompressorInputStream unzipper(&input, false, juce::GZIPDecompressorInputStream::zlibFormat);

    juce::MemoryOutputStream out;
    char buffer[8192];

    for (;;)
    {
        const int numRead = unzipper.read(buffer, sizeof(buffer));

        if (numRead <= 0)
            break;

        // Checked chunk by chunk before writing, because a short compressed text can unpack to a
        // huge one. Memory use stays bounded by the limit and not by what the data claims.
        if (out.getDataSize() + static_cast<size_t>(numRead) > js_processor_cpp::MaxScriptBytes)
            return false;

        out.write(buffer, static_cast<size_t>(numRead));
    }

    if (unzipper.isExhausted() == false || out.getDataSize() == 0)
        return false;

    // the text ends with its zero byte
    auto* data = static_cast<const char*>(out.getData());
    const auto size = out.getDataSize();

    // A missing zero byte means that the text was cut short or was not written by the export.
    if (data[size - 1] != 0)
        return false;

    // Tested before the conversion, as fromUTF8() expects valid UTF-8. The size without the zero
    // byte is used here and below, so the terminator does not end up in the script.
    if (!Utf8::isWellFormed(reinterpret_cast<const std::uint8_t*>(data), size - 1))
        return false;

    script = juce::String::fromUTF8(data, static_cast<int>(size - 1));
    return true;
}

bool JavascriptProcessor::importCompressedScript(const juce::String& compressedText)
{
    juce::String script;

    // Nothing has been changed yet when decoding fails, so the present script survives a bad
    // import.
    if (!decodeCompressedScript(compressedText, script))
        return false;

    return splitIntoSnippets(script);
}

//==============================================================================
juce::String JavascriptProcessor::getScriptWithIncludesExpanded() const
{
    juce::String joined;
    joinSnippets(joined, "\n");

    // One list is shared through the whole recursion, so a file is remembered across nested
    // includes.
    juce::Array<juce::File> included;
    return expandIncludes(joined, included, this);
}

juce::String JavascriptProcessor::expandIncludes(const juce::String& text, juce::Array<juce::File>& included,
                                                 const JavascriptProcessor* p)
{
    using namespace js_processor_cpp;

    // The folder tag is matched outside the group, so the captured reference is the bare path.
    // Statements with other spacing, such as a blank before the bracket, do not match and stay in
    // the text.
    static const std::regex includePattern(R"re(include\("(?:\{GLOBAL_SCRIPT_FOLDER\})?([/\w\s]+\.\w+)"\);)re");

    auto* mc = p != nullptr ? p->getScriptMainController() : nullptr;
    const auto scriptsFolder = getScriptsFolder(mc);
    const auto globalFolder =
        RunaSettings::Data::getGlobalScriptFolder(dynamic_cast<Processor*>(const_cast<JavascriptProcessor*>(p)));

    // A named variable, because the regex iterators point into this string and it has to outlive
    // the loop.
    const auto source = text.toStdString();
    juce::StringArray statements, replacements;

    for (auto it = std::sregex_iterator(source.begin(), source.end(), includePattern); it != std::sregex_iterator();
         ++it)
    {
        const juce::String statement((*it)[0].str());
        const juce::String reference((*it)[1].str());
        const bool isGlobal = statement.contains(globalFolderTag);

        juce::File f;

        // The tag decides first, then an absolute path, and what remains is relative to the
        // project's scripts folder.
        if (isGlobal)
            f = Platform::getChildFile(globalFolder, reference);
        else if (juce::File::isAbsolutePath(reference))
            f = Platform::getAbsoluteFile(reference);
        else
            f = Platform::getChildFile(scriptsFolder, reference);

        juce::String replacement;

        if (!included.contains(f))
        {
            // Added before its own text is expanded, which ends circular includes: if a.js
            // includes b.js and b.js includes a.js, the inner a.js is already in the list and its
            // statement is replaced by nothing.
            included.add(f);

            auto fileText = f.existsAsFile() ? f.loadFileAsString() : juce::String();

            // The file on disk wins; the embedded copy is used when the file is missing or empty.
            if (fileText.isEmpty() && mc != nullptr)
                fileText = mc->getEmbeddedScriptContent(reference);

            const auto expanded = expandIncludes(fileText, included, p);
            const auto key = isGlobal ? globalFolderTag + reference : reference;
            // The markers are script comments, so the expanded text still runs, and they carry the
            // key from which collapseIncludes() rebuilds the include statement.
            replacement = "\n//{BEGIN}" + key + "\n" + expanded + "\n//{END}" + key + "\n";
        }

        statements.add(statement);
        replacements.add(replacement);
    }

    // Replacing happens after the search, so the matches are found in the unchanged text.
    auto result = text;

    for (int i = 0; i < statements.size(); ++i)
        result = result.replace(statements[i], replacements[i]);

    return result;
}

// Reverses expandIncludes(). From "x", "//{BEGIN}a.js", "foo", "//{END}a.js", "y" it leaves x, the
// include statement for a.js and y, and returns a.js with the text "foo". Writing the files is
// left to the caller.
juce::Array<std::pair<juce::File, juce::String>>
JavascriptProcessor::collapseIncludes(juce::String& text, const juce::File& folder, const JavascriptProcessor* p)
{
    using namespace js_processor_cpp;

    juce::Array<std::pair<juce::File, juce::String>> files;
    auto lines = juce::StringArray::fromLines(text);
    juce::String out;
    bool found = false;

    const auto globalFolder =
        RunaSettings::Data::getGlobalScriptFolder(dynamic_cast<Processor*>(const_cast<JavascriptProcessor*>(p)));

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];

        if (!line.startsWith("//{BEGIN}"))
        {
            out << line << "\n";
            continue;
        }

        found = true;
        // 9 is the length of the marker "//{BEGIN}"; the rest of the line is the key.
        const auto key = line.substring(9);
        const auto f =
            key.contains(globalFolderTag)
                ? Platform::getChildFile(globalFolder, key.fromFirstOccurrenceOf(globalFolderTag, false, false))
                : Platform::getChildFile(folder, key);

        juce::String body;

        // The end marker is matched with its key, so the end of a nested include does not close
        // the outer one. Without an end marker the remaining lines all become part of the body.
        for (++i; i < lines.size() && !lines[i].startsWith("//{END}" + key); ++i)
            body << lines[i] << "\n";

        out << "include(\"" << key << "\");\n";

        // Collapses the body in place, so the outer file is returned with include statements where
        // its nested files were. The inner files come before the outer one in the list.
        files.addArray(collapseIncludes(body, folder, p));
        files.add({f, body});
    }

    // A text without markers is left exactly as it was; otherwise its line endings would be
    // rewritten.
    if (found)
        text = out;

    return files;
}

juce::Array<juce::WeakReference<JavascriptProcessor>> JavascriptProcessor::collectScriptProcessors(Processor* root)
{
    juce::Array<juce::WeakReference<JavascriptProcessor>> list;

    if (root == nullptr)
        return list;

    ProcessorIterator<Processor> it(root);

    // Weak references are returned, so the caller can keep the list while modules are deleted and
    // has to test an entry before using it.
    while (auto* p = it.getNextProcessor())
        if (auto* jp = dynamic_cast<JavascriptProcessor*>(p))
            list.add(jp);

    return list;
}

//==============================================================================
void JavascriptProcessor::compileScript(const ResultFunction& f)
{
    auto* mc = getScriptMainController();
    auto* p = dynamic_cast<Processor*>(this);

    // Without a controller or a processor there is no script thread to hand the job to, so the
    // compile runs right here and the callback is called before the method returns.
    if (mc == nullptr || p == nullptr)
    {
        const auto r = compileInternal();
        sendRebuildMessage();

        if (f)
            f(r);

        return;
    }

    mc->getJavascriptThreadPool().disablePausingUntilCompilation();

    // Captures the callback by value, because the job can run after this method has returned. For
    // the same reason it works on the target passed in and not on a captured this.
    auto job = [f](Processor* target)
    {
        auto* jp = dynamic_cast<JavascriptProcessor*>(target);

        if (jp == nullptr)
            return SafeFunctionCall::noModule;

        const auto r = jp->compileInternal();
        auto* controller = jp->getScriptMainController();
        auto followUp = [r, f](Dispatchable* d)
        {
            if (auto* script = dynamic_cast<JavascriptProcessor*>(d))
            {
                script->runCompileFollowUp(r);

                if (f)
                    f(r);
            }

            return Dispatchable::Status::OK;
        };

        // The follow-up touches watched files and tools and belongs on the message thread. It runs
        // directly when already there or when no message manager exists, since a posted call would
        // then have no thread to run on.
        if (js_processor_cpp::onMessageThread() || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            followUp(target);
        else
            controller->getLockFreeDispatcher().callOnMessageThreadOutsideSuspension(target, followUp);

        return SafeFunctionCall::done;
    };

    mc->getKillStateHandler().killVoicesAndCall(p, job, ThreadRole::ScriptingThread);
}

ApiProviderBase* JavascriptProcessor::getProviderBase()
{
    return scriptEngine.get();
}

int JavascriptProcessor::getCodeFontSize() const
{
    auto* mc = getScriptMainController();
    return mc != nullptr ? static_cast<int>(mc->getCodeFontSize()) : ApiProviderBase::Holder::getCodeFontSize();
}

juce::StringArray JavascriptProcessor::getListOfCallableFunctions()
{
    // Only tries the lock: during a compile the list is empty instead of the caller waiting for an
    // engine that is being replaced.
    const ReadWriteSpinLock::ScopedTryReadLock sl(getCompileLock());

    if (!sl.isLocked() || scriptEngine == nullptr)
        return {};

    return scriptEngine->listInlineFunctionNames();
}

ReadWriteSpinLock& JavascriptProcessor::getCompileLock() noexcept
{
    auto* mc = getScriptMainController();
    // With a controller the lock belongs to its thread pool, so a compile in one script processor
    // also holds off readers of the others that use the same pool.
    return mc != nullptr ? mc->getJavascriptThreadPool().getDrawLock() : ApiProviderBase::Holder::getCompileLock();
}

// Turns what the script throws into a failed result, so compileInternal() has one kind of outcome
// to handle. The engine must exist, as it is used without a test.
juce::Result JavascriptProcessor::evaluateSnippet(const juce::String& code, const juce::Identifier& callbackName)
{
    using Root = RunaJavascriptEngine::RootObject;

    auto* root = scriptEngine->getRoot();

    try
    {
        // Limits the running time while the snippet is evaluated and ends with the try block, also
        // when the code throws.
        const Root::ExecutionBudget budget(*root, scriptEngine->maximumExecutionTime);
        root->runCode(code, callbackName == juce::Identifier("onInit"));
        return juce::Result::ok();
    }
    catch (Root::Error& e)
    {
        return juce::Result::fail(e.getErrorText(*root, callbackName));
    }
    catch (const juce::String& message)
    {
        return juce::Result::fail(message);
    }
    catch (const juce::Result& r)
    {
        // A thrown result counts as a failure even if it says ok, because the code was left early
        // in either case.
        return r.failed() ? r : juce::Result::fail("Unknown error");
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail(e.what());
    }
}

// Builds a fresh engine, so nothing from an earlier compile is carried over in it.
// compileInternal() calls this after the debug rows and callable objects, which refer to the old
// engine, have been cleared.
void JavascriptProcessor::setupInterpreter()
{
    auto* mc = getScriptMainController();
    auto* content = getContentSide() != nullptr ? getContentSide()->getScriptingContent() : nullptr;

    clearWatchedFiles();

    // the components stay: the next onInit finds them again by name
    if (content != nullptr)
        content->releaseScriptReferences();

    // what still runs on the old engine (background tasks' workers) is stopped before the engine is replaced
    if (scriptEngine != nullptr)
        scriptEngine->abortExecution();

    scriptEngine = std::make_unique<RunaJavascriptEngine>(this, mc);
    scriptEngine->setCallStackRecording(callStackEnabled);
    // The limit for compiling is at least 2 seconds: a setting of 0.5 gives 2 and one of 10 stays
    // 10. compileInternal() swaps it for the callbacks' limit at the end.
    scriptEngine->maximumExecutionTime =
        juce::RelativeTime(mc != nullptr ? juce::jmax(2.0, mc->getCompileTimeout()) : 5.0);

    registerApiClasses();

    if (mc != nullptr)
        scriptEngine->setGlobalsObject(mc->getGlobalVariableObject());

    auto* p = dynamic_cast<Processor*>(this);
    scriptEngine->getRoot()->setProperty("Libraries", juce::var(new DspFactory::LibraryLoader(p)));
    scriptEngine->getRoot()->setProperty("Buffer", juce::var(new juce::VariantBuffer::Factory(64)));
    const double sampleRate = p != nullptr ? p->getSampleRate() : -1.0;
    const double blockSize = p != nullptr ? static_cast<double>(p->getBlockSize()) : -1.0;
    // The length of one audio block in milliseconds: 512 samples at 48000 Hz give about 10.67.
    const double bufferTime = blockSize / sampleRate * 1000.0;

    // Callbacks are announced with their parameter counts before any snippet is evaluated, the
    // empty ones included.
    for (int i = 0; i < getNumSnippets(); ++i)
        if (auto* s = getSnippet(i))
            scriptEngine->addCallback(s->getCallbackName(), s->getParameterCount(), bufferTime);
}

// Returns the index of the snippet that failed, or the number of snippets after a success. Failed
// or not, the old engine is gone afterwards.
JavascriptProcessor::SnippetResult JavascriptProcessor::compileInternal()
{
    auto* mc = getScriptMainController();
    auto* contentSide = getContentSide();
    auto* content = contentSide != nullptr ? contentSide->getScriptingContent() : nullptr;

    // Declared ahead of the compile state on purpose: locals are destroyed in reverse order, so
    // the compile lock is released before the suspended dispatching resumes.
    std::unique_ptr<dispatch::RootObject::ScopedGlobalSuspender> suspender;

    if (mc != nullptr)
        suspender = std::make_unique<dispatch::RootObject::ScopedGlobalSuspender>(
            mc->getRootDispatcher(), dispatch::State::Suspended, dispatch::CharPtr("compile script"));

    juce::ignoreUnused(suspender);

    // the tools drop their rows before the engine they point into goes
    sendClearMessage();

    // the compile lock also on paths outside the pool's compile job: scripted
    // looks and the inspection tools skip their reads meanwhile
    const ScopedCompileState compileState(*this);

    // The present values are saved only if the last compile worked. After a failed one the
    // interface may be half built, so the older saved values are kept, and values from a restored
    // module take precedence over both.
    if (compiledOk && content != nullptr && !contentRestoredFromState)
        contentSide->restoredValues = content->exportAsValueTree();

    if (scriptEngine != nullptr)
        scriptEngine->clearDebugRows();

    clearCallableObjects();
    setupInterpreter();

    if (content != nullptr)
        content->beginInitialization();

    // Scripts may create objects while the snippets are evaluated; finishCreation() withdraws that
    // permission on both ways out.
    if (contentSide != nullptr)
        contentSide->objectConstructionAllowed = true;

    scriptEngine->isCompiling = true;

    // Shared by the failing and the successful exit, so the content, the construction flag and the
    // engine's compile state are closed in the same way.
    auto finishCreation = [&]()
    {
        if (content != nullptr)
            content->endInitialization();

        if (contentSide != nullptr)
            contentSide->objectConstructionAllowed = false;

        scriptEngine->isCompiling = false;

        // the callbacks' limit, written while none can run: the audio, script
        // and message threads only read it until the next compile
        scriptEngine->maximumExecutionTime = juce::RelativeTime(callbackTimeLimitSeconds);
    };

    const int numSnippets = getNumSnippets();

    for (int i = 0; i < numSnippets; ++i)
    {
        auto* s = getSnippet(i);

        if (s == nullptr)
            continue;

        // The editor can change the document without touching the flag, so it is brought up to
        // date before the test for an empty snippet.
        s->updateActiveState();

        if (s->isEmptySnippet())
            continue;

        const auto text = s->getFunctionText();

        if (text.isEmpty())
            continue;

        // Snippets run in index order and the first failure ends the compile, so callbacks after
        // it are not defined in the new engine.
        lastResult = evaluateSnippet(text, s->getCallbackName());

        if (lastResult.failed())
        {
            finishCreation();
            compiledOk = false;
            // Rebuilt after a failure too, so the tools can show what the script had defined up to
            // the error.
            scriptEngine->rebuildDebugRows();
            return {lastResult, i};
        }
    }

    scriptEngine->rebuildDebugRows();

    // A front interface with the custom data model sets the automation ids of
    // its components again now that onInit has made the slots: an id stored
    // in a component's properties connects here.
    auto* front = dynamic_cast<MainController::UserPresetHandler::FrontInterfaceContent*>(this);

    if (content != nullptr && mc != nullptr && front != nullptr && front->isFrontInterface() &&
        mc->getUserPresetHandler().isUsingCustomUserPresetModel())
    {
        for (int i = 0; i < content->getNumComponents(); ++i)
            if (auto* c = content->getComponent(i))
                c->setPropertyChecked("automationID", c->getScriptObjectProperty("automationID"), true);
    }

    // Comes after the snippets, because onInit has to create the components before their values
    // can be set.
    if (content != nullptr && contentSide->restoredValues.isValid())
    {
        try
        {
            content->restoreAllControlsFromPreset(contentSide->restoredValues);
        }
        catch (const juce::String&)
        {
            // a failed restore leaves the compile successful
        }
    }

    // Cleared only on success. After a failed compile the values from the restored module are
    // still waiting, and the next attempt uses them.
    contentRestoredFromState = false;
    finishCreation();
    compiledOk = true;

    if (auto* p = dynamic_cast<Processor*>(this))
        p->getDispatcher().setNumAttributes(static_cast<std::uint16_t>(juce::jlimit(0, 65535, p->getNumParameters())));

    afterCompile();
    return {juce::Result::ok(), numSnippets};
}

// The messages at the end are sent even if the lock was not available, so a compile is reported
// although its file list is left to the next follow-up.
void JavascriptProcessor::runCompileFollowUp(const SnippetResult& r)
{
    auto* mc = getScriptMainController();

    {
        // The next queued compile may already rebuild the engine and the
        // watched files on the script thread; it sends a follow-up of its own.
        const ReadWriteSpinLock::ScopedTryReadLock notCompiling(getCompileLock());

        if (notCompiling.isLocked() && mc != nullptr && scriptEngine != nullptr)
            watchIncludedFiles(r);
    }

    if (mc != nullptr)
        mc->sendScriptCompileMessage(this);

    sendRebuildMessage();
}

// Rebuilds the watch list from the includes the engine recorded. The caller must have checked the
// controller and the engine and must hold the compile lock for reading, since the records belong
// to the engine.
void JavascriptProcessor::watchIncludedFiles(const SnippetResult& r)
{
    auto* mc = getScriptMainController();
    clearWatchedFiles();

    const auto scriptsFolder = js_processor_cpp::getScriptsFolder(mc);
    auto& records = scriptEngine->getRoot()->getSpecialData().includedFiles;

    for (auto* record : records)
    {
        // A record without a file came from embedded content. It gets a path in the scripts folder
        // as its name and is marked as embedded below.
        auto f = record->f != juce::File() ? record->f : Platform::getChildFile(scriptsFolder, record->scriptName);
        auto entry = mc->getExternalScriptFile(f, true);

        if (record->f == juce::File())
            entry->setResourceType(ExternalScriptFile::EmbeddedInSnippet);

        entry->setCompileError(record->r.getErrorMessage());
        addWatchedFile(entry);
        setWatchedFileResult(f, record->r);
    }

    const auto error = r.r.getErrorMessage();

    if (r.r.failed() && !error.startsWith("Line"))
    {
        const auto fileName = error.upToFirstOccurrenceOf("-", false, true).trimEnd();

        for (auto* w : watchedFiles)
            if (w->getFile().getFileName() == fileName)
                w->setResult(r.r);
    }
}

} // namespace runa
