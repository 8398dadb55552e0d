// Untrusted bytes as RunaScript source: tokenized, parsed as a program (with a
// callback and an API class registered, so their paths are reached) and as an
// expression, and re-emitted in compact form. Nothing is run. Every failure
// must be a script error; a text the parser accepts must be accepted again in
// its compact form.

#include "scripting/interpreter/BlockStatement.h"
#include "scripting/interpreter/Callback.h"
#include "scripting/interpreter/JavascriptNamespace.h"
#include "scripting/objects/ApiClass.h"
#include "scripting/parser/Parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{

using Root = runa::RunaJavascriptEngine::RootObject;

struct FuzzApi : public runa::ApiClass
{
    FuzzApi() : ApiClass(1)
    {
        addConstant("Value", 1);
        addFunction("one", &one);
        addFunction("two", &two);
    }

    juce::Identifier objectTypeId() const override { return "FuzzApi"; }

    static juce::var one(ApiClass*, juce::var a) { return a; }
    static juce::var two(ApiClass*, juce::var a, juce::var) { return a; }
};

Root::Ptr makeRoot()
{
    Root::Ptr root(new Root());
    auto& data = root->getSpecialData();
    data.apiClasses.add(new FuzzApi());
    data.apiIds.add("FuzzApi");
    data.globals = new juce::DynamicObject();
    data.callbacks.add(new Root::Callback("onNoteOn", 0, 0.0));
    data.callbacks.add(new Root::Callback("onControl", 2, 0.0));
    return root;
}

bool parsesAsProgram(const juce::String& text)
{
    auto root = makeRoot();

    try
    {
        Root::Parser::parseProgram(*root, text, {}, true);
        return true;
    }
    catch (const Root::Error&)
    {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An absolute include reads a file; the fuzzer must not read the disk.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (bytes.find("include") != std::string_view::npos && bytes.find_first_of("/\\~") != std::string_view::npos)
        return 0;

    // Broken UTF-8 included: scripts saved in other encodings reach the parser.
    auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size));

    try
    {
        Root::Tokenizer t(text, {});

        while (t.currentType != Root::Tokenizer::TokenTypes::eof)
            t.advance();
    }
    catch (const Root::Error&)
    {
    }

    const bool accepted = parsesAsProgram(text);

    try
    {
        auto root = makeRoot();
        Root::Parser::parseExpression(*root, text);
    }
    catch (const Root::Error&)
    {
    }

    try
    {
        int removed = 0;
        Root::Parser::removeUnreferencedNamespaces(text, removed);
    }
    catch (const Root::Error&)
    {
    }

    if (accepted)
    {
        juce::String compact;

        try
        {
            compact = Root::Parser::uglify(text);
        }
        catch (const Root::Error&)
        {
            std::abort(); // the tokens were read once already
        }

        if (!parsesAsProgram(compact))
            std::abort();
    }

    return 0;
}
