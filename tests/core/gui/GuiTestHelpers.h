#pragma once

// Windows and probes shared by the tests of quasi-modal components, progress
// tasks and background-thread dialogs.

#include "core/gui/ModalBaseWindow.h"
#include "core/gui/QuasiModalComponent.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{
namespace test
{

/** What the first progress bar among c's children shows (its accessible
    value, which is the value it reads), or -1 without a bar. The bar's window
    must be on the desktop. */
inline double getShownProgress(juce::Component& c)
{
    for (auto* child : c.getChildren())
        if (auto* bar = dynamic_cast<juce::ProgressBar*>(child))
            if (auto* handler = bar->getAccessibilityHandler())
                if (auto* value = handler->getValueInterface())
                    return value->getCurrentValue();

    return -1.0;
}

/** A plain component acting as the editor window. */
class TestModalWindow : public juce::Component, public ModalBaseWindow
{
public:
    TestModalWindow() { setSize(400, 300); }

    MainController* getMainControllerToUse() override { return controller; }

    MainController* controller = nullptr;
};

/** A quasi-modal component that records its deletion. */
class TrackedModalComponent : public juce::Component, public QuasiModalComponent
{
public:
    explicit TrackedModalComponent(bool& deletedFlag) : deleted(deletedFlag)
    {
        deleted = false;
        setSize(100, 50);
    }

    ~TrackedModalComponent() override { deleted = true; }

private:
    bool& deleted;
};

} // namespace test
} // namespace runa
