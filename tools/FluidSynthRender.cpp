#include "tools/FluidSynthRender.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <iostream>

namespace runa
{

bool FluidSynthRender::writeMidi(const juce::MidiMessageSequence& track, int ticksPerQuarter, const juce::File& file)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(ticksPerQuarter);
    midi.addTrack(track);

    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && midi.writeTo(out, 0);
}

bool FluidSynthRender::render(const juce::String& program, const juce::StringArray& options,
                              const juce::File& soundFont, const juce::File& midi, const juce::File& wav)
{
    wav.deleteFile();
    juce::StringArray args{program, "-ni", "-q"};
    args.addArray(options);
    args.addArray(juce::StringArray{"-F", wav.getFullPathName(), soundFont.getFullPathName(), midi.getFullPathName()});

    juce::ChildProcess process;

    if (!process.start(args, juce::ChildProcess::wantStdErr))
    {
        std::cerr << "cannot run " << program << "\n";
        return false;
    }

    const auto messages = process.readAllProcessOutput();

    if (!process.waitForProcessToFinish(600000) || process.getExitCode() != 0 || !wav.existsAsFile())
    {
        std::cerr << "fluidsynth failed: " << messages << "\n";
        return false;
    }

    return true;
}

} // namespace runa
