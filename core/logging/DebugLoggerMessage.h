#pragma once

#include "core/events/RunaEvent.h"
#include "core/logging/DebugLogger.h"

#include <juce_core/juce_core.h>

namespace runa
{

/** The common part of every debug-log record: what the logger knew when it
    made the record, and the markdown the log file shows for it.

    Records are plain values: the logger's queues copy and move them. The
    module is held by weak reference, so a module deleted since the record
    was made is simply left out of the text. */
class DebugLogger::Message
{
public:
    Message() = default;
    Message(int messageIndex, int callbackIndex, double time, const juce::String& id, Processor* p,
            int location) noexcept;

    virtual ~Message();

    Message(const Message&) = default;
    Message(Message&&) = default;
    Message& operator=(const Message&) = default;
    Message& operator=(Message&&) = default;

    /** Whether the log prints the captured stack back trace after this record. */
    virtual bool wantsStackTrace() const { return false; }

    /** The record's markdown text; index -1 means none (only failures use it). */
    virtual juce::String getMarkdownText(int index) const = 0;

    /** "- Time: **<time>**   / CallbackIndex: **<index>**  " and a line feed. */
    juce::String getTimeLine() const;

    /** "- Location: `[module::][id::]<location>`  " and a line feed. */
    juce::String getLocationLine() const;

    int messageIndex = 0;
    int callbackIndex = 0;
    double time = 0.0; ///< seconds since logging started

    /** The control's id of a parameter change, or the text a caller attached. */
    juce::String id;

    juce::WeakReference<Processor> processor;
    int location = 0;
};

/** A failed check: a glitch, an assertion, a priority inversion... */
class DebugLogger::Failure : public DebugLogger::Message
{
public:
    using Message::Message;

    bool wantsStackTrace() const override;
    juce::String getMarkdownText(int index) const override;

    int type = 0;       ///< FailureType
    double value = 0.0; ///< additional information, 0 when there is none
};

/** One MIDI or timer event as the block saw it. */
class DebugLogger::Event : public DebugLogger::Message
{
public:
    using Message::Message;

    juce::String getMarkdownText(int index) const override;

    RunaEvent e;
};

/** Free text. */
class DebugLogger::StringMessage : public DebugLogger::Message
{
public:
    using Message::Message;

    juce::String getMarkdownText(int index) const override;

    juce::String text;
};

/** A timed section that took longer than its share of the buffer. */
class DebugLogger::PerformanceWarning : public DebugLogger::Message
{
public:
    using Message::Message;

    juce::String getMarkdownText(int index) const override;

    int voiceAmount = 0;
    float peak = 0.0f;
    float average = 0.0f;
    float limit = 0.0f;
};

/** The new value of an interface control; id is the control's id. */
class DebugLogger::ParameterChange : public DebugLogger::Message
{
public:
    using Message::Message;

    juce::String getMarkdownText(int index) const override;

    juce::var value;
};

/** A new sample rate (type 1) or buffer size (type 3). */
class DebugLogger::AudioSettingChange : public DebugLogger::Message
{
public:
    using Message::Message;

    juce::String getMarkdownText(int index) const override;

    int type = 0;
    double oldValue = 0.0;
    double newValue = 0.0;
};

} // namespace runa
