// Loads the QuarnOrvel VST3 bundle the way a host does, prints what the host
// sees of it, runs an audio file (or a built-in plucked guitar phrase) through
// it and writes the result as a 32-bit float WAV file, or a 24-bit FLAC or AIFF
// file when the output's name ends in ".flac", ".aif" or ".aiff".
//
//   quarnorvel_host [--plugin bundle.vst3] [--input in.wav | --phrase]
//                   [--output out.wav] [--rate hz] [--block n] [--tail s]
//                   [--banks folder] [--home folder] [--settle ms]
//                   [--state-roundtrip] [--offline] [--editor-png file.png] [--info]
//
// --banks makes the plug-in read its model banks from a folder: the plug-in
// looks for them in the user's application-data folder, so the host runs it
// with a home folder of its own (--home, else a temporary one) whose
// application-data folder links to the banks. The plug-in keeps its settings
// in that home folder as well. Before any work the host says which of the
// banks the plug-in cannot read, with the product's own bank reader (the
// plug-in itself runs from its bundle only).
//
// The input is read, rendered and written a chunk at a time, so a long file
// is never held whole (--state-roundtrip holds it, to render it again). The
// output files show only once they are whole, and go in place together at
// the end of the run: an interrupted or failed run leaves what was there
// before, and its temporary home goes too.

#include "tools/BankFolder.h"
#include "tools/OutputFile.h"
#include "tools/PluginHost.h"
#include "tools/RenderArguments.h"
#include "tools/RenderFiles.h"
#include "tools/RenderInput.h"
#include "tools/RestoreCheck.h"
#include "tools/SignalCleanup.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <unistd.h>
#include <utility>

namespace
{

struct Options
{
    juce::String plugin;
    juce::String input;
    juce::String output = "quarnorvel_host.wav";
    juce::String banks;
    juce::String home;
    juce::String editorPng;
    double rate = 48000.0;
    bool rateGiven = false;
    int blockSize = 512;
    double tailSeconds = -1.0; ///< below 0: as the plug-in's room needs
    int settleMs = -1;
    bool stateRoundtrip = false;
    bool offline = false;
    bool infoOnly = false;
};

void printUsage()
{
    std::printf("usage: quarnorvel_host [--plugin bundle.vst3] [--input in.wav | --phrase] [--output out.wav]\n"
                "                       [--rate hz] [--block n] [--tail seconds] [--banks folder] [--home folder]\n"
                "                       [--settle ms] [--state-roundtrip] [--offline] [--editor-png file.png]\n"
                "                       [--info]\n\n"
                "  --plugin          the bundle (default: the one this build makes)\n"
                "  --input, --phrase a mono or stereo audio file, or the built-in guitar phrase (default)\n"
                "  --output          the render (default quarnorvel_host.wav): 32-bit float WAV, or 24-bit\n"
                "                    FLAC or AIFF for a name ending in .flac, .aif or .aiff\n"
                "  --rate            sample rate (default: 48000 for the phrase, a file's own; a file is resampled)\n"
                "  --block           host block size, 1 .. 65536 (default 512)\n"
                "  --tail            seconds of silence rendered after the input (default: 1.5 times the\n"
                "                    plug-in's room decay, at least 1.5; 1.5 with the room off)\n"
                "  --banks           a folder of \".qob\" model banks for the plug-in\n"
                "  --home            the home folder the plug-in runs with (default with --banks: a temporary one)\n"
                "  --settle          milliseconds to wait after preparing, for the banks to load\n"
                "  --state-roundtrip save the state halfway through and restore it while audio runs (paced at\n"
                "                    real time; with --offline between two blocks) and check the sound around\n"
                "                    the restore against plain renders; then move every parameter from its\n"
                "                    default, render, restore the state into a new instance and check that it\n"
                "                    renders the same audio\n"
                "  --offline         render as a host's offline export does (the plug-in runs non-realtime)\n"
                "  --editor-png      after the render, open the editor (needs an X display, e.g. xvfb-run) and\n"
                "                    write a PNG of it (the render is written even when the picture fails)\n"
                "  --info            print what the host sees of the plug-in and stop\n");
}

bool parseArguments(int argc, char** argv, Options& options)
{
    runa::RenderArguments arguments(argc, argv);

    return arguments.parse(options.input, options.output, options.banks, printUsage,
                           [&](const juce::String& arg)
                           {
                               if (arg == "--plugin")
                               {
                                   if (!arguments.takeValue(options.plugin))
                                       return false;
                               }
                               else if (arg == "--home")
                               {
                                   if (!arguments.takeValue(options.home))
                                       return false;
                               }
                               else if (arg == "--editor-png")
                               {
                                   if (!arguments.takeValue(options.editorPng))
                                       return false;
                               }
                               else if (arg == "--state-roundtrip")
                               {
                                   options.stateRoundtrip = true;
                               }
                               else if (arg == "--offline")
                               {
                                   options.offline = true;
                               }
                               else if (arg == "--info")
                               {
                                   options.infoOnly = true;
                               }
                               else if (arg == "--block")
                               {
                                   if (!arguments.takeWholeNumber(1, 65536, options.blockSize))
                                       return false;
                               }
                               else if (arg == "--settle")
                               {
                                   if (!arguments.takeWholeNumber(0, 60000, options.settleMs))
                                       return false;
                               }
                               else if (arg == "--rate")
                               {
                                   int rate = 0;

                                   if (!arguments.takeWholeNumber(8000, 384000, rate))
                                       return false;

                                   options.rate = rate;
                                   options.rateGiven = true;
                               }
                               else if (arg == "--tail")
                               {
                                   if (!arguments.takeNumber(0, 60, options.tailSeconds))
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

void printPlugin(runa::PluginHost& host, const juce::File& bundle)
{
    const auto& d = host.getDescription();
    std::printf("plug-in: %s\n", bundle.getFullPathName().toRawUTF8());
    std::printf("  name     %s\n", d.name.toRawUTF8());
    std::printf("  vendor   %s\n", d.manufacturerName.toRawUTF8());
    std::printf("  version  %s\n", d.version.toRawUTF8());
    std::printf("  category %s\n", d.category.toRawUTF8());
    std::printf("  buses    %d in, %d out\n", host.getInstance().getTotalNumInputChannels(),
                host.getInstance().getTotalNumOutputChannels());

    const auto parameters = host.getParameters();
    int hidden = 0;
    std::printf("parameters:\n");

    for (const auto& p : parameters)
    {
        // JUCE plug-ins list one non-automatable parameter per MIDI controller
        if (!p.automatable && !p.bypass)
        {
            ++hidden;
            continue;
        }

        std::printf("  %3d %-24s %-12s default %.3f%s%s\n", p.index, p.name.toRawUTF8(),
                    (p.text + (p.label.isNotEmpty() ? " " + p.label : juce::String())).toRawUTF8(), p.defaultValue,
                    p.numSteps > 0 && p.numSteps < 0x7fffffff ? (" steps " + juce::String(p.numSteps)).toRawUTF8() : "",
                    p.bypass ? " (bypass)" : "");
    }

    if (hidden > 0)
        std::printf("  and %d parameters that are not automatable (MIDI controllers)\n", hidden);
}

/** Writes the editor's picture into the picture's temporary file (the run
    puts it in place with the output, at its end). Returns 0 or the exit
    code. */
int writeEditorPng(runa::PluginHost& host, runa::OutputFile& file)
{
    juce::String error;
    std::printf("editor: opening it for its picture\n");

    if (!host.openEditor(error))
    {
        std::fprintf(stderr, "error: %s\n", error.toRawUTF8());
        return 1;
    }

    // the editor sizes and paints itself on the message loop
    runa::PluginHost::runMessageLoop(1500);
    juce::Image image;

    if (!host.captureEditor(image, error))
    {
        host.closeEditor();
        std::fprintf(stderr, "error: %s\n", error.toRawUTF8());
        return 1;
    }

    const int width = host.getEditor()->getWidth();
    const int height = host.getEditor()->getHeight();
    host.closeEditor();

    if (auto stream = file.createStream())
        juce::PNGImageFormat().writeImageToStream(image, *stream);

    if (const auto writeError = file.getWriteError(); writeError.isNotEmpty())
    {
        std::fprintf(stderr, "error: %s\n", writeError.toRawUTF8());
        return 1;
    }

    std::printf("editor: %d x %d\n", width, height);
    return 0;
}

struct Peak
{
    float peak = 0.0f;
    bool finite = true;
};

/** Takes the first frames of a buffer into the level. */
void measure(Peak& result, const juce::AudioBuffer<float>& audio, int numSamples)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const float* data = audio.getReadPointer(c);

        for (int i = 0; i < numSamples; ++i)
        {
            if (!std::isfinite(data[i]))
                result.finite = false;
            else
                result.peak = std::max(result.peak, std::abs(data[i]));
        }
    }
}

Peak measure(const juce::AudioBuffer<float>& audio)
{
    Peak result;
    measure(result, audio, audio.getNumSamples());
    return result;
}

/** What would fail only after the render: an output whose extension names
    no format written, an output or a picture whose folder is missing, takes
    no file or that names a folder, a picture without a display. Creates the
    outputs' temporary files. Returns 0, or after an error the exit code. */
int createOutputs(runa::OutputFile& outputFile, std::optional<runa::OutputFile>& pictureFile)
{
    const auto output = outputFile.getTarget();
    const auto picture = pictureFile ? pictureFile->getTarget() : juce::File();

    for (const auto& file : {output, picture})
    {
        if (file == juce::File())
            continue;

        if (const auto problem = runa::OutputFile::checkTarget(file); problem.isNotEmpty())
        {
            std::fprintf(stderr, "error: %s\n", problem.toRawUTF8());
            return 2;
        }
    }

    if (const auto problem = runa::RenderFiles::checkOutputName(output); problem.isNotEmpty())
    {
        std::fprintf(stderr, "error: %s\n", problem.toRawUTF8());
        return 2;
    }

    if (picture != juce::File() && !runa::PluginHost::hasDisplay())
    {
        std::fprintf(stderr, "error: no X display for the editor picture; run under xvfb-run\n");
        return 1;
    }

    juce::String error;

    if (!outputFile.create(error) || (pictureFile && !pictureFile->create(error)))
    {
        std::fprintf(stderr, "error: %s\n", error.toRawUTF8());
        return 2;
    }

    return 0;
}

/** Says which banks of the folder the plug-in cannot read (it plays on
    without them, as in a DAW) and whether it reads the folder at all: it
    takes its banks from where "violin.qob" is. */
void warnAboutBanks(const juce::File& banks)
{
    if (!banks.getChildFile("violin.qob").existsAsFile())
        std::fprintf(stderr,
                     "warning: bank \"violin\": NOT FOUND in %s; the plug-in then reads none of this folder's banks "
                     "and plays without its sampled voice\n",
                     banks.getFullPathName().toRawUTF8());

    runa::BankFolder::warnAboutUnreadable(banks, "the plug-in");
}

/** Says when the plug-in finds no banks where it looks for them (in the
    user's application-data folder, else the machine's), and which of them
    it cannot read. */
void warnAboutInstalledBanks()
{
    if (const auto folder = runa::BankFolder::findInstalled("the plug-in");
        folder.getChildFile("violin.qob").existsAsFile())
        warnAboutBanks(folder);
}

/** The tail the plug-in's room needs at its settings (its parameters "Room
    Mix" and "Room Decay", read as the host shows them); for another
    plug-in the shortest. */
double defaultTail(const runa::PluginHost& host)
{
    double mix = 0.0, decay = 0.0;

    for (const auto& p : host.getParameters())
    {
        if (p.name == "Room Mix")
            mix = p.text.getDoubleValue() / 100.0;
        else if (p.name == "Room Decay")
            decay = p.text.getDoubleValue();
    }

    return runa::RenderArguments::defaultTail(mix, decay);
}

/** How long an instance settles after preparing: with banks, long enough
    for the loader. */
int settleMilliseconds(const Options& options)
{
    return options.settleMs >= 0 ? options.settleMs : (options.banks.isNotEmpty() ? 1500 : 200);
}

/** The input through an instance that is loaded, given a state (unless the
    block is empty), prepared and settled, as the main render does. */
bool renderFresh(const juce::File& bundle, const Options& options, const juce::MemoryBlock& state, bool moveAway,
                 juce::AudioBuffer<float>& audio, double rate, juce::MemoryBlock* saved, juce::String& error)
{
    runa::PluginHost host;
    host.setOffline(options.offline);

    if (!host.load(bundle, error))
        return false;

    // both before preparing, so that both instances start from their values
    if (!state.isEmpty())
        host.restoreState(state);

    if (moveAway)
    {
        host.moveParametersAway();
        runa::PluginHost::runMessageLoop(100);
    }

    if (!host.prepare(rate, options.blockSize, error))
        return false;

    runa::PluginHost::runMessageLoop(settleMilliseconds(options));

    if (saved != nullptr)
        *saved = host.saveState();

    runa::PluginHost::RenderOptions render;
    render.blockSizes = {options.blockSize};
    return host.render(audio, render, error);
}

/** Whether a state restored into a new instance sounds as the instance that
    saved it, with every parameter away from its default. */
int checkRestoredAudio(const juce::File& bundle, const Options& options, const juce::AudioBuffer<float>& input,
                       double rate)
{
    juce::AudioBuffer<float> original(input), restored(input);
    juce::MemoryBlock state;
    juce::String error;

    if (!renderFresh(bundle, options, {}, true, original, rate, &state, error) ||
        !renderFresh(bundle, options, state, false, restored, rate, nullptr, error))
    {
        std::fprintf(stderr, "error: %s\n", error.toRawUTF8());
        return 1;
    }

    double difference = 0.0, level = 0.0;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < original.getNumSamples(); ++i)
        {
            const double d = static_cast<double>(original.getSample(c, i)) - restored.getSample(c, i);
            difference += d * d;
            level += static_cast<double>(original.getSample(c, i)) * original.getSample(c, i);
        }

    if (difference == 0.0)
    {
        std::printf("state: restored into a new instance with every parameter moved: the same audio\n");
        return 0;
    }

    std::fprintf(stderr,
                 "error: the state restored into a new instance renders other audio (difference %.1f dB "
                 "below the original's level)\n",
                 10.0 * std::log10(level / difference));
    return 1;
}

/** What a run writes: the render and the editor's picture, each whole in
    its temporary file until putInPlace() puts them in place together. */
struct Outputs
{
    explicit Outputs(const juce::File& output) : render(output) {}

    runa::OutputFile render;
    std::optional<runa::OutputFile> picture;
    bool renderWritten = false;
    bool pictureWritten = false;
    Peak level;
};

/** After the render's file is written: writes the editor's picture and
    checks the level. Returns 0 or the exit code. */
int finishRender(runa::PluginHost& host, Outputs& outputs)
{
    outputs.renderWritten = true;
    int result = 0;

    // the editor as a user sees it after playing: the banks loaded, the meters at the tail
    if (outputs.picture)
    {
        result = writeEditorPng(host, *outputs.picture);
        outputs.pictureWritten = result == 0;
    }

    host.unload();

    if (!outputs.level.finite)
    {
        std::fprintf(stderr, "error: the output holds samples that are not finite\n");
        return 1;
    }

    return result;
}

/** At the end of a run: puts what it wrote in place together and says so
    (the render even when a later step failed), and from then on an
    interrupt ends nothing, as the run has done its job. Returns the exit
    code: the run's, or 1 when a file cannot be put in place. */
int putInPlace(Outputs& outputs, int result)
{
    if (!outputs.renderWritten)
        return result;

    runa::SignalCleanup::holdUntilExit();
    juce::String error;

    if (!outputs.render.commit(error))
    {
        std::fprintf(stderr, "error: %s\n", error.toRawUTF8());
        return 1;
    }

    std::printf("output: %s\n",
                runa::RenderFiles::describeOutput(outputs.render.getTarget(), outputs.level.peak).toRawUTF8());

    if (!outputs.pictureWritten)
        return result;

    if (!outputs.picture->commit(error))
    {
        std::fprintf(stderr, "error: %s\n", error.toRawUTF8());
        return 1;
    }

    std::printf("editor picture: %s\n", outputs.picture->getTarget().getFullPathName().toRawUTF8());
    return result;
}

/** The input through the host into the output file, a chunk at a time; then
    the editor's picture. */
int renderStreamed(runa::PluginHost& host, const Options& options, runa::RenderInput& source, Outputs& outputs)
{
    auto& outputFile = outputs.render;
    const double rate = source.getSampleRate();
    const auto total = source.getLength();

    juce::String error, streamError;
    auto writer = runa::RenderFiles::createWriter(outputFile, rate, error);

    if (writer == nullptr)
    {
        std::fprintf(stderr, "error: %s\n", error.toRawUTF8());
        return 1;
    }

    juce::int64 done = 0;
    runa::RenderFiles::Progress progress(total, rate);

    runa::PluginHost::Stream stream;
    stream.length = total;
    stream.read = [&](juce::AudioBuffer<float>& chunk, int startSample, int numSamples)
    {
        if (source.read(chunk, startSample, numSamples))
            return true;

        streamError = "the samples of the input cannot be read";
        return false;
    };
    stream.write = [&](const juce::AudioBuffer<float>& chunk, int numSamples)
    {
        measure(outputs.level, chunk, numSamples);

        // the output file says why when it is committed
        if (!writer->writeFromAudioSampleBuffer(chunk, 0, numSamples))
        {
            streamError = "writing \"" + outputFile.getTarget().getFullPathName() + "\" failed";
            return false;
        }

        done += numSamples;
        progress.reached(done);
        return true;
    };

    juce::AudioBuffer<float> chunk(2, std::max(options.blockSize, 65536));
    runa::PluginHost::RenderOptions render;
    render.blockSizes = {options.blockSize};
    const double started = juce::Time::getMillisecondCounterHiRes();

    if (!host.render(chunk, stream, render, error))
    {
        writer = nullptr;

        if (const auto writeError = outputFile.getWriteError(); writeError.isNotEmpty())
            streamError = writeError;

        std::fprintf(stderr, "error: %s\n", (streamError.isNotEmpty() ? streamError : error).toRawUTF8());
        return 1;
    }

    const double elapsed = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    const double seconds = static_cast<double>(total) / rate;
    std::printf("rendered%s: %.2f s of audio in %.2f s (%.1f x real time), blocks of %d at %g Hz\n",
                options.offline ? " offline" : "", seconds, elapsed, elapsed > 0 ? seconds / elapsed : 0.0,
                options.blockSize, rate);

    writer = nullptr;

    if (const auto writeError = outputFile.getWriteError(); writeError.isNotEmpty())
    {
        std::fprintf(stderr, "error: %s\n", writeError.toRawUTF8());
        return 1;
    }

    if (const int result = runa::RenderFiles::checkFinite(source); result != 0)
        return result;

    return finishRender(host, outputs);
}

/** Whether the render around the restore sounds as plain renders of the
    same input do: up to the restore as a new instance's render of the whole
    input, after it (past a fade and the silence of the restore) as a new
    instance's render of the rest of the input. */
int checkSoundAroundRestore(const juce::File& bundle, const Options& options, const juce::AudioBuffer<float>& input,
                            const juce::AudioBuffer<float>& restored, const runa::RestoreCheck::Timing& timing)
{
    juce::AudioBuffer<float> plain(input), fresh;
    juce::String error;

    if (!renderFresh(bundle, options, {}, false, plain, timing.sampleRate, nullptr, error))
    {
        std::fprintf(stderr, "error: %s\n", error.toRawUTF8());
        return 1;
    }

    const auto resumption = runa::RestoreCheck::findResumption(restored, timing);
    const auto restart = runa::RestoreCheck::findRestart(
        restored, timing, resumption,
        [&](juce::int64 start, juce::AudioBuffer<float>& rest)
        {
            rest = runa::RestoreCheck::restOf(input, start);
            return renderFresh(bundle, options, {}, false, rest, timing.sampleRate, nullptr, error);
        },
        fresh);

    if (resumption >= 0 && restart < 0)
    {
        std::fprintf(stderr, "error: %s\n", error.toRawUTF8());
        return 1;
    }

    const auto faults = runa::RestoreCheck::check(input, plain, restored, fresh, timing, resumption, restart);

    if (!faults.isEmpty())
    {
        for (const auto& fault : faults)
            std::fprintf(stderr, "error: around the restore: %s\n", fault.toRawUTF8());

        return 1;
    }

    std::printf("state: the sound around the restore (at %.2f s, back at %.2f s) matches plain renders\n",
                static_cast<double>(timing.restoreStart) / timing.sampleRate,
                static_cast<double>(resumption) / timing.sampleRate);
    return 0;
}

int renderRoundTrip(runa::PluginHost& host, const juce::File& bundle, const Options& options, runa::RenderInput& source,
                    Outputs& outputs);

int run(const Options& options, Outputs& outputs)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const juce::File bundle =
        options.plugin.isNotEmpty() ? cwd.getChildFile(options.plugin) : runa::PluginHost::getBuiltBundle();

    if (bundle == juce::File())
    {
        std::fprintf(stderr, "error: this build makes no plug-in; name one with --plugin\n");
        return 2;
    }

    if (options.editorPng.isNotEmpty())
        outputs.picture.emplace(cwd.getChildFile(options.editorPng));

    if (!options.infoOnly)
        if (const int result = createOutputs(outputs.render, outputs.picture); result != 0)
            return result;

    // a temporary home folder goes when the program ends, whichever way
    struct HomeCleaner
    {
        juce::File folder;
        std::optional<runa::SignalCleanup::Remove> onSignal;

        ~HomeCleaner()
        {
            if (folder != juce::File())
                folder.deleteRecursively(false);
        }
    } homeCleaner;

    if (options.banks.isNotEmpty() || options.home.isNotEmpty())
    {
        juce::File home;

        if (options.home.isNotEmpty())
            home = cwd.getChildFile(options.home);
        else
        {
            home = homeCleaner.folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                            .getChildFile("quarnorvel_host_home_" + juce::String(::getpid()));
            homeCleaner.onSignal.emplace(home, runa::SignalCleanup::Kind::folderTree);
        }

        const auto banks = options.banks.isNotEmpty() ? cwd.getChildFile(options.banks) : juce::File();
        juce::String error = banks != juce::File() ? runa::BankFolder::check(banks) : juce::String();

        if (error.isNotEmpty() || !runa::PluginHost::useHomeWithBanks(home, banks, error))
        {
            std::fprintf(stderr, "error: %s\n", error.toRawUTF8());
            return 1;
        }

        std::printf("home: %s\n", home.getFullPathName().toRawUTF8());

        if (banks != juce::File())
        {
            std::printf("banks: %s (through %s)\n", banks.getFullPathName().toRawUTF8(),
                        runa::PluginHost::getModelFolderForHome(home).getFullPathName().toRawUTF8());
            warnAboutBanks(banks);
        }
    }

    // --info loads the plug-in only: its banks do not matter
    if (options.banks.isEmpty() && !options.infoOnly)
        warnAboutInstalledBanks();

    runa::PluginHost host;
    host.setOffline(options.offline);
    juce::String error;

    if (!host.load(bundle, error))
    {
        std::fprintf(stderr, "error: %s\n", error.toRawUTF8());
        return 1;
    }

    printPlugin(host, bundle);

    if (options.infoOnly)
        return 0;

    runa::RenderInput source;

    if (const int result =
            runa::RenderFiles::openInput(options.input, outputs.render.getTarget(), options.rate, source);
        result != 0)
        return result;

    if (options.input.isNotEmpty() && options.rateGiven && options.rate != source.getSampleRate())
    {
        source.resampleTo(options.rate);
        std::printf("input resampled to %g Hz\n", options.rate);
    }

    source.setTail(options.tailSeconds >= 0.0 ? options.tailSeconds : defaultTail(host));
    const double rate = source.getSampleRate();

    if (!host.prepare(rate, options.blockSize, error))
    {
        std::fprintf(stderr, "error: %s\n", error.toRawUTF8());
        return 1;
    }

    runa::PluginHost::runMessageLoop(settleMilliseconds(options));

    if (!options.stateRoundtrip)
        return renderStreamed(host, options, source, outputs);

    return renderRoundTrip(host, bundle, options, source, outputs);
}

/** The state round trip over the input, which it holds whole to render it
    again, into the output file; then the editor's picture and the checks
    of the sound. Returns 0 or the exit code. */
int renderRoundTrip(runa::PluginHost& host, const juce::File& bundle, const Options& options, runa::RenderInput& source,
                    Outputs& outputs)
{
    const double rate = source.getSampleRate();
    juce::String error;
    juce::AudioBuffer<float> audio;

    if (!source.readAll(audio, error))
    {
        std::fprintf(stderr, "error: %s\n", error.toRawUTF8());
        return 1;
    }

    if (const int result = runa::RenderFiles::checkFinite(source); result != 0)
        return result;

    const auto input = audio;

    runa::PluginHost::RenderOptions render;
    render.blockSizes = {options.blockSize};
    juce::MemoryBlock saved;
    juce::MemoryBlock afterRestore;

    const auto half = static_cast<juce::int64>(audio.getNumSamples() / 2);
    const auto restoreAt = half + static_cast<juce::int64>(rate / 4);
    std::atomic<bool> restored{false};
    juce::int64 restoreStart = 0, restoreEnd = 0;

    render.messageActions.push_back({half, [&] { saved = host.saveState(); }});
    render.messageActions.push_back({restoreAt, [&]
                                     {
                                         restoreStart = host.getPlayHead().getSamplePosition();
                                         host.restoreState(saved);
                                         afterRestore = host.saveState();
                                         restoreEnd = host.getPlayHead().getSamplePosition();
                                         restored.store(true);
                                     }});

    // An export meets a restore between two of its blocks; playback
    // goes on at the clock's pace while the restore takes its time.
    if (options.offline)
        render.beforeBlock = [&](juce::int64 position, int)
        {
            while (position >= restoreAt && !restored.load())
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        };
    else
        render.realTime = true;

    const double started = juce::Time::getMillisecondCounterHiRes();

    if (!host.render(audio, render, error))
    {
        std::fprintf(stderr, "error: %s\n", error.toRawUTF8());
        return 1;
    }

    const double elapsed = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    const double seconds = audio.getNumSamples() / rate;
    std::printf("rendered%s: %.2f s of audio in %.2f s (%.1f x real time), blocks of %d at %g Hz\n",
                options.offline ? " offline" : "", seconds, elapsed, elapsed > 0 ? seconds / elapsed : 0.0,
                options.blockSize, rate);

    std::printf("state: %d bytes saved, restored while audio ran; saved again after the restore: %s\n",
                static_cast<int>(saved.getSize()), saved == afterRestore ? "the same" : "different");

    outputs.level = measure(audio);

    if (!runa::RenderFiles::writeInto(outputs.render, audio, rate, error))
    {
        std::fprintf(stderr, "error: %s\n", error.toRawUTF8());
        return 1;
    }

    if (const int result = finishRender(host, outputs); result != 0)
        return result;

    if (saved != afterRestore)
    {
        std::fprintf(stderr, "error: the state saved after the restore differs from the one restored\n");
        return 1;
    }

    runa::RestoreCheck::Timing timing;
    timing.sampleRate = rate;
    timing.blockSize = options.blockSize;
    timing.restoreStart = restoreStart;
    timing.restoreEnd = restoreEnd;

    if (const int result = checkSoundAroundRestore(bundle, options, input, audio, timing); result != 0)
        return result;

    return checkRestoredAudio(bundle, options, input, rate);
}

} // namespace

int main(int argc, char** argv)
{
    runa::SignalCleanup::install();
    Options options;

    if (!parseArguments(argc, argv, options))
        return 2;

    runa::PluginHost::tolerateDisplayErrors();
    juce::ScopedJuceInitialiser_GUI juce;

    // the outputs go in place together at the end, whatever failed after the render
    Outputs outputs(juce::File::getCurrentWorkingDirectory().getChildFile(options.output));
    const int result = run(options, outputs);
    return putInPlace(outputs, result);
}
