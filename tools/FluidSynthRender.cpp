#include "tools/FluidSynthRender.h"

#include "tools/OutputFile.h"
#include "tools/SignalCleanup.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace runa
{

namespace
{

/** The program's stderr (and stdout) is kept up to this many bytes. */
constexpr size_t maxMessageBytes = 64 * 1024;

/** Runs the program with its arguments, without a shell, to its end; an
    interrupt of this process ends it too. Its output goes to `messages`.
    Returns the wait status, or -1 (with `error`) when it could not start. */
int runProgram(const juce::StringArray& args, std::string& messages, juce::String& error)
{
    std::vector<std::string> texts;

    for (const auto& a : args)
        texts.push_back(a.toStdString());

    std::vector<char*> argv;

    for (auto& t : texts)
        argv.push_back(t.data());

    argv.push_back(nullptr);

    // a render to a file needs no sound server: the program's audio library
    // would otherwise reach the user's one (and leave its files in the home)
    std::vector<std::string> environment;

    for (auto** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "SDL_AUDIODRIVER=", 16) != 0)
            environment.emplace_back(*e);

    environment.emplace_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp;

    for (auto& e : environment)
        envp.push_back(e.data());

    envp.push_back(nullptr);

    int pipe[2];

    if (::pipe2(pipe, O_CLOEXEC) != 0)
    {
        error = "cannot make a pipe: " + juce::String::fromUTF8(std::strerror(errno));
        return -1;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);

    // the program writes as it would on its own: a file-size limit ends it
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int started = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipe[1]);

    if (started != 0)
    {
        ::close(pipe[0]);
        error = "cannot run \"" + args[0] + "\": " + juce::String::fromUTF8(std::strerror(started));
        return -1;
    }

    SignalCleanup::addChild(pid);
    char buffer[4096];

    for (;;)
    {
        const auto n = ::read(pipe[0], buffer, sizeof(buffer));

        if (n < 0 && errno == EINTR)
            continue;

        if (n <= 0)
            break;

        if (messages.size() < maxMessageBytes)
            messages.append(buffer, static_cast<size_t>(n));
    }

    ::close(pipe[0]);
    int status = 0;

    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }

    SignalCleanup::removeChild(pid);
    return status;
}

/** The seconds a MIDI file lasts, to its last event (its end of track). */
double midiSeconds(const juce::File& file)
{
    juce::FileInputStream in(file);
    juce::MidiFile midi;

    if (in.failedToOpen() || !midi.readFrom(in))
        return 0.0;

    midi.convertTimestampTicksToSeconds();
    return midi.getLastTimestamp();
}

/** Why a render that the program called done is not whole: it said a write
    failed (it goes on and ends with 0 on a full disk), or the file holds
    less than the MIDI file lasts; empty when it is whole. */
juce::String whyCutShort(const juce::String& messages, const juce::File& midi, const juce::File& wav)
{
    if (messages.containsIgnoreCase("write error") || messages.contains("No space left"))
        return "it could not write the whole render";

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(wav.createInputStream().release(), true));

    if (reader == nullptr || reader->sampleRate <= 0.0)
        return "its render \"" + wav.getFullPathName() + "\" is no WAV file it can be read as";

    // the frames the file's bytes hold, whatever its header claims
    const auto frameBytes = static_cast<juce::int64>(reader->numChannels) * (reader->bitsPerSample / 8);
    auto frames = reader->lengthInSamples;

    if (frameBytes > 0)
        frames = std::min(frames, wav.getSize() / frameBytes);

    const double held = static_cast<double>(frames) / reader->sampleRate;
    const double asked = midiSeconds(midi);

    if (held < asked)
        return "its render \"" + wav.getFullPathName() + "\" holds " + juce::String(held, 1) + " s of the " +
               juce::String(asked, 1) + " s asked (it was cut short)";

    return {};
}

} // namespace

bool FluidSynthRender::writeMidi(const juce::MidiMessageSequence& track, int ticksPerQuarter, const juce::File& file,
                                 juce::String& error)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(ticksPerQuarter);
    midi.addTrack(track);

    // a MIDI file cut short would reach fluidsynth, which takes it for a sound font it cannot load
    juce::MemoryOutputStream bytes;

    if (!midi.writeTo(bytes, 0) || !OutputFile::writeWhole(file, bytes.getData(), bytes.getDataSize(), error))
    {
        error = "the MIDI file for fluidsynth cannot be written: " +
                (error.isNotEmpty() ? error : "\"" + file.getFullPathName() + "\"");
        return false;
    }

    return true;
}

bool FluidSynthRender::render(const juce::String& program, const juce::StringArray& options,
                              const juce::File& soundFont, const juce::File& midi, const juce::File& wav)
{
    wav.deleteFile();
    juce::StringArray args{program, "-ni", "-q"};
    args.addArray(options);
    args.addArray(juce::StringArray{"-F", wav.getFullPathName(), soundFont.getFullPathName(), midi.getFullPathName()});

    std::string output;
    juce::String error;
    const int status = runProgram(args, output, error);

    if (status < 0)
    {
        std::cerr << "error: " << error << "\n";
        return false;
    }

    // the program's text is shown as it came, but only as text
    juce::String messages;

    if (juce::CharPointer_UTF8::isValidString(output.data(), static_cast<int>(output.size())))
        messages = juce::String::fromUTF8(output.data(), static_cast<int>(output.size()));
    else
        messages = "(" + juce::String(output.size()) + " bytes that are not UTF-8 text)";

    messages = messages.trim();

    // fluidsynth renders with its default font when it cannot load the one named
    const bool fontFailed = messages.contains("Failed to load") || messages.contains("not a SoundFont");

    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || fontFailed || !wav.existsAsFile())
    {
        juce::String what;

        if (fontFailed)
            what = "cannot load the sound font \"" + soundFont.getFullPathName() + "\"";
        else if (WIFSIGNALED(status))
            what = "ended by signal " + juce::String(WTERMSIG(status)) + " (" +
                   juce::String::fromUTF8(::strsignal(WTERMSIG(status))) + ")";
        else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            what = "ended with status " + juce::String(WEXITSTATUS(status));
        else
            what = "wrote no file \"" + wav.getFullPathName() + "\"";

        std::cerr << "error: " << program << " failed: " << what
                  << (messages.isNotEmpty() ? ":\n" + messages : juce::String(", and said nothing")) << "\n";
        wav.deleteFile();
        return false;
    }

    if (const auto cut = whyCutShort(messages, midi, wav); cut.isNotEmpty())
    {
        std::cerr << "error: " << program << " failed: " << cut
                  << (messages.isNotEmpty() ? ":\n" + messages : juce::String()) << "\n";
        wav.deleteFile();
        return false;
    }

    return true;
}

} // namespace runa
