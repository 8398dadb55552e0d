#pragma once

#include "scripting/interpreter/DebugInformation.h"

namespace juce
{
class Colour;
} // namespace juce

namespace runa
{

/** The source of debug rows of a compiled script: a flat list of rows and
    lookups by token text, asked by the watch table, hover texts and
    autocomplete. */
class ApiProviderBase
{
public:
    virtual ~ApiProviderBase() = default;

    virtual int getNumDebugRows() const = 0;

    /** The row at the index, or null. */
    virtual DebugInformationBase::Ptr getDebugRow(int index) const = 0;

    /** The colour and the letter shown for a row type; opaque white and 'U'
        by default. */
    virtual void getTypeColourAndLetter(int type, juce::Colour& colour, char& letter) const;

    /** The text shown when the pointer rests on a token; empty when nothing
        matches. */
    virtual juce::String getHoverText(const juce::String& token);

    /** The debuggable object a token names, or null. */
    virtual DebugableObjectBase* findDebugObject(const juce::String& token);

protected:
    /** The object of the first row whose object's type or instance name is
        the token, passing over objects hidden from completion; null for an
        empty token or when no row matches. */
    DebugableObjectBase* findDebugObjectInRows(const juce::String& token) const;
};

} // namespace runa
