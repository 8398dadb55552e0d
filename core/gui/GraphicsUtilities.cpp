/*
 * Collects drawing helpers that share no state: a row loop spread over a thread pool, SVG text to
 * image or path, and fitting of rectangles and paths. Input that cannot be used leads to an empty,
 * transparent or unchanged result and not to an error. Drawing an SVG needs the message thread or
 * its lock, and the row loop blocks its caller until the rows are done.
 */
#include "core/gui/GraphicsUtilities.h"

#include "core/gui/CheckedSvgReader.h"
#include "core/util/XmlNestingCheck.h"

#include <atomic>
#include <cmath>

namespace runa
{

namespace graphics_utilities_cpp_helpers
{
/** Threads that may not wait for the message thread. */
bool mustNotWait(const juce::Thread* t)
{
    return t == nullptr || t->isRealtime();
}

void draw(juce::Image& image, juce::XmlElement& xml, int width, int height)
{
    if (auto d = CheckedSvgReader::createDrawable(xml))
    {
        juce::Graphics g(image);
        d->drawWithin(g, juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)),
                      juce::RectanglePlacement::centred, 1.0f);
    }
}
} // namespace graphics_utilities_cpp_helpers

// Job t takes every numJobs-th row from its own offset. With start 0, end 10, interval 2 and 3
// threads, the jobs get 0 and 6, 2 and 8, and 4. Rows run concurrently and in no fixed order, so f
// must cope with that.
void GraphicsUtilities::forEachRowParallel(int start, int end, int interval, juce::ThreadPool* pool,
                                           const std::function<void(int)>& f)
{
    if (interval <= 0)
        return;

    const auto* currentJob = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    // Waiting for the pool from one of its own jobs would hold a thread the new jobs need, and
    // could block for good, so that case runs inline.
    const bool onOwnPool = pool != nullptr && currentJob != nullptr && pool->contains(currentJob);

    if (pool == nullptr || pool->getNumThreads() <= 0 || onOwnPool)
    {
        for (int row = start; row < end; row += interval)
            f(row);

        return;
    }

    const int numJobs = pool->getNumThreads();
    juce::WaitableEvent done;
    std::atomic<int> remaining{numJobs};

    for (int t = 0; t < numJobs; ++t)
    {
        pool->addJob(
            [&, t]
            {
                // 64-bit, as adding step to a row near the int limit would overflow.
                const juce::int64 step = static_cast<juce::int64>(numJobs) * interval;

                for (juce::int64 row = start + static_cast<juce::int64>(t) * interval; row < end; row += step)
                    f(static_cast<int>(row));

                // fetch_sub returns the old value, so 1 marks the last job. The jobs use locals by
                // reference, which is why the caller waits.
                if (remaining.fetch_sub(1) == 1)
                    done.signal();
            });
    }

    done.wait(-1);
}

juce::Image GraphicsUtilities::renderSvgToImage(const juce::String& svg, int width, int height)
{
    using namespace graphics_utilities_cpp_helpers;

    juce::Image image(juce::Image::ARGB, juce::jmax(1, width), juce::jmax(1, height), true);
    // the text is the caller's: the guard keeps the toolkit's parser within it
    auto xml = XmlNestingCheck::isUnsafeToParse(svg, CheckedSvgReader::maxNestingDepth) ? nullptr : juce::parseXML(svg);

    if (xml == nullptr)
        return image;

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm != nullptr && mm->isThisTheMessageThread())
    {
        draw(image, *xml, width, height);
        return image;
    }

    auto* thread = juce::Thread::getCurrentThread();

    if (mm == nullptr || mustNotWait(thread))
        return image;

    // Gives up if the thread is told to exit; the image then stays transparent.
    const juce::MessageManagerLock lock(thread);

    if (lock.lockWasGained())
        draw(image, *xml, width, height);

    return image;
}

juce::Path GraphicsUtilities::createPathFromText(const juce::String& text)
{
    auto path = CheckedSvgReader::isSafePathData(text) ? juce::Drawable::parseSVGPath(text) : juce::Path();

    if (!path.isEmpty())
        return path;

    juce::StringArray tokens;
    tokens.addTokens(text, " ,", "");
    tokens.removeEmptyStrings(true);

    juce::Path outline;

    // Fallback for plain coordinates: 0,0 10,0 10,10 becomes a closed triangle. An odd last number
    // is dropped.
    for (int i = 0; i + 1 < tokens.size(); i += 2)
    {
        const juce::Point<float> p(tokens[i].getFloatValue(), tokens[i + 1].getFloatValue());

        if (i == 0)
            outline.startNewSubPath(p);
        else
            outline.lineTo(p);
    }

    if (tokens.size() >= 2)
        outline.closeSubPath();

    return outline;
}

juce::Rectangle<int> GraphicsUtilities::getPaddedContentBounds(const juce::Component& c)
{
    // Margins are 5 left and 20 right; 100 x 30 gives 5, 5, 75, 20, and 100 x 18 gives 5, 2, 75,
    // 14.
    const int w = c.getWidth(), h = c.getHeight();

    if (h >= 20)
        return {5, 5, w - 25, h - 10};

    return {5, 2, w - 25, h - 4};
}

namespace
{
bool graphicsIsZeroOrNormal(float v) noexcept
{
    // isnormal is false for NaN, infinity and subnormal values, but also for zero, which needs its
    // own test.
    return v == 0.0f || std::isnormal(v);
}

bool graphicsRectangleIsSane(juce::Rectangle<float> r) noexcept
{
    return graphicsIsZeroOrNormal(r.getX()) && graphicsIsZeroOrNormal(r.getY()) &&
           graphicsIsZeroOrNormal(r.getWidth()) && graphicsIsZeroOrNormal(r.getHeight());
}
} // namespace

void GraphicsUtilities::scalePathToFit(juce::Path& p, juce::Rectangle<float> area)
{
    if (!graphicsRectangleIsSane(p.getBounds()))
        return;

    if (area.getWidth() > 0.0f && area.getHeight() > 0.0f && !graphicsRectangleIsSane(area))
        return;

    p.scaleToFit(area.getX(), area.getY(), area.getWidth(), area.getHeight(), true);
}

void GraphicsUtilities::scalePathToFit(juce::Path& p, const juce::Component& c, float padding)
{
    const auto b = c.getBoundsInParent().toFloat();
    // In the parent's coordinates: a component at 10, 20 sized 50 x 30 with padding 4 gives 14,
    // 24, 42, 22.
    const juce::Rectangle<float> area(b.getX() + padding, b.getY() + padding,
                                      juce::jmax(0.0f, b.getWidth() - 2.0f * padding),
                                      juce::jmax(0.0f, b.getHeight() - 2.0f * padding));
    scalePathToFit(p, area);
}

} // namespace runa
