/*
 * Turns the logger's records into the markdown of the log file. Each record type overrides
 * getMarkdownText() and works from the values stored in the record, apart from the module's id,
 * which is looked up through the weak reference when the text is made. Failures and performance
 * warnings share the time and location lines, setting changes take the time line alone, and the
 * others put the callback index into a single line of their own. Two spaces at a line's end are
 * markdown's forced line break.
 */
#include "core/logging/DebugLoggerMessage.h"

#include "modules/core/Processor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <locale>
#include <sstream>

namespace runa
{

namespace debuglogmessage_detail
{
/** A value between backticks. */
juce::String code(const juce::String& s)
{
    return "`" + s + "`";
}

/** General notation, at most six significant digits, no trailing zeros
    (44100, 0.25, 1.23457e+06), whatever the process locale. */
juce::String toGeneralNotation(double value)
{
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os << value;
    return juce::String(os.str());
}
} // namespace debuglogmessage_detail

//==============================================================================
DebugLogger::Message::Message(int newMessageIndex, int newCallbackIndex, double newTime, const juce::String& newId,
                              Processor* p, int newLocation) noexcept
    : messageIndex(newMessageIndex), callbackIndex(newCallbackIndex), time(newTime), id(newId), processor(p),
      location(newLocation)
{
}

DebugLogger::Message::~Message() = default;

juce::String DebugLogger::Message::getTimeLine() const
{
    juce::String s;
    s << "- Time: **" << juce::String(time, 2) << "**  "
      << " / "
      << "CallbackIndex: **" << callbackIndex << "**  "
      << "\n";
    return s;
}

juce::String DebugLogger::Message::getLocationLine() const
{
    juce::String s;
    s << "- Location: `";

    // With module id Synth1 and id Gain the text starts with Synth1::Gain::, and a deleted module
    // or an empty id drops its part together with the colons.
    if (auto* p = processor.get())
        s << p->getId() << "::";

    if (id.isNotEmpty())
        s << id << "::";

    s << getLocationName(location) << "`  "
      << "\n";
    return s;
}

//==============================================================================
bool DebugLogger::Failure::wantsStackTrace() const
{
    return type == static_cast<int>(FailureType::PriorityInversion);
}

juce::String DebugLogger::Failure::getMarkdownText(int index) const
{
    // A failure left at its default type 0 gives this text without heading or line feed, whatever
    // the index.
    if (type == static_cast<int>(FailureType::Empty))
        return "All OK";

    juce::String s;

    if (index == -1)
        s << "### " << getFailureName(type) << "\n";
    else
        s << "### #" << index << ": " << getFailureName(type) << "\n";

    s << getTimeLine() << getLocationLine();

    // Exactly 0 counts as no information. A small value such as 0.0001 still prints, rounded to
    // 0.000.
    if (value != 0.0)
        s << "- AdditionalInfo: **" << juce::String(value, 3) << "**  "
          << "\n";

    s << "\n";
    return s;
}

juce::String DebugLogger::Event::getMarkdownText(int) const
{
    using debuglogmessage_detail::code;

    // Notes have their number shown as a name, with octave 3 for middle C: note 60 becomes C3,
    // while a controller number 64 stays 64.
    const bool isNote = e.isNoteOn() || e.isNoteOff();
    const auto v1 = isNote ? juce::MidiMessage::getMidiNoteName(e.getNoteNumber(), true, true, 3)
                           : juce::String(static_cast<int>(e.getNumber()));

    juce::String s;
    s << "**" << e.getTypeAsString() << "** CI: " << code(juce::String(callbackIndex))
      << " ID: " << code(juce::String(static_cast<int>(e.getEventId())))
      << " TS: " << code(juce::String(e.getTimeStamp())) << " "
      << "V1: " << code(v1) << ", V2: " << code(juce::String(static_cast<int>(e.getValue())))
      << ", Ch: " << code(juce::String(static_cast<int>(e.getChannel()))) << "  ";
    return s;
}

juce::String DebugLogger::StringMessage::getMarkdownText(int) const
{
    // No space is put in between: the text "done" at callback 12 becomes done(CI: `12`).
    return text + "(CI: " + debuglogmessage_detail::code(juce::String(callbackIndex)) + ")  ";
}

juce::String DebugLogger::PerformanceWarning::getMarkdownText(int) const
{
    using debuglogmessage_detail::code;

    juce::String s;
    s << "### PerformanceWarning"
      << "\n"
      << getTimeLine() << getLocationLine();
    s << "- Voice Amount: **" << voiceAmount << "**  "
      << "\n";
    // The limit is stored as a fraction and scaled here, so 0.25 prints as 25.0%; average and peak
    // are already percentages and must not be scaled again.
    s << "- Limit: " << code(juce::String(limit * 100.0f, 1) + "%");
    s << " Avg: " << code(juce::String(average, 2) + "%");
    s << ", Peak: " << code(juce::String(peak, 1) + "%") << "  ";
    return s;
}

juce::String DebugLogger::ParameterChange::getMarkdownText(int) const
{
    using debuglogmessage_detail::code;

    juce::String s;
    s << "**Parameter Change** "
      << "ID: " << code(id) << " value: " << code(value.toString()) << "  "
      << "CI: " << code(juce::String(callbackIndex)) << "  ";
    return s;
}

juce::String DebugLogger::AudioSettingChange::getMarkdownText(int) const
{
    using debuglogmessage_detail::toGeneralNotation;

    juce::String s;
    s << "### " << getFailureName(type) << "\n" << getTimeLine();

    // Any other type gets just the heading and the time.
    if (type == static_cast<int>(FailureType::SampleRateChange) ||
        type == static_cast<int>(FailureType::BufferSizeChange))
    {
        s << "- Old: **" << toGeneralNotation(oldValue) << "**  "
          << "\n";
        s << "- New: **" << toGeneralNotation(newValue) << "**  "
          << "\n"
          << "\n";
    }

    return s;
}

} // namespace runa
