#pragma once

#include "scripting/interpreter/RunaJavascriptEngine.h"

namespace runa
{

/** "String": the methods of string values (substring, indexOf, split, ...).

    Each method works on the text form of its this-value, so it also works
    when called on a number, and gives a new value: no method changes the
    text it was called on. Missing arguments read as the empty text or 0;
    no method raises an error.
*/
struct RunaJavascriptEngine::RootObject::StringClass : public juce::DynamicObject
{
    StringClass();
    ~StringClass() override;

    /** Blowfish encryption of the text's UTF-8 bytes and a closing zero byte
        with the key's first 72 UTF-8 bytes, padded to whole blocks, in the
        memory-block base-64 form. */
    static juce::String encrypt(const juce::String& text, const juce::String& key);

    /** The inverse of encrypt(); a wrong key or a broken text gives whatever
        text the bytes yield. */
    static juce::String decrypt(const juce::String& encrypted, const juce::String& key);

    JUCE_DECLARE_NON_COPYABLE(StringClass)
};

} // namespace runa
