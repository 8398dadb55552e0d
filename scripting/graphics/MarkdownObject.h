#pragma once

#include "scripting/api/ScriptingObjects.h"
#include "scripting/graphics/DrawActions.h"

namespace runa
{

/** The markdown renderer a script draws with "drawMarkdownText": it owns one
    markdown action, which every recorded drawing of it shares, so each paint
    shows the renderer's current text and area. */
class ScriptingObjects::MarkdownObject : public ConstScriptingObject
{
public:
    explicit MarkdownObject(ProcessorWithScriptingContent* p);
    ~MarkdownObject() override;

    juce::Identifier objectTypeId() const override { return "MarkdownRenderer"; }
    juce::String debugNameText() const override { return "MarkdownRenderer"; }
    bool wrappedObjectExists() const override { return true; }

    DrawActions::MarkdownAction* getMarkdownAction() const noexcept { return action.get(); }

private:
    const juce::ReferenceCountedObjectPtr<DrawActions::MarkdownAction> action;
};

} // namespace runa
