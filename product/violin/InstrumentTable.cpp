/*
 * Maps instrument indices to bank file stems and picks the one folder from which the banks are
 * read.
 */
#include "product/violin/InstrumentTable.h"

#include "core/platform/Platform.h"

#include <juce_core/juce_core.h>

namespace quarnorvel
{

// The position is the instrument's index, cello 2 and tuba 18, so an insertion would shift those
// after it.
const char* const InstrumentTable::stems[numInstruments] = {
    "violin",     "viola",         "cello",    "bass",          "vln_section", "vc_section",  "flute",
    "alto_flute", "oboe",          "clarinet", "bass_clarinet", "bassoon",     "soprano_sax", "alto_sax",
    "trumpet",    "muted_trumpet", "horn",     "trombone",      "tuba"};

const char* InstrumentTable::getStem(int index) noexcept
{
    return index >= 0 && index < numInstruments ? stems[index] : nullptr;
}

std::string InstrumentTable::chooseModelFolder()
{
    using runa::Platform;
    return chooseModelFolder(Platform::getSpecialFolder(Platform::SpecialFolder::UserApplicationData),
                             Platform::getSpecialFolder(Platform::SpecialFolder::CommonApplicationData));
}

std::string InstrumentTable::chooseModelFolder(const juce::File& userApplicationData,
                                               const juce::File& commonApplicationData)
{
    auto folder = userApplicationData.getChildFile("Quarn Weald").getChildFile("QuarnOrvel");

    // This one file decides for the whole set: a user folder holding only cello.qob is passed
    // over, and banks are not mixed from both folders.
    if (!folder.getChildFile("violin.qob").existsAsFile())
        folder = commonApplicationData.getChildFile("Quarn Weald").getChildFile("QuarnOrvel");

    // JUCE gives UTF-8 here, the encoding BankLoader::start takes its folder in.
    return folder.getFullPathName().toStdString();
}

} // namespace quarnorvel
