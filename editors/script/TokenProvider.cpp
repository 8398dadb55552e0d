/*
 * Fills the completion list for one script processor and defines the tokens that go into it. A
 * rebuild enters through addTokens, which needs lock 1 and then the read side of the compile lock
 * before it touches the engine. From the engine's debug rows the walk descends through
 * addObjectTokens and addChildTokens, which call each other, share the path member and hand the
 * typed name downwards, so a nested entry's text starts with its parents. A finished compile asks
 * for a new rebuild and an engine abort empties the list, so the walk keeps asking shouldStop or
 * shouldAbortRebuild and ends early.
 */
#include "editors/script/TokenProvider.h"

#include "core/util/StoredNumber.h"
#include "editors/code/ArgumentRanges.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "markdown/DocUpdater.h"
#include "resources/files/FrontendHandler.h"
#include "scripting/graphics/ScriptedLookAndFeel.h"
#include "scripting/objects/ApiClass.h"
#include "scripting/objects/JavascriptProcessor.h"

#include <algorithm>

namespace runa
{
namespace
{

using TP = RunaJavascriptEngine::TokenProvider;

/** Objects nested deeper get no tokens (an object may hold itself). */
constexpr int maximumScriptTokenDepth = 10;

/** The empty body an inserted callback gets: tab, blank, line break. */
const char* const scriptEmptyBody = "\t \n";

// Joins the class page and the method as an anchor. Both names go through sanitizeUrl separately,
// so the slash and the "#" between them stay as written.
MarkdownLink scriptApiLink(const juce::String& classId, const juce::String& methodName)
{
    MarkdownLink l({}, "scripting/scripting-api/" + MarkdownLink::sanitizeUrl(classId) + "#" +
                           MarkdownLink::sanitizeUrl(methodName) + "/");
    l.setLinkType(MarkdownLink::Folder);
    return l;
}

// Selects the blank inside an inserted callback body, so that typing replaces it. The text must
// contain the body: without it indexOf gives -1 and the range becomes 0 to 1.
juce::Array<juce::Range<int>> scriptRangeAfterEmptyBody(const juce::String& text)
{
    // With the body found at 20, the tab is at 20, the blank at 21 and the line break at 22, so
    // the range 21 to 22 covers just the blank.
    const auto index = text.indexOf(scriptEmptyBody);
    return {juce::Range<int>(index + 1, index + 2)};
}

/** Lock 1 for a rebuild. The rebuild runs inside the collection's build
    lock, and a compile that holds lock 1 empties the collection under that
    same lock: so instead of waiting, the lock is asked for again every
    millisecond until it is free or the rebuild must give way. */
class ScriptLockForRebuild
{
public:
    // Ends in one of three states: lock taken here (section set, mayRun true), no locking needed
    // (section null, mayRun true), or given up (section null, mayRun false). Callers must test
    // mayRun before they read script data.
    ScriptLockForRebuild(MainController* controller, const std::function<bool()>& shouldGiveWay) : mc(controller)
    {
        if (mc == nullptr)
        {
            mayRun = true;
            return;
        }

        auto& ksh = mc->getKillStateHandler();

        // A thread that already holds the lock goes on without entering it again. section stays
        // null, so the destructor leaves the release to the outer holder.
        if (ksh.isLockedByCurrentThread(LockHelpers::Type::ScriptLock))
        {
            mayRun = true;
            return;
        }

        juce::CriticalSection* lock = nullptr;

        try
        {
            lock = &LockHelpers::checkLockOrder(mc, LockHelpers::Type::ScriptLock);
        }
        catch (const LockHelpers::BadLockException&)
        {
            // The locks this thread holds do not allow lock 1 now. mayRun is still false, so the
            // caller drops the rebuild and the exception goes no further.
            return;
        }

        while (!lock->tryEnter())
        {
            // Asked after each failed attempt, so a compile or a thread exit ends the wait after
            // about one millisecond of sleep.
            if (shouldGiveWay())
                return;

            juce::Thread::sleep(1);
        }

        // The owner is recorded only once the lock is held. isLockedByCurrentThread relies on this
        // entry for nested calls on the same thread.
        ksh.setLockOwner(LockHelpers::Type::ScriptLock, ksh.getCurrentThread());
        section = lock;
        mayRun = true;
    }

    ~ScriptLockForRebuild()
    {
        if (section == nullptr)
            return;

        // The owner is reset while the lock is still held. After exit another thread could enter
        // and record itself, and a late reset would wipe out that entry.
        mc->getKillStateHandler().setLockOwner(LockHelpers::Type::ScriptLock, ThreadRole::Free);
        section->exit();
    }

    bool mayRun = false;

private:
    MainController* mc;
    juce::CriticalSection* section = nullptr;

    JUCE_DECLARE_NON_COPYABLE(ScriptLockForRebuild)
};

} // namespace

//==============================================================================

TokenWithDot::TokenWithDot(const juce::String& t, const juce::String& prefix) : Token(t), dotPrefix(prefix) {}

// A token with a prefix is compared as a whole, prefix included. One without a prefix is a
// top-level name and is refused as soon as something stands before the input.
bool TokenWithDot::matches(const juce::String& input, const juce::String& previousToken, int lineNumber) const
{
    // The text carries its own prefix, so the token before the input is put back in front of it
    // for the comparison.
    if (dotPrefix.isNotEmpty())
        return matchesInput(previousToken + input, text);

    if (previousToken.isNotEmpty())
        return false;

    return Token::matches(input, previousToken, lineNumber);
}

// Returns only the part that is still to be written. For the text "Console.print(x)" the input
// "Console.pr" gives "print(x)", while the input "Con" gives the whole text.
juce::String TokenWithDot::getTextToInsert(const juce::String& input) const
{
    if (dotPrefix.isEmpty())
        return text;

    // The last dot of the text counts, so for a nested name such as "UI.Gain.value" just "value"
    // is inserted.
    if (input.containsChar('.'))
        return text.fromLastOccurrenceOf(".", false, false);

    return text;
}

ObjectConstantToken::ObjectConstantToken(const juce::String& objectName, const juce::String& constantName,
                                         const juce::var& value)
    : TokenWithDot(objectName + "." + constantName, objectName)
{
    helpText = "Constant value: `" + value.toString() + "`";
    // One below the 100 that method tokens get.
    priority = 99;
    colour = juce::Colour(0xff88eecc);
}

// The text is a complete call on the variable, with callback bodies written out by
// createMethodCallCode.
TemplateToken::TemplateToken(const juce::String& variableName, const juce::ValueTree& method)
    : TokenWithDot(TP::createMethodCallCode(method, variableName), variableName)
{
    helpText = method.getProperty("description").toString();
    // "g", which addTokens adds for every processor, ranks 10 below the variables the processor
    // has typed itself.
    priority = variableName == "g" ? 100 : 110;
    colour = juce::Colour(0xffaaaa66);
}

// The inserted text is a whole registerFunction statement. Its body must stay the same tab, blank
// and line break as scriptEmptyBody, because getParameterRanges searches for that sequence.
LookAndFeelToken::LookAndFeelToken(const juce::String& objectName, const juce::String& functionName)
    : TokenWithDot(objectName + ".registerFunction(\"" + functionName + "\", function(g, obj)\n{\n\t \n});", objectName)
{
    helpText = "Override the paint routine for `" + functionName + "`.  \n> Press F1 for additional information.";
    priority = 0;
    colour = juce::Colour(0xfffff5ee);
    link = MarkdownLink({}, "/glossary/custom_lookandfeel#" + MarkdownLink::sanitizeUrl(functionName));
}

juce::Array<juce::Range<int>> LookAndFeelToken::getParameterRanges(const juce::String& input) const
{
    return scriptRangeAfterEmptyBody(getTextToInsert(input));
}

// The path is written relative to the scripts folder and with forward slashes, so a script reads
// the same on every platform: "ui\Knob.js" on Windows becomes include("ui/Knob.js");
IncludeFileToken::IncludeFileToken(const juce::File& folder, const juce::File& file)
    : Token("include(\"" + file.getRelativePathFrom(folder).replaceCharacter('\\', '/') + "\");"),
      scriptsFolder(folder), scriptFile(file)
{
    helpText = "`" + file.getFullPathName() + "`";
    priority = 100;
    colour = juce::Colour(0xffff00ff);
}

//==============================================================================

TP::ApiToken::ApiToken(const juce::Identifier& classId, const juce::ValueTree& method)
    : TokenWithDot(classId.toString() + "." + method.getProperty("name").toString() +
                       method.getProperty("arguments").toString(),
                   classId.toString()),
      link(scriptApiLink(classId.toString(), method.getProperty("name").toString()))
{
    // Reads link, which is ready here because members are initialised before the constructor body
    // runs. The arguments in the text are taken from the API tree as they stand, without callback
    // bodies.
    helpText = method.getProperty("description").toString() + createDocReference(link, false);
    priority = 100;
    colour = juce::Colour(0xff66aacc);
}

// objectInfo must not be null when objectName is empty, since its nameText is then the prefix. The
// base class is initialised first and reads objectInfo before it is moved into info; the API class
// for the link is the type of the method's parent node.
TP::ObjectMethodToken::ObjectMethodToken(const juce::ValueTree& m, DebugInformationBase::Ptr objectInfo,
                                         const juce::String& objectName)
    : TokenWithDot(createMethodCallCode(m, objectName.isNotEmpty() ? objectName : objectInfo->nameText()),
                   objectName.isNotEmpty() ? objectName : objectInfo->nameText()),
      link(scriptApiLink(m.getParent().getType().toString(), m.getProperty("name").toString())), method(m),
      info(std::move(objectInfo))
{
    helpText = method.getProperty("description").toString() + createDocReference(link, false);
    priority = 100;
    colour = juce::Colour(0xffee88cc);
}

// Puts the selection into the callback body when the call has one, otherwise on the arguments.
// Both are measured in the text that will be inserted, not in the full token text, so the
// positions fit either form.
juce::Array<juce::Range<int>> TP::ObjectMethodToken::getParameterRanges(const juce::String& input) const
{
    const auto t = getTextToInsert(input);

    if (t.contains(scriptEmptyBody))
        return scriptRangeAfterEmptyBody(t);

    return mcl::getArgumentRanges(t);
}

// The parameter i is moved into info by the initialiser list, so the body has to read the row
// through info.
TP::DebugInformationToken::DebugInformationToken(DebugInformationBase::Ptr i, const juce::ValueTree& tree,
                                                 juce::Colour c, const juce::String& text,
                                                 const juce::String& dotPrefix)
    : TokenWithDot(text, dotPrefix), info(std::move(i)), apiTree(tree)
{
    priority = 110;
    colour = c;

    const auto typeText = info->typeText();

    if (typeText.isNotEmpty())
    {
        auto slug = MarkdownLink::sanitizeUrl(typeText);

        // The slash is added only when sanitizeUrl did not already give one, which keeps the
        // joined path free of a double slash.
        if (!slug.startsWithChar('/'))
            slug = "/" + slug;

        link = MarkdownLink({}, "/scripting/scripting-api" + slug);
    }

    // Rows of ordinary types show their data type and description. Rows of a static API class show
    // a link to the class page instead.
    if (!isStaticApiClass(typeText))
    {
        helpText = "**Type:** `" + info->dataTypeText() + "`  \n";
        const auto description = info->helpText().getText();

        if (description.isNotEmpty())
            helpText << description;
    }
    else if (link.getType() != MarkdownLink::Invalid)
    {
        link.setLinkType(MarkdownLink::Folder);
        helpText << createDocReference(link, true);
    }
}

TP::KeywordToken::KeywordToken(const juce::String& word) : Token(word)
{
    helpText = "RunaScript keyword";
    priority = 50;
    colour = juce::Colour(0x88ee55cc);
}

// Keywords stand alone, so none is offered behind another token such as an object name and its
// dot.
bool TP::KeywordToken::matches(const juce::String& input, const juce::String& previousToken, int) const
{
    return previousToken.isEmpty() && matchesInput(input, text);
}

//==============================================================================

juce::String TP::createDocReference(const MarkdownLink& link, bool inline_)
{
    const auto site = DocUpdater::onlineDocumentationAddress();

    if (site.isEmpty())
        return {};

    // Two blanks before a line break force a new line in Markdown. The inline form continues the
    // sentence after one blank.
    return juce::String(inline_ ? " " : "  \n") + "[Doc Reference](" + site + "/" +
           link.toString(MarkdownLink::Format::HtmlPath) + ")";
}

bool TP::isStaticApiClass(const juce::String& name)
{
    static const juce::StringArray names{"Engine", "Console",  "Content", "Colours",    "Sampler", "Synth",
                                         "Math",   "Settings", "Server",  "FileSystem", "Message", "Date"};
    // The comparison is case-sensitive: "Math" is a static class, "math" is not.
    return names.contains(name);
}

const juce::StringArray& TP::getKeywords()
{
    static const juce::StringArray words{
        "var",      "if",        "else",     "do",        "null",   "while",     "for",      "break",
        "continue", "undefined", "function", "return",    "true",   "false",     "new",      "typeof",
        "switch",   "case",      "default",  "reg",       "in",     "inline",    "const",    "global",
        "local",    "include",   "readLock", "writeLock", "extern", "namespace", "isDefined"};
    return words;
}

// Works on the argument text of the API tree and replaces "var name" pieces with function bodies.
// Ordinary methods come back without a semicolon, callback methods with one. Each body contains
// scriptEmptyBody, by which ObjectMethodToken finds the place to select.
juce::String TP::createMethodCallCode(const juce::ValueTree& method, const juce::String& variableName)
{
    const auto name = method.getProperty("name").toString();
    auto arguments = method.getProperty("arguments").toString();
    auto code = variableName + "." + name;

    // A row in the tables below has an effect only for method names that pass this test. The four
    // short names are compared as a whole because contains would also hit longer names, for
    // instance "map" in "remap".
    const bool takesCallback = name.contains("Callback") || name.contains("setPaintRoutine") ||
                               name.contains("setErrorFunction") || name.contains("setOn") || name == "find" ||
                               name == "filter" || name == "map" || name == "some";

    if (!takesCallback)
        return code + arguments.replace("var callback", "function()\n{\t \n}");

    // Argument name in the API tree, then the parameters of the function written in its place.
    // "(var paintFunction)" becomes a function with the parameter g.
    static const std::pair<const char*, const char*> argumentRows[] = {
        {"timerCallback", ""},
        {"paintFunction", "g"},
        {"mouseCallbackFunction", "event"},
        {"loadingCallback", "isPreloading"},
        {"loadCallback", "obj"},
        {"saveCallback", ""},
        {"loadingFunction", ""},
        {"displayFunction", "displayValue"},
        {"contentFunction", "changedIndex"},
        {"testFunction", "currentValue, index, arr"},
        {"errorCallback", "state, message"},
        {"playbackCallback", "timestamp, playState"},
        {"updateCallback", "index, value"},
        {"presetPreCallback", "presetData"},
        {"presetPostCallback", "presetFile"},
        {"newProcessFunction", "fftData, startIndex"},
        {"backgroundTaskFunction", "thread"},
        {"newFinishCallback", "isFinished, wasCancelled"}};

    // These methods share the plain argument "var f", so the parameters have to be chosen by
    // method name: for setOnTempoChange, "(var f)" becomes a function with the parameter newTempo.
    static const std::pair<const char*, const char*> methodRows[] = {{"setOnBeatChange", "beatIndex, isNewBar"},
                                                                     {"setOnSignatureChange", "nom, denom"},
                                                                     {"setOnTempoChange", "newTempo"},
                                                                     {"setOnTransportChange", "isPlaying"}};

    const auto body = [](const char* parameters) { return "function(" + juce::String(parameters) + ")\n{\n\t \n}"; };

    for (const auto& r : argumentRows)
        if (arguments.contains(r.first))
            arguments = arguments.replace("var " + juce::String(r.first), body(r.second));

    for (const auto& r : methodRows)
        if (code.contains(r.first))
            arguments = arguments.replace("var f", body(r.second));

    return code + arguments + ";";
}

//==============================================================================

TP::TokenProvider(JavascriptProcessor* p) : processor(p)
{
    // the master of the weak references is made here, on the creating thread
    juce::WeakReference<TokenProvider> self(this);
    juce::ignoreUnused(self);

    if (p != nullptr)
        if (auto* mc = p->getScriptMainController())
            mc->addScriptListener(this, false);
}

TP::~TokenProvider()
{
    // The reference is weak and turns null when the processor goes first; then there is no engine
    // or controller left to reach and nothing to sign off from.
    if (auto* p = processor.get())
    {
        if (auto* engine = p->getScriptEngine())
            engine->getAbortBroadcaster().removeListener(this);

        if (auto* mc = p->getScriptMainController())
            mc->removeScriptListener(this);
    }

    // Sets outstanding weak references to null before the members are destroyed, so a holder finds
    // null and not a half-destroyed object.
    masterReference.clear();
}

void TP::scriptCompiled(JavascriptProcessor* p)
{
    // Other processors' compiles are ignored. The null test is needed too: once the processor is
    // gone, processor.get() is null and would equal a null p.
    if (p != nullptr && p == processor.get())
        signalRebuild();
}

// The collection's own test comes last, after the thread and the processor have been asked. A
// missing processor counts as a reason to abort.
bool TP::shouldAbortRebuild(juce::Thread* thread) const
{
    if (thread != nullptr && thread->threadShouldExit())
        return true;

    auto* p = processor.get();

    if (p == nullptr || p->isCompiling())
        return true;

    return mcl::TokenCollection::Provider::shouldAbortRebuild(thread);
}

// The test used inside the walk. Unlike shouldAbortRebuild it also looks at engineAborts and does
// not ask the collection.
bool TP::shouldStop() const
{
    auto* p = processor.get();
    auto* thread = juce::Thread::getCurrentThread();
    return (thread != nullptr && thread->threadShouldExit()) || p == nullptr || p->isCompiling() ||
           engineAborts.load() > 0;
}

// The order matters: lock 1, then the compile lock, then everything that reads the processor or
// its engine. Tokens are appended to those already in the list.
void TP::addTokens(mcl::TokenCollection::List& tokens)
{
    auto* p = processor.get();

    if (p == nullptr)
        return;

    auto* mc = p->getScriptMainController();
    auto* thread = juce::Thread::getCurrentThread();
    // Both tests are needed while waiting: shouldStop notices an engine abort, shouldAbortRebuild
    // adds the collection's own reasons.
    const ScriptLockForRebuild sl(mc, [this, thread] { return shouldStop() || shouldAbortRebuild(thread); });

    if (!sl.mayRun)
    {
        // The list may already hold tokens of earlier providers. They go as well, so an abandoned
        // rebuild hands back nothing and not a part.
        tokens.clear();
        return;
    }

    // a compile replaces the engine under the compile lock's write side; its
    // follow-up asks for a new rebuild, so this one gives way
    const ReadWriteSpinLock::ScopedTryReadLock compileLock(p->getCompileLock());

    // isCompiling is asked as well, because a compile may be under way while the write side is not
    // held at this moment.
    if (!compileLock.isLocked() || p->isCompiling())
    {
        tokens.clear();
        return;
    }

    if (mc != nullptr)
        addIncludeFileTokens(tokens,
                             mc->getSampleManager().getProjectHandler().getSubDirectory(FileHandlerBase::Scripts));

    // templates
    auto variables = p->typedVariables;
    // variables is a copy, so the extra entry does not reach the processor's own list.
    variables.emplace_back("g", juce::Identifier("Graphics"));
    const auto apiTree = p->getScriptApiTree();

    for (const auto& v : variables)
    {
        if (v.first.isEmpty())
            continue;

        // A class the tree does not know gives an invalid ValueTree without children, and the loop
        // adds nothing.
        for (const auto& method : apiTree.getChildWithName(v.second))
            tokens.add(new TemplateToken(v.first, method));
    }

    // the engine's objects
    if (auto* engine = p->getScriptEngine())
    {
        // one subscription per engine, however many rebuilds run
        engine->getAbortBroadcaster().removeListener(this);
        // engineAborts is a counter and not a flag: if two aborts overlap, it stays above zero
        // until the later one has finished.
        engine->getAbortBroadcaster().addListener(
            *this,
            [](TokenProvider& tp, bool)
            {
                // a rebuild waiting for lock 1 gives way while the list is emptied
                ++tp.engineAborts;
                tp.clearTokens();
                --tp.engineAborts;
            },
            false);

        const auto content = apiTree.getChildWithName("Content");

        for (const auto& method : content)
        {
            if (shouldStop())
                return;

            tokens.add(new ApiToken("Content", method));
        }

        auto* providerBase = p->getProviderBase();

        for (int i = 0; i < engine->getNumDebugRows(); ++i)
        {
            if (shouldAbortRebuild(thread))
            {
                tokens.clear();
                return;
            }

            auto info = engine->getDebugRow(i);

            if (info == nullptr)
                continue;

            juce::Colour c = juce::Colours::white;
            char letter = 'U';

            if (providerBase != nullptr)
                providerBase->getTypeColourAndLetter(info->kind(), c, letter);

            // Top-level rows get an empty prefix and so match only when nothing stands before the
            // input.
            if (info->insertionText().isNotEmpty())
                tokens.add(new DebugInformationToken(info, apiTree, c, info->insertionText(), {}));

            const auto typeText = info->typeText();

            if (typeText.isEmpty())
                continue;

            // Methods of a static class are written after the class name. Other objects get theirs
            // after the row's own name, through addObjectTokens.
            if (isStaticApiClass(typeText))
            {
                for (const auto& method : apiTree.getChildWithName(typeText))
                {
                    if (shouldAbortRebuild(thread))
                        return;

                    tokens.add(new ApiToken(typeText, method));
                }
            }
            else
            {
                path.clear();
                addObjectTokens(tokens, info, info->nameText(), apiTree, true);
            }

            // Each walk starts with an empty path, so an object found below one row can appear
            // again below another.
            path.clear();
            addChildTokens(tokens, info, info->nameText(), c, apiTree, true);
        }
    }

    // Keywords do not depend on the engine, so a processor without one still gets them, next to
    // its include statements and templates.
    for (const auto& word : getKeywords())
        tokens.add(new KeywordToken(word));

    // clean-up, also of the tokens of earlier providers
    for (int i = tokens.size(); --i >= 0;)
    {
        const auto& t = tokens[i]->text;

        // The "[" is looked for in the whole text, so "list[0]" and "list[0].name" are both
        // dropped, whereas ".args" and ".locals" count only at the end.
        if (t.contains("[") || t.contains("%PARENT%") || t.endsWith(".args") || t.endsWith(".locals"))
            tokens.remove(i);
    }
}

void TP::addIncludeFileTokens(mcl::TokenCollection::List& tokens, const juce::File& scriptsFolder) const
{
    auto* p = processor.get();

    if (p == nullptr)
        return;

    juce::Array<juce::File> included;

    // Null entries are passed over, so a missing watched file does not end the collection.
    for (int i = 0; i < p->getNumWatchedFiles(); ++i)
        if (auto w = p->getWatchedFile(i))
            included.add(w->getFile());

    addIncludeFileTokens(tokens, scriptsFolder, included);
}

void TP::addIncludeFileTokens(mcl::TokenCollection::List& tokens, const juce::File& folder,
                              const juce::Array<juce::File>& includedFiles)
{
    if (!folder.isDirectory())
        return;

    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*.js", juce::File::findFiles,
                                                           juce::File::FollowSymlinks::noCycles))
    {
        const auto f = entry.getFile();
        const auto parentPath = f.getParentDirectory().getFullPathName();

        // The full parent path is tested, so files at any depth below such a folder are left out
        // too.
        if (f.isHidden() || includedFiles.contains(f) || parentPath.contains("ScriptProcessors") ||
            parentPath.contains("ConnectedScripts"))
            continue;

        tokens.add(new IncludeFileToken(folder, f));
    }
}

juce::String TP::resolveChildText(const juce::String& childText, const juce::String& parentRawName,
                                  const juce::String& parentName)
{
    // With the raw name "Gain" typed as "UI.Gain", the child "Gain.value" becomes "UI.Gain" plus
    // ".value". When both names are equal there is nothing to exchange, and only the placeholder
    // remains to be resolved.
    if (parentRawName.isNotEmpty() && parentRawName != parentName && childText.startsWith(parentRawName))
        return parentName + childText.substring(parentRawName.length());

    return DebugInformationBase::resolveParentPlaceholder(childText, parentName);
}

// The result steers addChildTokens: after true the children are not walked, after false they are.
// False also comes back at the depth limit, on a stop, and for String without allowRecursion,
// which is the one thing that flag changes.
bool TP::addObjectTokens(mcl::TokenCollection::List& tokens, const DebugInformationBase::Ptr& info,
                         const juce::String& name, const juce::ValueTree& apiTree, bool allowRecursion, int depth)
{
    if (info == nullptr || depth >= maximumScriptTokenDepth)
        return false;

    auto* object = info->debugObject();

    // Comes before the class lookup, so these tokens are added even when the class turns out to be
    // unknown and the result is false.
    if (dynamic_cast<ScriptingObjects::ScriptedLookAndFeel*>(object) != nullptr)
        for (const auto& functionName : ScriptingObjects::ScriptedLookAndFeel::getAllFunctionNames())
            tokens.add(new LookAndFeelToken(name, functionName));

    const auto className = info->dataTypeText();

    // getChildWithName takes an Identifier, which has to be built from a valid, non-empty name, so
    // other type texts are sorted out first.
    if (className.isEmpty() || !juce::Identifier::isValidIdentifier(className))
        return false;

    const auto classNode = apiTree.getChildWithName(className);

    if (!classNode.isValid() || (!allowRecursion && className == "String"))
        return false;

    for (const auto& method : classNode)
    {
        if (shouldStop())
            return false;

        tokens.add(new ObjectMethodToken(method, info, name));
    }

    if (auto* api = dynamic_cast<ApiClass*>(object))
    {
        juce::Array<juce::Identifier> names;
        api->collectConstantNames(names);

        // names and constantValueAt share the index, so names must stay in the order in which
        // collectConstantNames filled it.
        for (int i = 0; i < names.size(); ++i)
        {
            const auto value = api->constantValueAt(i);

            // A constant that is itself an object gets a row of its own, so that its members can
            // be completed under "name.constant". Plain values become a single token that shows
            // the value.
            if (value.getDynamicObject() != nullptr)
            {
                const auto constantName = names[i];
                // The lambda captures this var by value. A var counts references to its object, so
                // the object lives as long as the row that reports it.
                const juce::var holder(value);
                const auto constantText = name + "." + constantName;
                auto constantInfo = std::make_shared<LambdaValueInformation>(
                    [holder] { return holder; }, juce::Identifier(constantText), juce::Identifier(), 2,
                    object->debugLocation(), juce::String());

                tokens.add(new DebugInformationToken(constantInfo, apiTree, juce::Colours::white, constantText, name));
                // Passes false, so String members below a constant get no method tokens, and depth
                // + 1, so constants count towards the depth limit.
                addChildTokens(tokens, constantInfo, constantText, juce::Colours::white, apiTree, false, depth + 1);
            }
            else
                tokens.add(new ObjectConstantToken(name, names[i].toString(), value));
        }
    }

    return true;
}

void TP::addChildTokens(mcl::TokenCollection::List& tokens, const DebugInformationBase::Ptr& info,
                        const juce::String& name, juce::Colour colour, const juce::ValueTree& apiTree,
                        bool allowRecursion, int depth)
{
    // Depths 0 to 9 are walked. The limit also ends chains that the path test cannot catch, namely
    // rows without a debug object.
    if (info == nullptr || depth >= maximumScriptTokenDepth || !info->offersChildrenForCompletion())
        return;

    auto* object = info->debugObject();

    // an object already on the path holds itself
    if (object != nullptr && std::find(path.begin(), path.end(), object) != path.end())
        return;

    // Null objects are pushed as well, so that the pop at the end matches in each case. path is a
    // member shared by the whole recursion, so two walks of one provider must not run at the same
    // time.
    path.push_back(object);
    auto* p = processor.get();
    auto* providerBase = p != nullptr ? p->getProviderBase() : nullptr;
    const bool underColours = info->nameText() == "Colours";
    const auto rawName = info->nameText();

    for (int i = 0; i < info->childCount(); ++i)
    {
        // Leaves the loop and not the method, because path still has to be popped.
        if (shouldStop())
            break;

        auto child = info->childAt(i);

        // A null child ends the list here, unlike a null top-level row in addTokens, which is
        // skipped.
        if (child == nullptr)
            break;

        auto c = colour;
        char letter = 'U';

        if (providerBase != nullptr)
            providerBase->getTypeColourAndLetter(child->kind(), c, letter);

        if (underColours)
        {
            const auto v = child->valueText();
            // The number is read with 64 bits because a colour with high alpha does not fit a
            // signed 32-bit integer. The cast keeps the lower 32 bits: "0xffff0000" becomes
            // 4294901760, an opaque red.
            c = juce::Colour(
                static_cast<juce::uint32>(v.startsWith("0x") ? v.getHexValue64() : StoredNumber::toInt64(v)));
        }

        // rows without a text to insert give no completion
        if (child->insertionText().isNotEmpty())
        {
            const auto text = resolveChildText(child->insertionText(), rawName, name);
            auto* token = new DebugInformationToken(child, apiTree, c, text, name);

            if (underColours)
                token->priority = 60;

            tokens.add(token);
        }

        // an object in a namespace member is typed through the namespace
        const auto childName = resolveChildText(child->nameText(), rawName, name);

        // Objects of a known class offer their API methods and constants, and their raw children
        // are left out. Anything else is walked one level deeper under the name it is typed as.
        if (!addObjectTokens(tokens, child, childName, apiTree, allowRecursion, depth + 1))
            addChildTokens(tokens, child, childName, c, apiTree, allowRecursion, depth + 1);
    }

    // Only the current branch stays on the path, so the same object may appear under two siblings
    // while a real cycle is still caught.
    path.pop_back();
}

} // namespace runa
