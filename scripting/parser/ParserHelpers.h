#pragma once

#include "scripting/parser/Parser.h"

namespace runa
{

using ScriptParser = RunaJavascriptEngine::RootObject::Parser;
using ScriptRoot = RunaJavascriptEngine::RootObject;

/** What the parser's source files share. */
namespace parser_detail
{
using TokenTypes = ScriptRoot::Tokenizer::TokenTypes;

juce::Identifier toIdentifier(const juce::String& text);
} // namespace parser_detail

} // namespace runa
