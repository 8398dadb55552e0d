#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace runa
{

class CopyPasteTarget;

/** The object responsible for copy and paste in a part of the interface: it
    is told which target has the copy-and-paste focus. */
class CopyPasteTargetHandler
{
public:
    virtual ~CopyPasteTargetHandler();

    /** The new focus target, or null when the focus was dismissed. */
    virtual void setCopyAndPasteFocus(CopyPasteTarget* newTarget) = 0;
};

/** Mix-in of components that can take the copy-and-paste focus of an editor.
    Without an installed handler the focus has no effect. */
class CopyPasteTarget
{
public:
    /** The process-wide owner of copy and paste: maps a component to the
        object responsible for it (null when there is none). */
    struct HandlerFunction
    {
        std::function<CopyPasteTargetHandler*(juce::Component*)> getHandlerForComponent;
    };

    CopyPasteTarget();
    virtual ~CopyPasteTarget();

    /** Called only by the handler. */
    virtual juce::String getObjectTypeName() = 0;
    virtual void copyAction() = 0;
    virtual void pasteAction() = 0;

    void grabCopyAndPasteFocus();
    void dismissCopyAndPasteFocus();
    void deselect();

    bool isSelected() const noexcept { return selected; }

    /** Outlines the component while it has the focus. */
    void paintOutlineIfSelected(juce::Graphics& g);

    /** Installs the handler (null removes it); the caller keeps ownership. */
    static void setHandlerFunction(HandlerFunction* handler);
    static HandlerFunction* getHandlerFunction() noexcept;

private:
    CopyPasteTargetHandler* findHandler();

    bool selected = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(CopyPasteTarget)
};

} // namespace runa
