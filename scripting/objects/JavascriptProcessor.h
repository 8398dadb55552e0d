#pragma once

#include "frontend/ExternalScriptFile.h"

#include <juce_core/juce_core.h>

namespace runa
{

/** The script side every script-running module shares: the call-stack
    setting and the external files its script includes (the files the
    compile broadcaster lists as watched). */
class JavascriptProcessor
{
public:
    virtual ~JavascriptProcessor();

    void setCallStackEnabled(bool shouldBeEnabled) noexcept { callStackEnabled = shouldBeEnabled; }
    bool isCallStackEnabled() const noexcept { return callStackEnabled; }

    /** Lists an included file once. */
    void addWatchedFile(ExternalScriptFile::Ptr f);
    void clearWatchedFiles() { watchedFiles.clear(); }

    int getNumWatchedFiles() const noexcept { return watchedFiles.size(); }
    ExternalScriptFile::Ptr getWatchedFile(int index) const { return watchedFiles[index]; }

private:
    bool callStackEnabled = false;
    juce::ReferenceCountedArray<ExternalScriptFile> watchedFiles;

    JUCE_DECLARE_WEAK_REFERENCEABLE(JavascriptProcessor)
};

} // namespace runa
