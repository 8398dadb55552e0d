/*
 * Collects failures, warnings, events and messages as records and writes them to a Markdown log,
 * and separately captures a stretch of output or events into a WAV file. The logging calls put
 * records into the queues and lists of PendingRecords, which timerCallback() empties into the
 * file. A capture runs from startRecording() through addAudioBlock() to the dumper, whose update
 * calls handleRecordUpdate(); captured events are rendered first and come back through
 * onEventsRendered() before writeRecording() stores them. Timing statistics and the warning gate
 * are shared by the loggers of the process, while the capture state is guarded by recordLock and a
 * few atomics.
 */
#include "core/logging/DebugLogger.h"

#include "core/events/RunaEventBuffer.h"
#include "core/gui/CustomKeyboardState.h"
#include "core/logging/DebugLoggerMessage.h"
#include "core/platform/Platform.h"
#include "core/threads/LockfreeQueue.h"
#include "frontend/DebugRenderer.h"
#include "frontend/MainController.h"
#include "frontend/ProjectIdentity.h"
#include "modules/core/Processor.h"
#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthChain.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace runa
{

namespace debuglogger_detail
{
constexpr int numLocations = static_cast<int>(DebugLogger::Location::numLocations);

const char* const locationNames[] = {"Empty",
                                     "MainRenderCallback",
                                     "SynthChainRendering",
                                     "SynthPreVoiceRendering",
                                     "SynthPostVoiceRenderingGainMod",
                                     "SynthPostVoiceRendering",
                                     "SynthRendering",
                                     "TimerCallback",
                                     "SynthVoiceRendering",
                                     "MultiMicSampleRendering",
                                     "SampleRendering",
                                     "SampleLoaderPreFillVoiceBufferRead",
                                     "SampleLoaderPreFillVoiceBufferWrite",
                                     "SampleLoaderPostFillVoiceBuffer",
                                     "SampleLoaderPostFillVoiceBufferWrapped",
                                     "SampleVoiceBufferFill",
                                     "SampleVoiceBufferFillPost",
                                     "SampleLoaderReadOperation",
                                     "MasterEffectRendering",
                                     "ConvolutionRendering",
                                     "VoiceEffectRendering",
                                     "ScriptFXRendering",
                                     "ScriptFXRenderingPost",
                                     "ModulatorChainVoiceRendering",
                                     "ModulatorChainTimeVariantRendering",
                                     "DspInstanceRendering",
                                     "DspInstanceRenderingPost",
                                     "NoteOnCallback",
                                     "NoteOffCallback",
                                     "ScriptMidiEventCallback",
                                     "SampleStart",
                                     "DeleteOneSample",
                                     "DeleteAllSamples",
                                     "AddOneSample",
                                     "AddMultipleSamples",
                                     "SampleMapLoading",
                                     "SampleMapLoadingFromFile",
                                     "SamplePreloadThread",
                                     "numLocations"};

// The tables are indexed by the enum's value, so a new location needs its name and its share at
// the same place. The names have one entry more than the shares, for numLocations itself.
static_assert(sizeof(locationNames) / sizeof(locationNames[0]) == numLocations + 1, "one name per location");

// the share of one buffer's duration a timed section may take
const float locationShares[numLocations] = {0.0f,  0.7f,  0.5f, 0.0f,  0.0f,  0.0f, 0.15f, 0.04f, 0.2f, 0.1f,
                                            0.1f,  0.0f,  0.0f, 0.0f,  0.0f,  0.0f, 0.0f,  0.0f,  0.3f, 0.1f,
                                            0.1f,  0.15f, 0.0f, 0.05f, 0.04f, 0.0f, 0.0f,  0.05f, 0.0f, 0.04f,
                                            0.02f, 0.0f,  0.0f, 0.0f,  0.0f,  0.0f, 0.0f,  0.0f};

const char* const failureNames[] = {
    "Empty",          "SampleRateChange",  "Assertion",          "BufferSizeChange", "PerformanceWarning",
    "BurstLeft",      "BurstRight",        "ClickLeft",          "ClickRight",       "AudioThreadWasLocked",
    "Discontinuity",  "PriorityInversion", "SampleLoadingError", "StreamingFailure", "SoftBypassFailure",
    "numFailureTypes"};

static_assert(sizeof(failureNames) / sizeof(failureNames[0]) ==
                  static_cast<int>(DebugLogger::FailureType::numFailureTypes) + 1,
              "one name per failure type");

/** Time and call count of one location, shared by every logger of the process. */
struct LocationStatistics
{
    std::atomic<double> totalMs{0.0};
    std::atomic<int> count{0};
};

// startLogging() does not reset these, so the averages in a new log include sections timed during
// earlier ones.
std::array<LocationStatistics, numLocations> statistics;

/** The location of the last warning; 0 while warnings may be raised. */
std::atomic<int> warnedLocation{0};

double now() noexcept
{
    return juce::Time::getMillisecondCounterHiRes();
}

void addTo(std::atomic<double>& total, double amount) noexcept
{
    // A failed exchange loads the current total into old, so the next round adds to the fresh
    // value and no amount of another thread is lost. Relaxed order is enough because the total
    // guards no other data.
    auto old = total.load(std::memory_order_relaxed);

    while (!total.compare_exchange_weak(old, old + amount, std::memory_order_relaxed))
    {
    }
}

DebugLogger& getLoggerOf(Processor& p) noexcept
{
    // The processor must have a main controller; PerformanceScope tests for that before it calls
    // this.
    return p.getMainController()->getDebugLogger();
}

const char* const dumpFileName = "RUNA_One_Second_Dump.wav";
/** Moves every record of a hand-over queue into a list, in arrival order. */
template <class Queue, class T>
void drainInto(Queue& queue, std::vector<T>& list)
{
    queue.callForEveryElement(
        [&](T& item)
        {
            // The item is moved out, so strings and references it holds pass to the list without a
            // copy.
            list.push_back(std::move(item));
            return true;
        });
}

} // namespace debuglogger_detail

//==============================================================================
struct DebugLogger::PendingRecords
{
    // The queues have a fixed size and take the records of the audio callback. The two vectors
    // below can grow and are therefore filled under a lock, by calls that are not declared
    // noexcept.
    LockfreeQueue<Failure> failures{QueueSize};
    LockfreeQueue<Event> events{QueueSize};
    LockfreeQueue<PerformanceWarning> warnings{QueueSize};
    LockfreeQueue<AudioSettingChange> settingChanges{SettingChangeQueueSize};

    std::vector<ParameterChange> parameterChanges; // under the message lock
    std::vector<StringMessage> stringMessages;     // under the string lock
};

//==============================================================================
DebugLogger::Listener::~Listener()
{
    // Clears the weak references to this listener, so that notifyListeners() finds null and skips
    // it even when it was never removed.
    masterReference.clear();
}

//==============================================================================
DebugLogger::PerformanceScope::PerformanceScope(int newLocation, Processor* p) noexcept : location(newLocation)
{
    auto& gate = debuglogger_detail::warnedLocation;

    // Starting the location that raised the last warning opens the gate again. After a warning
    // from SynthRendering, a slow section around it stays quiet until SynthRendering starts once
    // more, so one slow spot is not reported again by each section that contains it. This comes
    // before the logging test, so the gate opens with logging off too.
    if (gate.load(std::memory_order_relaxed) == location)
        gate.store(0, std::memory_order_relaxed);

    if (p == nullptr || p->getMainController() == nullptr || !debuglogger_detail::getLoggerOf(*p).isLogging())
        return;

    // The time is taken only after the tests, which keeps a section cheap while logging is off. A
    // processor left null tells the destructor that there is nothing to measure.
    start = debuglogger_detail::now();
    processor = p;
}

DebugLogger::PerformanceScope::~PerformanceScope()
{
    // only set when the logger was on as the section began
    auto* p = processor.get();

    if (p == nullptr)
        return;

    auto& logger = debuglogger_detail::getLoggerOf(*p);

    // Tested again because logging may have ended while the section ran.
    if (logger.isLogging())
        logger.checkSectionTime(location, p, debuglogger_detail::now() - start);
}

//==============================================================================
void DebugLogger::RecordDumper::handleAsyncUpdate()
{
    logger.handleRecordUpdate();
}

//==============================================================================
DebugLogger::DebugLogger(MainController* controller)
    : mc(controller), recordedEvents(std::make_unique<RunaEventBuffer>()), dumper(*this),
      pending(std::make_unique<PendingRecords>())
{
    // polls only while a capture runs
    dumper.suspend(true);

    // Makes room ahead, so that the first QueueSize messages are added under the string lock
    // without an allocation.
    pending->stringMessages.reserve(QueueSize);
}

DebugLogger::~DebugLogger()
{
    // The timer goes first, so that no flush begins while the members are taken down.
    stopTimer();

    // its completion calls back into this logger
    renderChain.store(nullptr);
    renderer.reset();
}

const char* DebugLogger::getLocationName(int location) noexcept
{
    // The upper bound is included because the table has an entry for numLocations;
    // getLocationShare() excludes it, as its table ends one earlier.
    if (location >= 0 && location <= debuglogger_detail::numLocations)
        return debuglogger_detail::locationNames[location];

    return "Unknown Location";
}

const char* DebugLogger::getFailureName(int type) noexcept
{
    if (type >= 0 && type <= static_cast<int>(FailureType::numFailureTypes))
        return debuglogger_detail::failureNames[type];

    return "Unknown failure";
}

float DebugLogger::getLocationShare(int location) noexcept
{
    if (location >= 0 && location < debuglogger_detail::numLocations)
        return debuglogger_detail::locationShares[location];

    return 0.0f;
}

//==============================================================================
void DebugLogger::startLogging()
{
    logFile = getLogFile();
    enabled.store(true);
    logFile.create();

    // Besides starting the count again, this lifts the block that isLogging() puts on a log that
    // has reached MaxErrors.
    errorsWritten.store(0);
    // Values that no real setting has: the first audio callback differs from both and so records
    // the rate and the buffer size at the top of the log, for example as a change from -1 to
    // 44100.
    lastSampleRate.store(-1.0);
    lastBufferSize.store(-1);
    startTime.store(debuglogger_detail::now());

    {
        // The block closes this stream before the timer starts, whose callback opens the same file
        // for itself. A JUCE file stream continues at the end of an existing file, so the records
        // follow the header.
        juce::FileOutputStream out(logFile, 16384);

        if (out.openedOk())
            out << createHeader();
    }

    startTimer(FlushIntervalMs);
    notifyListeners([](Listener& l) { l.loggingStarted(); });
}

void DebugLogger::stopLogging()
{
    enabled.store(false);
    stopTimer();
    notifyListeners([](Listener& l) { l.loggingStopped(); });
}

void DebugLogger::toggleLogging()
{
    // A log that has reached MaxErrors counts as not logging, so a toggle then starts a new log
    // instead of stopping the full one.
    if (isLogging())
        stopLogging();
    else
        startLogging();
}

bool DebugLogger::isLogging() const noexcept
{
    // Both conditions are needed: enabled is the user's switch, and the error count ends the
    // collecting without touching it. The timer keeps running in that case.
    return enabled.load(std::memory_order_relaxed) && errorsWritten.load(std::memory_order_relaxed) < MaxErrors;
}

juce::File DebugLogger::getLogFolder() const
{
    auto root = appDataFolder != juce::File()
                    ? appDataFolder
                    : Platform::getSpecialFolder(Platform::SpecialFolder::UserApplicationData);

    // The folders are created on each call, so asking for the log folder or the log file also
    // makes sure that the folder exists.
    auto folder = root.getChildFile("RUNA");
    folder.createDirectory();

    auto logs = folder.getChildFile("Logs");
    logs.createDirectory();
    return logs;
}

juce::File DebugLogger::getLogFile() const
{
    auto f = getLogFolder().getChildFile("Debuglog.txt");
    // An existing log is left alone: a numbered sibling is used instead, so each start writes to a
    // file of its own. startLogging() keeps the answer in logFile, because a second call would
    // give another name once the file exists.
    return f.exists() ? f.getNonexistentSibling(true) : f;
}

void DebugLogger::showLogFolder() const
{
    // the toolkit's reveal goes through a shell with the path in its text
    Platform::revealToUser(getLogFolder());
}

juce::File DebugLogger::getDesktopFolder() const
{
    return desktopFolder != juce::File() ? desktopFolder
                                         : Platform::getSpecialFolder(Platform::SpecialFolder::UserDesktop);
}

void DebugLogger::addListener(Listener* l)
{
    if (l != nullptr && !listeners.contains(l))
        listeners.add(l);
}

void DebugLogger::removeListener(Listener* l)
{
    listeners.removeAllInstancesOf(l);
}

void DebugLogger::notifyListeners(const std::function<void(Listener&)>& f)
{
    // a listener may remove itself
    const auto copy = listeners;

    // The copy holds weak references, so a listener deleted by an earlier callback of this loop
    // reads as null and is skipped.
    for (const auto& l : copy)
        if (auto* listener = l.get())
            f(*listener);
}

void DebugLogger::setWarningLevel(int level)
{
    // Logged before the level changes; the message is kept even while logging is off and appears
    // with the next flush.
    logStringMessage("New Warning level selected: " + juce::String(level));
    warningLevel.store(level);
}

float DebugLogger::getWarningLevelMultiplier() const noexcept
{
    // the levels of the warning-level selector: 1 low, 2 mid, 3 high
    switch (warningLevel.load())
    {
    case 1:
        return 3.0f;
    case 2:
        return 2.0f;
    default:
        return 1.0f;
    }
}

juce::String DebugLogger::getErrorSummary() const
{
    return "# Errors: " + juce::String(errorsWritten.load()) + ", Last Error Type: " + lastErrorType;
}

double DebugLogger::getTimeSinceStart() const noexcept
{
    // The clock counts milliseconds; the records carry seconds.
    return (debuglogger_detail::now() - startTime.load(std::memory_order_relaxed)) * 0.001;
}

juce::String DebugLogger::createHeader() const
{
    using SS = juce::SystemStats;

    // Gives, for example, "CPU cores: **8**" with two blanks at the end, which Markdown reads as a
    // line break; without them the lines would run together into one paragraph.
    const auto line = [](const juce::String& label, const juce::String& value)
    { return label + "**" + value + "**  " + "\n"; };

    juce::String s;
    s << "# Debug Log file\n\n"
      << "\n";
    s << "Product: **" << getCompanyName() << " - " << getProductName() << "**  "
      << "\n";
    s << "Version: **" << getProductVersion() << "**  "
      << "\n";
    s << "Time created: **" << juce::Time::getCurrentTime().formatted("%d.%B %Y - %H:%M:%S") << "**  "
      << "\n"
      << "\n";

    s << "## System specification\n\n";
    s << line("Device: ", SS::getDeviceDescription());

    // the log is meant to be sent to others: no logon name, no paths
    s << line("User name: ", "user");
    s << line("CPU vendor: ", SS::getCpuVendor());
    s << line("CPU cores: ", juce::String(SS::getNumCpus()));
    s << line("CPU speed: ", juce::String(SS::getCpuSpeedInMegahertz()));
    s << line("Memory size: ", juce::String(SS::getMemorySizeInMegabytes()));
    s << line("Page size: ", juce::String(SS::getPageSize()));
    s << line("OS: ", SS::getOperatingSystemName() + (SS::isOperatingSystem64Bit() ? " 64bit" : " 32bit"));

    // A wrapper type without a case here, such as VST3 or the standalone, gets no format line.
    switch (juce::PluginHostType::getPluginLoadedAs())
    {
    case juce::AudioProcessor::wrapperType_AudioUnit:
        s << "Plugin Format: **AU**  "
          << "\n";
        break;
    case juce::AudioProcessor::wrapperType_AAX:
        s << "Plugin Format: **AAX**  "
          << "\n";
        break;
    case juce::AudioProcessor::wrapperType_VST:
        s << "Plugin Format: **VST**  "
          << "\n";
        break;
    default:
        break;
    }

    // Only the file name without its extension is taken, which keeps the folder names of the
    // host's path out of the log.
    const auto hostProduct =
        juce::File::getSpecialLocation(juce::File::hostApplicationPath).getFileNameWithoutExtension();

    s << line("Host: ", juce::PluginHostType().getHostDescription());
    s << line("Host Path: ", hostProduct);
    s << "Process bit architecture: **64 bit**  "
      << "\n";
    s << line("Sandboxed: ", " No");
    s << "\n";
    return s;
}

//==============================================================================
void DebugLogger::timerCallback()
{
    // The exchange takes the request and clears it in one step, so a request made right afterwards
    // is kept for the next flush.
    if (backTraceRequested.exchange(false))
        pendingBackTrace = capturedBackTrace;

    std::vector<PerformanceWarning> warnings;
    std::vector<Event> events;
    std::vector<Failure> failures;
    std::vector<AudioSettingChange> settingChanges;
    std::vector<ParameterChange> parameterChanges;
    std::vector<StringMessage> stringMessages;

    // Everything is taken out of the shared containers before the file is opened, so the slow
    // writing works on local lists only.
    debuglogger_detail::drainInto(pending->warnings, warnings);
    debuglogger_detail::drainInto(pending->events, events);
    debuglogger_detail::drainInto(pending->failures, failures);
    debuglogger_detail::drainInto(pending->settingChanges, settingChanges);

    {
        // A swap keeps the lock for a moment only: a caller of logParameterChange() does not wait
        // for the file.
        const juce::ScopedLock sl(messageLock);
        parameterChanges.swap(pending->parameterChanges);
    }

    {
        const juce::ScopedLock sl(stringLock);
        stringMessages.swap(pending->stringMessages);
        // The swap has left the shared list without capacity, so the room made by the constructor
        // is made again while the lock is still held.
        pending->stringMessages.reserve(QueueSize);
    }

    // The index starts again with each flush: it numbers the records between two flushes, not
    // those of the whole log.
    messageIndex.store(0);

    // With nothing collected the file is not even opened, so an idle log costs no disk access.
    if (warnings.empty() && events.empty() && failures.empty() && stringMessages.empty() && settingChanges.empty() &&
        parameterChanges.empty())
        return;

    juce::FileOutputStream out(logFile, 512);

    if (!out.openedOk())
        return;

    const auto write = [&](const Message& m)
    {
        out << m.getMarkdownText(-1) << juce::newLine;

        // The back trace goes below the first record that asks for one and is then cleared, so it
        // appears once. While no record asks for it, it stays for a later flush.
        if (m.wantsStackTrace() && pendingBackTrace.isNotEmpty())
        {
            out << "#### Stack back trace" << juce::newLine << juce::newLine << "```" << juce::newLine
                << pendingBackTrace << "```" << juce::newLine << juce::newLine;
            pendingBackTrace.clear();
        }
    };

    // The records are written kind by kind, so the file is in order of time only within one kind;
    // across kinds the index and the time in the records tell the order.
    for (const auto& m : warnings)
        write(m);

    for (const auto& m : events)
        write(m);

    for (const auto& m : failures)
        write(m);

    for (const auto& m : stringMessages)
        write(m);

    for (const auto& m : settingChanges)
        write(m);

    for (const auto& m : parameterChanges)
        write(m);

    out.flush();

    // Only warnings and failures count towards MaxErrors. Events, messages, setting changes and
    // parameter changes can be logged in any number without ending the log.
    const auto numErrors = static_cast<int>(warnings.size() + failures.size());

    if (numErrors > 0)
    {
        errorsWritten.fetch_add(numErrors);
        notifyListeners([](Listener& l) { l.errorsWritten(); });
    }
}

//==============================================================================
void DebugLogger::addFailure(Processor* p, int location, int type, double value, const juce::String& text,
                             int callbackIndexToUse) noexcept
{
    // There is no test for isLogging() here: the callers make it, and a new caller has to do the
    // same. The callback index is an argument because one caller passes the index of the previous
    // callback.
    Failure f(nextMessageIndex(), callbackIndexToUse, getTimeSinceStart(), text, p, location);
    f.type = type;
    f.value = value;
    pending->failures.push(std::move(f));
}

void DebugLogger::logAudioCallback(double sampleRate, int bufferSize) noexcept
{
    if (!isLogging())
        return;

    // written by the audio callback only
    callbackIndex.fetch_add(1, std::memory_order_relaxed);

    // The callback index has been raised by now, so a change carries the number of the callback
    // that brought it.
    const auto addChange = [this](FailureType type, double oldValue, double newValue)
    {
        AudioSettingChange c(nextMessageIndex(), getCallbackIndex(), getTimeSinceStart(), {}, nullptr,
                             static_cast<int>(Location::MainRenderCallback));
        c.type = static_cast<int>(type);
        c.oldValue = oldValue;
        c.newValue = newValue;
        pending->settingChanges.push(std::move(c));
    };

    const auto lastRate = lastSampleRate.load();

    // a NaN differs from everything
    if (!(sampleRate == lastRate))
    {
        addChange(FailureType::SampleRateChange, lastRate, sampleRate);
        lastSampleRate.store(sampleRate);
    }

    const auto lastSize = lastBufferSize.load();

    if (bufferSize != lastSize)
    {
        addChange(FailureType::BufferSizeChange, lastSize, bufferSize);
        lastBufferSize.store(bufferSize);
    }
}

bool DebugLogger::checkSampleData(Processor* p, int location, bool isLeftChannel, const float* data, int numSamples,
                                  const juce::String& text) noexcept
{
    if (!isLogging() || data == nullptr || numSamples <= 0)
        return true;

    // Both sides are counted apart, because the number of samples out of range selects the failure
    // type and the side selects the value to report.
    int numAbove = 0;
    int numBelow = 0;
    float maximum = SampleLimit;
    float minimum = -SampleLimit;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = data[i];

        if (x > SampleLimit)
        {
            ++numAbove;
            maximum = juce::jmax(maximum, x);
        }
        else if (x < -SampleLimit)
        {
            ++numBelow;
            minimum = juce::jmin(minimum, x);
        }
    }

    const int numOutOfRange = numAbove + numBelow;

    if (numOutOfRange == 0)
        return true;

    // the minimum wins when both sides overshoot
    const double value = numBelow > 0 ? minimum : maximum;

    FailureType type;

    // One sample out of range is a click, two or more in the block are a burst, whether or not
    // they are neighbours. With one sample above and one below the limit on the left channel, the
    // count is 2 and BurstLeft is logged with the lower value.
    if (numOutOfRange == 1)
        type = isLeftChannel ? FailureType::ClickLeft : FailureType::ClickRight;
    else
        type = isLeftChannel ? FailureType::BurstLeft : FailureType::BurstRight;

    addFailure(p, location, static_cast<int>(type), value, text, getCallbackIndex());
    return false;
}

void DebugLogger::logFailure(Processor* p, int location, bool condition, double info) noexcept
{
    // The condition is what the caller expects to hold, so true logs nothing, as with an
    // assertion.
    if (condition || !isLogging())
        return;

    addFailure(p, location, static_cast<int>(FailureType::Assertion), info, {}, getCallbackIndex());
}

void DebugLogger::checkPriorityInversion(juce::CriticalSection& lock) noexcept
{
    if (!isLogging())
        return;

    // Only tries the lock, so the check itself does not block. A success means that no other
    // thread holds it, and it is released at once; JUCE's lock is re-entrant, so one held by the
    // calling thread passes as well.
    if (lock.tryEnter())
    {
        lock.exit();
        return;
    }

    addFailure(nullptr, static_cast<int>(Location::MainRenderCallback),
               static_cast<int>(FailureType::PriorityInversion), 0.0, {}, getCallbackIndex() - 1);

    // the flush copies the captured back trace for this failure
    backTraceRequested.store(true);
}

void DebugLogger::checkPriorityInversion(std::atomic<int>& lockFlag, int location, Processor* p,
                                         const juce::String& text) noexcept
{
    if (!isLogging())
        return;

    int expected = 0;

    // Taking the flag from 0 to 1 shows that it was free, and it is put back to 0 directly. When
    // the exchange fails, the flag is left as its holder set it.
    if (lockFlag.compare_exchange_strong(expected, 1))
        lockFlag.store(0);
    else
        addFailure(p, location, static_cast<int>(FailureType::PriorityInversion), 0.0, text, getCallbackIndex());
}

bool DebugLogger::checkSoftBypass(ModulatorSynth* s, int location) noexcept
{
    // The answer has two sources. While logging, it depends on whether the main chain has active
    // voices or a tail, and a missing chain counts as a failure; otherwise it depends on the soft
    // bypass of the playing synth, and a missing synth gives true.
    if (isLogging())
    {
        auto* chain = mc != nullptr ? mc->getMainSynthChain() : nullptr;

        if (chain != nullptr && chain->hasActiveVoicesOrTail())
            return true;

        addFailure(s, location, static_cast<int>(FailureType::SoftBypassFailure), 0.0, {}, getCallbackIndex());
        return false;
    }

    auto* playing = s != nullptr ? s->getPlayingSynth() : nullptr;
    return playing == nullptr || !playing->isSoftBypassed();
}

void DebugLogger::logStreamingFailure(double info) noexcept
{
    if (!isLogging())
        return;

    addFailure(nullptr, static_cast<int>(Location::SampleRendering), static_cast<int>(FailureType::StreamingFailure),
               info, {}, getCallbackIndex());
}

void DebugLogger::logEvents(const RunaEventBuffer& events) noexcept
{
    if (!isLogging())
        return;

    for (const auto& e : events)
    {
        if (e.isAftertouch())
            continue;

        // Events carry no time of their own (0.0); the callback index places them among the other
        // records.
        Event record(nextMessageIndex(), getCallbackIndex(), 0.0, {}, nullptr,
                     static_cast<int>(Location::MainRenderCallback));
        record.e = e;
        pending->events.push(std::move(record));
    }
}

void DebugLogger::logParameterChange(Processor* p, const juce::Identifier& componentId, const juce::var& value)
{
    if (!isLogging())
        return;

    const auto id = componentId.toString();
    const juce::ScopedLock sl(messageLock);

    // A parameter has one record for each flush: a later change overwrites the value, time and
    // processor but keeps the message index. Ten changes of the same id between two flushes give
    // one entry with the tenth value. The id alone is compared, not the processor.
    for (auto& c : pending->parameterChanges)
    {
        if (c.id == id)
        {
            c.callbackIndex = getCallbackIndex();
            c.location = static_cast<int>(Location::Empty);
            c.time = getTimeSinceStart();
            c.value = value;
            c.processor = p;
            return;
        }
    }

    ParameterChange c(nextMessageIndex(), getCallbackIndex(), getTimeSinceStart(), id, p,
                      static_cast<int>(Location::Empty));
    c.value = value;
    pending->parameterChanges.push_back(std::move(c));
}

void DebugLogger::logStringMessage(const juce::String& text)
{
    // Unlike the other logging calls this one does not test isLogging(), so a text given while
    // logging is off waits for the first flush of the next log.
    StringMessage m(nextMessageIndex(), getCallbackIndex(), getTimeSinceStart(), {}, nullptr,
                    static_cast<int>(Location::Empty));
    m.text = text;

    const juce::ScopedLock sl(stringLock);
    pending->stringMessages.push_back(std::move(m));
}

void DebugLogger::logPerformanceWarning(const PerformanceData& data) noexcept
{
    if (!isLogging())
        return;

    // Without a controller or a main chain the warning is still logged, with 0 voices.
    auto* chain = mc != nullptr ? mc->getMainSynthChain() : nullptr;

    PerformanceWarning w(nextMessageIndex(), getCallbackIndex(), getTimeSinceStart(), {}, data.processor,
                         data.location);
    w.voiceAmount = chain != nullptr ? chain->getNumActiveVoices() : 0;
    w.peak = data.peak;
    w.average = data.average;
    w.limit = data.limit;
    pending->warnings.push(std::move(w));
}

// Adds the time to the location's statistics and warns when it exceeds the allowed share of the
// buffer. With 441 samples at 44100 Hz the buffer lasts 10 ms; SynthRendering may take 0.15 of it
// at level 3, so 2 ms exceeds the 1.5 ms and gives a peak of 20.
void DebugLogger::checkSectionTime(int location, Processor* p, double elapsedMs) noexcept
{
    if (p == nullptr || location < 0 || location >= debuglogger_detail::numLocations)
        return;

    auto& s = debuglogger_detail::statistics[static_cast<size_t>(location)];
    // The statistics are updated before the tests below, so sections within their limit count
    // towards the average too.
    debuglogger_detail::addTo(s.totalMs, elapsedMs);
    const int count = s.count.fetch_add(1, std::memory_order_relaxed) + 1;

    const double sampleRate = p->getSampleRate();
    const int blockSize = p->getBlockSize();

    // not prepared: no buffer duration to compare with
    if (!(sampleRate > 0.0) || blockSize <= 0)
        return;

    const double bufferMs = blockSize * 1000.0 / sampleRate;
    const float limit = getWarningLevelMultiplier() * getLocationShare(location);

    if (!(elapsedMs > limit * bufferMs))
        return;

    int open = 0;

    // Only a gate that is open (0) can be taken, so one warning blocks those of all locations, in
    // every logger of the process, until a PerformanceScope of the same location starts.
    if (!debuglogger_detail::warnedLocation.compare_exchange_strong(open, location))
        return;

    PerformanceData d;
    d.location = location;
    d.peak = static_cast<float>(elapsedMs * 100.0 / bufferMs);
    // The mean time of all runs so far, this one included, in percent of the present buffer. Peak
    // and average are percentages, while the limit stays a fraction.
    d.average = static_cast<float>(s.totalMs.load(std::memory_order_relaxed) / count / bufferMs * 100.0);
    d.limit = limit;
    d.processor = p;
    logPerformanceWarning(d);
}

//==============================================================================
void DebugLogger::startRecording(double seconds, const juce::File& target, bool shouldWaitForNote, bool shouldUseMidi)
{
    // A capture that is complete but not yet written still needs the buffer, so no new one may
    // begin until dumpPending is cleared.
    if (!isLogging() || dumpPending.load())
        return;

    auto* chain = mc != nullptr ? mc->getMainSynthChain() : nullptr;
    const double sampleRate = chain != nullptr ? chain->getSampleRate() : 0.0;
    const double numSamples = sampleRate * seconds;

    // nothing to size the capture with (not prepared, or no length)
    if (!(numSamples >= 1.0) || numSamples > static_cast<double>(std::numeric_limits<int>::max()))
        return;

    {
        // Keeps addAudioBlock() away from the buffer while it is resized; the audio thread skips
        // its block meanwhile.
        const juce::ScopedLock sl(recordLock);

        recordLength = seconds;
        recordSampleRate = sampleRate;
        dumpFile = target;
        midiMode.store(shouldUseMidi);

        // all allocation happens here: a capture that waits for a note only
        // flips the position on the audio thread
        recordBuffer.setSize(2, static_cast<int>(numSamples));
        recordBuffer.clear();
        recordedEvents->clear();

        // the position first: an audio block that starts a waiting capture
        // sets it to 0 only after this
        recordPosition.store(shouldWaitForNote ? -1 : 0);
        waitForNote.store(shouldWaitForNote);
    }

    // From here on the dumper can deliver its updates; writeRecording() and stopRenderingThrough()
    // suspend it again.
    dumper.suspend(false);

    if (!shouldWaitForNote)
    {
        // The states told to listeners are 1 while events are captured, 2 while audio is captured
        // or rendered, 3 after the file was written and 0 when the capture ended without one. A
        // capture that waits for a note reports its start later, through startPending.
        const int state = shouldUseMidi ? 1 : 2;
        notifyListeners([state](Listener& l) { l.recordStateChanged(state); });
    }
}

bool DebugLogger::isAnyKeyDown() const noexcept
{
    if (mc == nullptr)
        return false;

    const auto& keys = mc->getKeyboardState();

    for (int n = 0; n < 127; ++n)
        if (keys.isNoteOn(1, n))
            return true;

    return false;
}

void DebugLogger::addAudioBlock(const juce::MidiBuffer& midi, const juce::AudioSampleBuffer& output) noexcept
{
    if (waitForNote.load(std::memory_order_relaxed) && isAnyKeyDown())
    {
        bool expected = true;

        // The exchange succeeds once only, so a waiting capture cannot be started twice and have
        // its position set back.
        if (waitForNote.compare_exchange_strong(expected, false))
        {
            recordPosition.store(0);
            // The audio thread only leaves a mark; the dumper's update tells the listeners, so
            // none of their code runs in the audio callback.
            startPending.store(true);
            dumper.triggerAsyncUpdate();
        }
    }

    // A quick way out without the lock for the usual case that no capture runs; -1 stands for none
    // or for one still waiting.
    if (recordPosition.load() < 0)
        return;

    // the lock is only contended while a capture is being set up or written:
    // such a block is skipped rather than waited for
    const juce::ScopedTryLock stl(recordLock);

    if (!stl.isLocked())
        return;

    // Read again under the lock, as the capture may have ended or been set up anew since the first
    // test.
    int position = recordPosition.load();

    if (position < 0)
        return;

    const int length = recordBuffer.getNumSamples();
    const int numSamples = output.getNumSamples();

    if (midiMode.load())
    {
        RunaEventBuffer blockEvents;
        blockEvents.addEvents(midi);

        for (auto e : blockEvents)
        {
            // The time stamps of a block count from its own start. An event at 10 in the block
            // that begins at position 1024 is stored at 1034.
            e.addToTimeStamp(position);
            recordedEvents->addEvent(e);
        }
    }
    else if (output.getNumChannels() > 0)
    {
        // The last block is cut to the room left: with a length of 44100, a position of 44032 and
        // 512 samples, 68 are copied. A mono output fills both channels, because the source
        // channel is capped at the last one it has.
        const int numToCopy = juce::jmin(numSamples, length - position);

        if (numToCopy > 0)
            for (int c = 0; c < 2; ++c)
                recordBuffer.copyFrom(c, position, output, juce::jmin(c, output.getNumChannels() - 1), 0, numToCopy);
    }

    // Moves on by the whole block even when nothing was copied, so event captures and outputs
    // without channels end after the same time.
    position += numSamples;

    if (position >= length)
    {
        // The position goes first, which makes later blocks return early; dumpPending must be set
        // before the trigger, or the update could find nothing to do.
        recordPosition.store(-1);
        dumpPending.store(true);
        dumper.triggerAsyncUpdate();
    }
    else
    {
        recordPosition.store(position);
    }
}

void DebugLogger::handleRecordUpdate()
{
    if (startPending.exchange(false))
    {
        const int state = midiMode.load() ? 1 : 2;
        notifyListeners([state](Listener& l) { l.recordStateChanged(state); });
    }

    // An update may have come from the start of a waiting capture only, so the end is tested for
    // separately.
    if (!dumpPending.load())
        return;

    // An event capture passes here twice: the first time it starts the render, whose completion
    // clears midiMode, so the second time the rendered audio is written.
    if (midiMode.load())
        renderRecordedEvents();
    else
        writeRecording();
}

void DebugLogger::renderRecordedEvents()
{
    // the running render hands its result over and triggers the dumper again
    if (rendering.load())
        return;

    // the previous renderer has handed its result over; its thread may still be ending
    renderChain.store(nullptr);
    renderer.reset();

    notifyListeners([](Listener& l) { l.recordStateChanged(2); });

    RunaEventBuffer events;
    int numSamples = 0;

    {
        // Copies under the lock, so that it is free again before the renderer is built and
        // started.
        const juce::ScopedLock sl(recordLock);
        events = *recordedEvents;
        numSamples = recordBuffer.getNumSamples();
    }

    renderer = std::make_unique<DebugRenderer>(mc, &events, numSamples,
                                               [this](const juce::AudioSampleBuffer& b) { onEventsRendered(b); });

    // Set before the thread starts. Set afterwards, it could overwrite the false of a render that
    // has already finished, and no later capture of events would be rendered.
    rendering.store(true);
    renderChain.store(mc != nullptr ? mc->getMainSynthChain() : nullptr);

    // priority 5 of the old 0..10 scale
    renderer->startThread(juce::Thread::Priority::normal);
}

void DebugLogger::stopRenderingThrough(const ModulatorSynthChain* chain)
{
    // Only the chain used by the current render matters; a call for any other chain leaves the
    // capture as it is.
    if (chain == nullptr || renderChain.load() != chain)
        return;

    renderChain.store(nullptr);

    // joins the thread: from here on nothing renders through the chain
    renderer.reset();

    // False means that the render has already handed over its audio: the capture is then complete
    // and the dumper writes it as usual.
    if (!rendering.exchange(false))
        return;

    // the render was cut short: the capture ends without a file
    {
        const juce::ScopedLock sl(recordLock);
        recordBuffer.setSize(2, 0);
        recordedEvents->clear();
    }

    midiMode.store(false);
    dumpPending.store(false);
    // An update already on its way is dropped before the dumper is suspended, as there is no
    // capture left for it to handle.
    dumper.cancelPendingUpdate();
    dumper.suspend(true);

    notifyListeners([](Listener& l) { l.recordStateChanged(0); });
}

void DebugLogger::onEventsRendered(const juce::AudioSampleBuffer& rendered)
{
    {
        const juce::ScopedLock sl(recordLock);

        // Cleared first, so that a render shorter than the capture ends in silence; a longer one
        // is cut to the length of the capture.
        recordBuffer.clear();
        const int n = juce::jmin(rendered.getNumSamples(), recordBuffer.getNumSamples());

        if (n > 0 && rendered.getNumChannels() > 0)
            for (int c = 0; c < 2; ++c)
                recordBuffer.copyFrom(c, 0, rendered, juce::jmin(c, rendered.getNumChannels() - 1), 0, n);
    }

    // midiMode must be off before the trigger, because it sends the next update to
    // writeRecording() instead of to another render.
    midiMode.store(false);
    rendering.store(false);
    dumper.triggerAsyncUpdate();
}

void DebugLogger::writeRecording()
{
    const auto target =
        dumpFile != juce::File() ? dumpFile : getDesktopFolder().getChildFile(debuglogger_detail::dumpFileName);
    bool written = false;

    {
        // Held while the file is written: addAudioBlock() only tries this lock, so the audio
        // thread goes on without waiting.
        const juce::ScopedLock sl(recordLock);

        // The stream would otherwise append to an existing file and leave the new recording behind
        // the old data.
        if (target.exists())
            target.deleteFile();

        auto stream = std::make_unique<juce::FileOutputStream>(target, 16384);

        if (stream->openedOk())
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer(
                wav.createWriterFor(stream.get(), recordSampleRate, 2, 24, {}, 0));

            if (writer != nullptr)
            {
                // the writer owns the stream from here
                stream.release();
                written = writer->writeFromAudioSampleBuffer(recordBuffer, 0, recordBuffer.getNumSamples());
            }
        }

        // Releases the memory of the capture, also when the file could not be opened or written.
        recordBuffer.setSize(2, 0);
        recordedEvents->clear();
    }

    // Allows the next startRecording(), so it comes after the buffer has been written and emptied.
    dumpPending.store(false);
    dumper.suspend(true);

    // a capture that could not be written is not reported as written
    const int state = written ? 3 : 0;
    notifyListeners([state](Listener& l) { l.recordStateChanged(state); });
}

//==============================================================================
void DebugLogger::fillBufferWithJunk(float* data, int numSamples) noexcept
{
    if (data == nullptr || numSamples <= 0)
        return;

    juce::Random r;

    // All four numbers are drawn before any test. Each exceeds 0.992 in about 0.8 % of the calls,
    // and the first that does selects the junk, so about 97 % of the calls leave the buffer
    // unchanged.
    const float first = r.nextFloat();
    const float second = r.nextFloat();
    const float third = r.nextFloat();
    const float fourth = r.nextFloat();

    constexpr float limit = 0.992f;
    constexpr float huge = 3.4028235e38f;

    if (first > limit)
    {
        // Maps 0..1 to -1..1 and scales it to the range of finite floats, so the whole buffer is
        // noise far beyond full level. The other cases spoil the first sample only.
        for (int i = 0; i < numSamples; ++i)
            data[i] = (r.nextFloat() * 2.0f - 1.0f) * huge;
    }
    else if (second > limit)
    {
        data[0] = (r.nextFloat() * 2.0f - 1.0f) * huge;
    }
    else if (third > limit)
    {
        data[0] = std::numeric_limits<float>::infinity();
    }
    else if (fourth > limit)
    {
        data[0] = std::numeric_limits<float>::quiet_NaN();
    }
}

} // namespace runa
