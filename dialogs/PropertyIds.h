#pragma once

#include <juce_core/juce_core.h>

namespace runa::multipage
{

/** How much of a dialog an edit of one element property refreshes. */
enum class UpdateScope
{
    Element,
    Parent,
    Container,
    Style,
    Dialog
};

/** The fixed vocabulary of element, action and task properties. */
struct PropertyIds
{
    /** An object holding every id under its own name, in vocabulary order. */
    static juce::var createIdObject();

    static const juce::StringArray& getAll();

    /** Ids outside the vocabulary rebuild the whole dialog. */
    static UpdateScope getUpdateScope(const juce::Identifier& id);
};

} // namespace runa::multipage
