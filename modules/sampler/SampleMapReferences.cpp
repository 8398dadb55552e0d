/*
 * Reports, as text, the first thing a sample map needs that cannot be found, or an empty text when
 * nothing is missing. Maps saved as monolith are checked against the disk, one file per mic
 * position. Other maps are checked against the caller's file list, reference by reference, and the
 * search stops at the first miss.
 */
#include "modules/sampler/SampleMapReferences.h"

#include "core/platform/Platform.h"
#include "resources/files/PoolReference.h"

#include <set>

namespace runa
{

namespace samplemapreferences_detail
{
/** The sample file texts of one sample: one per mic position child, or the
    sample's own when it has none. */
juce::StringArray fileNamesOfSample(const juce::ValueTree& sample)
{
    juce::StringArray names;

    if (sample.getNumChildren() > 0)
    {
        for (const auto& mic : sample)
            names.add(mic.getProperty("FileName").toString());
    }
    else
    {
        names.add(sample.getProperty("FileName").toString());
    }

    return names;
}
} // namespace samplemapreferences_detail

juce::String checkSampleMapReferences(const MainController* mc, const juce::ValueTree& sampleMap,
                                      const juce::File& sampleFolder, const juce::Array<juce::File>& filesInFolder)
{
    if (sampleMap.getNumChildren() == 0)
        return {};

    if (!sampleFolder.isDirectory())
        return "Sample Root folder does not exist";

    if (static_cast<int>(sampleMap.getProperty("SaveMode", 0)) == 2)
    {
        // With the ID "Piano/Soft" and two mic positions the files are "Piano_Soft.ch1" and
        // "Piano_Soft.ch2". The first sample sets the number for the whole map; a sample without
        // children counts as one mic.
        const auto base = sampleMap.getProperty("ID").toString().replaceCharacter('/', '_');
        const int numMics = juce::jmax(1, sampleMap.getChild(0).getNumChildren());

        for (int i = 1; i <= numMics; ++i)
        {
            const auto name = base + ".ch" + juce::String(i);

            // the name comes from the map: it must stay a plain file name
            if (!PoolReference::isContainedRemainder(name))
                return name;

            const auto monolith = Platform::getChildFile(sampleFolder, name);

            if (!monolith.existsAsFile())
                return monolith.getFullPathName();
        }

        return {};
    }

    std::set<juce::String> listed;

    for (const auto& f : filesInFolder)
        listed.insert(f.getFullPathName());

    for (const auto& sample : sampleMap)
    {
        for (const auto& text : samplemapreferences_detail::fileNamesOfSample(sample))
        {
            if (text.isEmpty())
                continue;

            const PoolReference ref(mc, text, FileHandlerBase::Samples);
            const auto file = ref.getFile();

            // Full paths are compared as text, so a file that exists on disk but is not in
            // filesInFolder still counts as missing.
            if (file != juce::File() && listed.count(file.getFullPathName()) > 0)
                continue;

            if (ref.isAbsoluteFile() || file == juce::File())
                return text;

            return file.getFullPathName();
        }
    }

    return {};
}

} // namespace runa
