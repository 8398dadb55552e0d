/*
 * Supplies the completion entries for Faust text. addTokens appends the library entries, then the
 * operators, the user-interface primitives and the iterations, each as a new token object handed
 * to the list. A token fixes its priority, colour and markdown help when it is built and works out
 * the text to insert on request, from its stored code or arguments. Library tokens also override
 * the matching, so that an already typed prefix counts as part of the name.
 */
#include "editors/code/FaustLibraryTokenProvider.h"

namespace mcl
{

namespace
{

// Makes a markdown quote in code formatting; the two spaces before the newline force a line break,
// so the text after it starts on a new line.
juce::String quoteLine(const juce::String& code)
{
    return "> `" + code + "`  \n";
}

// With a dotted input the prefix counts as typed and only the rest is returned: the code
// "fi.lowpass" gives "lowpass" for the input "fi.lo" and stays "fi.lowpass" for "lowp". A code
// without a dot is returned whole.
juce::String afterLastDotIfDotted(const juce::String& code, const juce::String& input)
{
    if (input.containsChar('.') && code.containsChar('.'))
        return code.fromLastOccurrenceOf(".", false, false);

    return code;
}

} // namespace

FaustLibraryTokenProvider::LibraryToken::LibraryToken(const FaustLibraryTable::Entry& entry) : Token(entry.name)
{
    // An entry without a usage example falls back to its name, so the token still has something to
    // insert.
    code = entry.code.isEmpty() ? entry.name : entry.code;
    priority = 5;
    colour = juce::Colour(0xff772299);
    helpText = "`" + entry.code + "`  \n";

    if (entry.url.isNotEmpty())
        helpText << "Reference: [" << entry.name << "](" << entry.url << ")";
}

// Without a previous token the input is tested against the whole name. With one, the name must
// begin with it and only the remainder is tested: for "fi.lowpass", previous token "fi." and input
// "lo", the test is "lo" against "lowpass".
bool FaustLibraryTokenProvider::LibraryToken::matches(const juce::String& input, const juce::String& previousToken,
                                                      int) const
{
    auto rest = text;

    if (previousToken.isNotEmpty())
    {
        if (!text.startsWith(previousToken))
            return false;

        // The name is known to start with the previous token here, so the first occurrence is at
        // index 0 and the cut removes just the prefix.
        rest = text.fromFirstOccurrenceOf(previousToken, false, false);
    }

    return matchesInput(input, rest);
}

juce::String FaustLibraryTokenProvider::LibraryToken::getTextToInsert(const juce::String& input) const
{
    return afterLastDotIfDotted(code, input);
}

//==============================================================================

FaustLibraryTokenProvider::OperatorToken::OperatorToken(const juce::String& t, const juce::String& c,
                                                        const juce::String& description)
    : Token(t), code(c)
{
    priority = 1000;
    colour = juce::Colour(0xff44aa99);
    helpText = quoteLine(code) + description;
}

// The codes listed in addTokens hold no dot, so they are inserted whole whatever the input, and
// the positions from getParameterRanges fit the inserted text.
juce::String FaustLibraryTokenProvider::OperatorToken::getTextToInsert(const juce::String& input) const
{
    return afterLastDotIfDotted(code, input);
}

juce::Array<juce::Range<int>> FaustLibraryTokenProvider::OperatorToken::getParameterRanges(const juce::String&) const
{
    // Positions count from the start of code: "(A <: B)" gives [1, 2) and [6, 7), while "@(A)"
    // gives just [2, 3). The result for A is not checked, so an operator's code must contain one.
    const int a = code.indexOfChar('A');
    juce::Array<juce::Range<int>> ranges;
    ranges.add({a, a + 1});

    if (const int b = code.indexOfChar('B'); b >= 0)
        ranges.add({b, b + 1});

    return ranges;
}

//==============================================================================

template <int QuoteFirstArgument>
FaustLibraryTokenProvider::UISnippet<QuoteFirstArgument>::UISnippet(const juce::String& name,
                                                                    const juce::String& description,
                                                                    const juce::StringArray& args)
    : Token(name), arguments(args)
{
    priority = QuoteFirstArgument ? 50 : 60;
    colour = juce::Colour(QuoteFirstArgument ? 0xff8833aa : 0xff1499cc);
    // Called from the constructor, this runs the class's own version, which works because text and
    // arguments are set before the body starts. For button the help begins with the line
    // button("label").
    helpText = quoteLine(getTextToInsert({})) + description;
}

template <int QuoteFirstArgument>
juce::String FaustLibraryTokenProvider::UISnippet<QuoteFirstArgument>::getTextToInsert(const juce::String&) const
{
    // A copy, so that quoting the first argument leaves the stored list as it was.
    auto args = arguments;

    if (QuoteFirstArgument && !args.isEmpty())
        args.set(0, args[0].quoted());

    // For hslider this gives hslider("label", init, min, max, step) and for par, without quoting,
    // par(iterator, numIterations, expression).
    return text + "(" + args.joinIntoString(", ") + ")";
}

// The template's members are defined in this source file, so other files can link only to the
// variants instantiated here; another argument value needs its own line.
template class FaustLibraryTokenProvider::UISnippet<0>;
template class FaustLibraryTokenProvider::UISnippet<1>;

//==============================================================================

FaustLibraryTokenProvider::FaustLibraryTokenProvider(const juce::String& site) : documentationSite(site) {}

void FaustLibraryTokenProvider::addTokens(TokenCollection::List& tokens)
{
    for (const auto& entry : FaustLibraryTable::build(documentationSite))
        tokens.add(new LibraryToken(entry));

    struct Operator
    {
        const char* text;
        const char* code;
        const char* description;
    };

    // These literals become juce::String from const char*, which expects plain ASCII text.
    static const Operator operators[] = {
        {",", "(A, B)",
         "The parallel composition (e.g., (A,B)) is places the two block-diagrams one on top of the other, without "
         "connections. The inputs of the resulting block-diagram are the inputs of A and B. The outputs of the "
         "resulting block-diagram are the outputs of A and B."},
        {":", "(A : B)",
         "The sequential composition (e.g., A:B) expects:  \n`outputs(A)=inputs(B)`  \nIt connects each output of A "
         "to the corresponding input of B. Sequential composition is an associative operation: `(A:(B:C))` and "
         "`((A:B):C)` are equivalents."},
        {"<:", "(A <: B)",
         "The split composition operator is used to distribute the outputs of A to the inputs of B. For the "
         "operation to be valid, the number of inputs of B must be a multiple of the number of outputs of A:  \n> "
         "`outputs(A).k = inputs(B)`"},
        {":>", "(A :> B)",
         "The merge composition is the opposite of the split composition. The number of outputs of **A** must be a "
         "multiple of the number of inputs of **B**:  \n> `outputs(A)=k.inputs(B)`"},
        {"~", "(A ~ B)",
         "The recursive composition is used to create cycles in the block-diagram in order to express recursive "
         "computations. Each input of **B** is connected to the corresponding output of **A** via an implicit "
         "1-sample delay:  \n> `A[i]->Z-1[i]B`  \nand each output of **B** is connected to the corresponding input "
         "of **A**:  \n> `B[i]->[i]A`  \nThe inputs of the resulting block diagram are the remaining unconnected "
         "inputs of **A**. The outputs are all the outputs of **A**."},
        {"@", "@(A)",
         "**@** is used to express a delay with an arbitrary number of samples. A delay expressed with **@** doesn't "
         "have to be fixed but it must be bounded and cannot be negative."}};

    for (const auto& o : operators)
        tokens.add(new OperatorToken(o.text, o.code, o.description));

    const juce::StringArray slider{"label", "init", "min", "max", "step"}, label{"label"}, group{"label", "x"},
        bargraph{"label", "min", "max"};

    struct Primitive
    {
        const char* name;
        // Refers to one of the lists above, so the sliders share a single list. The table must not
        // outlive this call and so cannot be static like the operators; the tokens keep their own
        // copies.
        const juce::StringArray& arguments;
        const char* description;
    };

    const Primitive primitives[] = {
        {"hslider", slider, "The hslider primitive implements a horizontal slider."},
        {"vslider", slider, "The hslider primitive implements a vertical slider."},
        {"nentry", slider, "The nentry primitive implements a numerical entry."},
        {"button", label, "The button primitive implements a button."},
        {"checkbox", label, "The checkbox primitive implements a checkbox/toggle."},
        {"hgroup", group,
         "The hgroup primitive implements a horizontal group. A group contains other UI elements that can also be "
         "groups. hgroup is not a signal processor per se and is just a way to label/delimitate part of a Faust "
         "code."},
        {"vgroup", group,
         "The vgroup primitive implements a vertical group. A group contains other UI elements that can also be "
         "groups. vgroup is not a signal processor per se and is just a way to label/delimitate part of a Faust "
         "code."},
        {"tgroup", group,
         "The tgroup primitive implements a tab group. Tab groups can be used to group UI elements in tabs in the "
         "interface. A group contains other UI elements that can also be groups. tgroup is not a signal processor "
         "per se and is just a way to label/delimitate part of a Faust code."},
        {"vbargraph", bargraph,
         "The vbargraph primitive implements a vertical bar-graph (typically a meter displaying the level of a "
         "signal)."},
        {"hbargraph", bargraph,
         "The hbargraph primitive implements a horizontal bar-graph (typically a meter displaying the level of a "
         "signal)."}};

    for (const auto& p : primitives)
        tokens.add(new UISnippet<1>(p.name, p.description, p.arguments));

    // The first argument of an iteration is an identifier, not a label, hence the unquoted variant
    // below.
    const juce::StringArray iteration{"iterator", "numIterations", "expression"};

    const std::pair<const char*, const char*> iterations[] = {
        {"par", "The **par** iteration can be used to duplicate an expression in parallel:  \n`A1, A2, ... An`"},
        {"seq", "The **seq** iteration can be used to duplicate an expression in series:  \n`A1 : A2 : ... An`"},
        {"sum", "The **sum** iteration can be used to duplicate an expression as a sum:  \n`A1 + A2 + ... An`"},
        {"prod", "The **prod** iteration can be used to duplicate an expression as a product:  \n`A1 * A2 * ... An`"}};

    for (const auto& [name, description] : iterations)
        tokens.add(new UISnippet<0>(name, description, iteration));
}

} // namespace mcl
