/*
 * Collects entries for a module's parameters and chains and renders them as markdown tables.
 * Entries written by hand come first, then the filling step asks a live module for what is not
 * named yet, so it has to run before the text is built. The two offsets serve both steps, as the
 * first attribute or chain index to fill in and as the first list position to print.
 */
#include "modules/doc/ProcessorDocumentation.h"

#include "modules/core/Chain.h"
#include "modules/core/Processor.h"

#include <algorithm>

namespace runa
{

void ProcessorDocumentation::addLine(const juce::String& line)
{
    description << line << "\n";
}

void ProcessorDocumentation::setOffsets(int newParameterOffset, int newChainOffset)
{
    // The table loops use the offsets as first list positions, so a negative value is raised to 0.
    parameterOffset = juce::jmax(0, newParameterOffset);
    chainOffset = juce::jmax(0, newChainOffset);
}

juce::Identifier ProcessorDocumentation::getParameterIdentifier(int index) const
{
    // getReference() needs a valid position, hence the range check. The position is the place in
    // the list, not the entry's own index field.
    return juce::isPositiveAndBelow(index, parameters.size()) ? parameters.getReference(index).id : juce::Identifier();
}

void ProcessorDocumentation::fillMissing(Processor* p)
{
    if (p == nullptr)
        return;

    // With an offset of 2 and five attributes, 2, 3 and 4 are looked at.
    for (int i = parameterOffset; i < p->getNumAttributes(); ++i)
    {
        const auto id = p->getParameterId(i);

        // Compared by identifier, so an entry written by hand with a different index number still
        // counts as documented.
        const bool documented =
            std::any_of(parameters.begin(), parameters.end(), [&id](const Entry& e) { return e.id == id; });

        if (!documented)
            parameters.add({i, id, id.toString(), p->getParameterDescription(i), {}});
    }

    for (int j = chainOffset; j < p->getNumFixedChains(); ++j)
    {
        // chain entries carry no identifier: an index that no entry has is
        // what counts as undocumented
        const bool documented = std::any_of(chains.begin(), chains.end(), [j](const Entry& e) { return e.index == j; });

        if (documented)
            continue;

        // Child j is taken as fixed chain j. A null child still gets an entry, with an empty name
        // and "All types".
        auto* child = p->getChild(j);
        juce::String restriction = "All types";

        // The default text stays unless the child is a chain whose factory type has a constrainer.
        if (auto* c = dynamic_cast<Chain*>(child))
            if (auto* f = c->getFactoryType())
                if (auto* constrainer = f->getConstrainer())
                    restriction = constrainer->getDescription();

        chains.add({j, {}, child != nullptr ? child->getId() : juce::String(), "-", restriction});
    }

    // A stable sort keeps entries of equal index in the order they were added.
    std::stable_sort(parameters.begin(), parameters.end(),
                     [](const Entry& a, const Entry& b) { return a.index < b.index; });
}

juce::String ProcessorDocumentation::createHelpText() const
{
    juce::String s;

    // Three entries with an offset of 3 leave nothing to print, so the heading is omitted too.
    if (parameters.size() > parameterOffset)
    {
        s << "## Parameters \n";
        s << "| `#` | ID | Description |\n";
        s << "| - | --- | ----------- |\n";

        for (int i = parameterOffset; i < parameters.size(); ++i)
        {
            const auto& e = parameters.getReference(i);
            s << "| " << e.index << " | `" << e.id.toString() << "` | " << e.description << " |\n";
        }
    }

    if (chains.size() > chainOffset)
    {
        s << "## Chains \n";
        s << "| `#` | ID | Restriction | Description |\n";
        s << "| - | --- | ----- | ----------- |\n";

        for (int i = chainOffset; i < chains.size(); ++i)
        {
            const auto& e = chains.getReference(i);
            s << "| " << e.index << " | " << e.name << " | " << e.restriction << " | " << e.description << " |\n";
        }
    }

    return s;
}

juce::String ProcessorDocumentation::createMarkdownText() const
{
    // Lines from addLine() already end in a break, so the extra one puts a blank line before the
    // first table.
    return "# " + title + "\n" + description + "\n" + createHelpText();
}

} // namespace runa
