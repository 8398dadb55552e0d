/*
 * Gives scripts the system clock and conversions both ways between milliseconds and ISO 8601 text,
 * through static functions that the constructor registers by name and that keep no state.
 */
#include "scripting/api/Date.h"

#include "scripting/interpreter/VarKind.h"

namespace runa
{

namespace date_api_cpp
{
struct Wrapper
{
    static juce::var getSystemTimeMs(ApiClass*) { return juce::Time::currentTimeMillis(); }

    static juce::var getSystemTimeISO8601(ApiClass*, juce::var dividers)
    {
        return juce::Time::getCurrentTime().toISO8601(static_cast<bool>(dividers));
    }

    static juce::var millisecondsToISO8601(ApiClass*, juce::var ms, juce::var dividers)
    {
        // A 32 bit int holds less than 25 days of milliseconds, so the count goes through toInt64.
        return juce::Time(VarKind::toInt64(ms)).toISO8601(static_cast<bool>(dividers));
    }

    static juce::var ISO8601ToMilliseconds(ApiClass*, juce::var text)
    {
        // Text that can't be parsed gives a zero time, so the script gets 0.
        return juce::Time::fromISO8601(text.toString()).toMilliseconds();
    }
};
} // namespace date_api_cpp

ScriptingApi::Date::Date(ProcessorWithScriptingContent* p) : ScriptingObject(p), ApiClass(0)
{
    using W = date_api_cpp::Wrapper;
    addFunction(RUNA_API_NAME("getSystemTimeMs"), W::getSystemTimeMs);
    addFunction(RUNA_API_NAME("getSystemTimeISO8601"), W::getSystemTimeISO8601);
    addFunction(RUNA_API_NAME("millisecondsToISO8601"), W::millisecondsToISO8601);
    addFunction(RUNA_API_NAME("ISO8601ToMilliseconds"), W::ISO8601ToMilliseconds);
}

ScriptingApi::Date::~Date() = default;

} // namespace runa
