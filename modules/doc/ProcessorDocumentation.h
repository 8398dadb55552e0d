#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

class Processor;

/** The markdown documentation of a module type: a title, a description and
    two tables, one of the module's parameters and one of its fixed chains.

    Module types that describe themselves fill it in the constructor of a
    subclass (see Processor::makeDocumentation()); fillMissing() adds the
    parameters and chains a module has but the documentation does not name.
*/
class ProcessorDocumentation
{
public:
    /** One documented parameter or chain. */
    struct Entry
    {
        int index = 0;
        juce::Identifier id;
        juce::String name;
        juce::String description;

        /** What the chain may hold (chain entries only). */
        juce::String restriction;
    };

    ProcessorDocumentation() = default;
    virtual ~ProcessorDocumentation() = default;

    void setTitle(const juce::String& newTitle) { title = newTitle; }
    const juce::String& getTitle() const noexcept { return title; }

    /** Appends the text and a line break to the description. */
    void addLine(const juce::String& line);
    const juce::String& getDescription() const noexcept { return description; }

    void addParameter(const Entry& e) { parameters.add(e); }
    void addChain(const Entry& e) { chains.add(e); }

    /** Automatic filling and the tables start at these list positions. */
    void setOffsets(int newParameterOffset, int newChainOffset);

    int getNumParameters() const noexcept { return parameters.size(); }

    /** The identifier of the parameter entry at the list position, empty past
        the end. */
    juce::Identifier getParameterIdentifier(int index) const;

    const juce::Array<Entry>& getParameters() const noexcept { return parameters; }
    const juce::Array<Entry>& getChains() const noexcept { return chains; }

    /** Adds an entry for every attribute from the parameter offset on whose
        identifier is not documented yet, and one for every fixed chain from
        the chain offset on whose index no chain entry has; then sorts the
        parameter entries by index. */
    void fillMissing(Processor* p);

    /** The "## Parameters " and "## Chains " tables of the entries from the
        offsets on; a table without such entries is left out. */
    juce::String createHelpText() const;

    /** The whole page a help button shows: "# " + title, the description and
        the tables. */
    juce::String createMarkdownText() const;

private:
    juce::String description;
    int parameterOffset = 0;
    int chainOffset = 0;
    juce::String title;
    juce::Array<Entry> parameters;
    juce::Array<Entry> chains;

    JUCE_DECLARE_NON_COPYABLE(ProcessorDocumentation)
};

} // namespace runa
