/*
 * Shows an image through a style sheet and fetches URL images on a background thread. A request is
 * met from the shared cache or by a new load thread, whose run only reads and decodes; the result
 * crosses to the message thread through an async update, which fills the cache and the image and
 * then retires the thread. A thread no longer wanted is detached first, then deleted at once if
 * its run has returned, or else left to a timer-driven reaper so that the message thread need not
 * wait.
 */
#include "css/CSSImage.h"

#include "core/gui/CheckedImageReader.h"

#include "css/CSSRootComponent.h"
#include "css/Renderer.h"

namespace runa
{
namespace simple_css
{

namespace
{
/** Deletes superseded load threads once their run has returned, so that
    neither a new URL nor a deleted image waits for a slow answer. */
class LoadThreadReaper : private juce::Timer, public juce::DeletedAtShutdown
{
public:
    ~LoadThreadReaper() override
    {
        stopTimer();

        for (auto* t : threads)
            t->signalThreadShouldExit();

        // Deleting a thread waits for its run to return; with all of them signalled beforehand,
        // they wind down side by side instead of one after another.
        threads.clear();
        clearSingletonInstance();
    }

    void add(std::unique_ptr<CSSImage::LoadThread> t)
    {
        threads.add(t.release());
        startTimer(50);
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(LoadThreadReaper)

private:
    void timerCallback() override
    {
        // Walks backwards because remove shifts the later threads down by one.
        for (int i = threads.size() - 1; i >= 0; i--)
            if (!threads[i]->isThreadRunning())
                threads.remove(i);

        if (threads.isEmpty())
            stopTimer();
    }

    juce::OwnedArray<CSSImage::LoadThread> threads;
};

JUCE_IMPLEMENT_SINGLETON(LoadThreadReaper)
} // namespace

juce::Image CSSImage::ImageCache::get(const juce::URL& url) const
{
    for (const auto& e : entries)
        if (e.first == url)
            return e.second;

    return {};
}

void CSSImage::ImageCache::add(const juce::URL& url, const juce::Image& image)
{
    if (!image.isValid())
        return;

    for (auto& e : entries)
    {
        if (e.first == url)
        {
            e.second = image;
            return;
        }
    }

    entries.add({url, image});
}

CSSImage::LoadThread::LoadThread(CSSImage& p, const juce::URL& u) : juce::Thread("Load image"), parent(&p), url(u)
{
    startThread(juce::Thread::Priority::normal);
}

CSSImage::LoadThread::~LoadThread()
{
    cancelPendingUpdate();
    // A timeout of -1 waits without limit, as run uses members of this object until it returns.
    stopThread(-1);
}

void CSSImage::LoadThread::detach()
{
    // Only handleAsyncUpdate reads this pointer; run never touches the parent, so a detached
    // thread may outlive it.
    parent = nullptr;
    cancelPendingUpdate();
    signalThreadShouldExit();
}

void CSSImage::LoadThread::run()
{
    int status = 0;
    auto options = juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
                       .withConnectionTimeoutMs(500)
                       .withStatusCode(&status)
                       .withNumRedirectsToFollow(5);

    if (auto stream = url.createInputStream(options))
    {
        juce::MemoryBlock data;
        char buffer[65536];
        auto complete = true;

        while (!stream->isExhausted())
        {
            if (threadShouldExit() || static_cast<juce::int64>(data.getSize()) > maxBytes)
            {
                complete = false;
                break;
            }

            const auto n = stream->read(buffer, sizeof(buffer));

            if (n <= 0)
                break;

            data.append(buffer, static_cast<size_t>(n));
        }

        // The size is tested again because the last block can pass the limit just as the stream
        // ends, and the loop then stops without its own test.
        if (complete && static_cast<juce::int64>(data.getSize()) <= maxBytes && data.getSize() > 0)
            loadedImage = CheckedImageReader::load(data.getData(), data.getSize());
    }

    // Sent after a failed load too: the parent then gets a null image and drops its thread, which
    // ends isLoading.
    if (!threadShouldExit())
        triggerAsyncUpdate();
}

void CSSImage::LoadThread::handleAsyncUpdate()
{
    if (parent == nullptr)
        return;

    // The local copy is needed because retireLoadThread nulls the member through detach and may
    // delete this object.
    auto* p = parent;
    p->cache->add(url, loadedImage);
    p->image = loadedImage;
    p->repaint();

    // the run has returned: deleting this thread does not wait
    p->retireLoadThread();
}

CSSImage::CSSImage() = default;

CSSImage::~CSSImage()
{
    retireLoadThread();
}

void CSSImage::retireLoadThread()
{
    if (loadThread == nullptr)
        return;

    loadThread->detach();

    if (loadThread->isThreadRunning())
        LoadThreadReaper::getInstance()->add(std::move(loadThread));
    else
        loadThread.reset();
}

void CSSImage::setImage(const juce::URL& url)
{
    if (const auto cached = cache->get(url); cached.isValid())
    {
        image = cached;
        repaint();
        return;
    }

    // Detached before the new load starts, or a late answer for the old URL could replace the new
    // image.
    retireLoadThread();
    loadThread = std::make_unique<LoadThread>(*this, url);
}

void CSSImage::setImageDirect(const juce::Image& newImage)
{
    image = newImage;
    repaint();
}

void CSSImage::paint(juce::Graphics& g)
{
    auto* root = CSSRootComponent::find(this);

    if (root == nullptr)
        return;

    auto sheet = root->css.getForComponent(this);

    if (sheet == nullptr)
        return;

    Renderer r(this, &root->stateWatcher);
    // Reported before drawing, so that a change of state is recorded and its transitions are set
    // up first.
    root->stateWatcher.checkChanges(this, sheet, r.getPseudoClassState());
    r.drawImage(g, image, getLocalBounds().toFloat(), sheet, true);
}

} // namespace simple_css
} // namespace runa
