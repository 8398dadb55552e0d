// Offline run of the bowed-string engine: reads a mono or stereo audio file
// (or synthesizes a short guitar phrase), runs it through quarnorvel::Engine
// block by block, writes the result as a 32-bit float WAV file (24-bit FLAC or
// AIFF for an output named ".flac", ".aif" or ".aiff") and prints the 14
// display values at the end.
//
//   runa_engine_render [--input in.wav | --phrase] [--output out.wav]
//                      [--banks folder] [--block n] [--rate hz] [--tail s]
//                      [name=value ...] [--set name=value ...]
//
// Settings are given by their table names in their own units, for example
// bw_attack=500 vn_inst=2 room_mix=0.5; values are clamped to the table's
// range (switches and lists are rounded to whole numbers). The tail is long
// enough for the room to decay at the settings used unless --tail gives it.
// The output file shows only once it is whole: an interrupted or failed run
// leaves what was there.

#include "product/engine/Engine.h"
#include "product/engine/ParameterTable.h"
#include "product/violin/InstrumentTable.h"
#include "tools/BankFolder.h"
#include "tools/OutputFile.h"
#include "tools/RenderArguments.h"
#include "tools/RenderFiles.h"
#include "tools/SignalCleanup.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using quarnorvel::Engine;
using quarnorvel::ParameterTable;

const char* const displayNames[Engine::numDisplayValues] = {"in_db", "out_db", "note",   "conf",  "dyn",
                                                            "swell", "bank",   "bow_db", "vn_db", "voices",
                                                            "cents", "lo",     "hi",     "inst"};

const char* const bankStateNames[4] = {"NOT FOUND", "LOADING", "READY", "ERROR"};

struct Options
{
    juce::String input;
    juce::String output = "engine_render.wav";
    juce::String banks;
    int blockSize = 512;
    double phraseRate = 48000.0;
    double tailSeconds = -1.0; ///< below 0: as the room needs
    std::vector<std::pair<int, double>> settings;
};

void printUsage()
{
    std::printf("usage: runa_engine_render [--input in.wav | --phrase] [--output out.wav] [--banks folder]\n"
                "                          [--block n] [--rate hz] [--tail seconds] [name=value ...]\n\n"
                "  --output the render (default engine_render.wav): 32-bit float WAV, or 24-bit FLAC or\n"
                "          AIFF for a name ending in .flac, .aif or .aiff\n"
                "  --tail  seconds of silence rendered after the input (default: 1.5 times the room's\n"
                "          decay, at least 1.5; 1.5 with the room off)\n\n"
                "settings (default, range):\n");

    for (const auto& row : ParameterTable::rows)
        std::printf("  %-11s %8g  %g .. %g\n", row.name, row.defaultValue, row.min, row.max);
}

bool parseSetting(const juce::String& text, Options& options)
{
    if (!text.containsChar('='))
    {
        std::fprintf(stderr, "error: \"%s\" is no setting: settings are name=value\n", text.toRawUTF8());
        return false;
    }

    const auto name = text.upToFirstOccurrenceOf("=", false, false).trim();
    const auto valueText = text.fromFirstOccurrenceOf("=", false, false).trim();
    const int index = ParameterTable::indexOf(name.toRawUTF8());

    if (index < 0)
    {
        std::fprintf(stderr, "error: there is no setting \"%s\" (the list is below)\n", name.toRawUTF8());
        return false;
    }

    const auto& row = ParameterTable::rows[index];
    double value = 0.0;

    if (valueText.isEmpty())
    {
        std::fprintf(stderr, "error: %s has no value (%s=value)\n", row.name, row.name);
        return false;
    }

    if (!runa::RenderArguments::toNumber(valueText, value))
    {
        std::fprintf(stderr, "error: %s: \"%s\" is not a number\n", row.name, valueText.toRawUTF8());
        return false;
    }

    if (row.mode == ParameterTable::Integer)
        value = std::round(value);

    const double clamped = juce::jlimit(row.min, row.max, value);

    if (clamped != value)
        std::printf("note: %s = %g is outside %g .. %g, using %g\n", row.name, value, row.min, row.max, clamped);

    options.settings.emplace_back(index, clamped);
    return true;
}

bool parseArguments(int argc, char** argv, Options& options)
{
    runa::RenderArguments arguments(argc, argv);

    return arguments.parse(options.input, options.output, options.banks, printUsage,
                           [&](const juce::String& arg)
                           {
                               juce::String value;

                               if (arg == "--block")
                               {
                                   if (!arguments.takeWholeNumber(1, 65536, options.blockSize))
                                       return false;
                               }
                               else if (arg == "--rate")
                               {
                                   int rate = 0;

                                   if (!arguments.takeWholeNumber(8000, 384000, rate))
                                       return false;

                                   options.phraseRate = rate;
                               }
                               else if (arg == "--tail")
                               {
                                   if (!arguments.takeNumber(0, 60, options.tailSeconds))
                                       return false;
                               }
                               else if (arg == "--set")
                               {
                                   if (!arguments.takeValue(value) || !parseSetting(value, options))
                                       return false;
                               }
                               else if (arg.containsChar('=') && !arg.startsWith("-"))
                               {
                                   if (!parseSetting(arg, options))
                                       return false;
                               }
                               else
                               {
                                   std::fprintf(stderr, "error: unknown argument \"%s\"\n", arg.toRawUTF8());
                                   return false;
                               }

                               return true;
                           });
}

/** Waits until the loader has finished its attempt for the requested
    instrument (or a generous time has passed). */
void waitForBank(Engine& engine)
{
    auto& loader = engine.getPlayer().getLoader();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);

    while (loader.getLoadedIndex() != loader.getRequestedIndex() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

/** The folder the engine reads its banks from, told of as the headless
    host tells of the plug-in's: a named folder that cannot be one fails
    (false, after the error), its unreadable banks and a missing bank of the
    instrument chosen are warned of; without one, the installed banks, and a
    warning naming both folders looked in when there are none. */
bool chooseBanks(const Options& options, int requested, juce::File& folder)
{
    if (options.banks.isEmpty())
    {
        folder = runa::BankFolder::findInstalled("the engine");
        return true;
    }

    folder = juce::File::getCurrentWorkingDirectory().getChildFile(options.banks);

    if (const auto problem = runa::BankFolder::check(folder); problem.isNotEmpty())
    {
        std::fprintf(stderr, "error: %s\n", problem.toRawUTF8());
        return false;
    }

    const char* stem = quarnorvel::InstrumentTable::getStem(requested);

    if (!folder.getChildFile(juce::String(stem) + ".qob").existsAsFile())
        std::fprintf(stderr, "warning: bank \"%s\": NOT FOUND in %s; the engine plays without its sampled voice\n",
                     stem, folder.getFullPathName().toRawUTF8());

    runa::BankFolder::warnAboutUnreadable(folder, "the engine");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    runa::SignalCleanup::install();
    Options options;

    if (!parseArguments(argc, argv, options))
        return 2;

    juce::AudioBuffer<float> audio;
    double rate = options.phraseRate;
    const juce::File outputFile = juce::File::getCurrentWorkingDirectory().getChildFile(options.output);

    // a name of no format written, or a folder that takes no file, fails before the render
    runa::OutputFile output(outputFile);
    juce::String writeError;

    if (!output.create(writeError) || (writeError = runa::RenderFiles::checkOutputName(outputFile)).isNotEmpty())
    {
        std::fprintf(stderr, "error: %s\n", writeError.toRawUTF8());
        return 2;
    }

    Engine engine;

    for (const auto& s : options.settings)
        engine.setParameter(s.first, s.second);

    const int requested = static_cast<int>(std::lround(engine.getParameter(quarnorvel::ViolinInstrument)));
    juce::File folder;

    if (!chooseBanks(options, requested, folder))
        return 1;

    if (const int result = runa::RenderFiles::loadInput(options.input, outputFile, audio, rate); result != 0)
        return result;

    const double tail = options.tailSeconds >= 0.0
                            ? options.tailSeconds
                            : runa::RenderArguments::defaultTail(engine.getParameter(quarnorvel::RoomMix),
                                                                 engine.getParameter(quarnorvel::RoomDecay));

    // room for the tail
    const int inputLength = audio.getNumSamples();
    audio.setSize(2, inputLength + static_cast<int>(tail * rate), true, true);

    engine.prepare(rate, options.blockSize);

    auto& player = engine.getPlayer();
    player.setRequestedInstrument(requested);

    if (!player.getLoader().start(folder.getFullPathName().toStdString(), quarnorvel::InstrumentTable::stems,
                                  quarnorvel::InstrumentTable::numInstruments))
    {
        std::fprintf(stderr, "error: the bank loader could not be started\n");
        return 1;
    }

    waitForBank(engine);
    const int state = player.getLoader().getState();
    std::printf("banks: %s, \"%s\": %s\n", folder.getFullPathName().toRawUTF8(),
                quarnorvel::InstrumentTable::getStem(player.getLoader().getRequestedIndex()),
                bankStateNames[juce::jlimit(0, 3, state)]);

    float* left = audio.getWritePointer(0);
    float* right = audio.getWritePointer(1);
    runa::RenderFiles::Progress progress(audio.getNumSamples(), rate);

    for (int start = 0; start < audio.getNumSamples(); start += options.blockSize)
    {
        const int n = std::min(options.blockSize, audio.getNumSamples() - start);
        engine.processBlock(left + start, right + start, n);
        progress.reached(start + n);
    }

    if (!runa::RenderFiles::writeInto(output, audio, rate, writeError))
    {
        std::fprintf(stderr, "error: %s\n", writeError.toRawUTF8());
        return 1;
    }

    // what is left is quick: an interrupt from here on ends nothing
    runa::SignalCleanup::holdUntilExit();

    if (!output.commit(writeError))
    {
        std::fprintf(stderr, "error: %s\n", writeError.toRawUTF8());
        return 1;
    }

    std::printf(
        "output: %s\n",
        runa::RenderFiles::describeOutput(outputFile, audio.getMagnitude(0, audio.getNumSamples())).toRawUTF8());

    std::printf("display values:\n");

    for (int slot = 0; slot < Engine::numDisplayValues; ++slot)
    {
        const float v = engine.getDisplayValue(slot);

        if (slot == Engine::BankState)
            std::printf("  %2d %-7s %g (%s)\n", slot, displayNames[slot], v,
                        bankStateNames[juce::jlimit(0, 3, static_cast<int>(v))]);
        else
            std::printf("  %2d %-7s %g\n", slot, displayNames[slot], v);
    }

    return 0;
}
