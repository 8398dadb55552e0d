/*
 * Keeps a list of named ranges in memory, filled once by the constructor. If the XML file can be
 * read, each of its children becomes a preset; if not, createDefaults() fills the list and
 * writeDefaults() then saves it, so the two must run in that order. createPreset() adds to the
 * list only and does not touch the file.
 */
#include "weavenet/node/RangePresets.h"

#include "core/platform/Platform.h"
#include "core/valuetree/DeepTree.h"
#include "resources/support/XmlFileReader.h"

#include <cmath>

namespace weavenet
{

juce::ValueTree RangePresets::Preset::saveToValueTree() const
{
    juce::ValueTree v("Range");
    v.setProperty("ID", id, nullptr);

    // An inverted range is the only one whose "MinValue" is the larger bound.
    if (range.inverted)
    {
        // For "Inverted 0-1", with start 0 and end 1, this stores MaxValue 0 and MinValue 1. No
        // separate flag is written, so the order of the bounds alone carries the inversion.
        v.setProperty("MaxValue", range.start, nullptr);
        v.setProperty("MinValue", range.end, nullptr);
    }
    else
    {
        v.setProperty("MinValue", range.start, nullptr);
        v.setProperty("MaxValue", range.end, nullptr);
    }

    v.setProperty("StepSize", range.interval, nullptr);
    v.setProperty("SkewFactor", range.skew, nullptr);
    return v;
}

void RangePresets::Preset::loadFromValueTree(const juce::ValueTree& v)
{
    range = runa::ParameterRange::fromValueTree(v, runa::ParameterRange::NodeParameters);
    id = v.getProperty("ID", juce::String()).toString();
}

RangePresets::RangePresets(const juce::File& appDataFolder)
{
    auto root = appDataFolder != juce::File()
                    ? appDataFolder
                    : runa::Platform::getSpecialFolder(runa::Platform::SpecialFolder::UserApplicationData);

    auto folder = root.getChildFile("RUNA");
    folder.createDirectory();
    file = folder.getChildFile("RangePresets.xml");

    juce::String error;

    // Any file that can be read counts, even one without children, which gives an empty list and
    // no built-ins.
    if (auto xml = runa::XmlFileReader::read(file, error))
    {
        auto v = runa::valuetree::DeepTree::fromXml(*xml);

        for (int i = 0; i < v.getNumChildren(); ++i)
        {
            Preset p;
            p.loadFromValueTree(v.getChild(i));
            p.index = i + 1;
            presets.push_back(std::move(p));
        }

        runa::valuetree::DeepTree::release(v);
        return;
    }

    createDefaults();
    writeDefaults();
}

void RangePresets::createPreset(const juce::String& name, const runa::ParameterRange& range, double middleValue)
{
    Preset p;
    p.id = name;
    p.index = getNumPresets() + 1;
    p.range = range;

    // On or outside a bound the logarithm has no finite skew: keep the given one.
    if (middleValue > range.start && middleValue < range.end)
    {
        // Solves proportion ^ skew = 0.5 for the skew. For 20 to 20000 with middle 1000 the
        // proportion is 980 / 19980, about 0.049, and the skew about 0.23.
        p.range.skew = std::log(0.5) / std::log((middleValue - range.start) / (range.end - range.start));
        p.range.symmetricSkew = false;
    }

    presets.push_back(std::move(p));
}

void RangePresets::createDefaults()
{
    // Lies below every start in the table, so createPreset() finds it outside the range and keeps
    // the skew as it is.
    constexpr double none = -10000000.0;

    const auto add = [this](const char* name, double start, double end, double step, bool inverted, double middle)
    {
        runa::ParameterRange r(start, end, step);
        r.inverted = inverted;
        createPreset(name, r, middle);
    };

    add("0-1", 0.0, 1.0, 0.0, false, 0.5);
    add("Inverted 0-1", 0.0, 1.0, 0.0, true, none);
    add("Decibel Gain", -100.0, 0.0, 0.1, false, -12.0);
    add("1-16 steps", 1.0, 16.0, 1.0, false, none);
    add("Osc LFO", 0.0, 10.0, 0.0, false, none);
    add("Osc Freq", 20.0, 20000.0, 0.0, false, 1000.0);
    add("Linear 0-20k Hz", 0.0, 20000.0, 0.0, false, none);
    add("Freq Ratio Harmonics", 1.0, 16.0, 1.0, false, none);
    add("Freq Ratio Detune Coarse", 0.5, 2.0, 0.0, false, 1.0);
    add("Freq Ratio Detune Fine", 1.0 / 1.1, 1.1, 0.0, false, 1.0);
}

void RangePresets::writeDefaults() const
{
    juce::ValueTree v("Ranges");

    for (const auto& p : presets)
        v.appendChild(p.saveToValueTree(), nullptr);

    auto xml = v.createXml();

    if (xml == nullptr)
        return;

    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 60;
    format.newLineChars = "\n";

    // Written aside and moved over the file only when complete, so a failed
    // write never leaves a truncated list behind. A failure is otherwise ignored.
    juce::TemporaryFile temp(file);
    {
        // The inner scope closes the stream before the move, since an open file may not be movable
        // on some platforms. On an early return the TemporaryFile deletes its file, and the
        // presets stay available in memory.
        juce::FileOutputStream out(temp.getFile());

        if (!out.openedOk())
            return;

        xml->writeTo(out, format);
        out.flush();

        if (out.getStatus().failed())
            return;
    }

    temp.overwriteTargetFileWithTemporary();
}

} // namespace weavenet
