// Untrusted texts given to a dialog script's element object on a detached
// definition: the first line is an inline style, the second an attribute
// name, the rest "innerHTML" markup. Bad input throws a message or is kept
// as text, never a crash, and the definition keeps its children array.

#include "dialogs/Element.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // made once and kept to the end: shutting the toolkit down at exit races its singletons
    static const auto* gui = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused(gui);

    using namespace runa::multipage;

    const auto text = fuzztext::toText(data, size);
    const auto style = text.upToFirstOccurrenceOf("\n", false, false);
    const auto rest = text.fromFirstOccurrenceOf("\n", false, false);
    const auto attribute = rest.upToFirstOccurrenceOf("\n", false, false);
    const auto markup = rest.fromFirstOccurrenceOf("\n", false, false);

    State::Ptr state = new State(juce::var());

    auto* definitionObject = new juce::DynamicObject();
    juce::var definition(definitionObject);
    definitionObject->setProperty("Type", "List");
    definitionObject->setProperty("Style", style);
    definitionObject->setProperty("Children", juce::Array<juce::var>());

    // the split keeps every declaration it returns non-empty on both sides
    for (const auto& [name, value] : Element::StyleObject::parse(style))
        FUZZ_CHECK(name.isNotEmpty() && value.isNotEmpty());

    {
        juce::var element(new Element(*state, definition));
        auto* e = dynamic_cast<Element*>(element.getDynamicObject());
        FUZZ_CHECK(e != nullptr);

        if (auto* s = e->getProperty("style").getDynamicObject())
            s->setProperty("color", "red");

        juce::var args[2] = {attribute, markup};

        for (const auto* method : {"getAttribute", "setAttribute"})
        {
            try
            {
                e->invokeMethod(method, juce::var::NativeFunctionArgs(element, args,
                                                                      juce::String(method) == "getAttribute" ? 1 : 2));
            }
            catch (const juce::String& message)
            {
                FUZZ_CHECK(message.startsWith("Unknown attribute "));
            }
        }

        try
        {
            e->setProperty("innerHTML", markup);
        }
        catch (const juce::String& message)
        {
            FUZZ_CHECK(message.isNotEmpty());
        }

        FUZZ_CHECK(definition.getProperty("Children", {}).isArray());
    }

    // the released style was written back as "name:value;" pairs
    FUZZ_CHECK(definition.getProperty("Style", "").toString().contains("color:red;"));

    state->finish();
    return 0;
}
