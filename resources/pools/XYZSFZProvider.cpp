/*
 * Maps the regions of an SFZ file on disk to slot items by importing the file into a sample map
 * tree and reusing the sample map provider for the rest. parse() creates a loader for that file,
 * imports it and passes the tree to the inherited createItemsFromSampleMap(). The static
 * registration installs factories for this provider and its base class.
 */
#include "resources/pools/XYZSFZProvider.h"

#include "core/platform/Platform.h"

#include "ui/data/XYZSampleMapEditor.h"

#include "modules/sampler/SfzImporter.h"

namespace runa
{

XYZSFZProvider::SFZFileLoader::SFZFileLoader(const juce::File& f) : sfzFile(f)
{
    formatManager.registerBasicFormats();
}

MultiChannelAudioBuffer::SampleReference::Ptr
XYZSFZProvider::SFZFileLoader::loadFile(const juce::String& referenceString)
{
    return loadAbsoluteFile(Platform::getChildFile(sfzFile.getParentDirectory(), referenceString), referenceString);
}

juce::File XYZSFZProvider::SFZFileLoader::parseFileReference(const juce::String& referenceString) const
{
    // Relative text gives an empty file here; loadFile() resolves it against the folder of the SFZ
    // file instead.
    return juce::File::isAbsolutePath(referenceString) ? juce::File(referenceString) : juce::File();
}

//==============================================================================
XYZSFZProvider::XYZSFZProvider(MainController* mc) : XYZSampleMapProvider(mc) {}

XYZSFZProvider::~XYZSFZProvider()
{
    masterReference.clear();
}

bool XYZSFZProvider::parse(const juce::String& referenceString, juce::Array<MultiChannelAudioBuffer::XYZItem>& items)
{
    const auto argument = referenceString.fromFirstOccurrenceOf(getWildcard(), false, false);

    if (!juce::File::isAbsolutePath(argument))
        return false;

    const juce::File sfzFile(argument);
    // Replaced once the path is accepted and set before the items are created, because
    // getDataProvider() hands out this loader.
    sfzLoader = new SFZFileLoader(sfzFile);

    juce::ValueTree sampleMap;

    try
    {
        SfzImporter importer(sfzFile);
        importer.importSfzFile(sampleMap);
    }
    catch (const SfzImporter::SfzParsingError& e)
    {
        // the buffer takes error texts
        throw e.getErrorMessage();
    }

    createItemsFromSampleMap(sampleMap, items);
    return true;
}

void XYZSFZProvider::registerProviders(MultiChannelAudioBuffer& buffer, MainController* mc)
{
    // Both factories keep the raw mc pointer, so the controller has to outlive their use.
    buffer.registerXYZProvider("SampleMap", [mc]() { return new XYZSampleMapProvider(mc); });
    buffer.registerXYZProvider("SFZ", [mc]() { return new XYZSFZProvider(mc); });
}

ComplexDataUIBase::EditorBase* XYZSFZProvider::createEditor(MultiChannelAudioBuffer* b)
{
    auto* e = new XYZSampleMapEditor(true, getWildcard());
    e->setComplexDataUIBase(b);
    return e;
}

} // namespace runa
