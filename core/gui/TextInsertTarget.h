#pragma once

namespace juce
{
class String;
}

namespace runa
{

/** A code editor that takes text at its caret. Editors of the layers above
    implement it, so that panels below them can insert into them. */
class TextInsertTarget
{
public:
    virtual ~TextInsertTarget();

    virtual void insertTextAtCaret(const juce::String& text) = 0;
};

} // namespace runa
