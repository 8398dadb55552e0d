/*
 * Shows a waveform thumbnail with sample ranges laid over it and lets the user drag the ranges'
 * edges. Each area keeps its range in samples, and the display turns it into pixel bounds in
 * refreshSampleAreaBounds(). A drag goes the other way: the edge resizes the area, checkBounds()
 * corrects the result, and mouseUp() converts the moved edge back to a sample and notifies the
 * listeners through the display. Pixel positions depend on the display's width and the thumbnail's
 * length, so the bounds must be refreshed when either changes.
 */
#include "ui/data/AudioDisplayComponent.h"

#include <cmath>

namespace runa
{

using SampleArea = AudioDisplayComponent::SampleArea;

// SampleArea -----------------------------------------------------------------------------------------------

SampleArea::SampleArea(int type, AudioDisplayComponent* display)
    : edgeLookAndFeel(std::make_unique<EdgeLookAndFeel>(*this)), parentDisplay(display), areaType(type)
{
    leftEdge = std::make_unique<AreaEdge>(this, juce::ResizableEdgeComponent::leftEdge);
    rightEdge = std::make_unique<AreaEdge>(this, juce::ResizableEdgeComponent::rightEdge);

    // The area listens to its edges, so its own mouse callbacks run with the edge as the event
    // component. The edges start without mouse input, matching areaEnabled = false.
    for (auto* e : {leftEdge.get(), rightEdge.get()})
    {
        e->setLookAndFeel(edgeLookAndFeel.get());
        e->addMouseListener(this, false);
        e->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(e);
    }

    // The body lets the mouse through to what lies beneath, while the edges can still receive it
    // once enabled.
    setInterceptsMouseClicks(false, true);
    repaint();
}

SampleArea::~SampleArea()
{
    // edgeLookAndFeel is declared after the edges and so is destroyed before them; they have to
    // let go of it first.
    for (auto* e : {leftEdge.get(), rightEdge.get()})
    {
        e->removeMouseListener(this);
        e->setLookAndFeel(nullptr);
    }
}

juce::Colour SampleArea::getAreaColour(int type)
{
    switch (type)
    {
    case 0:
        return juce::Colour(0xffffffff);
    case 1:
        return juce::Colour(0xff5e892f);
    case 2:
        return juce::Colour(0xff59a2b1);
    case 3:
        return juce::Colour(0xffcfc75c);
    default:
        return juce::Colour(0x00000000);
    }
}

void SampleArea::setSampleRange(juce::Range<int> r)
{
    // The component doesn't move here; its bounds follow at the next refreshSampleAreaBounds().
    sampleRange = r;
    repaint();
}

void SampleArea::setAreaEnabled(bool shouldBeEnabled)
{
    areaEnabled = shouldBeEnabled;
    leftEdge->setInterceptsMouseClicks(areaEnabled, areaEnabled);
    rightEdge->setInterceptsMouseClicks(areaEnabled, areaEnabled);
    repaint();
}

void SampleArea::setReversed(bool shouldBeReversed)
{
    reversed = shouldBeReversed;
    repaint();
}

void SampleArea::setGamma(float newGamma)
{
    gamma = juce::jlimit(0.125f, 16.0f, newGamma);
    repaint();
}

void SampleArea::setAllowedPixelRanges(juce::Range<int> startRange, juce::Range<int> endRange)
{
    if (startRange.isEmpty() && endRange.isEmpty())
    {
        useConstraint = false;
        return;
    }

    // The limits are stored as pixels, so they hold for the current width and length and must be
    // set again after a change. If just one range is empty, its edge is pinned to a single pixel.
    useConstraint = true;

    const auto toPixels = [this](juce::Range<int> r)
    {
        const int a = getXForSample(r.getStart(), false);
        return juce::Range<int>(a, std::max(a, getXForSample(r.getEnd(), false)));
    };

    startConstraint = toPixels(startRange);
    endConstraint = toPixels(endRange);
}

int SampleArea::getXForSample(int sample, bool relativeToAudioDisplay) const
{
    const int x = parentDisplay->getXForSampleInDisplay(sample);

    if (relativeToAudioDisplay || getParentComponent() == nullptr)
        return x;

    // The display's x is translated because an area is positioned in its parent's coordinates, and
    // the parent need not be the display.
    return getParentComponent()->getLocalPoint(parentDisplay, juce::Point<int>(x, 0)).x;
}

int SampleArea::getSampleForX(int x, bool relativeToAudioDisplay) const
{
    if (!relativeToAudioDisplay && getParentComponent() != nullptr)
        x = parentDisplay->getLocalPoint(getParentComponent(), juce::Point<int>(x, 0)).x;

    const int w = parentDisplay->getWidth();
    // The product is formed in 64 bits: 10,000,000 samples times x = 800 would overflow an int.
    // With 1000 samples over 200 pixels, x = 50 gives sample 250.
    return w > 0 ? (int)((juce::int64)parentDisplay->getTotalSampleAmount() * x / w) : 0;
}

void SampleArea::checkBounds()
{
    int x = getX();
    const int right = x + getWidth();
    const int h = getHeight();
    const int displayWidth = parentDisplay->getWidth();

    // The edges have no constrainer, so the limits are applied after the resize. A box that is too
    // narrow grows on the side being dragged: a left edge dragged to 100 with the right at 110
    // gives 94 to 110.
    if (getWidth() < minimumWidth)
    {
        setBounds(leftEdgeClicked ? juce::Rectangle<int>(right - minimumWidth, 0, minimumWidth, h)
                                  : juce::Rectangle<int>(x, 0, minimumWidth, h));
    }

    if (x < 0)
    {
        setBounds(0, 0, right, h);
        x = 0;
    }

    if (right > displayWidth)
        setBounds(x, 0, displayWidth - x, h);

    if (!useConstraint)
        return;

    // The left edge is checked first and the right one only if the left is within its limits, so
    // one call corrects at most one of them. The opposite edge stays put: limits of 10 to 50 turn
    // 5..200 into 10..200.
    if (x < startConstraint.getStart() || x > startConstraint.getEnd())
    {
        const int limit = x < startConstraint.getStart() ? startConstraint.getStart() : startConstraint.getEnd();
        setBounds(limit, 0, right - limit, h);
    }
    else if (right < endConstraint.getStart() || right > endConstraint.getEnd())
    {
        const int limit = right < endConstraint.getStart() ? endConstraint.getStart() : endConstraint.getEnd();
        setBounds(x, 0, limit - x, h);
    }
}

void SampleArea::mouseDown(const juce::MouseEvent& e)
{
    previousWidth = getWidth();
    // Remembers which edge is held, for checkBounds() and for the edge drawing. The current area
    // set next supplies the index that listeners receive.
    leftEdgeClicked = e.eventComponent == leftEdge.get();
    parentDisplay->setCurrentArea(this);
}

void SampleArea::mouseDrag(const juce::MouseEvent&)
{
    checkBounds();
    // This area is skipped because its sample range is still the old one until release; refreshing
    // it would snap the box back under the mouse.
    parentDisplay->refreshSampleAreaBounds(this);
}

void SampleArea::mouseUp(const juce::MouseEvent& e)
{
    checkBounds();
    leftEdgeClicked = e.eventComponent == leftEdge.get();

    // A click without a change of width leaves the range alone and tells no one.
    if (getWidth() == previousWidth)
        return;

    if (leftEdgeClicked)
    {
        // Only the dragged side is converted, so the other keeps its exact sample instead of being
        // rounded to a pixel. With 1000 samples over 200 pixels, a left edge dropped at x = 50
        // turns 100..900 into 250..900. The max() keeps the start from passing the end.
        const int start = getSampleForX(getX(), false);
        sampleRange = {start, std::max(start, sampleRange.getEnd())};
    }
    else
    {
        const int end = getSampleForX(getRight(), false);
        sampleRange = {std::min(sampleRange.getStart(), end), end};
    }

    parentDisplay->sendAreaChangeMessage();
}

void SampleArea::resized()
{
    // Two edges of 8 pixels just fit into the minimum width of 16 without overlapping.
    leftEdge->setBounds(0, 0, edgeWidth, getHeight());
    rightEdge->setBounds(getWidth() - edgeWidth, 0, edgeWidth, getHeight());
}

void SampleArea::paint(juce::Graphics& g)
{
    const auto colour = getAreaColour(areaType);

    // A crossfade is drawn as a filled curve sampled every three pixels. A gamma of 2 reaches a
    // quarter of the height at half the width, while a gamma of 1 needs just one straight line.
    // The reversed shape mirrors x, so it falls from left to right.
    if (areaType == 3)
    {
        const float w = (float)getWidth(), h = (float)getHeight();
        juce::Path p;

        if (!reversed)
        {
            p.startNewSubPath(0.0f, h);

            if (gamma == 1.0f)
                p.lineTo(w, 0.0f);
            else
                for (float x = 0.0f; x < w; x += 3.0f)
                {
                    p.lineTo(x, h - std::pow(x / w, gamma) * h);

                    if (x + 3.0f >= w)
                        break;
                }

            p.lineTo(w, h);
        }
        else
        {
            if (gamma == 1.0f)
            {
                p.startNewSubPath(0.0f, 0.0f);
                p.lineTo(w, h);
            }
            else
            {
                p.startNewSubPath(w, h);

                for (float x = 0.0f; x < w; x += 3.0f)
                {
                    p.lineTo(w - x, h - std::pow(x / w, gamma) * h);

                    if (x + 3.0f >= w)
                        break;
                }
            }

            p.lineTo(0.0f, h);
        }

        p.closeSubPath();
        g.setColour(colour.withAlpha(areaEnabled ? 0.1f : 0.05f));
        g.fillPath(p);
        g.setColour(colour.withAlpha(0.3f));
        g.strokePath(p, juce::PathStrokeType(1.0f));
        return;
    }

    // The other types leave the drawing to the thumbnail's look; nothing appears if that look
    // lacks the interface.
    if (auto* display = findParentComponentOfClass<AudioDisplayComponent>())
    {
        auto& th = display->getThumbnail();

        if (auto* laf = dynamic_cast<RunaAudioThumbnail::LookAndFeelMethods*>(&th.getLookAndFeel()))
            laf->drawThumbnailRange(g, th, getLocalBounds().toFloat(), areaType, colour, areaEnabled);
    }
}

SampleArea::EdgeLookAndFeelMethods::~EdgeLookAndFeelMethods() = default;

void SampleArea::AreaEdge::paint(juce::Graphics& g)
{
    // Asks the area's look, not the edge's own, since the constructor gave the edge a private one.
    // That private look takes over through the base class when the custom drawing is absent or
    // declines.
    if (auto* area = getParentComponent())
        if (auto* m = dynamic_cast<EdgeLookAndFeelMethods*>(&area->getLookAndFeel()))
            if (m->drawSampleAreaEdge(g, *this, leftEdge, isMouseOver(), isMouseButtonDown()))
                return;

    juce::ResizableEdgeComponent::paint(g);
}

void SampleArea::EdgeLookAndFeel::drawStretchableLayoutResizerBar(juce::Graphics& g, int w, int h, bool,
                                                                  bool isMouseOver, bool isMouseDragging)
{
    if (isMouseDragging)
    {
        g.fillAll(juce::Colours::white.withAlpha(0.3f));
        g.setColour(juce::Colours::white.withAlpha(0.7f));
        // The line marks the outer border of the area: x = 0 on the left edge, the last pixel
        // column on the right. mouseDown() has already recorded which edge is held.
        const float x = area.isLeftEdgeClicked() ? 0.0f : (float)(w - 1);
        g.drawLine(x, 0.0f, x, (float)h);
        return;
    }

    g.fillAll(getAreaColour(area.getAreaType()).withAlpha(isMouseOver ? 0.2f : 0.0f));
}

// AudioDisplayComponent ------------------------------------------------------------------------------------

AudioDisplayComponent::AudioDisplayComponent()
    : defaultLookAndFeel(std::make_unique<DefaultLookAndFeel>()), preview(std::make_unique<RunaAudioThumbnail>())
{
    formatManager.registerBasicFormats();
    addAndMakeVisible(*preview);
    preview->setLookAndFeel(defaultLookAndFeel.get());
}

AudioDisplayComponent::~AudioDisplayComponent()
{
    preview->setLookAndFeel(nullptr);
    // Weak references turn null here, while the members still exist.
    masterReference.clear();
}

SampleArea* AudioDisplayComponent::addArea(int areaType)
{
    // The order of adding fixes the index: area 0 drives the preview's range and the playback
    // ruler, and listeners get the index of the changed area.
    auto* a = areas.add(new SampleArea(areaType, this));
    addAndMakeVisible(a);
    return a;
}

int AudioDisplayComponent::getTotalSampleAmount() const
{
    return (int)(getSampleRate() * preview->getTotalLength());
}

int AudioDisplayComponent::getXForSampleInDisplay(int sample) const
{
    const int n = getTotalSampleAmount();
    // Dividing by n - 1 puts the last sample on the right border: 1001 samples over 500 pixels
    // place sample 250 at x = 125. With one sample or none there is nothing to divide by, so any
    // positive sample goes to the right border.
    const double ratio = n > 1 ? std::min((double)sample / (double)(n - 1), 1.0) : (sample > 0 ? 1.0 : 0.0);
    return juce::roundToInt(getWidth() * ratio);
}

void AudioDisplayComponent::addAreaListener(Listener* l)
{
    if (l != nullptr)
        listeners.addIfNotAlreadyThere(l);
}

void AudioDisplayComponent::removeAreaListener(Listener* l)
{
    listeners.removeAllInstancesOf(l);
}

void AudioDisplayComponent::setPlaybackPosition(double normalised)
{
    // exchange() stores and compares in one step, so repeating the same position costs no repaint.
    if (playbackPosition.exchange(normalised) == normalised)
        return;

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        repaint();
        return;
    }

    // The display may be deleted before the message thread gets to the call; the safe pointer is
    // null by then.
    juce::Component::SafePointer<AudioDisplayComponent> safe(this);
    juce::MessageManager::callAsync(
        [safe]
        {
            if (safe != nullptr)
                safe->repaint();
        });
}

void AudioDisplayComponent::refreshSampleAreaBounds(SampleArea* areaToSkip)
{
    for (int i = 0; i < areas.size(); ++i)
    {
        auto* a = areas[i];

        if (a == areaToSkip)
            continue;

        const auto r = a->getSampleRange();
        const int x0 = a->getXForSample(r.getStart(), false);
        const int x1 = a->getXForSample(r.getEnd(), false);
        a->getEdge(true).setTooltip(juce::String(r.getStart()));
        a->getEdge(false).setTooltip(juce::String(r.getEnd()));

        // The preview takes its range from area 0, so it keeps the old one while that area is
        // being skipped.
        if (i == 0)
            preview->setRange(x0, x1);

        a->setBounds(x0, 0, x1 - x0, getHeight());
    }

    repaint();
}

void AudioDisplayComponent::sendAreaChangeMessage()
{
    const int index = areas.indexOf(currentArea);

    // Running backwards and checking the size again lets a listener remove itself or others during
    // the callback.
    for (int i = listeners.size(); --i >= 0;)
    {
        if (i < listeners.size())
            listeners[i]->rangeChanged(this, index);
    }

    repaint();
}

void AudioDisplayComponent::resized()
{
    preview->setBounds(getLocalBounds());
    // setBounds() calls resized() only when the size changes, so this call makes the preview
    // update in any case.
    preview->resized();
    refreshSampleAreaBounds(nullptr);
    updateRanges(nullptr);
}

void AudioDisplayComponent::mouseMove(const juce::MouseEvent& e)
{
    if (getWidth() > 0)
        hoverSample = (float)e.x / (float)getWidth() * (float)getTotalSampleAmount();
}

void AudioDisplayComponent::paintOverChildren(juce::Graphics& g)
{
    if (preview->getTotalLength() == 0.0)
        return;

    const int n = getTotalSampleAmount();

    // The integer division means at least 10 pixels per sample: at a width of 800, 80 samples get
    // lines and 81 don't. This also keeps the loop short for long files.
    if (n != 0 && getWidth() / n > 9)
    {
        g.setColour(juce::Colours::white.withAlpha(0.05f));

        for (int i = 0; i < n; ++i)
            g.drawVerticalLine(getXForSampleInDisplay(i), 0.0f, (float)getHeight());
    }

    auto* first = getSampleArea(0);
    double pos = playbackPosition;

    // The position is relative to area 0, not to the whole display: an area at x = 100 with a
    // width of 400 puts 0.25 at x = 200. Zero draws no ruler, and values above 1 are stored back
    // as 1.
    if (pos > 0.0 && first != nullptr && first->getWidth() != 0)
    {
        pos = juce::jlimit(0.0, 1.0, pos);
        playbackPosition = pos;

        if (auto* laf = dynamic_cast<RunaAudioThumbnail::LookAndFeelMethods*>(&preview->getLookAndFeel()))
            laf->drawThumbnailRuler(g, *preview, (int)(first->getX() + first->getWidth() * pos));
    }
}

} // namespace runa
