#pragma once

#include "dialogs/ApiObject.h"

namespace runa::multipage
{

/** The script engine's "document", bound to the state: element lookup and
    creation, global event listeners, bound callbacks, the clipboard, files
    on absolute paths, the markdown style data and page navigation. */
class Dom : public ApiObject
{
public:
    explicit Dom(State& s);
    ~Dom() override;

    /** The element of the current page (or of a live element) with that
        id; repeated lookups give the same object while its definition is
        still shown. */
    juce::var getElementById(const juce::String& id);

    /** False for an index that is no whole number or no page of the first
        dialog; else true, and the page is shown later on the message thread. */
    bool navigate(const juce::var& index, bool submit);

    juce::String readFile(const juce::String& path);
    bool writeFile(const juce::String& path, const juce::String& content);

    /** The element handed out for that very definition, or undefined. */
    juce::var findCreatedElement(const juce::var& definition) const;

private:
    /** Whether the definition is on the current page or shown by a live element. */
    bool isShown(const juce::var& definition);

    /** The path with its "$" names expanded, when that is absolute. */
    juce::File getAbsoluteFile(const juce::String& path) const;

    juce::Array<juce::var> createdElements;
};

} // namespace runa::multipage
