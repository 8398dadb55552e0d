/*
 * Writes a file under a temporary name and renames it over the target once no write has failed.
 * create() makes the temporary and a failure record, createStream() opens descriptor streams that
 * report into that record, and commit() reads the record and then renames or deletes. A stream
 * must be destroyed before the commit, because its sync and close can still fail.
 */
#include "tools/OutputFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace runa
{

// Held through a shared pointer by the OutputFile and by each stream's callback, so a stream that
// outlives the object can still report.
struct OutputFile::State
{
    /** The errno of the first failed write, seek or close; 0 while none failed. */
    std::atomic<int> failure{0};

    void fail(int error) noexcept
    {
        // The exchange succeeds only while the record is 0: after ENOSPC, a later EIO changes
        // nothing. An error of 0 is stored as EIO, since 0 means no failure.
        int none = 0;
        failure.compare_exchange_strong(none, error != 0 ? error : EIO);
    }
};

namespace
{

juce::String describe(int error)
{
    return juce::String::fromUTF8(std::strerror(error));
}

juce::String quoted(const juce::File& f)
{
    return "\"" + f.getFullPathName() + "\"";
}

/** Writes a file straight through its descriptor, so that every failure
    shows: a buffered stream drops the one of its last flush. */
class DescriptorStream : public juce::OutputStream
{
public:
    DescriptorStream(const juce::File& file, std::function<void(int)> onFailure) : fail(std::move(onFailure))
    {
        // Without O_CREAT this opens only the file that create() made and fails if it is gone.
        descriptor = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);

        if (descriptor < 0)
            fail(errno);
    }

    ~DescriptorStream() override
    {
        if (descriptor < 0)
            return;

        // a file system that allocates late says it is full only here
        if (::fsync(descriptor) != 0 && errno != EINVAL && errno != EROFS)
            fail(errno);

        // On Linux the descriptor is released even when close is interrupted, so EINTR is neither
        // a failure nor a reason to try again.
        if (::close(descriptor) != 0 && errno != EINTR)
            fail(errno);
    }

    void flush() override {}

    bool setPosition(juce::int64 newPosition) override
    {
        if (descriptor < 0 || ::lseek(descriptor, static_cast<off_t>(newPosition), SEEK_SET) < 0)
        {
            fail(descriptor < 0 ? EBADF : errno);
            return false;
        }

        position = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return position; }

    bool write(const void* data, size_t numBytes) override
    {
        // Not reported again, as the constructor has already recorded why the opening failed.
        if (descriptor < 0)
            return false;

        const auto* bytes = static_cast<const char*>(data);

        // One call may take fewer bytes than asked: if 4096 of 10000 are written, the next round
        // offers the remaining 5904. Zero bytes skip the loop and succeed.
        for (size_t done = 0; done < numBytes;)
        {
            const auto n = ::write(descriptor, bytes + done, numBytes - done);

            if (n < 0 && errno == EINTR)
                continue;

            if (n <= 0)
            {
                // A call that writes nothing sets no errno and could repeat forever, so it counts
                // as a full disk.
                fail(n < 0 ? errno : ENOSPC);
                return false;
            }

            done += static_cast<size_t>(n);
        }

        position += static_cast<juce::int64>(numBytes);
        return true;
    }

private:
    std::function<void(int)> fail;
    int descriptor = -1;
    juce::int64 position = 0;
};

} // namespace

OutputFile::OutputFile(const juce::File& file) : target(file) {}

juce::String OutputFile::checkTarget(const juce::File& file)
{
    if (file.isDirectory())
        return "cannot write " + quoted(file) + ": it is a folder";

    if (!file.getParentDirectory().isDirectory())
        return "cannot write " + quoted(file) + ": there is no folder " + quoted(file.getParentDirectory());

    return {};
}

juce::String OutputFile::describeWriteError(int error)
{
    const auto text = describe(error);

    switch (error)
    {
    case ENOSPC:
        return "the disk is full (" + text + ")";
    case EDQUOT:
        return "the disk quota is used up (" + text + ")";
    case EFBIG:
        return "the file would be larger than the limit on file size (" + text + ")";
    default:
        return text;
    }
}

OutputFile::~OutputFile()
{
    removeTemporary();
}

bool OutputFile::create(juce::String& error)
{
    // A repeated create() drops the earlier temporary file and its failure record.
    removeTemporary();
    const auto folder = target.getParentDirectory();

    if (const auto problem = checkTarget(target); problem.isNotEmpty())
    {
        error = problem;
        return false;
    }

    static std::atomic<int> made{0};
    // The process ID and the counter keep names apart between and within processes, as in
    // .look.png.4242-0.part. It sits in the target's folder because rename cannot cross file
    // systems.
    const auto candidate = folder.getChildFile("." + target.getFileName() + "." + juce::String(::getpid()) + "-" +
                                               juce::String(made++) + ".part");

    // known to the handler before it exists
    removeOnSignal.emplace(candidate, SignalCleanup::Kind::file);
    // O_EXCL refuses a name that already exists instead of writing into that file. The umask
    // narrows 0666, so the result gets the user's usual permissions.
    const int descriptor =
        ::open(candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

    if (descriptor < 0)
    {
        // Saved first, because the calls that follow may change errno.
        const int cause = errno;
        removeOnSignal.reset();
        error = "cannot write into the folder \"" + folder.getFullPathName() + "\": " + describeWriteError(cause);
        return false;
    }

    ::close(descriptor);
    temporary = candidate;
    state = std::make_shared<State>();
    return true;
}

std::unique_ptr<juce::OutputStream> OutputFile::createStream()
{
    jassert(state != nullptr); // create() first

    if (state == nullptr)
        return nullptr;

    return std::make_unique<DescriptorStream>(temporary, [s = state](int e) { s->fail(e); });
}

bool OutputFile::commit(juce::String& error)
{
    if (state == nullptr)
    {
        error = "\"" + target.getFullPathName() + "\" was never written";
        return false;
    }

    if (const auto writeError = getWriteError(); writeError.isNotEmpty())
    {
        removeTemporary();
        error = writeError;
        return false;
    }

    // Replaces an existing target in one step, so readers find either the old file or the whole
    // new one.
    if (std::rename(temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        const int cause = errno;
        removeTemporary();
        error = "cannot put " + quoted(target) + " in place: " + describeWriteError(cause);
        return false;
    }

    // With the name cleared, the destructor has nothing left to unlink.
    temporary = juce::File();
    state = nullptr;
    removeOnSignal.reset();
    return true;
}

juce::String OutputFile::getWriteError() const
{
    const int failure = state != nullptr ? state->failure.load() : 0;
    return failure != 0 ? "writing " + quoted(target) + " failed: " + describeWriteError(failure) : juce::String();
}

bool OutputFile::writeWhole(const juce::File& file, const void* data, size_t numBytes, juce::String& error)
{
    OutputFile output(file);

    if (!output.create(error))
        return false;

    // The stream ends with this statement, so its sync and close come before the commit.
    if (auto stream = output.createStream())
        stream->write(data, numBytes);

    // a failed write shows at the commit
    return output.commit(error);
}

void OutputFile::removeTemporary()
{
    // The file is unlinked before the signal entry is released, so a signal in between still finds
    // it registered.
    if (temporary != juce::File())
        ::unlink(temporary.getFullPathName().toRawUTF8());

    temporary = juce::File();
    state = nullptr;
    removeOnSignal.reset();
}

} // namespace runa
