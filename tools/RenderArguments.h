#pragma once

#include "tools/ArgumentText.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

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
        right (and prints an error when not); --input and --phrase together
        are refused. On a wrong argument prints the usage after the error and
        returns false. */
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

        if (right && inputGiven && phraseGiven)
        {
            std::fprintf(stderr, "error: --input and --phrase cannot be given together: the input is a file or the "
                                 "built-in phrase\n");
            right = false;
        }

        if (!right || broken)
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

        return ArgumentText::read(values[++index], target);
    }

    /** Takes the argument after the current one as a number from min to
        max; prints an error and returns false when there is none, it is no
        number or it is out of the range. */
    bool takeNumber(double min, double max, double& target)
    {
        juce::String value;
        double number = 0.0;

        if (!takeValue(value))
            return false;

        if (!toNumber(value, number) || number < min || number > max)
        {
            std::fprintf(stderr, "error: %s takes a number from %g to %g, not \"%s\"\n", current.toRawUTF8(), min, max,
                         value.toRawUTF8());
            return false;
        }

        target = number;
        return true;
    }

    /** Takes the argument after the current one as a whole number from min
        to max; prints an error and returns false when there is none, it is
        no whole number ("1.5") or it is out of the range. */
    bool takeWholeNumber(int min, int max, int& target)
    {
        juce::String value;
        double number = 0.0;

        if (!takeValue(value))
            return false;

        if (!toNumber(value, number) || number != std::floor(number) || number < min || number > max)
        {
            std::fprintf(stderr, "error: %s takes a whole number from %d to %d, not \"%s\"\n", current.toRawUTF8(), min,
                         max, value.toRawUTF8());
            return false;
        }

        target = static_cast<int>(number);
        return true;
    }

    /** The number a whole text gives (no more, no less); false for other
        text, and for infinity and NaN. */
    static bool toNumber(const juce::String& text, double& value)
    {
        const auto bytes = text.trim().toStdString();
        char* end = nullptr;
        const double parsed = std::strtod(bytes.c_str(), &end);

        if (bytes.empty() || end != bytes.c_str() + bytes.size() || !std::isfinite(parsed))
            return false;

        value = parsed;
        return true;
    }

    /** The seconds of silence rendered after the input unless --tail says
        otherwise: long enough for the room to decay by about 90 dB at the
        settings used (its decay time is the time it takes to fall by 60 dB). */
    static double defaultTail(double roomMix, double roomDecaySeconds)
    {
        constexpr double shortest = 1.5; // the voices' release
        // in whole milliseconds, so that a decay of 2.4 s gives 3.6 s and not a sample less
        const double needed = std::round(1.5 * roomDecaySeconds * 1000.0) / 1000.0;
        return roomMix > 0.0 ? juce::jlimit(shortest, 60.0, needed) : shortest;
    }

private:
    enum class Match
    {
        none,
        taken,
        failed
    };

    /** The next argument; false at the end and (after an error) for one
        that is not UTF-8. */
    bool next()
    {
        if (++index >= count)
            return false;

        if (ArgumentText::read(values[index], current))
            return true;

        broken = true;
        return false;
    }

    /** The file options every render tool has: --input (-i) in.wav, --phrase
        (the built-in phrase, no input file), --output (-o) out.wav and
        --banks folder. */
    Match takeFileOption(juce::String& input, juce::String& output, juce::String& banks)
    {
        if (current == "--phrase")
        {
            input = {};
            phraseGiven = true;
            return Match::taken;
        }

        juce::String* target = nullptr;

        if (current == "--input" || current == "-i")
        {
            target = &input;
            inputGiven = true;
        }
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
    bool broken = false;
    bool inputGiven = false;
    bool phraseGiven = false;
    juce::String current;
};

} // namespace runa
