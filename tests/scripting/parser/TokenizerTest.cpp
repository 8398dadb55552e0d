/*
 * Runs short scripts through the script tokenizer and checks the tokens, values, error messages
 * and source positions that come back. Two tables feed parameterized tests: one turns a whole
 * source into a line of text and compares it with the expected line, the other expects an error
 * with its message, line and column. The plain tests that follow step through a Tokenizer by hand,
 * reading its current token and then calling advance(). Constructing a Tokenizer already reads the
 * first token, so the loops look at the current token before they advance.
 */
#include "scripting/parser/Tokenizer.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using Root = RunaJavascriptEngine::RootObject;
using Tokenizer = Root::Tokenizer;
using TokenTypes = Tokenizer::TokenTypes;

// One token as text: its name, and for identifiers and literals the value
// with its type ("int", "double", "string").
juce::String describe(const Tokenizer& t)
{
    if (t.currentType == TokenTypes::identifier)
        return "id:" + t.currentValue.toString();

    if (t.currentType == TokenTypes::literal)
    {
        const auto& v = t.currentValue;
        // isInt64() is true only for a 64-bit var, so an expected "int:" also pins how integers
        // are stored. A 32-bit int would print as "?".
        auto type = v.isInt64() ? "int" : v.isDouble() ? "double" : v.isString() ? "string" : "?";
        return juce::String(type) + ":" + v.toString();
    }

    return Tokenizer::tokenName(t.currentType);
}

juce::String tokenize(const juce::String& text)
{
    // The constructor reads the first token, so an error in that token is thrown from here and not
    // from advance().
    Tokenizer t(text, {});
    juce::StringArray tokens;

    // The kind is checked before the first advance(), so a source that holds no token gives an
    // empty string.
    while (t.currentType != TokenTypes::eof)
    {
        tokens.add(describe(t));
        t.advance();
    }

    // Spaces inside a string value are not escaped, so expected texts must be read with care:
    // "string:two words" would be a single token.
    return tokens.joinIntoString(" ");
}

struct TokenCase
{
    const char* source;
    const char* tokens;
};

// The empty fixture gives TEST_P and the table below a common name and parameter type.
class TokenSequence : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(TokenSequence, ReadsTheExpectedTokens)
{
    // Both sides go through fromUTF8 because the tables hold bytes above 127, which the plain
    // juce::String constructor does not take as UTF-8.
    EXPECT_EQ(tokenize(juce::String::fromUTF8(GetParam().source)), juce::String::fromUTF8(GetParam().tokens))
        << GetParam().source;
}

// "012" is octal, 1 * 8 + 2 = 10, while "08.5" is decimal because of its fraction. A prefix or
// exponent without digits is given back: "0xg" is 0 and then the name xg. Hex fills all 64 bits,
// so sixteen F digits are -1, whereas the decimal 2^64 does not fit and becomes a double. The
// escaped pair d83c dfbb is 0x10000 + (0x3c << 10) + 0x3bb = 0x1f3bb, the bytes f0 9f 8e bb.
INSTANTIATE_TEST_SUITE_P(
    Tokenizer, TokenSequence,
    ::testing::Values(
        // Numbers.
        TokenCase{"0xg", "int:0 id:xg"}, TokenCase{"0x1F 0XfF", "int:31 int:255"}, TokenCase{"012", "int:10"},
        TokenCase{"0", "int:0"}, TokenCase{"12", "int:12"},
        TokenCase{"12.0 12e0 .5", "double:12.0 double:12.0 double:0.5"}, TokenCase{"1.", "double:1.0"},
        TokenCase{"1e", "int:1 id:e"}, TokenCase{"1e+2 2.5E-1", "double:100.0 double:0.25"},
        TokenCase{"08.5", "double:8.5"}, TokenCase{"1.x", "double:1.0 id:x"}, TokenCase{"a.b", "id:a '.' id:b"},
        TokenCase{"9223372036854775807", "int:9223372036854775807"}, TokenCase{"0xFFFFFFFFFFFFFFFF", "int:-1"},
        TokenCase{"18446744073709551616", "double:1.844674407370955e19"},
        // Punctuators: the longest form first, no unsigned-shift assignment.
        TokenCase{"a>>>=b", "id:a '>>>' '=' id:b"}, TokenCase{"a>>=b<<=c", "id:a '>>=' id:b '<<=' id:c"},
        TokenCase{"=== == => = !== != !", "'===' '==' '=>' '=' '!==' '!=' '!'"},
        TokenCase{"++ += + -- -= - && & &= || | |= ^ ^=", "'++' '+=' '+' '--' '-=' '-' '&&' '&' '&=' '||' '|' '|=' "
                                                          "'^' '^='"},
        TokenCase{"; . , ( ) { } [ ] : ? # % %= * *= / /=", "';' '.' ',' '(' ')' '{' '}' '[' ']' ':' '?' '#' '%' '%=' "
                                                            "'*' '*=' '/' '/='"},
        // Keywords are whole, case-sensitive words; "this" is a name.
        TokenCase{"isDefined isdefined this", "'isDefined' id:isdefined id:this"},
        TokenCase{"if do in var for new reg else null true case while break false const local",
                  "'if' 'do' 'in' 'var' 'for' 'new' 'reg' 'else' 'null' 'true' 'case' 'while' 'break' 'false' "
                  "'const' 'local'"},
        TokenCase{"return typeof switch inline global extern default include continue function undefined namespace",
                  "'return' 'typeof' 'switch' 'inline' 'global' 'extern' 'default' 'include' 'continue' 'function' "
                  "'undefined' 'namespace'"},
        TokenCase{"iff functions _in in2 x_1", "id:iff id:functions id:_in id:in2 id:x_1"},
        TokenCase{"\xc3\xa4rger \xc3\xa9t\xc3\xa9", "id:\xc3\xa4rger id:\xc3\xa9t\xc3\xa9"},
        // Strings.
        TokenCase{"'say \"hi\"' \"it's\"", "string:say \"hi\" string:it's"}, TokenCase{"'\\q'", "string:q"},
        TokenCase{"'a\\tb\\n' \"\\u0041\\\\\\/\"", "string:a\tb\n string:A\\/"},
        TokenCase{"'two\nlines'", "string:two\nlines"}, TokenCase{"''", "string:"},
        // An escaped surrogate pair is one character, in four UTF-8 bytes.
        TokenCase{"'\\ud83c\\udfbb' '\\uD800\\uDC00x'", "string:\xf0\x9f\x8e\xbb string:\xf0\x90\x80\x80x"},
        TokenCase{"'\\ue000\\uffff'", "string:\xee\x80\x80\xef\xbf\xbf"},
        // Blanks and comments.
        TokenCase{"a // line\nb /* block */ c /** doc */ d", "id:a id:b id:c id:d"},
        TokenCase{"a\t\v\f\r\nb", "id:a id:b"}, TokenCase{"a //", "id:a"},
        // Bytes that start no UTF-8 sequence are read as the characters of their codes.
        TokenCase{"caf\xe9 = '\xff' /* \xfe\x80 */", "id:caf\xc3\xa9 '=' string:\xc3\xbf"},
        TokenCase{"'\xe0\x8a\xa1' '\xed\xa0\x80'", "string:\xc3\xa0\xc2\x8a\xc2\xa1 string:\xc3\xad\xc2\xa0\xc2\x80"},
        TokenCase{"'\xe2\x82\xac \xf0\x9f\x8e\xbb'", "string:\xe2\x82\xac \xf0\x9f\x8e\xbb"},
        // also after runs of ASCII that are checked eight bytes at a time
        TokenCase{"abcdefgh\xe9 abcdefghijklmnopq\xff", "id:abcdefgh\xc3\xa9 id:abcdefghijklmnopq\xc3\xbf"}));

// Line and column count from 1 and mark where the offending token starts, not where the fault
// inside it is found.
struct ErrorCase
{
    const char* source;
    const char* message;
    int line;
    int column;
};

class TokenErrors : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(TokenErrors, RaiseTheMessageAtTheTokenStart)
{
    const auto& c = GetParam();

    try
    {
        tokenize(juce::String::fromUTF8(c.source));
        // Without this a source that raises nothing would pass, since the checks are all in the
        // catch block.
        FAIL() << "no error for " << c.source;
    }
    catch (const Root::Error& e)
    {
        EXPECT_EQ(e.errorMessage, juce::String::fromUTF8(c.message));
        EXPECT_EQ(e.lineNumber, c.line);
        EXPECT_EQ(e.columnNumber, c.column);
    }
}

// The string cases all expect column 5, the opening quote, however far in the fault lies. The
// literal with the no-break space is split in two because a hex escape takes as many hex digits as
// follow, and "b" is one. In the last case the first byte is read as a letter in column 5, which
// leaves the degree sign as the unexpected character in column 6.
INSTANTIATE_TEST_SUITE_P(
    Tokenizer, TokenErrors,
    ::testing::Values(ErrorCase{"a ~ b", "Unexpected character '~' in source", 1, 3},
                      ErrorCase{"x\n  @", "Unexpected character '@' in source", 2, 3},
                      ErrorCase{"a\xc2\xa0"
                                "b",
                                "Unexpected character '\xc2\xa0' in source", 1, 2},
                      ErrorCase{"a\n\n /* open", "Unterminated '/*' comment", 3, 2},
                      ErrorCase{"x = 08;", "Decimal digit in octal constant", 1, 5},
                      ErrorCase{"x = 0129;", "Decimal digit in octal constant", 1, 5},
                      ErrorCase{"s = 'abc", "Unexpected EOF in string constant", 1, 5},
                      ErrorCase{"s = 'ab\\", "Unexpected EOF in string constant", 1, 5},
                      ErrorCase{"s = '\\u12g4'", "Syntax error in unicode escape sequence", 1, 5},
                      ErrorCase{"s = '\\u12", "Syntax error in unicode escape sequence", 1, 5},
                      // Half a surrogate pair is no character.
                      ErrorCase{"s = '\\ud83c'", "Syntax error in unicode escape sequence", 1, 5},
                      ErrorCase{"s = '\\ud83cx'", "Syntax error in unicode escape sequence", 1, 5},
                      ErrorCase{"s = '\\ud83c\\u0041'", "Syntax error in unicode escape sequence", 1, 5},
                      ErrorCase{"s = '\\ud83c\\ud83c'", "Syntax error in unicode escape sequence", 1, 5},
                      ErrorCase{"s = '\\udfbb\\ud83c'", "Syntax error in unicode escape sequence", 1, 5},
                      // A zero character would cut the text short.
                      ErrorCase{"s = 'a\\u0000b'", "Unexpected EOF in string constant", 1, 5},
                      // An overlong UTF-8 form is read as two Latin-1
                      // characters, a letter and a degree sign.
                      ErrorCase{"x = \xc0\xb0;", "Unexpected character '\xc2\xb0' in source", 1, 6}));

TEST(Tokenizer, KindsAreComparedByIdentity)
{
    Tokenizer t("var", {});
    EXPECT_EQ(t.currentType, TokenTypes::var);

    // A named array is an object of its own, whereas an equal string literal might be merged with
    // the tokenizer's. The same letters at another address must not match, so kinds are to be
    // compared with the TokenTypes constants and not with text.
    static const char otherVar[] = "var";
    EXPECT_NE(t.currentType, static_cast<Tokenizer::TokenType>(otherVar));
}

// Kinds with varying text have bare names and fixed tokens are quoted. The error messages and the
// expected texts of the token table both rely on this.
TEST(Tokenizer, NamesKindsForMessages)
{
    EXPECT_EQ(Tokenizer::tokenName(TokenTypes::identifier), "identifier");
    EXPECT_EQ(Tokenizer::tokenName(TokenTypes::literal), "literal");
    EXPECT_EQ(Tokenizer::tokenName(TokenTypes::eof), "eof");
    EXPECT_EQ(Tokenizer::tokenName(TokenTypes::semicolon), "';'");
    EXPECT_EQ(Tokenizer::tokenName(TokenTypes::function), "'function'");
}

TEST(Tokenizer, ExpectAndAccept)
{
    Tokenizer t("a ; b", {});
    // A failed accept() must leave the current token alone, or the accept() of the identifier on
    // the next line would not find "a". A successful accept() or expect() moves on, here to ";"
    // and then to "b".
    EXPECT_FALSE(t.accept(TokenTypes::semicolon));
    EXPECT_TRUE(t.accept(TokenTypes::identifier));
    t.expect(TokenTypes::semicolon);

    try
    {
        t.expect(TokenTypes::openParen);
        FAIL();
    }
    catch (const Root::Error& e)
    {
        EXPECT_EQ(e.errorMessage, "Found identifier when expecting '('");
        // "b" is the fifth character of "a ; b", so the error points at the token found.
        EXPECT_EQ(e.columnNumber, 5);
    }

    t.advance();
    // Advancing again at the end is allowed and stays on eof.
    t.advance();
    EXPECT_EQ(t.currentType, TokenTypes::eof);
}

// A punctuator does not clear currentValue, so at "(" it still holds "name". Code that reads the
// value must therefore check currentType first, as describe() does. Before any identifier or
// literal the value is void.
TEST(Tokenizer, KeepsTheValueOfTheLastIdentifierOrLiteral)
{
    Tokenizer t("name ( ;", {});
    t.advance();
    EXPECT_EQ(t.currentType, TokenTypes::openParen);
    EXPECT_EQ(t.currentValue.toString(), "name");

    Tokenizer empty("", {});
    EXPECT_TRUE(empty.currentValue.isVoid());
}

TEST(Tokenizer, NamesMadeOnDemandMatchTheEagerOnes)
{
    // names first and after literals and punctuators, keywords, a name that is
    // not ASCII, a literal between names
    const char* const texts[] = {
        "first ( ; 12 second \"text\" { third } 1.5 ( ;",
        "namespace Nä { const var x = 3; inline function f(a, b) {} }",
        "42 name",
    };

    for (const auto* text : texts)
    {
        Tokenizer eager(juce::String::fromUTF8(text), {});
        Tokenizer lazy(juce::String::fromUTF8(text), {});
        // The switch comes after the constructor, so the first token was read before it. The first
        // round of the loop checks that this name still comes out right.
        lazy.makeNamesOnDemand();

        for (int i = 0; eager.currentType != TokenTypes::eof; ++i)
        {
            // Stops the test at the first differing kind, because the two tokenizers would then be
            // out of step and later comparisons would mean nothing.
            ASSERT_EQ(lazy.currentType, eager.currentType) << text << " token " << i;
            EXPECT_EQ(lazy.currentName(), eager.currentName()) << text << " token " << i;
            // This must hold on punctuators too: at the "(" after "first" both still give "first".
            // The lazy tokenizer is asked only through currentName() and currentValueText(), not
            // through currentValue.
            EXPECT_EQ(lazy.currentValueText(), eager.currentValue.toString()) << text << " token " << i;
            EXPECT_EQ(eager.currentValueText(), eager.currentValue.toString());

            eager.advance();
            lazy.advance();
        }

        // The loop watches only the eager tokenizer, so the lazy one is checked separately for
        // ending at the same place.
        EXPECT_EQ(lazy.currentType, TokenTypes::eof) << text;
    }
}

TEST(Tokenizer, DocumentationCommentIsTheLastBlockComment)
{
    struct Case
    {
        const char* source;
        const char* comment;
    };

    for (auto c :
         {Case{"/* plain */ /** doc */ x", "doc"}, Case{"/** doc */ /* plain */ x", ""},
          Case{"/**  spaced\n text  */ x", "spaced\n text"}, Case{"/** doc */ // line\n x", "doc"}, Case{"/**/ x", ""}})
    {
        Tokenizer t(c.source, {});
        EXPECT_EQ(t.currentType, TokenTypes::identifier) << c.source;
        EXPECT_EQ(t.lastComment, c.comment) << c.source;
    }
}

// In the case with two umlauts, x is the fourth character but the sixth byte, so column 4 shows
// that bytes are not counted. A carriage return with its line feed is one line break.
TEST(SourcePosition, LineAndColumnCountCodePoints)
{
    struct Case
    {
        const char* source;
        int line;
        int column;
    };

    for (auto c : {Case{"x", 1, 1}, Case{"  x", 1, 3}, Case{"a\nb\nx", 3, 1}, Case{"\xc3\xa4\xc3\xa4 x", 1, 4},
                   Case{"a\r\n  x", 2, 3}})
    {
        Tokenizer t(juce::String::fromUTF8(c.source), {});

        // The eof check ends the loop if "x" is never found. No case may have an earlier token
        // whose value is "x", as the search stops at the first.
        while (t.currentType != TokenTypes::eof && t.currentValue.toString() != "x")
            t.advance();

        int line = 0, column = 0;
        t.location.getLineAndColumn(line, column);
        EXPECT_EQ(line, c.line) << c.source;
        EXPECT_EQ(column, c.column) << c.source;
    }
}

TEST(SourcePosition, CharacterIndexIsTheByteOffset)
{
    Tokenizer t(juce::String::fromUTF8("\xc3\xa4 x"), {});
    t.advance();
    // The umlaut takes two bytes and the blank one, so x is at offset 3. Counting characters from
    // zero would give 2.
    EXPECT_EQ(t.location.getCharIndex(), 3);
}

// With no file, the name comes from a function declaration in the program, or is "onInit" for
// plain statements. The word must stand alone: "functions" is passed over and "g" is found. With a
// file, the result is the last part of its path, after a slash or a backslash, and it is empty if
// withFile is false.
TEST(SourcePosition, CallbackName)
{
    struct Case
    {
        const char* program;
        const char* file;
        bool withFile;
        const char* name;
    };

    for (auto c :
         {Case{"function onNoteOn()\n{}", "", true, "onNoteOn"}, Case{"function onNoteOn", "", true, "onNoteOn"},
          Case{"function\tf(a) {}", "", true, ""}, Case{"functions = 1; function g(a) {}", "", true, "g"},
          Case{"var x = 1;", "", true, "onInit"}, Case{"var x = 1;", "C:\\Scripts\\sub\\Lib.js", true, "Lib.js"},
          Case{"var x = 1;", "Scripts/Lib.js", true, "Lib.js"}, Case{"var x;", "Lib.js", true, "Lib.js"},
          Case{"var x;", "Scripts/Lib.js", false, ""}})
    {
        Root::SourcePosition position(c.program, c.file);
        EXPECT_EQ(position.getCallbackName(c.withFile), c.name) << c.program << " / " << c.file;
    }
}

} // namespace
} // namespace runa
