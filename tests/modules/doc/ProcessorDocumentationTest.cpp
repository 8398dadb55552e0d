/*
 * Checks that module documentation is completed from live modules and printed with the expected
 * tables. A test makes a module, lets fillMissing add the parameters and chains that have no entry
 * yet, and compares the entry lists or the text of createHelpText. documentationOf starts from
 * what the type itself supplies, while the tests of fillMissing begin with an empty or hand-filled
 * ProcessorDocumentation. rowsOf cuts the data rows of one table out of the text, and countCells
 * checks their shape.
 */
#include "modules/doc/ProcessorDocumentation.h"

#include "modules/effects/EffectProcessorChain.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/ModulatorSynthGroup.h"
#include "tests/modules/doc/ModuleTreeFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace runa
{
namespace
{

using test::ModuleTreeTest;
using test::TestChain;
using test::TestProcessor;

/** The documentation a module type has, completed from the module. */
std::unique_ptr<ProcessorDocumentation> documentationOf(Processor& p)
{
    std::unique_ptr<ProcessorDocumentation> doc(p.makeDocumentation());

    // A type may have no documentation of its own. An empty object takes its place, so its rows
    // come from fillMissing alone.
    if (doc == nullptr)
        doc = std::make_unique<ProcessorDocumentation>();

    doc->fillMissing(&p);
    return doc;
}

/** The table rows of a help text that belong to the table with the heading. */
juce::StringArray rowsOf(const juce::String& helpText, const juce::String& heading)
{
    juce::StringArray rows;
    bool inTable = false;

    for (const auto& line : juce::StringArray::fromLines(helpText))
    {
        if (line.startsWith("## "))
        {
            // A new heading ends the previous table, so chain rows never land among the parameter
            // rows. The whole line must match, trailing space included: "## Parameters" without
            // the space finds nothing.
            inTable = line == heading;
            continue;
        }

        // the header and the separator line
        if (inTable && line.startsWith("| ") && !line.startsWith("| `#`") && !line.startsWith("| - "))
            rows.add(line);
    }

    return rows;
}

// Rows start and end with a pipe, so there is one cell fewer than there are pipes: "| 1 | Name | -
// |" has 4 pipes and 3 cells. Empty cells count, and a pipe inside a description would count too.
int countCells(const juce::String& row)
{
    int pipes = 0;

    for (auto c : row)
        if (c == '|')
            ++pipes;

    return pipes - 1;
}

class DocumentationTest : public ModuleTreeTest
{
};

// Lets every type through, because the test needs only the description, which a chain row prints
// in place of "All types".
class DocTestConstrainer : public FactoryType::Constrainer
{
public:
    bool allowType(const juce::Identifier&) override { return true; }
    juce::String getDescription() const override { return "Only tests"; }
};

TEST_F(DocumentationTest, HelpTextOfAPlainModule)
{
    auto* p = make<TestProcessor>("Plain", 3);
    p->addDescription("first");
    p->addDescription("second");
    p->addDescription("third");

    ProcessorDocumentation doc;
    doc.fillMissing(p);

    // This pins the complete text, with the header and separator lines that rowsOf drops in the
    // later tests. There is no chain heading, as the module has no chains.
    EXPECT_EQ(doc.createHelpText(), "## Parameters \n"
                                    "| `#` | ID | Description |\n"
                                    "| - | --- | ----------- |\n"
                                    "| 0 | `P0` | first |\n"
                                    "| 1 | `P1` | second |\n"
                                    "| 2 | `P2` | third |\n");

    // without one description per attribute every description reads "-"
    auto* q = make<TestProcessor>("Undescribed", 2);
    q->addDescription("only one");
    ProcessorDocumentation undescribed;
    undescribed.fillMissing(q);
    EXPECT_EQ(rowsOf(undescribed.createHelpText(), "## Parameters "),
              juce::StringArray({"| 0 | `P0` | - |", "| 1 | `P1` | - |"}));

    // a module without attributes and chains has no tables
    ProcessorDocumentation empty;
    empty.fillMissing(make<TestProcessor>("Nothing", 0));
    EXPECT_TRUE(empty.createHelpText().isEmpty());
}

TEST_F(DocumentationTest, FillMissingKeepsDocumentedEntriesAndSortsByIndex)
{
    auto* p = make<TestProcessor>("Plain", 3);

    ProcessorDocumentation doc;
    doc.setTitle("Plain module");
    doc.addLine("Line one");
    doc.addLine("Line two");
    // The entry for index 2 goes in first, so filling must add 0 and 1 and still place it last.
    doc.addParameter({2, "P2", "Third", "documented by hand", {}});
    doc.fillMissing(p);

    ASSERT_EQ(doc.getNumParameters(), 3);
    EXPECT_EQ(doc.getParameterIdentifier(0), juce::Identifier("P0"));
    EXPECT_EQ(doc.getParameterIdentifier(2), juce::Identifier("P2"));
    EXPECT_EQ(doc.getParameters()[2].description, "documented by hand");
    // An index outside 0 to 2 gives a null identifier.
    EXPECT_EQ(doc.getParameterIdentifier(3), juce::Identifier());
    EXPECT_EQ(doc.getParameterIdentifier(-1), juce::Identifier());

    // filling twice adds nothing
    doc.fillMissing(p);
    EXPECT_EQ(doc.getNumParameters(), 3);

    EXPECT_EQ(doc.createMarkdownText(), "# Plain module\nLine one\nLine two\n\n" + doc.createHelpText());
}

TEST_F(DocumentationTest, OffsetsSkipTheFirstEntries)
{
    auto* p = make<TestProcessor>("Plain", 3);

    ProcessorDocumentation doc;
    doc.addParameter({0, "P0", "P0", "base", {}});
    // The first offset hides parameters from the printed table only. The list still holds 3
    // entries, and the remaining rows keep their own numbers 1 and 2 instead of starting at 0.
    doc.setOffsets(1, 0);
    doc.fillMissing(p);

    EXPECT_EQ(doc.getNumParameters(), 3);
    EXPECT_EQ(rowsOf(doc.createHelpText(), "## Parameters "),
              juce::StringArray({"| 1 | `P1` | - |", "| 2 | `P2` | - |"}));

    // nothing beyond the offset: no table
    ProcessorDocumentation onlyBase;
    onlyBase.addParameter({0, "P0", "P0", "base", {}});
    onlyBase.setOffsets(1, 0);
    EXPECT_TRUE(onlyBase.createHelpText().isEmpty());
}

TEST_F(DocumentationTest, ChainRowsNameTheChainAndItsRestriction)
{
    auto* c = make<TestChain>("Parent", 2);
    c->getFixedChain(1)->getFactoryType()->setConstrainer(new DocTestConstrainer());

    ProcessorDocumentation doc;
    doc.fillMissing(c);

    const auto rows = rowsOf(doc.createHelpText(), "## Chains ");
    EXPECT_EQ(rows,
              juce::StringArray({"| 0 | Parent Fixed0 | All types | - |", "| 1 | Parent Fixed1 | Only tests | - |"}));

    // a chain index that has an entry is not filled again
    ProcessorDocumentation documented;
    // Chains, unlike parameters, stay in the order of entry: the hand-made chain 1 remains at
    // position 0 and the filled chain 0 follows it. Use the index field to find a chain, not its
    // position.
    documented.addChain({1, "Second", "Second chain", "by hand", {}});
    documented.fillMissing(c);
    ASSERT_EQ(documented.getChains().size(), 2);
    EXPECT_EQ(documented.getChains()[0].name, "Second chain");
    EXPECT_EQ(documented.getChains()[1].index, 0);
}

TEST_F(DocumentationTest, SoundGeneratorDocumentation)
{
    auto* s = addTestSynth(root(), "Synth");
    const auto doc = documentationOf(*s);

    // The type must supply its own documentation class here; the empty fallback of documentationOf
    // would fail this cast.
    EXPECT_NE(dynamic_cast<ModulatorSynth::Documentation*>(doc.get()), nullptr);
    ASSERT_EQ(doc->getNumParameters(), ModulatorSynth::numModulatorSynthParameters);

    const auto text = doc->createHelpText();
    const auto parameterRows = rowsOf(text, "## Parameters ");
    ASSERT_EQ(parameterRows.size(), 4);
    EXPECT_EQ(parameterRows[1], "| 1 | `Balance` | The stereo balance of the synth. The range is `-100...100` |");
    EXPECT_TRUE(parameterRows[0].startsWith("| 0 | `Gain` | The volume of the synth."));

    const auto chainRows = rowsOf(text, "## Chains ");
    ASSERT_EQ(chainRows.size(), 4);
    EXPECT_EQ(chainRows[3], "| 3 | FX |  | the effect chain of this module |");

    // every chain row has four cells, the empty restriction included
    for (const auto& row : chainRows)
        EXPECT_EQ(countCells(row), 4) << row;
}

TEST_F(DocumentationTest, SynthGroupDocumentation)
{
    auto* g = add(&root(), ModulatorSynthGroup::getClassType(), -1, "Group");
    ASSERT_NE(g, nullptr);

    const auto doc = documentationOf(*g);
    EXPECT_EQ(doc->getTitle(), "Synthesiser Group");
    EXPECT_EQ(doc->getNumParameters(), ModulatorSynthGroup::numSynthGroupParameters);
    ASSERT_EQ(doc->getChains().size(), ModulatorSynthGroup::numSynthGroupChains);
    EXPECT_EQ(doc->getChains()[5].name, "Spread mod");

    const auto rows = rowsOf(doc->createHelpText(), "## Parameters ");
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows[11], "| 11 | `KillSecondVoices` | kills the second voices |");
}

TEST_F(DocumentationTest, EveryModuleTypeOfTheFactoriesIsDocumented)
{
    // the chains of the master chain list every module type there is
    auto& r = root();
    Chain* chains[] = {r.getMidiProcessorChain(), r.getGainChain(), r.getEffectChain(), &r};

    // If every factory returned null, none of the checks on a module would run and the loop would
    // pass. The lower bound at the end rules that out.
    int numDocumented = 0;

    for (auto* chain : chains)
    {
        auto* factory = chain->getFactoryType();
        ASSERT_NE(factory, nullptr);

        for (int i = 0; i < factory->getTypeList().size(); ++i)
        {
            const auto type = factory->getTypeList()[i].type;
            // The index i addresses the type list and createProcessor alike, which ties the module
            // to the type named in the trace. The module joins no chain, so the unique_ptr owns it
            // until the end of the pass.
            std::unique_ptr<Processor> p(factory->createProcessor(i, "Documented"));

            // types whose classes live in other layers create nothing here
            if (p == nullptr)
                continue;

            SCOPED_TRACE(type.toString());
            ++numDocumented;

            const auto doc = documentationOf(*p);
            const auto text = doc->createHelpText();
            const auto parameterRows = rowsOf(text, "## Parameters ");
            const auto chainRows = rowsOf(text, "## Chains ");

            // Rows must match the attributes one to one, since the loop below uses a as row number
            // and attribute index at once. A table that left out its first rows would fail here.
            ASSERT_EQ(parameterRows.size(), p->getNumAttributes());
            ASSERT_EQ(chainRows.size(), p->getNumFixedChains());

            for (int a = 0; a < p->getNumAttributes(); ++a)
                EXPECT_TRUE(parameterRows[a].startsWith("| " + juce::String(a) + " | `" +
                                                        p->getParameterId(a).toString() + "` | "))
                    << parameterRows[a];

            for (int c = 0; c < p->getNumFixedChains(); ++c)
            {
                EXPECT_TRUE(chainRows[c].startsWith("| " + juce::String(c) + " | ")) << chainRows[c];
                EXPECT_EQ(countCells(chainRows[c]), 4) << chainRows[c];
            }

            EXPECT_EQ(text.isEmpty(), p->getNumAttributes() == 0 && p->getNumFixedChains() == 0);
        }
    }

    // Transposer; Constant, Velocity, KeyNumber, Random, ArrayModulator,
    // SimpleEnvelope; SynthChain, SynthGroup, SendContainer
    EXPECT_GE(numDocumented, 10);
}

} // namespace
} // namespace runa
