// A settings category file of 15,000, 30,000 and 60,000 keys of their own
// names, read and taken into the settings tree (whose copy for the other
// threads is made at each change), then taken out again.

#include "bench/BenchMain.h"
#include "resources/settings/RunaSettings.h"
#include "resources/support/XmlFileReader.h"

namespace
{

void BM_CategoryOfManyKeys(benchmark::State& state)
{
    const auto numKeys = static_cast<int>(state.range(0));
    juce::MemoryOutputStream out;
    out << "<UserSettings>";

    for (int i = 0; i < numKeys; ++i)
        out << "<Key" << i << " value=\"" << i << "\"/>";

    out << "</UserSettings>";
    const auto text = out.toUTF8();
    runa::RunaSettings::Data settings(nullptr);

    for (auto _ : state)
    {
        juce::String error;
        const auto xml = runa::XmlFileReader::parse(text, error);
        auto category = settings.convertCategoryXml(*xml, "UserSettings");
        settings.data.addChild(category, -1, nullptr);
        settings.data.removeChild(category, nullptr);
    }
}

} // namespace

BENCHMARK(BM_CategoryOfManyKeys)->Arg(15000)->Arg(30000)->Arg(60000)->ArgNames({"keys"})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runa::BenchMain::run(argc, argv);
}
