#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>

namespace runa
{

/** The command line of an offline render tool, walked one argument at a
    time; an option that needs a value takes the argument after it. */
class RenderArguments
{
public:
    RenderArguments(int argc, char** argv) : count(argc), values(argv) {}

    /** Walks the whole command line: --help (-h) prints the usage and ends
        the program, the file options go to input, output and banks and every
        other argument to takeOther(argument), which says whether it was
        right (and prints an error when not). On a wrong argument prints the
        usage after the error and returns false. */
    template <typename UsageFunction, typename OtherFunction>
    bool parse(juce::String& input, juce::String& output, juce::String& banks, UsageFunction&& printUsage,
               OtherFunction&& takeOther)
    {
        bool right = true;

        while (right && next())
        {
            const auto files = takeFileOption(input, output, banks);

            if (files == Match::taken)
                continue;

            if (files == Match::failed)
                right = false;
            else if (current == "--help" || current == "-h")
            {
                printUsage();
                std::exit(0);
            }
            else
                right = takeOther(current);
        }

        if (!right)
        {
            printUsage();
            return false;
        }

        return true;
    }

    /** Takes the argument after the current one as its value; prints an
        error and returns false when there is none. */
    bool takeValue(juce::String& target)
    {
        if (index + 1 >= count)
        {
            std::fprintf(stderr, "error: %s needs a value\n", current.toRawUTF8());
            return false;
        }

        target = juce::String(juce::CharPointer_UTF8(values[++index]));
        return true;
    }

private:
    enum class Match
    {
        none,
        taken,
        failed
    };

    bool next()
    {
        if (++index >= count)
            return false;

        current = juce::String(juce::CharPointer_UTF8(values[index]));
        return true;
    }

    /** The file options every render tool has: --input (-i) in.wav, --phrase
        (the built-in phrase, no input file), --output (-o) out.wav and
        --banks folder. */
    Match takeFileOption(juce::String& input, juce::String& output, juce::String& banks)
    {
        if (current == "--phrase")
        {
            input = {};
            return Match::taken;
        }

        juce::String* target = nullptr;

        if (current == "--input" || current == "-i")
            target = &input;
        else if (current == "--output" || current == "-o")
            target = &output;
        else if (current == "--banks")
            target = &banks;
        else
            return Match::none;

        return takeValue(*target) ? Match::taken : Match::failed;
    }

    int count;
    char** values;
    int index = 0;
    juce::String current;
};

} // namespace runa
