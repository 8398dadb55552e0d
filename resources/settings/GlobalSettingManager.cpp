/*
 * Keeps the global settings in memory, carries them to and from "GeneralSettings.xml" and applies
 * them to the controller. Restoring starts from the controller, finds this object in it by a cast,
 * checks the attributes read from the file and then hands the values to the sample manager, the
 * voice limits and the main synth chain. Saving happens on destruction and is held back while an
 * unreadable file could not be moved aside. Scale factor changes go to registered listeners, at
 * once or through the message thread.
 */
#include "resources/settings/GlobalSettingManager.h"

#include "core/logging/DebugLogger.h"
#include "core/util/StoredNumber.h"
#include "core/util/UnreadableFile.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/files/FrontendHandler.h"
#include "resources/support/XmlFileReader.h"

#include <cmath>

namespace runa
{

namespace
{

namespace GlobalSettingIds
{
// These names are the file format. After a rename, restoreFromXml() would miss the attribute in
// existing files and silently take its default.
const juce::Identifier root("GLOBAL_SETTINGS");
const juce::Identifier diskMode("DISK_MODE");
const juce::Identifier scaleFactor("SCALE_FACTOR");
const juce::Identifier voiceAmountMultiplier("VOICE_AMOUNT_MULTIPLIER");
const juce::Identifier midiChannels("MIDI_CHANNELS");
const juce::Identifier samplesFound("SAMPLES_FOUND");
const juce::Identifier openGL("OPEN_GL");
} // namespace GlobalSettingIds

// larger files are never the written form: rewritten without reading them
constexpr juce::int64 maxUnchangedCheckBytes = 4096;

// Both limits are themselves accepted. They bind only the value read from the file;
// setGlobalScaleFactor() does not apply them.
constexpr double minGlobalScaleFactor = 0.25;
constexpr double maxGlobalScaleFactor = 2.0;
// Seventeen set bits, so 131071 is the largest mask accepted.
constexpr int maxMidiChannelMask = (1 << 17) - 1;

// At most nine digits are let through, so the largest value, 999999999, still fits a 32-bit int
// and the conversion cannot overflow. A lone "-" leaves no digits and is refused, as is a leading
// "+".
bool isIntegerSettingText(const juce::String& text)
{
    auto digits = text.startsWithChar('-') ? text.substring(1) : text;
    return digits.isNotEmpty() && digits.length() <= 9 && digits.containsOnly("0123456789");
}

// Looks at the characters only. It is needed because getDoubleValue() reads a leading number and
// ignores what follows: "1.5x" would pass as 1.5 without it. The range is checked by the caller.
bool isNumberSettingText(const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly("0123456789+-.eE") && text.containsAnyOf("0123456789");
}

/** An integer attribute: the default when missing, when not an integer or
    when valid() refuses it (then the problem is appended). */
int readIntegerSetting(const juce::XmlElement& xml, const juce::Identifier& id, int defaultValue, bool (*valid)(int),
                       const char* expected, juce::StringArray& problems)
{
    // A missing attribute is not a problem: a file without it gets the default and nothing is
    // reported.
    if (!xml.hasAttribute(id.toString()))
        return defaultValue;

    const auto text = xml.getStringAttribute(id).trim();

    if (isIntegerSettingText(text))
    {
        const auto value = StoredNumber::toInt(text);

        if (valid(value))
            return value;
    }

    // For DISK_MODE="7" this adds: DISK_MODE "7" is not 0 or 1 (0 used).
    problems.add(id.toString() + " \"" + text + "\" is not " + expected + " (" + juce::String(defaultValue) + " used)");
    return defaultValue;
}

void applyGlobalDiskMode(MainController& mc, int mode)
{
    mc.getSampleManager().setDiskMode(mode);
}

void storeGlobalSamplesFound(MainController& mc, bool found)
{
    mc.getSampleManager().getProjectHandler().setAllSamplesFound(found);
}

/** The name of a missing sample, empty when one complete sample map is there. */
juce::String findMissingGlobalSample(MainController& mc)
{
    return mc.getSampleManager().getProjectHandler().checkSampleReferences(&mc, true);
}

} // namespace

//==============================================================================
GlobalSettingManager::GlobalSettingManager()
{
    // The shared pointer of the weak references exists from here on, so the
    // script thread never creates it while the message thread reads it.
    juce::WeakReference<GlobalSettingManager> first(this);
}

GlobalSettingManager::~GlobalSettingManager()
{
    // Must come first, while the members it writes are still intact. The derived parts are already
    // destroyed here, so saving may rely only on this class's own fields.
    saveSettingsAsXml();

    // A scale change still queued for the message thread finds no manager.
    masterReference.clear();
    scaleFactorListeners.clear();
    settingsData = nullptr;
}

void GlobalSettingManager::initialiseSettingsData(MainController* mc)
{
    // Cleared first so that the old data is destroyed before the new one is built; assigning alone
    // would have both alive for a moment. The controller reads its settings only once the new data
    // is in place.
    settingsData = nullptr;
    settingsData = std::make_unique<RunaSettings::Data>(mc);

    if (mc != nullptr)
        mc->readSettingsFromTree();
}

juce::String GlobalSettingManager::getFrameworkVersion()
{
    return "4.1.0";
}

juce::File GlobalSettingManager::getSettingDirectory()
{
    return FrontendHandler::getAppDataDirectory();
}

juce::File GlobalSettingManager::getGlobalSettingsFile()
{
    return getSettingDirectory().getChildFile("GeneralSettings.xml");
}

//==============================================================================
std::unique_ptr<juce::XmlElement> GlobalSettingManager::createSettingsXml() const
{
    auto xml = std::make_unique<juce::XmlElement>(GlobalSettingIds::root);

    // Numbers are written as they are and flags as 1 or 0, which getBoolAttribute() reads back as
    // true or false.
    xml->setAttribute(GlobalSettingIds::diskMode, diskMode);
    xml->setAttribute(GlobalSettingIds::scaleFactor, scaleFactor);
    xml->setAttribute(GlobalSettingIds::voiceAmountMultiplier, voiceAmountMultiplier);
    xml->setAttribute(GlobalSettingIds::midiChannels, channelData);
    xml->setAttribute(GlobalSettingIds::samplesFound, allSamplesFound ? 1 : 0);
    xml->setAttribute(GlobalSettingIds::openGL, useOpenGL ? 1 : 0);

    return xml;
}

void GlobalSettingManager::saveSettingsAsXml()
{
    // Set when an unreadable file with content could not be moved aside; writing now would destroy
    // what the user has in it.
    if (keepsSettingsFile)
        return;

    const auto xml = createSettingsXml();
    const auto format = XmlFileReader::getWriteFormat();
    const auto file = getGlobalSettingsFile();

    // A file that already holds these settings is left alone: every closing
    // instance would otherwise wait for a synced write of the same bytes.
    if (file.existsAsFile() && file.getSize() <= maxUnchangedCheckBytes)
    {
        // The text is made with the same format as the file write below. With a different one the
        // bytes would never match and the file would be rewritten each time.
        juce::MemoryOutputStream text;
        xml->writeTo(text, format);
        juce::MemoryBlock existing;

        if (file.loadFileAsData(existing) && existing == text.getMemoryBlock())
            return;
    }

    // Written through a temporary file, so a failed write keeps the old one.
    xml->writeTo(file, format);
}

// Sets the fields only: neither the controller nor the scale factor listeners hear of it, so the
// caller has to apply the values. One bad attribute falls back to its own default and leaves the
// others in force. The result lists the refused values, empty when there are none. SAMPLES_FOUND
// is not read here but by restoreGlobalSettings().
juce::String GlobalSettingManager::restoreFromXml(const juce::XmlElement& xml)
{
    juce::StringArray problems;

    diskMode = readIntegerSetting(
        xml, GlobalSettingIds::diskMode, 0, [](int v) { return v == 0 || v == 1; }, "0 or 1", problems);

    scaleFactor = 1.0;

    if (xml.hasAttribute(GlobalSettingIds::scaleFactor.toString()))
    {
        const auto text = xml.getStringAttribute(GlobalSettingIds::scaleFactor).trim();
        const auto value = text.getDoubleValue();

        // "1.25" is taken; "3" is out of range, "1,5" has a foreign character and "1e999" is not
        // finite, so these three give 1.0 and a report.
        if (isNumberSettingText(text) && std::isfinite(value) && value >= minGlobalScaleFactor &&
            value <= maxGlobalScaleFactor)
            scaleFactor = value;
        else
            problems.add(GlobalSettingIds::scaleFactor.toString() + " \"" + text + "\" is not a number from " +
                         juce::String(minGlobalScaleFactor) + " to " + juce::String(maxGlobalScaleFactor) +
                         " (1.0 used)");
    }

    channelData = readIntegerSetting(
        xml, GlobalSettingIds::midiChannels, 1, [](int v) { return v >= 0 && v <= maxMidiChannelMask; },
        "a 17-bit channel mask", problems);

    // 1, 2, 4 and 8 divide the voice limits; any other integer leaves them.
    voiceAmountMultiplier = readIntegerSetting(
        xml, GlobalSettingIds::voiceAmountMultiplier, 2, [](int) { return true; }, "an integer", problems);

    useOpenGL = xml.getBoolAttribute(GlobalSettingIds::openGL, false);

    return problems.joinIntoString("; ");
}

void GlobalSettingManager::reportSettingsProblem(MainController* mc, const juce::String& problem)
{
    // Both passes of a start-up find the same problem; it is told once.
    if (problem == settingsFileError)
        return;

    // Only the latest problem is remembered, so a different one in between lets an earlier one be
    // told again.
    settingsFileError = problem;

    if (mc != nullptr)
        if (auto* logger = mc->getDebugLoggerIfAlive())
            logger->logStringMessage(problem);

    juce::Logger::writeToLog(problem);
}

void GlobalSettingManager::restoreGlobalSettings(MainController* mc, bool checkSampleReferences)
{
    // A null controller gives a null result too, so this one check covers both and mc can be used
    // freely below.
    auto* gm = dynamic_cast<GlobalSettingManager*>(mc);

    if (gm == nullptr)
        return;

    // The controller keeps its own copy of the voice amount for the voice
    // limits; it follows the setting from the start.
    mc->setVoiceAmountSetting(gm->voiceAmountMultiplier);

    const auto file = getGlobalSettingsFile();

    // The first run has no file: the defaults stay; the samples are checked
    // all the same (nothing records that they were found).
    if (!file.existsAsFile())
    {
        if (checkSampleReferences)
            storeGlobalSamplesFound(*mc, findMissingGlobalSample(*mc).isEmpty());

        return;
    }

    juce::String parseError;
    auto xml = XmlFileReader::read(file, parseError);

    // The fields keep the values they had, since restoreFromXml() is not reached.
    if (xml == nullptr)
    {
        // what the user wrote in it goes aside before the defaults are written in its place
        const auto kept = file.getSize() > 0 ? UnreadableFile::keepAside(file) : juce::File();
        // An empty file has nothing worth keeping: it is not moved aside, and saving stays
        // allowed. Only content that could not be moved blocks it.
        gm->keepsSettingsFile = file.getSize() > 0 && kept == juce::File();

        const auto outcome = gm->keepsSettingsFile
                                 ? juce::String("it could not be moved aside, so it stays as it is unwritten")
                             : kept != juce::File() ? "it is kept as " + kept.getFileName() + " beside the new one"
                                                    : juce::String("the file will be rewritten");

        gm->reportSettingsProblem(mc, file.getFullPathName() + " could not be read (" + parseError +
                                          "); the default settings are used and " + outcome + ".");

        if (checkSampleReferences)
            storeGlobalSamplesFound(*mc, findMissingGlobalSample(*mc).isEmpty());

        return;
    }

    // Unusable values do not stop the restore; they are reported and the rest is applied below
    // with defaults in their place.
    const auto problems = gm->restoreFromXml(*xml);

    if (problems.isNotEmpty())
        gm->reportSettingsProblem(mc, file.getFullPathName() + " has unusable values: " + problems + ".");

    applyGlobalDiskMode(*mc, gm->diskMode);
    // Repeated because restoreFromXml() may have replaced the value passed on at the top.
    mc->setVoiceAmountSetting(gm->voiceAmountMultiplier);

    if (auto* chain = mc->getMainSynthChain())
    {
        MidiChannelFilter filter;
        filter.restoreFromData(gm->channelData);
        chain->setChannelFilter(filter);
    }

    // A pass without the sample check ends here, with all other settings already applied.
    if (!checkSampleReferences)
        return;

    // A recorded success spares the scan of the sample references; without the flag, or with 0,
    // they are checked again.
    if (xml->getBoolAttribute(GlobalSettingIds::samplesFound, false))
    {
        storeGlobalSamplesFound(*mc, true);
        return;
    }

    mc->getSampleManager().getProjectHandler().checkAllSampleReferences();
}

//==============================================================================
void GlobalSettingManager::setVoiceAmountMultiplier(int newMultiplier)
{
    // The field is what gets saved, the controller's copy is what the voice limits use; both must
    // change together. Without a controller in this object only the field is set.
    voiceAmountMultiplier = newMultiplier;

    if (auto* mc = dynamic_cast<MainController*>(this))
        mc->setVoiceAmountSetting(newMultiplier);
}

void GlobalSettingManager::setDiskMode(int mode)
{
    // Expects 0 or 1: restoreFromXml() takes no other mode back from the file.
    diskMode = mode;

    if (auto* mc = dynamic_cast<MainController*>(this))
        applyGlobalDiskMode(*mc, mode);
}

//==============================================================================
void GlobalSettingManager::setGlobalScaleFactor(double newScaleFactor, juce::NotificationType notification)
{
    // Setting the present value again notifies nobody, which also ends a loop of a listener
    // setting the factor it was just told.
    if (newScaleFactor == scaleFactor)
        return;

    scaleFactor = newScaleFactor;

    if (notification == juce::dontSendNotification)
        return;

    const auto value = static_cast<float>(newScaleFactor);

    // Synchronous calls run the listeners on the calling thread before returning. Any other
    // sending type is queued for the message thread.
    if (notification == juce::sendNotificationSync)
    {
        sendScaleFactorChange(value);
        return;
    }

    // The value is captured along with the weak reference, so two quick changes to 1.5 and 2.0
    // arrive as two calls with their own values, not twice the last one.
    juce::WeakReference<GlobalSettingManager> safeThis(this);

    juce::MessageManager::callAsync(
        [safeThis, value]()
        {
            if (auto* gm = safeThis.get())
                gm->sendScaleFactorChange(value);
        });
}

void GlobalSettingManager::sendScaleFactorChange(float newScaleFactor)
{
    // The size is read anew at each step, so a listener that adds or removes entries during its
    // call does not leave the loop with a stale end. Entries that give null are passed over.
    for (int i = 0; i < scaleFactorListeners.size(); ++i)
        if (auto* l = scaleFactorListeners[i].get())
            l->scaleFactorChanged(newScaleFactor);
}

void GlobalSettingManager::addScaleFactorListener(ScaleFactorListener* listener)
{
    if (listener == nullptr)
        return;

    // A listener added twice is kept once and so hears each change once. Adding does not call it
    // with the current factor.
    for (const auto& l : scaleFactorListeners)
        if (l.get() == listener)
            return;

    scaleFactorListeners.add(listener);
}

void GlobalSettingManager::removeScaleFactorListener(ScaleFactorListener* listener)
{
    // Runs backwards so that a removal shifts only entries already visited.
    for (int i = scaleFactorListeners.size(); --i >= 0;)
        if (scaleFactorListeners.getReference(i).get() == listener)
            scaleFactorListeners.remove(i);
}

} // namespace runa
