// What the debugger opens as popup for the script's data and routing
// references.
#include "core/data/ComplexDataUIBase.h"
#include "scripting/api/GlobalRoutingManagerReference.h"
#include "scripting/api/ScriptAudioFile.h"
#include "scripting/api/ScriptRingBuffer.h"
#include "scripting/api/ScriptSliderPackData.h"
#include "scripting/api/ScriptTableData.h"
#include "tests/modules/data/TestDataModules.h"
#include "tests/scripting/api/ScriptCodeFixture.h"
#include "weavenet/routing/GlobalRoutingManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace runa
{
namespace
{

// Creates script references of several kinds, asks them for their debug popup and checks what
// comes back. A table pairs a factory with a check for the expected component, or with null where
// no popup may open, and one loop runs the rows. The data references point at slot 0 of the
// fixture's module, which outlives them as a member.
class ReferenceDebugPopupTest : public test::ScriptCodeTest
{
protected:
    ReferenceDebugPopupTest() : module(&mc, "Data") {}

    data_test::DynamicModule module;
};

bool isDataEditor(juce::Component* c)
{
    // A null component gives false here, since the failed cast stops the chain before the size is
    // read.
    return dynamic_cast<ComplexDataUIBase::EditorBase*>(c) != nullptr && c->getWidth() == 600 && c->getHeight() == 300;
}

bool isRoutingViewer(juce::Component* c)
{
    return dynamic_cast<weavenet::routing::GlobalRoutingManager::DebugComponent*>(c) != nullptr;
}

// A table reference has no popup; the other data references show their
// object's own editor (none once the object is gone), the routing manager
// its viewer.
TEST_F(ReferenceDebugPopupTest, ReferencesOpenTheirDebugPopups)
{
    using O = ScriptingObjects;

    struct Case
    {
        const char* name;
        std::function<DebugableObjectBase*()> create;
        bool (*isExpected)(juce::Component*); // null: no popup
    };

    // The factories run only when the loop calls them, one object per pass. The slider pack with
    // index -1 is given no module and stands for a reference without data.
    const Case cases[] = {
        {"table", [&] { return new O::ScriptTableData(processor, 0, &module); }, nullptr},
        {"slider pack", [&] { return new O::ScriptSliderPackData(processor, 0, &module); }, isDataEditor},
        {"audio file", [&] { return new O::ScriptAudioFile(processor, 0, &module); }, isDataEditor},
        {"display buffer", [&] { return new O::ScriptRingBuffer(processor, 0, &module); }, isDataEditor},
        {"slider pack without data", [&] { return new O::ScriptSliderPackData(processor, -1); }, nullptr},
        {"routing manager", [&] { return new O::GlobalRoutingManagerReference(processor); }, isRoutingViewer},
    };

    juce::Component parent;
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &parent, &parent, juce::Time(), {}, juce::Time(), 1, false);

    for (const auto& c : cases)
    {
        auto* r = c.create();
        // Holds a reference count on the new object, which is freed at the end of the pass. It is
        // declared before the popup so that the popup is destroyed first, while its object still
        // exists.
        const juce::var keeper(dynamic_cast<juce::ReferenceCountedObject*>(r));
        std::unique_ptr<juce::Component> popup(r->makeDebugPopup(e, &parent));

        if (c.isExpected == nullptr)
            EXPECT_EQ(popup, nullptr) << c.name;
        else
            EXPECT_TRUE(popup != nullptr && c.isExpected(popup.get())) << c.name;
    }
}

} // namespace
} // namespace runa
