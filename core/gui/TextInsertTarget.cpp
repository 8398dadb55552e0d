/*
 * Keeps one process-wide editor factory, which setFullEditorCreator replaces and createFullEditor
 * calls.
 */
#include "core/gui/TextInsertTarget.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

namespace
{
TextInsertTarget::FullEditorCreator& getCreator()
{
    // Built on first use, so a creator can be installed even during static initialisation.
    static TextInsertTarget::FullEditorCreator creator;
    return creator;
}
} // namespace

TextInsertTarget::~TextInsertTarget() = default;

void TextInsertTarget::setFullEditorCreator(FullEditorCreator creator)
{
    getCreator() = std::move(creator);
}

std::unique_ptr<juce::Component> TextInsertTarget::createFullEditor(juce::CodeDocument& document)
{
    auto& creator = getCreator();
    return creator ? creator(document) : nullptr;
}

} // namespace runa
