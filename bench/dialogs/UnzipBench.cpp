// The installer's unzip task against libzip on the same archive: 2000 files,
// 100 MB, extracted into a fresh folder each run (MB/s of uncompressed data).
// Then the destination of one entry name of n folder levels ("a/a/.../f",
// 2 bytes a level), and the task on archives of 100 and 500 such names of
// 2,000 levels (0.8 and 4 MB; the names' checks come before anything is
// written, then the 1,999 folders are made once).

#include "bench/BenchMain.h"
#include "dialogs/UnzipTask.h"

#include <zip.h>

namespace
{

constexpr int NumFiles = 2000;
// The integer division drops the fraction: 52,428,800 / 1000 gives 52,428 bytes a file, so the
// 2000 files hold 104,856,000 bytes.
constexpr int FileBytes = 50 * 1024 * 1024 / 1000; // 2000 files, about 100 MB

const juce::File& workFolder()
{
    // Being static, the path is made up once; a later call that read the ticks again would name
    // another folder and miss the archive.
    static const auto f = juce::File::getSpecialLocation(juce::File::tempDirectory)
                              .getChildFile("runa_unzip_bench_" + juce::String(juce::Time::getHighResolutionTicks()));
    return f;
}

const juce::File& archive()
{
    // Built on the first call and kept for the later ones. Both callers fetch it ahead of their
    // timed loop, so the building is not measured.
    static const auto f = []
    {
        workFolder().createDirectory();
        const auto file = workFolder().getChildFile("library.zip");
        juce::ZipFile::Builder builder;
        // The fixed seed gives the same file contents in every run of the program.
        juce::Random random(42);

        for (int i = 0; i < NumFiles; ++i)
        {
            // Odd bytes hold b / 64 cut to a char: bytes 1 to 63 hold 0, bytes 65 to 127 hold 1.
            juce::MemoryBlock data(static_cast<size_t>(FileBytes));

            // half noise, half runs: compresses like sample data
            for (size_t b = 0; b < data.getSize(); ++b)
                data[b] = static_cast<char>(b % 2 == 0 ? random.nextInt(256) : static_cast<int>(b / 64));

            // The stream keeps its own copy (true), because data is gone after this pass while the
            // builder reads the streams only in writeToStream. Entry 21 becomes
            // "Library/Folder1/file21.bin".
            builder.addEntry(new juce::MemoryInputStream(data, true), 1,
                             "Library/Folder" + juce::String(i % 20) + "/file" + juce::String(i) + ".bin",
                             juce::Time::getCurrentTime());
        }

        juce::FileOutputStream out(file);
        out.setPosition(0);
        out.truncate();
        builder.writeToStream(out, nullptr);
        return file;
    }();

    return f;
}

// Every extraction uses this one folder, emptied first, so that no run meets the files of the one
// before.
juce::File freshTarget()
{
    const auto t = workFolder().getChildFile("target");
    t.deleteRecursively();
    t.createDirectory();
    return t;
}

/** The task on the archive into a fresh target folder, each run timed. */
void extractEachRun(benchmark::State& st, const juce::File& zipFile, const juce::var& info, int numEntries)
{
    using namespace runa::multipage;
    // Declared ahead of the job, which is given a reference to it, and so released after it.
    State::Ptr state = new State(juce::var());
    juce::ReferenceCountedObjectPtr<factory::BackgroundTask::WaitJob> job =
        new factory::BackgroundTask::WaitJob(*state, juce::var());

    for (auto _ : st)
    {
        st.PauseTiming();
        const auto target = freshTarget();
        st.ResumeTiming();

        // Opening the archive is part of the measured time, as zip_open is in libzip().
        juce::ZipFile zip(zipFile);
        const auto r = factory::UnzipTask::extract(*job, zip, zipFile.getFullPathName(), target, info, false);

        // A ZipFile that could not be read has no entries, and extracting nothing would pass for a
        // very fast run.
        if (zip.getNumEntries() != numEntries)
            st.SkipWithError("the archive is not read");
        else if (r.failed())
            st.SkipWithError(r.getErrorMessage().toRawUTF8());
    }
}

void unzipTask(benchmark::State& st)
{
    auto* o = new juce::DynamicObject();
    o->setProperty("SkipFirstFolder", true);
    extractEachRun(st, archive(), juce::var(o), NumFiles);
    // Three iterations count as 314,568,000 bytes.
    st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(NumFiles) * FileBytes);
}

void libzip(benchmark::State& st)
{
    const auto& zipFile = archive();
    std::vector<char> buffer(65536);

    for (auto _ : st)
    {
        st.PauseTiming();
        const auto target = freshTarget();
        st.ResumeTiming();

        int error = 0;
        auto* z = zip_open(zipFile.getFullPathName().toRawUTF8(), ZIP_RDONLY, &error);

        if (z == nullptr)
        {
            st.SkipWithError("zip_open failed");
            break;
        }

        const auto n = zip_get_num_entries(z, 0);

        for (zip_int64_t i = 0; i < n; ++i)
        {
            const juce::String name(zip_get_name(z, static_cast<zip_uint64_t>(i), 0));
            // Cuts the leading "Library/", so "Library/Folder1/file21.bin" lands in
            // "Folder1/file21.bin" under the target.
            const auto out = target.getChildFile(name.fromFirstOccurrenceOf("/", false, false));
            // The output stream creates a file but not its folders.
            out.getParentDirectory().createDirectory();
            juce::FileOutputStream os(out);
            auto* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);

            // zip_fread gives 0 at the end of an entry and -1 on an error; both end the loop.
            for (zip_int64_t got; f != nullptr && (got = zip_fread(f, buffer.data(), buffer.size())) > 0;)
                os.write(buffer.data(), static_cast<size_t>(got));

            if (f != nullptr)
                zip_fclose(f);
        }

        zip_close(z);
    }

    st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(NumFiles) * FileBytes);
}

// Gives 2 * numLevels + 1 characters: 2 levels make "a/a/f".
juce::String deepName(int numLevels)
{
    return juce::String::repeatedString("a/", numLevels) + "f";
}

void deepDestination(benchmark::State& st)
{
    const auto target = freshTarget();
    const auto name = deepName(static_cast<int>(st.range(0)));

    for (auto _ : st)
        benchmark::DoNotOptimize(runa::multipage::factory::UnzipTask::getDestination(target, name, false));
}

void deepArchive(benchmark::State& st)
{
    // A filter may run this benchmark alone, before anything else has made the folder.
    workFolder().createDirectory();
    const auto zipFile = workFolder().getChildFile("deep.zip");

    {
        // The block closes the output stream, and so flushes it, before the archive is read below.
        juce::ZipFile::Builder builder;

        for (int i = 0; i < st.range(0); ++i)
            builder.addEntry(new juce::MemoryInputStream(juce::MemoryBlock("x", 1), true), 0,
                             deepName(1999) + juce::String(i), juce::Time::getCurrentTime());

        juce::FileOutputStream out(zipFile);
        // A JUCE output stream opens an existing file at its end. Without these two lines the
        // 500-entry archive would be appended to the 100-entry one.
        out.setPosition(0);
        out.truncate();
        builder.writeToStream(out, nullptr);
    }

    extractEachRun(st, zipFile, juce::var(new juce::DynamicObject()), static_cast<int>(st.range(0)));
}

// Three iterations here and for libzip, so both extract the archive equally often.
BENCHMARK(unzipTask)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(deepDestination)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(deepArchive)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(libzip)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    // The result is held so that the archives and the target can be deleted before returning.
    const int r = runa::BenchMain::run(argc, argv);
    workFolder().deleteRecursively();
    return r;
}
