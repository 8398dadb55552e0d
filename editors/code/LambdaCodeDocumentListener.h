#pragma once

#include "editors/code/CoallescatedCodeDocumentListener.h"

#include <functional>

namespace mcl
{

/** Calls a function on every insertion and removal of a code document. */
class LambdaCodeDocumentListener : public CoallescatedCodeDocumentListener
{
public:
    using Function = std::function<void(bool inserted, int startIndex, int endIndex)>;

    explicit LambdaCodeDocumentListener(juce::CodeDocument& doc) : CoallescatedCodeDocumentListener(doc) {}

    void setCallback(Function f) { callback = std::move(f); }

    void codeChanged(bool inserted, int startIndex, int endIndex) override;

private:
    Function callback;
};

} // namespace mcl
