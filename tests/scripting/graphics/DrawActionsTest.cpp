/*
 * Checks recorded drawing from single actions up to replays on a second thread. Actions are added
 * to a Handler, at the top or inside an open layer, and flush makes the pending list the current
 * one; an Iterator takes that list and renders it into a context for a component. The helper
 * actions note how they were called, and the helper components replay a handler on top of a
 * painted parent. Actions are created with new and handed over, so the raw pointers kept by the
 * tests are good only while the layer, handler or iterator holding them lives. Noise maps and the
 * transform scale are shared by all handlers, so those tests cannot assume a state of their own.
 */
#include "scripting/graphics/DrawActions.h"
#include "scripting/graphics/ScriptedDrawActions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace runa
{
namespace
{

using namespace DrawActions;

/** Fills its area in a colour; can ask for an image of its own. */
struct FillAction : public ActionBase
{
    FillAction(juce::Colour c, bool cached = false) : colour(c), cachedImage(cached) {}

    void perform(juce::Graphics& g) override
    {
        g.setColour(colour);
        // The fixed 4 x 4 area covers the whole of the images that the layer tests draw into.
        g.fillRect(0, 0, 4, 4);
        ++numPerformed;
    }

    bool wantsCachedImage() const override { return cachedImage; }
    dispatch::HashedCharPtr getActionId() const override { return "fill"; }

    // Both images are inherited and filled by setCachedImage. They are exposed here so that a test
    // can see which ones a layer passed down.
    juce::Image getActionImage() const { return actionImage; }
    juce::Image getMainImage() const { return mainImage; }

    juce::Colour colour;
    bool cachedImage;
    int numPerformed = 0;
};

TEST(DrawActions, ActionsNameThemselves)
{
    const ActionLayer layer(false);
    const BlendingLayer blend(3, 0.5f);
    const MarkdownAction markdown;

    struct Case
    {
        const ActionBase* action;
        const char* id;
    };

    for (const auto& tc : {Case{&layer, "layer"}, Case{&blend, "blendLayer"}, Case{&markdown, "renderMarkdown"}})
    {
        const auto id = tc.action->getActionId();
        // The id is checked as text and through matches(), the way two ids are compared with each
        // other.
        EXPECT_STREQ(id.get(), tc.id);
        EXPECT_TRUE(id.matches(dispatch::HashedCharPtr(tc.id)));
    }

    // Without this, a matches() that accepts everything would pass the loop above.
    EXPECT_FALSE(layer.getActionId().matches(blend.getActionId()));
}

TEST(DrawActions, LayersDrawTheirChildrenInOrderAndPassImagesAndScaleOn)
{
    ActionLayer layer(true);
    // The layer takes the actions over. The raw pointers are kept to inspect them afterwards and
    // are good as long as the layer lives.
    auto* red = new FillAction(juce::Colours::red);
    auto* blue = new FillAction(juce::Colours::blue);
    layer.addDrawAction(red);
    layer.addDrawAction(blue);
    // A null action is dropped, so the count below stays at 2.
    layer.addDrawAction(nullptr);

    EXPECT_EQ(layer.getChildren().size(), 2);
    EXPECT_TRUE(layer.wantsToDrawOnParent());
    EXPECT_FALSE(ActionLayer(false).wantsToDrawOnParent());
    // A layer that draws on its parent needs no image for that alone, and neither child asks for
    // one.
    EXPECT_FALSE(layer.wantsCachedImage());

    juce::Image img(juce::Image::ARGB, 4, 4, true);
    {
        juce::Graphics g(img);
        layer.perform(g);
    }
    EXPECT_EQ(img.getPixelAt(1, 1), juce::Colour(juce::Colours::blue)) << "the later child draws last";
    EXPECT_EQ(red->numPerformed, 1);

    // juce::Image compares by shared pixel data and not by content, so the checks below tell
    // exactly which image arrived. The children must not see main, the image the layer itself was
    // given as its target.
    juce::Image action(juce::Image::ARGB, 4, 4, true), main(juce::Image::ARGB, 8, 8, true);
    layer.setCachedImage(action, main);
    layer.setScaleFactor(2.0f);
    EXPECT_EQ(red->getActionImage(), action);
    EXPECT_EQ(red->getMainImage(), action) << "children get the layer's image as both";
    EXPECT_FLOAT_EQ(blue->getScaleFactor(), 2.0f);

    // The layer's answer follows its children: it was false above and turns true with the first
    // child that wants an image.
    layer.addDrawAction(new FillAction(juce::Colours::green, true));
    EXPECT_TRUE(layer.wantsCachedImage()) << "a child with an image of its own";
}

TEST(DrawActions, BlendingLayerDrawsIntoItsOwnImageAndComposesIt)
{
    BlendingLayer blend(0, 0.5f);
    EXPECT_TRUE(blend.wantsCachedImage());
    EXPECT_TRUE(blend.wantsToDrawOnParent());
    EXPECT_EQ(blend.getBlendMode(), 0);
    EXPECT_FLOAT_EQ(blend.getAlpha(), 0.5f);

    blend.addDrawAction(new FillAction(juce::Colours::white));

    juce::Image target(juce::Image::ARGB, 4, 4, true);
    target.clear(target.getBounds(), juce::Colours::black);
    // The target serves as both images here. The layer draws its children into an image of its own
    // and composes the result onto this one.
    blend.setCachedImage(target, target);

    juce::Image unused(juce::Image::ARGB, 1, 1, true);
    juce::Graphics g(unused);
    blend.perform(g);

    const auto p = target.getPixelAt(2, 2);
    // Black has red 0 and white has red 1, so half strength gives 0 * 0.5 + 1 * 0.5 = 0.5.
    EXPECT_NEAR(p.getFloatRed(), 0.5f, 0.02f) << "white at half strength over black";
    EXPECT_EQ(unused.getPixelAt(0, 0).getAlpha(), 0) << "the given context is not drawn on";

    // a mode other than normal is not composed as if it were normal
    BlendingLayer multiply(3, 1.0f);
    multiply.addDrawAction(new FillAction(juce::Colours::red));
    juce::Image grey(juce::Image::ARGB, 4, 4, true);
    grey.clear(grey.getBounds(), juce::Colour(0xff808080));
    multiply.setCachedImage(grey, grey);
    multiply.perform(g);
    // Treated as normal blending, mode 3 at full alpha would leave pure red here. The check rules
    // out just that and does not fix the exact result.
    EXPECT_NE(grey.getPixelAt(2, 2), juce::Colour(juce::Colours::red));

    // without an image to compose onto nothing is drawn
    BlendingLayer lonely(0, 1.0f);
    auto* child = new FillAction(juce::Colours::white);
    lonely.addDrawAction(child);
    lonely.perform(g);
    EXPECT_EQ(child->numPerformed, 0);
}

TEST(DrawActions, MarkdownActionKeepsTextAndArea)
{
    MarkdownAction m;
    EXPECT_TRUE(m.getArea().isEmpty());

    m.setText("# Title\nSome text");
    m.setArea({0.0f, 0.0f, 200.0f, 100.0f});
    EXPECT_EQ(m.getArea(), juce::Rectangle<float>(0.0f, 0.0f, 200.0f, 100.0f));

    juce::Image img(juce::Image::ARGB, 200, 100, true);
    juce::Graphics g(img);
    m.perform(g);

    bool anyPixel = false;

    // Searches the whole image instead of one fixed point, because where the glyphs fall depends
    // on the fonts of the system. Both loop conditions test anyPixel, so the search ends at the
    // first hit.
    for (int y = 0; y < img.getHeight() && !anyPixel; ++y)
        for (int x = 0; x < img.getWidth() && !anyPixel; ++x)
            anyPixel = img.getPixelAt(x, y).getAlpha() != 0;

    EXPECT_TRUE(anyPixel) << "the text is drawn";
}

/** Remembers the context, scale and image it was last drawn with. */
struct Probe : public ActionBase
{
    explicit Probe(bool cached = false) : cachedImage(cached) {}

    void perform(juce::Graphics& g) override
    {
        // Kept only to compare addresses. The context may be gone by the time a test reads this,
        // so it must not be drawn with.
        context = &g;
        scale = getScaleFactor();
        // An image that was not set has width 0, so 0 means that the probe was drawn without one.
        imageWidth = actionImage.getWidth();
    }

    bool wantsCachedImage() const override { return cachedImage; }
    dispatch::HashedCharPtr getActionId() const override { return "probe"; }

    bool cachedImage;
    juce::Graphics* context = nullptr;
    float scale = 0.0f;
    int imageWidth = 0;
};

/** A component that replays the handler's current list when painted. */
struct Panel : public juce::Component
{
    explicit Panel(Handler& h) : handler(h) {}

    void paint(juce::Graphics& g) override
    {
        ++numPaints;
        // Each paint makes a new iterator and so picks up the list that is current at that moment.
        // The component is passed along because layers depend on its size, its opacity and its
        // parent.
        Handler::Iterator it(&handler);
        it.render(g, this);
    }

    Handler& handler;
    int numPaints = 0;
};

namespace SDA = ScriptedDrawActions;

/** The handler's list replayed for a w x h component into an image at the scale. */
juce::Image replay(Handler& h, int w, int ht, float scale, juce::Graphics** context = nullptr)
{
    // The panel is not painted here. It only gives render a component of the wanted size.
    Panel p(h);
    p.setSize(w, ht);
    // The image grows with the scale, and the transform below maps component units to its pixels:
    // 20 x 10 at scale 2 gives 40 x 20 pixels, with x 10 landing on pixel 20.
    juce::Image img(juce::Image::ARGB, juce::roundToInt(static_cast<float>(w) * scale),
                    juce::roundToInt(static_cast<float>(ht) * scale), true);
    juce::Graphics g(img);
    g.addTransform(juce::AffineTransform::scale(scale));

    // Hands out the address for comparison with Probe::context. The context ends with this
    // function, so callers must not use it for anything else.
    if (context != nullptr)
        *context = &g;

    Handler::Iterator it(&h);
    it.render(g, &p);
    return img;
}

// Allows one step per channel for the rounding in blending. Alpha is compared as well, so a
// transparent pixel does not pass for an opaque one.
void expectColour(juce::Colour actual, juce::uint32 expected, const juce::String& what)
{
    const juce::Colour e(expected);
    EXPECT_NEAR(actual.getRed(), e.getRed(), 1) << what;
    EXPECT_NEAR(actual.getGreen(), e.getGreen(), 1) << what;
    EXPECT_NEAR(actual.getBlue(), e.getBlue(), 1) << what;
    EXPECT_NEAR(actual.getAlpha(), e.getAlpha(), 1) << what;
}

TEST(DrawActionsReplay, PlainActionsDrawStraightIntoTheContext)
{
    Handler h;
    auto* probe = new Probe();
    h.addDrawAction(new SDA::fillAll(juce::Colours::black));
    h.addDrawAction(new SDA::setColour(juce::Colours::red));
    h.addDrawAction(probe);
    h.addDrawAction(new SDA::fillRect({0.0f, 0.0f, 10.0f, 10.0f}));
    // Until this call the actions are only pending; a replay started earlier would not see them.
    h.flush();

    juce::Graphics* context = nullptr;
    const auto img = replay(h, 20, 10, 2.0f, &context);

    EXPECT_EQ(probe->context, context) << "no image of its own";
    // At scale 2 the 10 x 10 rectangle covers the pixels 0 to 19 in both directions, so (19, 19)
    // is its last red pixel and x 21 already shows the black fill.
    EXPECT_EQ(img.getPixelAt(19, 19), juce::Colour(juce::Colours::red));
    EXPECT_EQ(img.getPixelAt(21, 5), juce::Colour(juce::Colours::black));
    // Nobody set this value: the handler took it from the transform of the context during the
    // replay.
    EXPECT_FLOAT_EQ(h.getScaleFactor(), 2.0f);
}

TEST(DrawActionsReplay, MultiplyLayerAtHalfStrength)
{
    // The first two scales are used as they are, while 8 lies above the limit of 4 for offscreen
    // images.
    for (float scale : {1.0f, 2.0f, 8.0f})
    {
        Handler h;
        auto* probe = new Probe();
        h.addDrawAction(new SDA::fillAll(juce::Colour(0xff808080)));
        ASSERT_TRUE(h.beginBlendLayer("Multiply", 0.5f));
        h.addDrawAction(probe);
        h.addDrawAction(new SDA::setColour(juce::Colours::red));
        h.addDrawAction(new SDA::fillRect({0.0f, 0.0f, 10.0f, 10.0f}));
        h.endLayer();
        h.flush();

        const auto img = replay(h, 20, 10, scale);
        // Takes a point in component units, so the same checks work for every scale.
        const auto at = [&](int x, int y)
        {
            return img.getPixelAt(juce::roundToInt(static_cast<float>(x) * scale),
                                  juce::roundToInt(static_cast<float>(y) * scale));
        };
        const auto what = "scale " + juce::String(scale);

        // Multiplying red into grey gives (128, 0, 0). At half strength the result lies midway
        // between that and the grey (128, 128, 128), which is (128, 64, 64) or 0xff804040.
        expectColour(at(5, 5), 0xff804040, what + ": red multiplied into grey at half strength");
        expectColour(at(15, 5), 0xff808080, what + ": grey outside the layer's drawing");
        // At scale 8 the probe sees 4 and an image 20 * 4 = 80 pixels wide, although the final
        // picture is 160 wide. The layer is enlarged when it is composed.
        EXPECT_FLOAT_EQ(probe->scale, juce::jmin(scale, 4.0f)) << what;
        EXPECT_EQ(probe->imageWidth, juce::roundToInt(20.0f * juce::jmin(scale, 4.0f))) << what;
    }
}

TEST(DrawActionsReplay, AHugeComponentGetsALowerOffscreenScale)
{
    Handler h;
    // The probe asks for an image itself, so no layer is needed to force offscreen drawing.
    auto* probe = new Probe(true);
    h.addDrawAction(probe);
    h.flush();

    Panel panel(h);
    // At scale 2 this would need 18000 x 60000 pixels, more than a billion, so the scale has to
    // drop, here even below 1. The size follows the component and not the 10 x 10 target.
    panel.setSize(9000, 30000);
    juce::Image img(juce::Image::ARGB, 10, 10, true);
    juce::Graphics g(img);
    g.addTransform(juce::AffineTransform::scale(2.0f));
    Handler::Iterator(&h).render(g, &panel);

    ASSERT_GT(probe->imageWidth, 0);
    EXPECT_LT(probe->scale, 1.0f);
    // The probe records only the width, so the height is worked out from the scale. The one per
    // cent on top of the limit leaves room for rounding to whole pixels.
    const auto height = 30000.0 * static_cast<double>(probe->scale);
    EXPECT_LE(static_cast<double>(probe->imageWidth) * height, Handler::maxOffscreenPixels * 1.01);
}

TEST(DrawActionsReplay, NestedLayersTakeTheActionsUntilTheyClose)
{
    Handler h;
    auto* a = new Probe();
    auto* b = new Probe();
    auto* c = new Probe();
    auto* d = new Probe();

    // The recorded tree has to come out as outer and d at the top, a, inner and c inside outer,
    // and b inside inner, each in the order of the calls.
    auto* outer = h.beginLayer(false);
    h.addDrawAction(a);
    auto* inner = h.beginLayer(true);
    EXPECT_EQ(h.getCurrentLayer().get(), inner);
    h.addDrawAction(b);
    h.endLayer();
    h.addDrawAction(c);
    h.endLayer();
    // Only two layers were opened, so this third call finds none and must change nothing; d then
    // has to land in the top list.
    h.endLayer();
    EXPECT_EQ(h.getCurrentLayer(), nullptr);
    h.addDrawAction(d);
    h.flush();

    const auto top = h.getCurrentActions();
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top[0].get(), outer);
    EXPECT_EQ(top[1].get(), d);
    ASSERT_EQ(outer->getChildren().size(), 3);
    EXPECT_EQ(outer->getChildren()[0].get(), a);
    EXPECT_EQ(outer->getChildren()[1].get(), inner);
    EXPECT_EQ(outer->getChildren()[2].get(), c);
    ASSERT_EQ(inner->getChildren().size(), 1);
    EXPECT_EQ(inner->getChildren()[0].get(), b);
}

TEST(DrawActionsReplay, ABlendLayerInsideALayerBlendsOntoThatLayersImage)
{
    struct Case
    {
        bool drawOnParent;
        juce::uint32 expected;
    };

    // onto the main image red multiplies into grey; onto a layer's own empty
    // image it multiplies into nothing and the grey stays
    for (const auto& tc : {Case{true, 0xff800000}, Case{false, 0xff808080}})
    {
        Handler h;
        h.addDrawAction(new SDA::fillAll(juce::Colour(0xff808080)));
        h.beginLayer(tc.drawOnParent);
        h.beginBlendLayer("Multiply", 1.0f);
        h.addDrawAction(new SDA::fillAll(juce::Colours::red));
        h.endLayer();
        h.endLayer();
        h.flush();

        // Red (255, 0, 0) times grey (128, 128, 128) is (128, 0, 0), which is the 0xff800000 of
        // the first case.
        expectColour(replay(h, 10, 10, 2.0f).getPixelAt(4, 4), tc.expected,
                     tc.drawOnParent ? "on the parent" : "in its own image");
    }
}

TEST(DrawActionsReplay, AFlushDuringAReplayLeavesItUnchanged)
{
    Handler h;
    auto* first = new SDA::fillAll(juce::Colours::red);
    h.addDrawAction(first);
    h.flush();

    // The list is taken here, at construction. The iterator has to keep its actions alive too,
    // since the flush below replaces the handler's list before this one has been drawn.
    Handler::Iterator running(&h);

    h.beginDrawing();
    h.addDrawAction(new SDA::fillAll(juce::Colours::blue));
    h.flush();

    juce::Image img(juce::Image::ARGB, 4, 4, true);
    {
        juce::Graphics g(img);
        // A replay without a component is allowed for plain actions like this fill.
        running.render(g, nullptr);
    }
    EXPECT_EQ(img.getPixelAt(1, 1), juce::Colour(juce::Colours::red)) << "the running replay keeps its list";

    Handler::Iterator again(&h);
    // Compares the action objects and not just their colours, so the new iterator is shown to hold
    // another list.
    EXPECT_NE(again.getNextAction(), first);
    EXPECT_EQ(replay(h, 4, 4, 1.0f).getPixelAt(1, 1), juce::Colour(juce::Colours::blue)) << "the next one is new";
}

TEST(DrawActionsReplay, RecordingOnOneThreadWhileAnotherReplays)
{
    Handler h;
    constexpr int numActions = 6;
    std::atomic<bool> done{false};

    std::thread recorder(
        [&]
        {
            for (int run = 0; run < 300; ++run)
            {
                h.beginDrawing();
                // No endLayer follows. The flush has to publish the layer that is still open,
                // complete with its children and its post action.
                h.beginBlendLayer("Multiply", 0.5f);

                // Five fills and the one post action after the loop make up numActions.
                for (int i = 0; i < numActions - 1; ++i)
                    h.addDrawAction(new SDA::fillAll(juce::Colour(0xff000000 | static_cast<juce::uint32>(run))));

                h.addPostAction(new ScriptedPostDrawActions::applySharpness(-1));
                h.flush();
            }

            done = true;
        });

    int replays = 0;

    // The second condition makes sure of at least one pass, even if the recorder has finished
    // before the loop starts.
    while (!done || replays == 0)
    {
        Handler::Iterator it(&h);
        const auto& l = it.getActions();
        // Empty is allowed because this thread may get here before the first flush. Any other size
        // would mean that a half-built or mixed list was seen.
        ASSERT_TRUE(l.isEmpty() || l.size() == 1) << "a whole list or none";

        if (!l.isEmpty())
        {
            auto* layer = dynamic_cast<ActionLayer*>(l[0].get());
            ASSERT_NE(layer, nullptr);
            ASSERT_EQ(layer->getChildren().size(), numActions - 1) << "a flushed layer is complete";
            ASSERT_EQ(layer->getPostActions().size(), 1);
            // Makes an iterator of its own, so it may draw a newer list than the one just checked.
            // That is fine, as the aim is to draw while the other thread records.
            replay(h, 8, 8, 1.0f);
        }

        ++replays;
    }

    recorder.join();
}

TEST(DrawActionsReplay, AnUnknownBlendModeRecordsNothing)
{
    Handler h;

    // The first name differs from the accepted "Multiply" only in its case, so names have to match
    // exactly.
    for (const char* name : {"multiply", "Phoenix2", "None"})
    {
        // A refused layer is not opened, which is why no endLayer follows.
        EXPECT_FALSE(h.beginBlendLayer(name, 1.0f)) << name;
        EXPECT_EQ(h.getCurrentLayer(), nullptr);
    }

    EXPECT_EQ(h.getNumPendingActions(), 0);
    h.addDrawAction(new Probe());
    EXPECT_EQ(h.getNumPendingActions(), 1) << "later actions go to the top list";
}

/** Paints itself blue under a non-opaque or opaque panel. */
struct Parent : public juce::Component
{
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::blue); }
};

TEST(DrawActionsReplay, LayersOnTheParentStartFromItsSnapshot)
{
    struct Case
    {
        const char* what;
        bool opaquePanel, opaqueParent;
        juce::uint32 filled, unfilled;
        int paints;
    };

    // the layer fills the panel's left half with red: multiplied into the
    // parent's blue that is black, and the right half shows the parent. An
    // opaque parent gives an RGB snapshot, which must not turn the right
    // half black. An opaque panel has no parent image: its layer multiplies
    // into nothing, and the parent does not paint beneath it.
    const Case cases[] = {
        {"see-through", false, false, 0xff000000, 0xff0000ff, 2},
        {"over an opaque parent", false, true, 0xff000000, 0xff0000ff, 2},
        {"opaque", true, false, 0x00000000, 0x00000000, 1},
    };

    for (const auto& tc : cases)
    {
        Handler h;
        h.beginBlendLayer("Multiply", 1.0f);
        h.addDrawAction(new SDA::setColour(juce::Colours::red));
        h.addDrawAction(new SDA::fillRect({0.0f, 0.0f, 10.0f, 10.0f}));
        h.endLayer();
        h.flush();

        Parent parent;
        parent.setOpaque(tc.opaqueParent);
        parent.setBounds(0, 0, 40, 30);
        Panel panel(h);
        panel.setOpaque(tc.opaquePanel);
        parent.addAndMakeVisible(panel);
        panel.setBounds(10, 10, 20, 10);

        // At scale 2 the panel covers the pixels 20 to 59 across and 20 to 39 down. Pixel (30, 30)
        // is the point (15, 15), five units into the panel and so in its red half; (50, 30) is
        // (25, 15), in the half left free; (5, 5) lies outside the panel.
        const auto img = parent.createComponentSnapshot(parent.getLocalBounds(), true, 2.0f);
        expectColour(img.getPixelAt(30, 30), tc.filled, juce::String(tc.what) + ": filled");
        expectColour(img.getPixelAt(50, 30), tc.unfilled, juce::String(tc.what) + ": not filled");
        expectColour(img.getPixelAt(5, 5), 0xff0000ff, juce::String(tc.what) + ": the parent outside");
        EXPECT_EQ(panel.numPaints, tc.paints) << tc.what << ": the snapshot paints the panel once more, plainly";
    }
}

TEST(DrawActionsReplay, TheParentSnapshotLeavesThePanelOut)
{
    // half-transparent red over the parent's blue, with a layer that draws
    // nothing: drawn into the snapshot as well, the red would come out twice
    Handler h;
    h.addDrawAction(new SDA::setColour(juce::Colour(0x80ff0000)));
    h.addDrawAction(new SDA::fillRect({0.0f, 0.0f, 20.0f, 10.0f}));
    // The empty layer is there only to make the replay need the parent's snapshot. It adds no
    // drawing of its own.
    h.beginBlendLayer("Normal", 1.0f);
    h.endLayer();
    h.flush();

    Parent parent;
    parent.setBounds(0, 0, 40, 30);
    Panel panel(h);
    parent.addAndMakeVisible(panel);
    panel.setBounds(10, 10, 20, 10);

    // A second panel draws the same red without a layer and supplies the expected colour, so no
    // blended value has to be written down.
    Handler plain;
    plain.addDrawAction(new SDA::setColour(juce::Colour(0x80ff0000)));
    plain.addDrawAction(new SDA::fillRect({0.0f, 0.0f, 20.0f, 10.0f}));
    plain.flush();
    Panel reference(plain);
    parent.addAndMakeVisible(reference);
    // Lies directly below the first panel over the same blue, so (15, 15) and (15, 25) are the
    // same spot within each panel.
    reference.setBounds(10, 20, 20, 10);

    const auto img = parent.createComponentSnapshot(parent.getLocalBounds(), true, 1.0f);
    expectColour(img.getPixelAt(15, 15), img.getPixelAt(15, 25).getARGB(), "the same as without a layer");
}

TEST(DrawActionsReplay, TheTransformScaleIsSharedByAllHandlers)
{
    Handler h, other;
    h.addDrawAction(new Probe());
    h.flush();

    Parent parent;
    parent.setBounds(0, 0, 40, 30);
    parent.setTransform(juce::AffineTransform::scale(1.5f));
    Panel panel(h);
    parent.addAndMakeVisible(panel);
    panel.setBounds(0, 0, 20, 10);
    panel.setTransform(juce::AffineTransform::scale(2.0f));

    juce::Image img(juce::Image::ARGB, 20, 10, true);
    juce::Graphics g(img);
    Handler::Iterator(&h).render(g, &panel);

    // The scales of the panel and its parent multiply: 2.0 * 1.5 = 3. The context itself is not
    // scaled, so the value comes from the components.
    EXPECT_FLOAT_EQ(h.getTransformScale(), 3.0f);
    // This handler has drawn nothing, so it can only know the 3 from a value shared between
    // handlers.
    EXPECT_FLOAT_EQ(other.getTransformScale(), 3.0f);
}

// Compares the pixels one by one, because the == of juce::Image asks whether two images share
// their data. Only the size of the first is walked, so both must be equally large.
bool sameImage(const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;

    return true;
}

TEST(DrawActionsNoise, MapsAreReusedAndTheLeastRecentlyUsedGo)
{
    Handler h;

    // sizes of their own: the cache is shared with every other handler
    const auto draw = [&h](int w)
    {
        juce::Image img(juce::Image::ARGB, w, 3, true);
        juce::Graphics g(img);
        h.drawNoise(g, {0, 0, w, 3}, 1.0f, false, 1.0f);
        return img;
    };

    const auto first = draw(103);

    // Together with 103 these widths make exactly maxNoiseMaps maps, so the cache is full and 103
    // is the oldest of them.
    for (int w = 104; w < 103 + Handler::maxNoiseMaps; ++w)
        draw(w);

    // Equal pixels prove reuse, since a map made anew differs, as the last check shows. The call
    // also moves 103 to the front, so that the next new width pushes out 104 instead.
    EXPECT_TRUE(sameImage(draw(103), first)) << "reused, and now the most recently used";
    draw(200);
    EXPECT_TRUE(sameImage(draw(103), first)) << "the oldest other map went";
    EXPECT_EQ(h.getNumNoiseMaps(), Handler::maxNoiseMaps);

    // As many new widths as the cache holds push out all the older maps, 103 among them.
    for (int w = 201; w < 201 + Handler::maxNoiseMaps; ++w)
        draw(w);

    EXPECT_EQ(Handler().getNumNoiseMaps(), Handler::maxNoiseMaps) << "bounded, for every handler";
    EXPECT_FALSE(sameImage(draw(103), first)) << "made anew after it went";
}

TEST(DrawActionsNoise, MonochromeScaledAndRefusedAreas)
{
    Handler h;

    juce::Image img(juce::Image::ARGB, 6, 6, true);
    {
        juce::Graphics g(img);
        // The 5 x 5 area is no multiple of the scale 2, and the loops below check that its last
        // row and column are filled too.
        h.drawNoise(g, {1, 1, 5, 5}, 1.0f, true, 2.0f);
    }

    EXPECT_EQ(img.getPixelAt(0, 0).getAlpha(), 0) << "outside the area";

    for (int y = 1; y < 6; ++y)
        for (int x = 1; x < 6; ++x)
        {
            const auto p = img.getPixelAt(x, y);
            ASSERT_GT(p.getAlpha(), 240);
            ASSERT_NEAR(p.getRed(), p.getGreen(), 1) << "grey";
            ASSERT_NEAR(p.getGreen(), p.getBlue(), 1) << "grey";
        }

    juce::Image half(juce::Image::ARGB, 2, 2, true);
    {
        juce::Graphics g(half);
        h.drawNoise(g, {0, 0, 2, 2}, 0.5f, true, 1.0f);
    }
    // Half of 255 is 127.5, so about 128.
    EXPECT_NEAR(half.getPixelAt(1, 1).getAlpha(), 128, 2) << "drawn at the opacity";

    juce::Image small(juce::Image::ARGB, 2, 2, true);
    juce::Graphics g(small);

    // One area has no width and the other is too large; both have to be refused without drawing.
    for (auto area : {juce::Rectangle<int>(0, 0, 0, 5), juce::Rectangle<int>(0, 0, 5000, 5000)})
        h.drawNoise(g, area, 1.0f, false, 1.0f);

    // NaN compares false with everything, so a plain test for zero or less would let it through.
    // The four refused calls share one image, and the single check at the end covers them
    // together.
    h.drawNoise(g, {0, 0, 4, 4}, 1.0f, false, std::nanf(""));
    h.drawNoise(g, {0, 0, 4, 4}, 1.0f, false, -1.0f);
    EXPECT_EQ(small.getPixelAt(0, 0).getAlpha(), 0);
}

TEST(DrawActionsReplay, LayerEffectsRunOnTheImageTheLayerDrewInto)
{
    namespace SPDA = ScriptedPostDrawActions;
    using Effect = std::function<PostActionBase*()>;
    // Chooses the call that opens the layer: own and onParent go to beginLayer with false and
    // true, blend to beginBlendLayer.
    enum Kind
    {
        own,
        onParent,
        blend
    };

    struct Case
    {
        const char* name;
        Kind kind;
        // Builds a new action at each call, since a case runs at two scales and asks for one more
        // action after its layer has closed.
        Effect effect;
        juce::uint32 inside, outside; // where the layer drew blue, and beside it on red
    };

    juce::Path left;
    left.addRectangle(0.0f, 0.0f, 5.0f, 10.0f);

    // Desaturated blue comes out as 255 / 3 = 85, or 0x55, in each channel, and so does red. On
    // the parent the effect therefore greys both points, while in the other two kinds the red
    // beside the layer's drawing stays. An empty mask keeps nothing of the layer, and inverted it
    // keeps everything.
    const Case cases[] = {
        {"desaturate own image", own, [] { return new SPDA::desaturate(); }, 0xff555555, 0xffff0000},
        {"desaturate on the parent", onParent, [] { return new SPDA::desaturate(); }, 0xff555555, 0xff555555},
        {"desaturate before blending", blend, [] { return new SPDA::desaturate(); }, 0xff555555, 0xffff0000},
        {"blur 0", own, [] { return new SPDA::guassianBlur(0); }, 0xff0000ff, 0xffff0000},
        {"empty mask", own, [] { return new SPDA::applyMask({}, false); }, 0xffff0000, 0xffff0000},
        {"empty mask inverted", own, [] { return new SPDA::applyMask({}, true); }, 0xff0000ff, 0xffff0000},
        {"mask left of x 5", own, [&] { return new SPDA::applyMask(left, false); }, 0xff0000ff, 0xffff0000},
    };

    for (float scale : {1.0f, 2.0f})
        for (const auto& c : cases)
        {
            Handler h;
            h.addDrawAction(new SDA::fillAll(juce::Colours::red));

            if (c.kind == blend)
                ASSERT_TRUE(h.beginBlendLayer("Normal", 1.0f));
            else
                h.beginLayer(c.kind == onParent);

            h.addDrawAction(new SDA::setColour(juce::Colours::blue));
            h.addDrawAction(new SDA::fillRect({0.0f, 0.0f, 10.0f, 10.0f}));
            // An effect belongs to the layer that is open at this moment, so it has to be added
            // before endLayer.
            EXPECT_TRUE(h.addPostAction(c.effect()));
            h.endLayer();
            EXPECT_FALSE(h.addPostAction(c.effect())) << "no layer open";
            h.flush();

            const auto img = replay(h, 20, 10, scale);
            const auto at = [&](int x, int y)
            { return img.getPixelAt(static_cast<int>(static_cast<float>(x) * scale), static_cast<int>(y * scale)); };
            const auto what = juce::String(c.name) + " at scale " + juce::String(scale);

            // The point (2, 5) lies in the blue square and within the mask, while (15, 5) is
            // beyond both.
            expectColour(at(2, 5), c.inside, what + ": inside");
            expectColour(at(15, 5), c.outside, what + ": outside");

            // The mask ends at x 5, so (7, 5) was drawn blue in the layer but is cut away, and the
            // red underneath shows.
            if (std::string(c.name) == "mask left of x 5")
                expectColour(at(7, 5), 0xffff0000, what + ": masked out");
        }
}

TEST(DrawActionsReplay, LayerEffectsKeepTheirScratchImagesBetweenReplays)
{
    Handler h;
    juce::Path p;
    p.addEllipse(0.0f, 0.0f, 8.0f, 8.0f);
    auto* layer = h.beginLayer(false);
    h.addDrawAction(new SDA::fillAll(juce::Colours::white));
    h.addPostAction(new ScriptedPostDrawActions::applyMask(p, false));
    h.addPostAction(new ScriptedPostDrawActions::applySharpness(-1));
    h.endLayer();
    h.flush();

    // Both replays go through the same action objects, so anything an effect keeps from the first
    // must not alter the second.
    const auto first = replay(h, 10, 10, 1.0f);
    const auto second = replay(h, 10, 10, 1.0f);
    // A replay does not use the effects up; both are still on the layer.
    EXPECT_EQ(layer->getPostActions().size(), 2);

    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(first.getPixelAt(x, y), second.getPixelAt(x, y)) << x << ", " << y;

    // The ellipse spans 0 to 8, so (9, 9) is outside and stays empty, while (4, 4) is its centre
    // and keeps full alpha.
    EXPECT_EQ(first.getPixelAt(9, 9).getAlpha(), 0);
    EXPECT_EQ(first.getPixelAt(4, 4).getAlpha(), 255);
}

} // namespace
} // namespace runa
