/*
 * Opens the audio and MIDI devices from a stored setup, falls back to the default devices and puts
 * any shortfall into one readable message, deviceProblem. initialiseAudioDriver() opens the
 * devices, compares the result with the request through the describing helpers, then sets
 * keepsSettingsFile, refusedSettingsFile and setupAfterOpening. saveDeviceSettingsAsXml() later
 * consults these three to decide whether the settings file may be replaced. Opening, saving and
 * the setters return at once without a device manager, while the describing helpers expect one.
 */
#include "resources/settings/AudioProcessorDriver.h"

#include "core/logging/DebugLogger.h"
#include "core/util/UnreadableFile.h"
#include "frontend/MainController.h"
#include "resources/support/XmlFileReader.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <cmath>

namespace runa
{

namespace
{

constexpr int driverNumOutputChannels = 2;

/** The identifier of the system MIDI input with that name, empty when none. */
juce::String findMidiInputIdentifier(const juce::String& name)
{
    // Names need not be unique: with two inputs of the same name the first one listed is taken.
    for (const auto& info : juce::MidiInput::getAvailableDevices())
        if (info.name == name)
            return info.identifier;

    return {};
}

/** A device error on one line: the toolkit's texts hold blank lines. */
juce::String oneLine(const juce::String& error)
{
    // "Failed", a blank line and "Busy" are first joined with two spaces between the words, which
    // the replacement then makes one.
    return juce::StringArray::fromLines(error.trim()).joinIntoString(" ").replace("  ", " ").trim();
}

/** What a stored setup names, e.g. ALSA output "hw:3", input "hw:3". */
juce::String describeStoredSetup(const juce::XmlElement& xml)
{
    auto text = xml.getStringAttribute("deviceType", "an unnamed driver");
    const auto output = xml.getStringAttribute("audioOutputDeviceName");
    const auto input = xml.getStringAttribute("audioInputDeviceName");

    if (output.isNotEmpty())
        text << " output \"" << output << "\"";

    // The comma is written only after an output, so a setup that names just an input reads ALSA
    // input "hw:3".
    if (input.isNotEmpty())
        text << (output.isNotEmpty() ? "," : "") << " input \"" << input << "\"";

    return text;
}

/** A number as a setup gives it: 44100, 44100.5. */
juce::String numberText(double value)
{
    return juce::String(value, value == std::floor(value) ? 0 : 2);
}

/** The offered values next to an asked one, below and above it, as
    " (the nearest it offers: 96 and 128)"; empty when it offers none. */
template <typename Value>
juce::String nearestOffered(const juce::Array<Value>& offered, double asked, const char* unit)
{
    juce::String below, above;

    // One pass keeps the largest smaller and the smallest larger value, so the list need not be
    // sorted. With 100 asked and 64, 96, 128 and 256 offered, below goes from 64 to 96 and above
    // stays at 128. A value equal to the asked one counts for neither side.
    for (const auto v : offered)
    {
        if (v < asked && (below.isEmpty() || v > below.getDoubleValue()))
            below = numberText(static_cast<double>(v));

        if (v > asked && (above.isEmpty() || v < above.getDoubleValue()))
            above = numberText(static_cast<double>(v));
    }

    if (below.isEmpty() && above.isEmpty())
        return {};

    // With one side empty, below + above is simply the other side: 32 asked and 64 as the lowest
    // offer gives "64".
    return " (the nearest it offers: " +
           (below.isNotEmpty() && above.isNotEmpty() ? below + " and " + above : below + above) + unit + ")";
}

} // namespace

AudioProcessorDriver::AudioProcessorDriver(juce::AudioDeviceManager* manager, juce::AudioProcessorPlayer* player)
    : deviceManager(manager), callback(player)
{
}

AudioProcessorDriver::~AudioProcessorDriver()
{
    // The save has to come first, as it returns at once when deviceManager is null.
    saveDeviceSettingsAsXml();
    deviceManager = nullptr;
    callback = nullptr;
}

//==============================================================================
juce::File AudioProcessorDriver::getDeviceSettingsFile()
{
    return getSettingDirectory().getChildFile("DeviceSettings.xml");
}

std::unique_ptr<juce::XmlElement> AudioProcessorDriver::getSettings()
{
    juce::String problem;
    return getSettings(problem);
}

std::unique_ptr<juce::XmlElement> AudioProcessorDriver::getSettings(juce::String& problem)
{
    const auto file = getDeviceSettingsFile();
    juce::String error;
    auto xml = XmlFileReader::read(file, error);
    problem.clear();

    // A missing file is the normal case of a first run and sets no problem; other read errors do.
    if (xml == nullptr && error != "missing")
        problem = file.getFullPathName() + " cannot be read (" + error + "): the default audio devices are used";
    else if (xml != nullptr && !xml->hasTagName("DEVICESETUP"))
        problem = file.getFullPathName() + " holds no device setup (its root element is " + xml->getTagName() +
                  ", not DEVICESETUP): the default audio devices are used";

    // A document with another root element is still returned along with the problem.
    // initialiseAudioDriver() checks the tag again and then opens the default devices.
    return xml;
}

void AudioProcessorDriver::saveDeviceSettingsAsXml()
{
    if (deviceManager == nullptr)
        return;

    // JUCE gives no state while nothing was chosen explicitly, so a run on untouched default
    // devices writes nothing here.
    auto xml = deviceManager->createStateXml();

    if (xml == nullptr)
        return;

    // a file this run could not use stays as the user wrote it, unless devices were chosen since
    const bool chosenSince = setupAfterOpening == nullptr || !xml->isEquivalentTo(setupAfterOpening.get(), false);

    // Example: the file asks for 44100 Hz but the device runs at 48000 Hz. At quit the file keeps
    // its 44100, unless the user has picked something since, which makes the state differ from
    // setupAfterOpening.
    if (keepsSettingsFile && !chosenSince)
        return;

    // a file that could not be read goes aside before the devices chosen take its place
    const auto file = getDeviceSettingsFile();

    // This is the narrower case, a file that gave no device setup at all. A readable setup that
    // could not be met in full is overwritten without a copy once devices were chosen.
    if (refusedSettingsFile && file.existsAsFile())
    {
        const auto kept = UnreadableFile::keepAside(file);

        // An empty result means that no copy was made. The save is given up and the flag stays
        // set, so the next save tries again.
        if (kept == juce::File())
        {
            logMessage("The unreadable " + file.getFullPathName() + " could not be moved aside and is not replaced");
            return;
        }

        logMessage("The unreadable " + file.getFullPathName() + " is kept as " + kept.getFileName());
        // Cleared because the file written below is readable; otherwise the next save would move
        // that one aside too.
        refusedSettingsFile = false;
    }

    xml->writeTo(file, XmlFileReader::getWriteFormat());
}

int AudioProcessorDriver::getNumInputChannelsToOpen() const
{
    // an effect hears the default input; an instrument without input buses opens none
    auto* processor = dynamic_cast<const juce::AudioProcessor*>(this);
    // The default layouts of the input buses are added up: a stereo and a mono bus give 3. When
    // this object is no AudioProcessor the loop does not start and the result is 0.
    int numChannels = 0;

    for (int i = 0; processor != nullptr && i < processor->getBusCount(true); ++i)
        if (auto* bus = processor->getBus(true, i))
            numChannels += bus->getDefaultLayout().size();

    return numChannels;
}

juce::String AudioProcessorDriver::openDefaultInputIfNone()
{
    auto setup = deviceManager->getAudioDeviceSetup();
    auto* type = deviceManager->getCurrentDeviceTypeObject();

    // An input that is already named is left alone, and the empty return value tells the caller
    // that nothing was added.
    if (setup.inputDeviceName.isNotEmpty() || type == nullptr)
        return {};

    const auto inputs = type->getDeviceNames(true);
    // An index of -1 or an empty list yields an empty string from StringArray, which the next
    // check catches.
    const auto name = inputs[type->getDefaultDeviceIndex(true)];

    if (name.isEmpty())
        return {};

    // The setup is a copy of the current one, so the output device, rate and buffer size stay as
    // they were opened.
    setup.inputDeviceName = name;
    setup.useDefaultInputChannels = true;
    const auto error = deviceManager->setAudioDeviceSetup(setup, true);

    if (error.isNotEmpty())
    {
        logMessage("Error opening the default input: " + error);
        return {};
    }

    return name;
}

juce::String AudioProcessorDriver::describeDefaultDevices(int numInputChannels) const
{
    auto* type = deviceManager->getCurrentDeviceTypeObject();

    if (type == nullptr)
        return "no audio driver";

    const auto outputs = type->getDeviceNames(false);
    const auto inputs = type->getDeviceNames(true);
    auto text = type->getTypeName();

    if (outputs.isEmpty() && inputs.isEmpty())
        return text + ", which lists no devices";

    // jmax(0, ...) picks the first device when the driver reports no default (-1); the list is
    // known to hold one in that branch.
    if (outputs.isEmpty())
        text << ", which lists no output device";
    else
        text << " output \"" << outputs[juce::jmax(0, type->getDefaultDeviceIndex(false))] << "\"";

    if (numInputChannels > 0 && !inputs.isEmpty())
        text << ", input \"" << inputs[juce::jmax(0, type->getDefaultDeviceIndex(true))] << "\"";

    return text;
}

// Names the first thing that is missing: the driver before a device, the output before the input.
// The result is empty when the driver lists everything the setup names, and the caller then uses
// the device manager's own error as the reason.
juce::String AudioProcessorDriver::findUnavailableDevice(const juce::XmlElement& stored) const
{
    const auto typeName = stored.getStringAttribute("deviceType");
    juce::AudioIODeviceType* type = nullptr;

    for (auto* t : deviceManager->getAvailableDeviceTypes())
        if (t->getTypeName() == typeName)
            type = t;

    if (type == nullptr)
    {
        juce::StringArray names;

        for (auto* t : deviceManager->getAvailableDeviceTypes())
            names.add(t->getTypeName());

        // The last name is taken before the list is shortened, so three drivers read "A, B and C"
        // and two read "A and B". A single name stays in the list and stands alone.
        const auto last = names.size() > 1 ? " and " + names[names.size() - 1] : juce::String();

        if (names.size() > 1)
            names.remove(names.size() - 1);

        const auto has = names.isEmpty() ? juce::String("which has no driver at all")
                                         : "which has " + names.joinIntoString(", ") + last;
        return "the driver \"" + typeName + "\" is not in this build, " + has;
    }

    for (const bool isInput : {false, true})
    {
        const auto name = stored.getStringAttribute(isInput ? "audioInputDeviceName" : "audioOutputDeviceName");

        if (name.isNotEmpty() && !type->getDeviceNames(isInput).contains(name))
            return typeName + " lists no " + (isInput ? "input" : "output") + " \"" + name + "\"";
    }

    return {};
}

bool AudioProcessorDriver::opensStoredDevices(const juce::XmlElement& stored) const
{
    const auto setup = deviceManager->getAudioDeviceSetup();
    const auto output = stored.getStringAttribute("audioOutputDeviceName");
    const auto input = stored.getStringAttribute("audioInputDeviceName");

    // A stored setup without an output or input name makes no demand on that side, so whatever is
    // open there counts as a match. The driver name has to be equal in any case.
    return deviceManager->getCurrentAudioDevice() != nullptr &&
           deviceManager->getCurrentAudioDeviceType() == stored.getStringAttribute("deviceType") &&
           (output.isEmpty() || output == setup.outputDeviceName) &&
           (input.isEmpty() || input == setup.inputDeviceName);
}

juce::String AudioProcessorDriver::describeUnofferedSettings(const juce::XmlElement& stored,
                                                             const juce::String& defaultInput) const
{
    auto* device = deviceManager->getCurrentAudioDevice();
    juce::StringArray parts;

    if (device == nullptr)
        return {};

    // the device manager takes a rate or buffer size the device does not offer as its own choice
    if (stored.hasAttribute("audioDeviceRate"))
    {
        const auto asked = stored.getStringAttribute("audioDeviceRate").trim();
        const auto rate = device->getCurrentSampleRate();

        // If 44100 is asked and the device runs at 48000, its lowest rate, the part reads "the
        // device offers no rate of 44100 Hz (the nearest it offers: 48000 Hz), so it runs at 48000
        // Hz".
        if (asked.getDoubleValue() != rate)
            parts.add("the device offers no rate of " + asked + " Hz" +
                      nearestOffered(device->getAvailableSampleRates(), asked.getDoubleValue(), " Hz") +
                      ", so it runs at " + numberText(rate) + " Hz");
    }

    if (stored.hasAttribute("audioDeviceBufferSize"))
    {
        const auto asked = stored.getStringAttribute("audioDeviceBufferSize").trim();
        const auto size = device->getCurrentBufferSizeSamples();

        if (asked.getDoubleValue() != size)
            parts.add("the device offers no buffer of " + asked + " samples" +
                      nearestOffered(device->getAvailableBufferSizes(), asked.getDoubleValue(), "") +
                      ", so it runs with buffers of " + juce::String(size));
    }

    // The name is filled only when openDefaultInputIfNone() really opened an input, so the message
    // does not report a failed attempt.
    if (defaultInput.isNotEmpty())
        parts.add("it names no input device, so the default input \"" + defaultInput + "\" is played");

    return parts.joinIntoString("; ");
}

juce::String AudioProcessorDriver::describeOpenDevices() const
{
    // The open devices go into a temporary element so that describeStoredSetup() words both halves
    // of the problem message alike.
    const auto setup = deviceManager->getAudioDeviceSetup();
    juce::XmlElement xml("DEVICESETUP");
    xml.setAttribute("deviceType", deviceManager->getCurrentAudioDeviceType());
    xml.setAttribute("audioOutputDeviceName", setup.outputDeviceName);
    xml.setAttribute("audioInputDeviceName", setup.inputDeviceName);
    return describeStoredSetup(xml);
}

std::unique_ptr<juce::XmlElement> AudioProcessorDriver::createOpenedSetupXml() const
{
    // Read from the running device because createStateXml() gives nothing while default devices
    // play that nobody chose, which is just the case on a first run.
    auto* device = deviceManager->getCurrentAudioDevice();

    if (device == nullptr)
        return {};

    // the attributes the device manager reads back, as it writes them
    const auto setup = deviceManager->getAudioDeviceSetup();
    auto xml = std::make_unique<juce::XmlElement>("DEVICESETUP");
    xml->setAttribute("deviceType", deviceManager->getCurrentAudioDeviceType());
    xml->setAttribute("audioOutputDeviceName", setup.outputDeviceName);
    xml->setAttribute("audioInputDeviceName", setup.inputDeviceName);
    xml->setAttribute("audioDeviceRate", device->getCurrentSampleRate());
    xml->setAttribute("audioDeviceBufferSize", device->getCurrentBufferSizeSamples());
    return xml;
}

void AudioProcessorDriver::logMessage(const juce::String& text)
{
    // The driver reaches the logger only when the same object is also a MainController; otherwise
    // the text is dropped.
    if (auto* mc = dynamic_cast<MainController*>(this))
        if (auto* logger = mc->getDebugLoggerIfAlive())
            logger->logStringMessage(text);
}

void AudioProcessorDriver::initialiseAudioDriver(const juce::XmlElement* deviceSettings)
{
    if (deviceManager == nullptr)
        return;

    // Taken before anything is opened, since this method may write the file itself further down.
    // The flags at the end must tell a file that was there before from one just created.
    const bool storedFileThere = getDeviceSettingsFile().exists();
    const int numInputChannels = getNumInputChannelsToOpen();
    juce::String storedFailure, defaultFailure, unoffered;

    // Shared by the case without a usable setup and the one where the stored setup failed.
    // defaultFailure is filled only when no device is open afterwards, so an error text alone is
    // logged but not shown as a failure.
    auto openDefaultDevices = [this, numInputChannels, &defaultFailure]()
    {
        logMessage("Audio Driver Default Initialisation");

        const auto error = deviceManager->initialiseWithDefaultDevices(numInputChannels, driverNumOutputChannels);

        if (error.isNotEmpty())
            logMessage("Error initialising with default settings: " + error);

        if (deviceManager->getCurrentAudioDevice() == nullptr)
            defaultFailure = "the default devices (" + describeDefaultDevices(numInputChannels) + ")" +
                             (error.isNotEmpty() ? ": " + oneLine(error) : juce::String());
    };

    if (deviceSettings != nullptr && deviceSettings->hasTagName("DEVICESETUP"))
    {
        const auto error =
            deviceManager->initialise(numInputChannels, driverNumOutputChannels, deviceSettings, true, {}, nullptr);

        // the device manager falls back to its defaults on its own, and then reports no error
        if (!opensStoredDevices(*deviceSettings))
        {
            // A missing driver or device is the clearer reason and goes first. The manager's error
            // may be empty after a silent fallback, and then the message names just the stored
            // devices.
            const auto unavailable = findUnavailableDevice(*deviceSettings);
            const auto reason = unavailable.isNotEmpty() ? unavailable : oneLine(error);
            storedFailure = "the stored devices (" + describeStoredSetup(*deviceSettings) + ")" +
                            (reason.isNotEmpty() ? ": " + reason : juce::String());
        }

        if (error.isNotEmpty() || deviceManager->getCurrentAudioDevice() == nullptr)
        {
            logMessage("Error initialising with stored settings: " + error);
            openDefaultDevices();
        }
        else
        {
            // settings stored without an input (as every earlier version wrote them) get the default one
            const auto defaultInput = numInputChannels > 0 ? openDefaultInputIfNone() : juce::String();

            // Compared only when the stored devices are the ones that opened: the rate and buffer
            // size of a substitute say nothing about them.
            if (storedFailure.isEmpty())
                unoffered = describeUnofferedSettings(*deviceSettings, defaultInput);
        }
    }
    else
    {
        openDefaultDevices();
    }

    if (deviceManager->getCurrentAudioDevice() == nullptr)
    {
        deviceProblem = "No audio device could be opened; tried " +
                        (storedFailure.isNotEmpty() ? storedFailure + "; then " : juce::String()) + defaultFailure +
                        ".";
    }
    else
    {
        // Another device than the stored one outranks a rate or buffer size that was not met, and
        // with neither the problem of an earlier opening is cleared. unoffered is filled only in
        // the branch with a stored setup, so deviceSettings is not null where it is described.
        if (storedFailure.isNotEmpty())
            deviceProblem = "Could not open " + storedFailure + "; playing through the default devices instead (" +
                            describeOpenDevices() + ").";
        else if (unoffered.isNotEmpty())
            deviceProblem = "Could not use all of the stored setup (" + describeStoredSetup(*deviceSettings) +
                            "): " + unoffered + ".";
        else
            deviceProblem.clear();

        // the first run that opens a device stores it, so that the file is there to edit
        if (!getDeviceSettingsFile().exists())
            if (auto xml = createOpenedSetupXml())
                xml->writeTo(getDeviceSettingsFile(), XmlFileReader::getWriteFormat());
    }

    // a file there that did not give the setup that plays is not overwritten at quit
    refusedSettingsFile = storedFileThere && (deviceSettings == nullptr || !deviceSettings->hasTagName("DEVICESETUP"));
    // The order of the terms matters: deviceSettings is dereferenced only when a file was there
    // and was not refused, which implies a setup that is not null.
    keepsSettingsFile =
        refusedSettingsFile || (storedFileThere && (!opensStoredDevices(*deviceSettings) || unoffered.isNotEmpty()));
    // Taken after the last change made here, the added default input included. Taken earlier, that
    // input would look like a choice of the user and the next save would overwrite a file that is
    // to be kept.
    setupAfterOpening = deviceManager->createStateXml();

    if (callback != nullptr)
    {
        // The processor is set before the callback is registered, so the first audio block already
        // reaches it.
        callback->setProcessor(dynamic_cast<juce::AudioProcessor*>(this));
        deviceManager->addAudioCallback(callback);
        // An empty identifier registers the callback for every enabled MIDI input.
        deviceManager->addMidiInputDeviceCallback({}, callback);
    }
}

void AudioProcessorDriver::restoreSettings(MainController* mc)
{
    juce::ignoreUnused(mc);
}

void AudioProcessorDriver::updateMidiToggleList(MainController* mc, ToggleButtonList* listToUpdate)
{
    juce::ignoreUnused(mc, listToUpdate);
}

//==============================================================================
double AudioProcessorDriver::getCurrentSampleRate() const
{
    if (deviceManager == nullptr || callback == nullptr)
        return 0.0;

    // The rate comes from the processor being played, not from the device; 0 stands for no
    // processor.
    if (auto* p = callback->getCurrentProcessor())
        return p->getSampleRate();

    return 0.0;
}

int AudioProcessorDriver::getCurrentBlockSize() const
{
    if (deviceManager == nullptr || callback == nullptr)
        return 0;

    if (auto* p = callback->getCurrentProcessor())
        return p->getBlockSize();

    return 0;
}

void AudioProcessorDriver::setCurrentSampleRate(double newSampleRate)
{
    if (deviceManager == nullptr)
        return;

    // The whole setup is read, one field changed and the result applied, so the devices and the
    // buffer size are requested as before. The flag true marks it as an explicit choice, which
    // puts it into the state that saveDeviceSettingsAsXml() compares and writes.
    auto setup = deviceManager->getAudioDeviceSetup();
    setup.sampleRate = newSampleRate;
    deviceManager->setAudioDeviceSetup(setup, true);
}

void AudioProcessorDriver::setCurrentBlockSize(int newBlockSize)
{
    if (deviceManager == nullptr)
        return;

    auto setup = deviceManager->getAudioDeviceSetup();
    setup.bufferSize = newBlockSize;
    deviceManager->setAudioDeviceSetup(setup, true);
}

void AudioProcessorDriver::setAudioDevice(const juce::String& deviceName)
{
    if (deviceManager == nullptr)
        return;

    // Only the output side is named anew; the input device is requested as it was.
    auto setup = deviceManager->getAudioDeviceSetup();
    setup.outputDeviceName = deviceName;
    deviceManager->setAudioDeviceSetup(setup, true);
}

void AudioProcessorDriver::setAudioDeviceType(const juce::String& typeName)
{
    if (deviceManager == nullptr)
        return;

    deviceManager->setCurrentAudioDeviceType(typeName, true);
}

void AudioProcessorDriver::toggleMidiInput(const juce::String& midiInputName, bool enableInput)
{
    if (deviceManager == nullptr || midiInputName.isEmpty())
        return;

    const auto identifier = findMidiInputIdentifier(midiInputName);

    // A name that no current input has gives an empty identifier, and the request is dropped.
    if (identifier.isNotEmpty())
        deviceManager->setMidiInputDeviceEnabled(identifier, enableInput);
}

juce::BigInteger AudioProcessorDriver::getMidiInputState() const
{
    juce::BigInteger state;

    if (deviceManager == nullptr)
        return state;

    const auto devices = juce::MidiInput::getAvailableDevices();

    // Bit i stands for the i-th input of the list at this moment, so the value has a meaning only
    // next to a list in the same order.
    for (int i = 0; i < devices.size(); ++i)
        state.setBit(i, deviceManager->isMidiInputDeviceEnabled(devices.getReference(i).identifier));

    return state;
}

void AudioProcessorDriver::resetToDefault()
{
    if (deviceManager == nullptr)
        return;

    // Read before the defaults are opened, so that the MIDI inputs enabled now can be switched on
    // again afterwards.
    const auto state = getMidiInputState();
    const auto devices = juce::MidiInput::getAvailableDevices();

    deviceManager->initialiseWithDefaultDevices(getNumInputChannelsToOpen(), driverNumOutputChannels);

    // The device list may be shorter than the state by now; those bits go.
    const int last = juce::jmin(state.getHighestBit(), devices.size() - 1);

    // With bits 0 and 2 set and two devices left, last is min(2, 1) = 1: the first input is
    // enabled and the second disabled. With no bit set getHighestBit() is -1 and the loop does not
    // run.
    for (int i = 0; i <= last; ++i)
        deviceManager->setMidiInputDeviceEnabled(devices.getReference(i).identifier, state[i]);
}

} // namespace runa
