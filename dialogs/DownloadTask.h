#pragma once

#include "dialogs/BackgroundTask.h"

namespace runa::multipage::factory
{

/** Sends one request and lets the script's onResponse(status, answer)
    decide: a non-empty returned text is the failure. */
class HttpRequest : public BackgroundTask
{
public:
    static constexpr int ConnectionTimeoutMs = 5000;
    static constexpr int MaxAnswerBytes = 16 * 1024 * 1024;

    HttpRequest(Dialog& d, int width, const juce::var& obj);
    juce::String getDescription() const override { return "HttpRequest"; }

    static const char* getDefaultCode();
};

/** Downloads "Source" into "Target" (or a kept temporary file) with a live
    progress text. The old target stays until the new file is complete. */
class DownloadTask : public BackgroundTask
{
public:
    static constexpr int ConnectionTimeoutMs = 10000;
    static constexpr juce::int64 MaxDownloadBytes = juce::int64(16) << 30;

    DownloadTask(Dialog& d, int width, const juce::var& obj);
    juce::String getDescription() const override { return "Download Task"; }

    /** "3MB" above 1048575 bytes, else "585kB". */
    static juce::String formatSize(juce::int64 numBytes);
};

} // namespace runa::multipage::factory
