// Untrusted HTML markup of a dialog element: the text passes the nesting
// check, becomes XML and a dialog element object, whose elements are built
// and initialised on a dialog page. Bad markup builds nothing, never a crash.

#include "dialogs/Factory.h"
#include "dialogs/HtmlConverter.h"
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

    auto xml = HtmlConverter::parseMarkup(fuzztext::toText(data, size));

    if (xml == nullptr)
        return 0;

    State::Ptr state = new State(juce::var());

    {
        Dialog dialog(juce::var(), *state, true);
        dialog.setSize(600, 400);
        dialog.refreshCurrentPage();

        std::unique_ptr<Dialog::DialogDataProvider> provider(
            dynamic_cast<Dialog::DialogDataProvider*>(dialog.createDataProvider()));
        FUZZ_CHECK(provider != nullptr);

        HtmlConverter::HeadData head;
        const auto obj = HtmlConverter().convert(*provider, head, *xml);

        // the head's script is not run: only its style sheet is parsed
        head.code[1] = {};
        HtmlConverter::applyHead(head, *provider, *state);

        if (obj.getDynamicObject() != nullptr)
        {
            FUZZ_CHECK(obj.hasProperty("Type"));
            std::unique_ptr<Dialog::PageBase> element(Factory().create(dialog, 600, obj));

            if (element != nullptr)
            {
                if (auto* page = dialog.getCurrentPage())
                    page->addAndMakeVisible(*element);

                element->postInit();
                element->setSize(600, 300);
                element->check(state->globalState);
            }
        }
    }

    state->finish();
    return 0;
}
