#pragma once

#include "editors/code/TokenCollection.h"
#include "frontend/GlobalScriptCompileBroadcaster.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"

#include <atomic>

namespace runa
{

class JavascriptProcessor;

/** A completion that stands after a dot: its dotPrefix is what comes before
    the dot (a class, variable or object name), empty for a lone token. */
class TokenWithDot : public mcl::TokenCollection::Token
{
public:
    TokenWithDot(const juce::String& text, const juce::String& prefix);

    bool matches(const juce::String& input, const juce::String& previousToken, int lineNumber) const override;
    juce::String getTextToInsert(const juce::String& input) const override;

    juce::String dotPrefix;
};

class ObjectConstantToken : public TokenWithDot
{
public:
    ObjectConstantToken(const juce::String& objectName, const juce::String& constantName, const juce::var& value);
};

class TemplateToken : public TokenWithDot
{
public:
    TemplateToken(const juce::String& variableName, const juce::ValueTree& method);
};

class LookAndFeelToken : public TokenWithDot
{
public:
    LookAndFeelToken(const juce::String& objectName, const juce::String& functionName);

    juce::Array<juce::Range<int>> getParameterRanges(const juce::String& input) const override;
    MarkdownLink getHelpLink() const override { return link; }

private:
    MarkdownLink link;
};

class IncludeFileToken : public mcl::TokenCollection::Token
{
public:
    IncludeFileToken(const juce::File& scriptsFolder, const juce::File& scriptFile);

    const juce::File scriptsFolder, scriptFile;
};

/** The completion source of one script processor: include statements for
    the project's script files, typed-variable templates, the Content
    methods, every debug object with its methods, constants and children,
    and the keywords. Each compilation of its processor asks for a rebuild;
    the engine's abort empties the list. */
class RunaJavascriptEngine::TokenProvider : public mcl::TokenCollection::Provider, public GlobalScriptCompileListener
{
public:
    class ApiToken;
    class ObjectMethodToken;
    class DebugInformationToken;
    class KeywordToken;

    explicit TokenProvider(JavascriptProcessor* processor);
    ~TokenProvider() override;

    void addTokens(mcl::TokenCollection::List& tokens) override;
    bool shouldAbortRebuild(juce::Thread* thread) const override;
    void scriptCompiled(JavascriptProcessor* processor) override;

    /** The method call code for a variable, with callback arguments written out. */
    static juce::String createMethodCallCode(const juce::ValueTree& method, const juce::String& variableName);

    /** The object's look-and-feel, method and constant tokens, written after
        the name the object is typed as; false when its class is unknown. */
    bool addObjectTokens(mcl::TokenCollection::List& tokens, const DebugInformationBase::Ptr& info,
                         const juce::String& name, const juce::ValueTree& apiTree, bool allowRecursion, int depth = 0);

    /** The tokens of the row's children, the row being typed as name; the
        children's parent placeholders are written out from it. */
    void addChildTokens(mcl::TokenCollection::List& tokens, const DebugInformationBase::Ptr& info,
                        const juce::String& name, juce::Colour colour, const juce::ValueTree& apiTree,
                        bool allowRecursion, int depth = 0);

    /** How a child row's text is typed: the parent's raw name at its start,
        or the parent placeholder, becomes the parent's typed name. */
    static juce::String resolveChildText(const juce::String& childText, const juce::String& parentRawName,
                                         const juce::String& parentName);

    /** Include statements for the script files of the folder and its
        sub-folders, except hidden and included ones and those of processor
        and connected-script folders; links are followed without cycles. */
    static void addIncludeFileTokens(mcl::TokenCollection::List& tokens, const juce::File& folder,
                                     const juce::Array<juce::File>& includedFiles);

    /** The include statements of a scripts folder, without the files the
        processor includes (its watched files). Rebuilds use the project's
        scripts folder. */
    void addIncludeFileTokens(mcl::TokenCollection::List& tokens, const juce::File& scriptsFolder) const;

    /** The twelve static API classes. */
    static bool isStaticApiClass(const juce::String& name);

    /** The documentation reference appended to help texts; empty while the
        documentation site setting is empty. */
    static juce::String createDocReference(const MarkdownLink& link, bool inline_);

    /** The 31 words of the keyword tokens, in order. */
    static const juce::StringArray& getKeywords();

private:
    bool shouldStop() const;

    juce::WeakReference<JavascriptProcessor> processor;
    std::vector<const void*> path;
    std::atomic<int> engineAborts{0};

    JUCE_DECLARE_WEAK_REFERENCEABLE(TokenProvider)
};

class RunaJavascriptEngine::TokenProvider::ApiToken : public TokenWithDot
{
public:
    ApiToken(const juce::Identifier& classId, const juce::ValueTree& method);
    MarkdownLink getHelpLink() const override { return link; }

private:
    MarkdownLink link;
};

class RunaJavascriptEngine::TokenProvider::ObjectMethodToken : public TokenWithDot
{
public:
    /** The call written after the name (the row's own name when empty). */
    ObjectMethodToken(const juce::ValueTree& method, DebugInformationBase::Ptr objectInfo,
                      const juce::String& objectName = {});
    juce::Array<juce::Range<int>> getParameterRanges(const juce::String& input) const override;
    MarkdownLink getHelpLink() const override { return link; }

private:
    MarkdownLink link;
    juce::ValueTree method;
    DebugInformationBase::Ptr info;
};

class RunaJavascriptEngine::TokenProvider::DebugInformationToken : public TokenWithDot
{
public:
    /** The row typed as text, after the parent typed as dotPrefix (empty at the top). */
    DebugInformationToken(DebugInformationBase::Ptr info, const juce::ValueTree& apiTree, juce::Colour colour,
                          const juce::String& text, const juce::String& dotPrefix);
    MarkdownLink getHelpLink() const override { return link; }

private:
    MarkdownLink link;
    DebugInformationBase::Ptr info;
    juce::ValueTree apiTree;
};

class RunaJavascriptEngine::TokenProvider::KeywordToken : public mcl::TokenCollection::Token
{
public:
    explicit KeywordToken(const juce::String& word);
    bool matches(const juce::String& input, const juce::String& previousToken, int lineNumber) const override;
};

} // namespace runa
