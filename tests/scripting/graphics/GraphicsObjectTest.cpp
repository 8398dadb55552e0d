/*
 * Tests how the script-facing graphics object turns drawing calls into action objects, and what
 * those actions paint when they are replayed. A typical test makes calls on a graphics object,
 * flushes its draw handler, then checks the type, order and converted values of the recorded
 * actions. Others replay the actions into a cleared image and look at single pixels. The plain
 * tests build the graphics object without a script processor, while the fixture tests compile a
 * small script and let its panel named P run the paint routine. Errors reported by script objects
 * go through one last-error text shared between calls, so tests that check it reset it first.
 */
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include "core/util/MemoryBlockText.h"
#include "frontend/LockHelpers.h"
#include "markdown/MarkdownLink.h"
#include "scripting/api/ScriptFFT.h"
#include "scripting/components/ScriptPanel.h"
#include "scripting/graphics/GraphicsObject.h"
#include "scripting/graphics/MarkdownObject.h"
#include "scripting/graphics/PathObject.h"
#include "scripting/graphics/SVGObject.h"
#include "scripting/graphics/ScriptShader.h"
#include "scripting/graphics/ScriptedDrawActions.h"
#include "tests/ui/laf/LookPictures.h"

#include <functional>
#include <limits>

namespace runa
{
namespace
{

using GraphicsObject = ScriptingObjects::GraphicsObject;
using Array = juce::Array<juce::var>;
namespace SDA = ScriptedDrawActions;

/** The actions a call recorded, after a flush. */
DrawActions::ActionBase::List record(const std::function<void(GraphicsObject&)>& calls, GraphicsObject* g = nullptr)
{
    // Takes a reference of its own, so a temporary object stays alive until the list has been
    // read. The list is returned by value and its actions are reference counted, which lets tests
    // inspect them after the temporary object is gone.
    juce::ReferenceCountedObjectPtr<GraphicsObject> own = g != nullptr ? g : new GraphicsObject(nullptr, nullptr);
    calls(*own);
    // The flush has to come before the read: it publishes the calls made so far as the current
    // actions and closes a layer that was left open.
    own->getDrawHandler().flush();
    return own->getDrawHandler().getCurrentActions();
}

// Goes through a 64-bit integer because an opaque colour does not fit a signed 32-bit one:
// 0xff000000 is 4278190080, above the limit of 2147483647, and would turn negative.
juce::var col(juce::uint32 argb)
{
    return static_cast<juce::int64>(argb);
}

// Gives null when the action at i is of a different type, so the cast doubles as a check of what
// was recorded.
template <typename T>
T* actionAt(const DrawActions::ActionBase::List& l, int i)
{
    return dynamic_cast<T*>(l[i].get());
}

TEST(GraphicsObject, ColoursConvertFromNumbersAndTexts)
{
    struct Case
    {
        juce::var value;
        juce::uint32 argb;
    };

    // The third value is the decimal text 4278190080, so digits without a prefix have to parse as
    // well as the 0x form. A fraction below one and an undefined value both end as 0, which is
    // transparent black.
    const Case cases[] = {{static_cast<juce::int64>(0x99E8DCC0), 0x99E8DCC0},
                          {"0x99E8DCC0", 0x99E8DCC0},
                          {juce::String(static_cast<juce::int64>(0xFF000000)), 0xFF000000},
                          {0.5, 0},
                          {juce::var(), 0}};

    for (const auto& tc : cases)
    {
        const auto l = record([&](GraphicsObject& g) { g.setColour(tc.value); });
        ASSERT_EQ(l.size(), 1);
        EXPECT_EQ(actionAt<SDA::setColour>(l, 0)->colour.getARGB(), tc.argb) << tc.value.toString();
    }
}

TEST(GraphicsObject, ArgumentsConvertOnceWhenRecorded)
{
    juce::ReferenceCountedObjectPtr<GraphicsObject> g = new GraphicsObject(nullptr, nullptr);

    // The object is passed in here because its conversion result is read afterwards. A rectangle
    // with three elements still records its action, with an empty area, and leaves the reason in
    // that result.
    auto l = record([](GraphicsObject& o) { o.fillRect(Array{0, 0, 10}); }, g.get());
    EXPECT_EQ(actionAt<SDA::fillRect>(l, 0)->area, juce::Rectangle<float>());
    EXPECT_EQ(g->getConversionResult().getErrorMessage(), "Rectangle array needs 4 elements");

    // The equal y values tell the argument orders apart: 0, 100, 5, 5 gives (0, 5) to (100, 5),
    // whereas an x1, y1, x2, y2 reading would give (0, 100) to (5, 5).
    l = record([](GraphicsObject& o) { o.drawLine(0, 100, 5, 5, 1); });
    const auto& line = actionAt<SDA::drawLine>(l, 0)->line;
    EXPECT_EQ(line.getStart(), juce::Point<float>(0, 5));
    EXPECT_EQ(line.getEnd(), juce::Point<float>(100, 5)) << "arguments come as x1, x2, y1, y2";

    l = record([](GraphicsObject& o) { o.drawAlignedText("t", Array{0, 0, 10, 10}, "centredLeft"); });
    // 36 is JUCE's horizontallyCentred (4) plus verticallyCentred (32). Had the name been
    // understood as JUCE's own centredLeft, the flags would be 33.
    EXPECT_EQ(actionAt<SDA::drawText>(l, 0)->just.getFlags(), 36) << "unknown names draw centred";

    // The raw object has no owner until the var inside the call below takes a reference. Once that
    // var is released the object may be deleted, so the pointer must not be used after the call.
    auto* corners = new juce::DynamicObject();
    corners->setProperty("CornerSize", 4);
    // The first element belongs to the top left corner and the last to the bottom right. Both
    // middle elements are 0, so either order of the other two corners satisfies the check.
    corners->setProperty("Rounded", Array{1, 0, 0, 1});
    l = record([&](GraphicsObject& o) { o.fillRoundedRectangle(Array{0, 0, 10, 10}, juce::var(corners)); });
    const auto flags = actionAt<SDA::fillRoundedRect>(l, 0)->corners;
    EXPECT_FALSE(flags.allCorners);
    EXPECT_TRUE(flags.topLeft && flags.bottomRight && !flags.topRight && !flags.bottomLeft);

    // One input for setGradientFill with the number of actions and gradient colours it should
    // produce. Six elements describe two colours; a flag and then a pair of colour and position
    // add a third, so nine elements give 2 + 1 = 3. Five elements are one short and record
    // nothing.
    struct GradientCase
    {
        Array data;
        int numActions;
        int numColours;
    };

    for (const auto& tc :
         {GradientCase{Array{col(0xff000000), 0, 0, col(0xffffffff), 0, 100}, 1, 2},
          GradientCase{Array{col(0xff000000), 0, 0, col(0xffffffff), 0, 100, false, col(0xffff0000), 0.5}, 1, 3},
          GradientCase{Array{col(0xff000000), 0, 0, col(0xffffffff), 0}, 0, 0}})
    {
        l = record([&](GraphicsObject& o) { o.setGradientFill(tc.data); });
        ASSERT_EQ(l.size(), tc.numActions);

        // A rejected array leaves the list empty, so there is no action whose colours could be
        // counted.
        if (tc.numActions > 0)
        {
            EXPECT_EQ(actionAt<SDA::setGradientFill>(l, 0)->gradient.getNumColours(), tc.numColours);
        }
    }
}

// A path is taken by value at the time of the call, because a script may go on editing the object
// before the panel is painted. A path without size cannot be scaled to an area and is dropped.
TEST(GraphicsObject, PathsAreCopiedAndEmptyOnesRecordNothing)
{
    juce::ReferenceCountedObjectPtr<ScriptingObjects::PathObject> p = new ScriptingObjects::PathObject(nullptr);
    auto l = record([&](GraphicsObject& o) { o.fillPath(juce::var(p.get()), Array{0, 0, 10, 10}); });
    EXPECT_TRUE(l.isEmpty()) << "zero-size path";

    // A 2 by 2 square is scaled by 5 to fill the 10 by 10 area, so the recorded bounds differ from
    // those of the object.
    p->addRectangle(Array{0, 0, 2, 2});
    l = record([&](GraphicsObject& o) { o.fillPath(juce::var(p.get()), Array{0, 0, 10, 10}); });
    ASSERT_EQ(l.size(), 1);
    // Emptying the object between recording and checking shows whether the action has its own
    // path: a shared one would now have empty bounds.
    p->clear();
    EXPECT_EQ(actionAt<SDA::fillPath>(l, 0)->path.getBounds(), juce::Rectangle<float>(0, 0, 10, 10))
        << "scaled to the area and kept after the object changed";

    l = record([](GraphicsObject& o) { o.fillPath("not a path", juce::var()); });
    EXPECT_TRUE(l.isEmpty());
}

// Shows where actions land while a layer is open and after it has closed. The outer list holds the
// layer itself, and the calls made inside are found among its children.
TEST(GraphicsObject, LayersTakeTheActionsAfterThemAndFlushClosesThem)
{
    const auto l = record(
        [](GraphicsObject& o)
        {
            o.beginLayer(false);
            o.fillAll(col(0xff000000));
            // The mode name is not known, so no second layer opens and the next fill still belongs
            // to the first one. Otherwise endLayer would close the blend layer only, and the outer
            // list would hold one entry with three children instead of two entries.
            o.beginBlendLayer("multiply", 1.0);
            o.fillAll(col(0xffffffff));
            o.endLayer();
            o.fillAll(col(0xffff0000));
        });

    ASSERT_EQ(l.size(), 2) << "a layer and the action after it";
    auto* layer = actionAt<DrawActions::ActionLayer>(l, 0);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getChildren().size(), 2) << "the unknown blend mode opened nothing";
}

TEST(GraphicsObject, MarkdownTextRecordsOnlyARenderersOwnAction)
{
    juce::ReferenceCountedObjectPtr<ScriptingObjects::MarkdownObject> md =
        new ScriptingObjects::MarkdownObject(nullptr);

    // Covers no value, a number, a text, a plain object and a script object of another class. The
    // last two do hold an object, so checking for an object alone would not be enough to reject
    // them.
    const juce::var others[] = {juce::var(), juce::var(5), juce::var("# Title"), juce::var(new juce::DynamicObject()),
                                juce::var(new ScriptingObjects::PathObject(nullptr))};

    for (const auto& v : others)
        EXPECT_TRUE(record([&](GraphicsObject& o) { o.drawMarkdownText(v); }).isEmpty()) << v.toString();

    // without text bounds it is recorded all the same
    const auto l = record(
        [&](GraphicsObject& o)
        {
            // The recorded entry is the renderer's own action and not a copy. The area set between
            // the two calls therefore applies to both entries, including the one recorded before
            // it was set.
            o.drawMarkdownText(juce::var(md.get()));
            md->getMarkdownAction()->setArea({0.0f, 0.0f, 100.0f, 40.0f});
            o.drawMarkdownText(juce::var(md.get()));
        });

    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].get(), md->getMarkdownAction());
    EXPECT_EQ(l[1].get(), l[0].get()) << "one shared action";
}

TEST(GraphicsObject, AMissingImageShowsAPlaceholder)
{
    // The image name was never loaded, so the call records a group of six plain drawing actions in
    // place of one image action, ending with the text.
    const auto l = record([](GraphicsObject& o) { o.drawImage("missing", Array{0, 0, 50, 20}, 0, 0); });
    ASSERT_EQ(l.size(), 6);

    // The last argument clears the image to transparent, so a pixel that no action touched has
    // alpha 0 and cannot be taken for grey or black.
    juce::Image img(juce::Image::ARGB, 50, 20, true);
    {
        // The inner scope destroys the graphics context before pixels are read, so drawing that a
        // renderer still holds back has reached the image by then.
        juce::Graphics g(img);

        for (auto* a : l)
            a->perform(g);
    }

    EXPECT_EQ(img.getPixelAt(3, 3), juce::Colour(0xff808080)) << "grey box";
    EXPECT_EQ(img.getPixelAt(0, 10), juce::Colour(0xff000000)) << "black frame";
    EXPECT_EQ(actionAt<SDA::drawText>(l, 5)->text, "XXX");
}

// Adds access to the panel's C++ object to the script fixture. Each test has to compile a script
// that creates a panel under the name P before it asks for it.
class PanelDrawingTest : public test::ScriptModuleTest
{
protected:
    // Looks the component up by name on each call instead of keeping a pointer. The result is null
    // if there is no component P or if it is not a panel.
    ScriptingApi::Content::ScriptPanel* panel()
    {
        return dynamic_cast<ScriptingApi::Content::ScriptPanel*>(
            processor->getScriptingContent()->getComponentWithName("P"));
    }
};

TEST_F(PanelDrawingTest, APaintRoutineReplaysWhatItRecorded)
{
    const auto r = compile("const var P = Content.addPanel('P', 0, 0);"
                           "P.setPaintRoutine(function(g) { g.fillAll(0xFF000000); g.setColour(0xFFFF0000);"
                           " g.fillRect([0, 0, 10, 10]); });");
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    // The panel gets the size of the image used below, and the repaint comes last so that the
    // paint routine runs with that size.
    eval("P.set('width', 40)");
    eval("P.set('height', 20)");
    eval("P.repaint()");

    auto* handler = panel()->getDrawHandler();
    ASSERT_NE(handler, nullptr);
    // Setting a colour is an action of its own, so the three calls of the routine give three
    // entries, replayed in the order they were made.
    ASSERT_EQ(handler->getCurrentActions().size(), 3);

    juce::Image img(juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g(img);
        // The iterator hands out the recorded actions one by one and ends with null. Replaying
        // them needs no script call, only the handler of the panel.
        DrawActions::Handler::Iterator it(handler);

        while (auto* a = it.getNextAction())
            a->perform(g);
    }

    // (5, 5) lies in the red square that spans 0 to 9 on both axes. (15, 15) lies outside it and
    // shows the black fill that was drawn first.
    EXPECT_EQ(img.getPixelAt(5, 5), juce::Colour(0xffff0000));
    EXPECT_EQ(img.getPixelAt(15, 15), juce::Colour(0xff000000));

    // The line from (0, 0) to (10, 5) is 10 wide, which is element 2 of the bounds and prints as
    // 10.0 because it is a floating point value. The comparison checks that createPath makes a new
    // object on each call.
    ASSERT_TRUE(compile("const var path = Content.createPath(); path.startNewSubPath(0, 0); path.lineTo(10, 5);"
                        "const var w = path.getBounds(1.0)[2]; const var other = Content.createPath() != path;")
                    .r.wasOk());
    EXPECT_EQ(eval("w"), "10.0");
    EXPECT_EQ(eval("other ? 'two objects' : 'one'"), "two objects");
}

// Each effect is tried without a layer, where it must record nothing, and then inside one, where
// it must join the layer's post actions and not its children. A second part checks how the
// arguments are limited.
TEST(GraphicsObject, LayerEffectsGoIntoTheOpenLayerOnly)
{
    namespace SPDA = ScriptedPostDrawActions;
    using Call = std::function<void(GraphicsObject&)>;

    // A null message marks an effect that does nothing without a layer and reports no error; the
    // check then expects the last error to be unchanged.
    struct Case
    {
        const char* name;
        Call call;
        const char* messageWithoutLayer;
    };

    juce::ReferenceCountedObjectPtr<ScriptingObjects::PathObject> path = new ScriptingObjects::PathObject(nullptr);
    // The 2 by 4 path has the same proportions as the 20 by 40 area used for the mask. Fitting it
    // means a scale of 10 and a move from (10, 10) to the origin, which leaves no margin on either
    // axis.
    path->getPath().addRectangle(10.0f, 10.0f, 2.0f, 4.0f);
    const juce::var area = Array{0, 0, 20, 40};

    const Case cases[] = {
        {"gaussianBlur", [](GraphicsObject& o) { o.gaussianBlur(250); },
         "You need to create a layer for gaussian blur"},
        {"boxBlur", [](GraphicsObject& o) { o.boxBlur(-3); }, "You need to create a layer for box blur"},
        {"desaturate", [](GraphicsObject& o) { o.desaturate(); }, "You need to create a layer for desaturating"},
        {"applyHSL", [](GraphicsObject& o) { o.applyHSL(1, 2, 3); }, "You need to create a layer for applying HSL"},
        {"applyGamma", [](GraphicsObject& o) { o.applyGamma(0.5); }, "You need to create a layer for applying gamma"},
        {"applyGradientMap", [](GraphicsObject& o) { o.applyGradientMap(col(0xff000000), col(0xffffffff)); },
         "You need to create a layer for applyGradientMap"},
        {"applySharpness", [](GraphicsObject& o) { o.applySharpness(-2); },
         "You need to create a layer for applySharpness"},
        {"applySepia", [](GraphicsObject& o) { o.applySepia(); }, "You need to create a layer for applySepia"},
        {"applyVignette", [](GraphicsObject& o) { o.applyVignette(1, 2, 3); }, nullptr},
        {"applyMask", [&](GraphicsObject& o) { o.applyMask(juce::var(path.get()), area, true); },
         "You need to create a layer for applying a mask"},
    };

    for (const auto& c : cases)
    {
        // The last error outlives the call that caused it. Without this reset, the message of the
        // previous case could still be there and hide that the current one reported nothing.
        reportObjectError(nullptr, "none");
        EXPECT_TRUE(record(c.call).isEmpty()) << c.name;
        EXPECT_EQ(getLastObjectError(), c.messageWithoutLayer != nullptr ? c.messageWithoutLayer : "none") << c.name;

        const auto l = record(
            [&](GraphicsObject& o)
            {
                // The layer is left open on purpose: the flush in record closes it, so the list
                // holds exactly this layer.
                o.beginLayer(false);
                c.call(o);
            });
        ASSERT_EQ(l.size(), 1) << c.name;
        auto* layer = actionAt<DrawActions::ActionLayer>(l, 0);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getPostActions().size(), 1) << c.name;
        EXPECT_TRUE(layer->getChildren().isEmpty()) << c.name;
    }

    const auto l = record(
        [&](GraphicsObject& o)
        {
            o.beginLayer(true);
            o.gaussianBlur(250);
            o.boxBlur(-3);
            o.applyMask(juce::var(path.get()), area, true);
            // NaN compares false with everything, so it passes through a limit built from
            // comparisons. It has to be handled separately and ends as 0.
            o.applySharpness(std::numeric_limits<double>::quiet_NaN());
        });
    const auto& effects = actionAt<DrawActions::ActionLayer>(l, 0)->getPostActions();
    ASSERT_EQ(effects.size(), 4);
    // The amounts are limited when they are recorded: 250 comes down to 100 and -3 goes up to 0.
    EXPECT_EQ(dynamic_cast<SPDA::guassianBlur*>(effects[0].get())->amount, 100);
    EXPECT_EQ(dynamic_cast<SPDA::boxBlur*>(effects[1].get())->amount, 0);

    auto* mask = dynamic_cast<SPDA::applyMask*>(effects[2].get());
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->invert);
    EXPECT_TRUE(mask->needsStackData());
    EXPECT_EQ(mask->path.getBounds(), juce::Rectangle<float>(0.0f, 0.0f, 20.0f, 40.0f)) << "fitted exactly";
    EXPECT_EQ(dynamic_cast<SPDA::applySharpness*>(effects[3].get())->delta, 0);
}

TEST(GraphicsObject, AMaskNeedsAPathObject)
{
    // The layer is open in each round, so the complaint about a missing layer cannot stand in for
    // the one about the path.
    for (const auto& v : {juce::var(), juce::var(3), juce::var(new juce::DynamicObject())})
    {
        reportObjectError(nullptr, "none");
        const auto l = record(
            [&](GraphicsObject& o)
            {
                o.beginLayer(false);
                o.applyMask(v, Array{0, 0, 10, 10}, false);
            });
        EXPECT_TRUE(actionAt<DrawActions::ActionLayer>(l, 0)->getPostActions().isEmpty());
        EXPECT_EQ(getLastObjectError(), "No valid path object supplied");
    }
}

// Noise is configured by a floating point number or by an object with optional properties. The
// area comes from the object if it has one, otherwise from the panel, and with neither there is
// nothing to record.
TEST_F(PanelDrawingTest, NoiseTakesItsAreaFromThePanelOrTheObject)
{
    ASSERT_TRUE(compile("const var P = Content.addPanel('P', 0, 0);").r.wasOk());
    eval("P.set('width', 40)");
    eval("P.set('height', 20)");

    // Builds a script object from name and value pairs. The returned var owns it, so the cases can
    // hold and copy it without further care.
    auto obj = [](std::initializer_list<std::pair<const char*, juce::var>> props)
    {
        auto* o = new juce::DynamicObject();
        for (const auto& p : props)
            o->setProperty(p.first, p.second);
        return juce::var(o);
    };

    // The fields for alpha, scale, area and monochrome are compared only when recorded is true;
    // rows that record nothing fill them with placeholders.
    struct Case
    {
        const char* name;
        juce::var amount;
        bool recorded;
        float alpha, scale;
        juce::Rectangle<int> area;
        bool monochrome;
        const char* message;
    };

    // Alpha is limited to 0 to 1, so 3 gives 1 and -1 gives 0. A scale factor of 5 comes down to 2
    // and 0.01 goes up to 0.125, while -1 selects the display scale. NaN falls back to alpha 0 and
    // scale 1. The bare number must be a double: the integer 1 is ignored without a message.
    const Case cases[] = {
        {"a double over the panel", 0.2, true, 0.2f, 1.0f, {0, 0, 40, 20}, false, "none"},
        {"a double is limited", 3.5, true, 1.0f, 1.0f, {0, 0, 40, 20}, false, "none"},
        {"an integer records nothing", 1, false, 0, 0, {}, false, "none"},
        {"a text records nothing", "0.5", false, 0, 0, {}, false, "none"},
        {"limits of the object",
         obj({{"alpha", 3}, {"scaleFactor", 5}}),
         true,
         1.0f,
         2.0f,
         {0, 0, 40, 20},
         false,
         "none"},
        {"a small scale",
         obj({{"alpha", 0.5}, {"scaleFactor", 0.01}, {"monochromatic", true}}),
         true,
         0.5f,
         0.125f,
         {0, 0, 40, 20},
         true,
         "none"},
        {"the display scale",
         obj({{"alpha", -1}, {"scaleFactor", -1}}),
         true,
         0.0f,
         1.5f,
         {0, 0, 40, 20},
         false,
         "none"},
        {"an own area",
         obj({{"alpha", 0.1}, {"area", Array{5, 6, 7, 8}}}),
         true,
         0.1f,
         1.0f,
         {5, 6, 7, 8},
         false,
         "none"},
        {"an empty area", obj({{"area", Array{5, 6, 0, 8}}}), false, 0, 0, {}, false, "Invalid area for noise map"},
        {"NaN values",
         obj({{"alpha", std::nan("")}, {"scaleFactor", std::nan("")}}),
         true,
         0.0f,
         1.0f,
         {0, 0, 40, 20},
         false,
         "none"},
    };

    for (const auto& c : cases)
    {
        reportObjectError(nullptr, "none");
        juce::ReferenceCountedObjectPtr<GraphicsObject> g = new GraphicsObject(nullptr, panel());
        // The bounds are 60 by 30 and the panel is 40 by 20, so an area taken from the wrong
        // source would show. The factor 1.5 is what a scaleFactor of -1 should resolve to.
        g->getDrawHandler().setGlobalBounds({0, 0, 60, 30}, {0, 0, 60, 30}, 1.5f);
        const auto l = record([&](GraphicsObject& o) { o.addNoise(c.amount); }, g.get());
        EXPECT_EQ(getLastObjectError(), c.message) << c.name;
        ASSERT_EQ(l.size(), c.recorded ? 1 : 0) << c.name;

        // The remaining checks read the recorded action, which these rows do not have.
        if (!c.recorded)
            continue;

        auto* n = actionAt<ScriptedPostDrawActions::addNoise>(l, 0);
        ASSERT_NE(n, nullptr) << c.name;
        EXPECT_FLOAT_EQ(n->alpha, c.alpha) << c.name;
        EXPECT_FLOAT_EQ(n->scale, c.scale) << c.name;
        EXPECT_EQ(n->area, c.area) << c.name;
        EXPECT_EQ(n->monochrome, c.monochrome) << c.name;
    }

    // without a panel there is no default area
    reportObjectError(nullptr, "none");
    EXPECT_TRUE(record([](GraphicsObject& o) { o.addNoise(0.2); }).isEmpty());
    EXPECT_EQ(getLastObjectError(), "No valid area for noise map specified");
    // A panel without width offers no usable default area, so the result is the same as with no
    // panel at all.
    eval("P.set('width', 0)");
    juce::ReferenceCountedObjectPtr<GraphicsObject> g = new GraphicsObject(nullptr, panel());
    EXPECT_TRUE(record([](GraphicsObject& o) { o.addNoise(0.2); }, g.get()).isEmpty());
}

// Follows one noise action through its life: it fills its area, repeats the same pixels on a
// second draw, and draws nothing once the handler it was made for has been destroyed.
TEST(GraphicsObject, NoiseDrawsTheSharedMapUntilItsHandlerIsGone)
{
    juce::ReferenceCountedObjectPtr<GraphicsObject> g = new GraphicsObject(nullptr, nullptr);
    auto* o = new juce::DynamicObject();
    o->setProperty("alpha", 1.0);
    o->setProperty("monochromatic", true);
    o->setProperty("area", Array{2, 2, 6, 4});
    // The graphics object is passed in and kept by the test, because the action needs its handler
    // while drawing and a temporary object would already be gone.
    const auto l = record([&](GraphicsObject& go) { go.addNoise(juce::var(o)); }, g.get());
    ASSERT_EQ(l.size(), 1);
    EXPECT_TRUE(l[0]->getActionId().matches(dispatch::HashedCharPtr("addNoise")));

    // Replays the one recorded action into a new, transparent image, so two results can differ
    // only through the noise itself.
    auto draw = [&]()
    {
        juce::Image img(juce::Image::ARGB, 10, 8, true);
        juce::Graphics gr(img);
        l[0]->perform(gr);
        return img;
    };

    auto img = draw();
    int grey = 0;

    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
        {
            const auto p = img.getPixelAt(x, y);
            const bool inside = juce::Rectangle<int>(2, 2, 6, 4).contains(x, y);
            EXPECT_EQ(p.getAlpha(), inside ? 255 : 0) << x << ", " << y;
            // The bool counts as 0 or 1, so grey ends as the number of pixels inside the area with
            // equal channels: 6 * 4 = 24 if all of them match.
            grey += inside && p.getRed() == p.getGreen() && p.getGreen() == p.getBlue();
        }

    EXPECT_EQ(grey, 24) << "monochrome noise is grey";
    EXPECT_EQ(draw().getPixelAt(3, 3), img.getPixelAt(3, 3)) << "the map is made once";

    // Drops the last reference to the graphics object and with it the handler, while the list
    // still keeps the action alive. The action has to notice this and leave the image transparent.
    g = nullptr;
    EXPECT_EQ(draw().getPixelAt(3, 3).getAlpha(), 0);
}

// Markdown is measured by setTextBounds, which returns the height of the laid out text, and its
// image links are answered by the entries a script passes to setImageProvider.
TEST_F(PanelDrawingTest, MarkdownRenderersMeasureAndShowScriptImages)
{
    const auto r =
        compile("const var P = Content.addPanel('P', 0, 0);"
                "const var md = Content.createMarkdownRenderer();"
                "const var square = Content.createPath();"
                "square.startNewSubPath(0, 0); square.lineTo(1, 0); square.lineTo(1, 1); square.lineTo(0, 1);"
                "square.closeSubPath();"
                "md.setText('# Title\\n\\nSome words to lay out.');"
                "const var wide = md.setTextBounds([0, 0, 300, 0]);"
                "const var narrow = md.setTextBounds([0, 0, 60, 100]);"
                "const var broken = md.setTextBounds('not an area');"
                "P.setPaintRoutine(function(g) { g.drawMarkdownText(md); });");
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();

    // a narrower area wraps into more lines; an unreadable one measures at width 0
    EXPECT_GT(eval("wide").getFloatValue(), 0.0f);
    EXPECT_GT(eval("narrow").getFloatValue(), eval("wide").getFloatValue());
    EXPECT_EQ(eval("typeof broken"), "number");

    // Sets the size, runs the paint routine again and replays what it recorded, so each call shows
    // the current state of the renderer. The canvas matches the panel at 200 by 200.
    auto paint = [&]()
    {
        eval("P.set('width', 200)");
        eval("P.set('height', 200)");
        eval("P.repaint()");
        juce::Image img(juce::Image::ARGB, 200, 200, true);
        juce::Graphics g(img);
        DrawActions::Handler::Iterator it(panel()->getDrawHandler());

        while (auto* a = it.getNextAction())
            a->perform(g);

        return img;
    };

    // Counts exact matches only, so pixels blended at the edge of the shape are left out.
    auto countRed = [](const juce::Image& img)
    {
        int n = 0;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                n += img.getPixelAt(x, y) == juce::Colour(0xffff0000);
        return n;
    };

    // an image line answered by a path entry shows the filled square, also after a new text
    eval("md.setImageProvider([{'URL': '/pic', 'Type': 'Path', 'Data': square, 'Colour': 0xFFFF0000},"
         " {'URL': '/other', 'Reference': '{PROJECT_FOLDER}missing.png'}])");
    eval("md.setText('![pic](/pic)')");
    eval("md.setTextBounds([0, 0, 100, 200])");
    // A square of 32 by 32 would already have 1024 red pixels. The limit asks for a clearly filled
    // shape without fixing the exact size that the layout gives it.
    EXPECT_GT(countRed(paint()), 1000);

    // a second provider replaces the first; unmatched or unloaded links show no square
    eval("md.setImageProvider([{'URL': '/pic', 'Reference': '{PROJECT_FOLDER}missing.png'}])");
    // The text is not set again, so the new provider has to take effect on the text that is
    // already there.
    EXPECT_EQ(countRed(paint()), 0);

    // an entry without "URL" has an empty link: it answers no image, not even one without a link
    eval("md.setImageProvider([{'Type': 'Path', 'Data': square, 'Colour': 0xFFFF0000}])");
    eval("md.setText('![pic]()')");
    EXPECT_EQ(countRed(paint()), 0);
}

// The style is read at three points of one script: untouched, after two keys were set, and after a
// value that is not an object.
TEST_F(PanelDrawingTest, MarkdownStyleDataRoundTripsAndRestyles)
{
    const auto r = compile("const var md = Content.createMarkdownRenderer();"
                           "md.setText('Some words');"
                           "const var before = md.getStyleData();"
                           "md.setStyleData({'textColour': 0xFF00FF00, 'FontSize': 30});"
                           "const var after = md.getStyleData();"
                           "md.setStyleData('not an object');"
                           "const var reset = md.getStyleData();");
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();

    // Colours come back to the script as decimal numbers: 4281545523 is 0xFF333333, and 4278255360
    // below is the 0xFF00FF00 that was set.
    EXPECT_EQ(eval("before.bgColour"), "4281545523");
    EXPECT_EQ(eval("after.textColour"), "4278255360");
    EXPECT_EQ(eval("after.FontSize").getFloatValue(), 30.0f);
    EXPECT_EQ(eval("after.headlineColour"), eval("before.headlineColour")) << "absent keys keep the defaults";
    EXPECT_EQ(eval("reset.textColour"), eval("before.textColour"))
        << "a value that is no object gives the default style";
}

// Uses the image provider directly, without a renderer, to pin down how a link is matched to an
// entry and how large the returned image is.
TEST(GraphicsObject, ScriptImageEntriesAnswerOnlyTheirOwnLinks)
{
    using Provider = ScriptingObjects::MarkdownObject::ScriptedImageProvider;
    Provider::Entry path;
    path.url = "/Icons/Star";
    path.isPath = true;
    path.path.addTriangle(0.0f, 10.0f, 5.0f, 0.0f, 10.0f, 10.0f);
    path.colour = juce::Colours::blue;

    // This entry has neither an image nor a path, like a reference that could not be loaded. It
    // has the same link as the path entry apart from upper and lower case.
    Provider::Entry unloaded;
    unloaded.url = "/icons/star";

    Provider::Entry picture;
    picture.url = "/pictures/wide";
    picture.image = juce::Image(juce::Image::ARGB, 200, 100, true);

    // The unloaded entry comes first on purpose: the search must go on past a match that has
    // nothing to show.
    Provider p(nullptr, {unloaded, path, picture});
    EXPECT_EQ(p.getId(), juce::Identifier("ScriptedImageProvider"));
    EXPECT_GT(p.getPriority(), MarkdownParser::ImageProvider(nullptr).getPriority()) << "asked before the placeholder";

    struct Case
    {
        const char* link;
        float width;
        int expectedWidth; // 0: no image
    };

    // The path answers with a square image as wide as requested, but at least 10: a width of 8
    // gives 10. Widths of 0, NaN or 1.0e9 give no image. A size in the link is applied to the
    // requested width, so 50% of 40 gives 20.
    const Case cases[] = {
        {"/icons/star", 24.0f, 24}, // the unloaded entry is skipped, the path answers in link form
        {"Icons/Star", 8.0f, 10},   // at least 10 a side        {"/icons/moon", 24.0f, 0},
        {"/icons/star", 0.0f, 0},       {"/icons/star", std::nanf(""), 0},
        {"/icons/star", 1.0e9f, 0},     {"/icons/star#any-anchor", 24.0f, 24}, // anchors do not count
        {"/icons/star:50%", 40.0f, 20},                                        // the size text narrows the width
    };

    for (const auto& c : cases)
    {
        const auto img = p.getImage(MarkdownLink({}, c.link), c.width);
        EXPECT_EQ(img.getWidth(), c.expectedWidth) << c.link << " " << c.width;

        if (c.expectedWidth > 0)
        {
            EXPECT_EQ(img.getHeight(), c.expectedWidth);
            // The triangle has its tip at the top and its base at the bottom. The middle of the
            // second last row is therefore inside it, and the top left corner stays transparent.
            EXPECT_EQ(img.getPixelAt(c.expectedWidth / 2, c.expectedWidth - 2), juce::Colour(juce::Colours::blue));
            EXPECT_EQ(img.getPixelAt(0, 0).getAlpha(), 0);
        }
    }

    // a loaded picture is scaled down to the width, never up
    EXPECT_EQ(p.getImage(MarkdownLink({}, "/pictures/wide"), 50.0f).getBounds(), juce::Rectangle<int>(0, 0, 50, 25));
    EXPECT_EQ(p.getImage(MarkdownLink({}, "/pictures/wide"), 600.0f).getWidth(), 200);
    EXPECT_EQ(p.getImage(MarkdownLink({}, "/pictures/wide:100px"), 600.0f).getWidth(), 100);

    // The caller owns the raw pointer that clone returns. The copy has to bring the entries along,
    // or it could not answer the link.
    std::unique_ptr<MarkdownParser::ImageProvider> copy(p.clone(nullptr));
    EXPECT_EQ(copy->getImage(MarkdownLink({}, "/icons/star"), 16.0f).getWidth(), 16);
}

/** The compressed text form of a text, as scripts pass SVG documents. */
juce::String compressedForm(const juce::String& text)
{
    const auto frame = ScriptingObjects::ScriptShader::compressText(text);
    return MemoryBlockText::encode(frame.getData(), frame.getSize());
}

// Creating an SVG object does not build its drawing; that happens later on the message loop. One
// valid document is set against three that must end without a drawing: uncompressed text, extreme
// nesting and a reference cycle.
TEST_F(PanelDrawingTest, SvgObjectsDrawAfterTheMessageLoopBuiltThem)
{
    const juce::String svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                             "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#0000ff\"/></svg>";
    juce::String deep;

    // Together with the outer svg element this is a nesting of 2001 levels, which code that
    // recurses once per level would follow all the way down.
    for (int i = 0; i < 2000; ++i)
        deep << "<g>";

    // The two elements refer to each other, so resolving the references without a guard would
    // never end.
    const juce::String loop = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
                              "<use id=\"a\" xlink:href=\"#b\"/><use id=\"b\" xlink:href=\"#a\"/></svg>";

    // The documents are pasted into single-quoted script texts, so the quotes they contain are
    // escaped before they go in.
    const auto r = compile("const var P = Content.addPanel('P', 0, 0);"
                           "const var svg = Content.createSVG('" +
                           compressedForm(svg) +
                           "');"
                           "const var plain = Content.createSVG('" +
                           svg.replace("\"", "\\\"") +
                           "');"
                           "const var deep = Content.createSVG('" +
                           compressedForm("<svg>" + deep) +
                           "');"
                           "const var loop = Content.createSVG('" +
                           compressedForm(loop).replace("'", "\\'") +
                           "');"
                           "P.setPaintRoutine(function(g) { g.drawSVG(svg, [10, 0, 20, 20], 1.0);"
                           " g.drawSVG(plain, [0, 0, 10, 10], 1.0); g.drawSVG(deep, [0, 0, 10, 10], 1.0);"
                           " g.drawSVG(loop, [0, 0, 10, 10], 1.0); g.drawSVG(P, [0, 0, 40, 20], 1.0); });");
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();

    auto paint = [&]()
    {
        eval("P.set('width', 40)");
        eval("P.set('height', 20)");
        eval("P.repaint()");
        juce::Image img(juce::Image::ARGB, 40, 20, true);
        juce::Graphics g(img);
        DrawActions::Handler::Iterator it(panel()->getDrawHandler());

        while (auto* a = it.getNextAction())
            a->perform(g);

        return img;
    };

    // Compiling only registers the paint routine; nothing is recorded until the first repaint.
    EXPECT_EQ(panel()->getDrawHandler()->getCurrentActions().size(), 0);
    EXPECT_EQ(paint().getPixelAt(20, 10).getAlpha(), 0) << "not built before the message loop ran";
    // The routine makes five calls and the last one passes the panel itself. The other four are
    // recorded even though none of them has a drawing yet, since an action can find its drawing
    // later.
    EXPECT_EQ(panel()->getDrawHandler()->getCurrentActions().size(), 4) << "anything else records nothing";

    // Gives the message loop time to build the drawing. The same paint then shows blue at (20,
    // 10), the centre of the area that starts at x 10 and is 20 wide and high.
    runMessageLoop(20);
    const auto img = paint();
    EXPECT_EQ(img.getPixelAt(20, 10), juce::Colour(0xff0000ff));
    EXPECT_EQ(img.getPixelAt(5, 10).getAlpha(), 0) << "plain, too deep and cyclic documents never draw";

    for (const char* name : {"plain", "deep", "loop"})
    {
        // The expression is evaluated on the engine directly, so the script lock is taken by hand.
        // It is held until the end of the round because the object is still used after the lookup.
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        auto* o = dynamic_cast<ScriptingObjects::SVGObject*>(
            processor->getScriptEngine()->evaluateExpression(name).getObject());
        ASSERT_NE(o, nullptr);
        EXPECT_FALSE(o->hasDrawable()) << name;
    }

    ASSERT_TRUE(compile("const var md = Content.createMarkdownRenderer();"
                        "var numKeys = 0; for (k in md.getStyleData()) numKeys++;")
                    .r.wasOk());
    // Fixes the number of style keys a script can see, so adding or removing one has to be matched
    // here.
    EXPECT_EQ(eval("numKeys"), "14");
}

/** The image of a handler's actions replayed at scale 1. */
juce::Image replayInto(GraphicsObject& g, int w, int h)
{
    g.getDrawHandler().flush();
    juce::Image img(juce::Image::ARGB, w, h, true);
    juce::Graphics ig(img);
    DrawActions::Handler::Iterator it(&g.getDrawHandler());
    juce::Component c;
    c.setBounds(0, 0, w, h);
    it.render(ig, &c);
    return img;
}

// Compares row by row because rows may be padded beyond their visible width. Both images must have
// the same size and four bytes per pixel, as the ranges are taken from the first one alone.
bool sameBytes(const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < da.height; ++y)
        if (std::memcmp(da.getLinePointer(y), db.getLinePointer(y), static_cast<size_t>(da.width * 4)) != 0)
            return false;

    return true;
}

TEST(GraphicsObject, LayerEffectsReplayByPixel)
{
    using Draw = std::function<void(GraphicsObject&)>;

    // Gives each drawing its own graphics object and a 24 by 16 image, so no state carries over
    // between the pictures that are compared.
    auto image = [](const Draw& calls)
    {
        juce::ReferenceCountedObjectPtr<GraphicsObject> g = new GraphicsObject(nullptr, nullptr);
        calls(*g);
        return replayInto(*g, 24, 16);
    };

    // Returns the drawing calls as a function. The flag is captured by value because the returned
    // function outlives this call.
    const auto blurred = [](bool box)
    {
        return [box](GraphicsObject& g)
        {
            g.beginLayer(false);
            g.setColour(col(0xffffffff));
            g.fillRect(Array{6, 4, 8, 8});

            if (box)
                g.boxBlur(5);
            else
                g.gaussianBlur(5);

            g.endLayer();
        };
    };

    const auto box = image(blurred(true));
    // With the same amount, both blur calls have to give identical bytes, not just similar
    // pictures.
    EXPECT_TRUE(sameBytes(box, image(blurred(false))));
    // The rectangle starts at x 6, so pixel 5 in a row that crosses it is covered only if the blur
    // spreads outwards.
    EXPECT_GT(box.getPixelAt(5, 8).getAlpha(), 0) << "blurred beyond the rectangle";

    const auto grey = image(
        [](GraphicsObject& g)
        {
            g.beginLayer(false);
            g.fillAll(col(0xffff0001));
            g.desaturate();
            g.endLayer();
        });
    EXPECT_EQ(grey.getPixelAt(3, 3).getARGB(), 0xff555555u) << "85 is 255 / 3 + 0 / 3 + 1 / 3";

    // The red is drawn before the layer opens and the layer draws nothing itself, so grey can only
    // come from the effect reaching the content below. Again 255 / 3 gives 85, which is 0x55.
    const auto earlier = image(
        [](GraphicsObject& g)
        {
            g.fillAll(col(0xffff0000));
            g.beginLayer(true);
            g.desaturate();
            g.endLayer();
        });
    EXPECT_EQ(earlier.getPixelAt(3, 3).getARGB(), 0xff555555u) << "a layer on the parent greys earlier content";

    // a panel-like paint with a blurred, desaturated layer and noise, to be looked at
    juce::ReferenceCountedObjectPtr<GraphicsObject> panel = new GraphicsObject(nullptr, nullptr);
    panel->fillAll(col(0xff202020));
    panel->setColour(col(0xffc04040));
    panel->fillRect(Array{10, 10, 80, 60});
    // Only the ellipse is drawn inside this layer, so the blur and the loss of colour leave the
    // background and the red rectangle alone.
    panel->beginLayer(false);
    panel->setColour(col(0xff40a0e0));
    panel->fillEllipse(Array{110, 10, 80, 80});
    panel->gaussianBlur(8);
    panel->desaturate();
    panel->endLayer();
    auto* noise = new juce::DynamicObject();
    noise->setProperty("alpha", 0.15);
    noise->setProperty("monochromatic", true);
    noise->setProperty("area", Array{0, 0, 200, 100});
    // Comes after endLayer, so the noise lies over the whole picture and is not blurred or greyed
    // with the ellipse.
    panel->addNoise(juce::var(noise));
    const auto picture = replayInto(*panel, 200, 100);
    writePicture(picture, "graphics_layer_effects.png");
    // (150, 50) is the centre of the ellipse, which starts at (110, 10) and is 80 wide and high.
    // Its colour has red 64 and blue 224, a gap of 160, so the tolerance of 40 holds only if the
    // colour was removed.
    const auto shade = picture.getPixelAt(150, 50);
    EXPECT_NEAR(shade.getRed(), shade.getBlue(), 40) << "the blurred ellipse is grey under the noise";
}

TEST(GraphicsObject, SameSizedMonochromeNoiseSharesOneMap)
{
    // the shared maps live as long as some handler does
    const DrawActions::Handler keeper;
    // Other tests may have left maps in the shared store, so the result is compared with this
    // count and not with a fixed number.
    const auto before = keeper.getNumNoiseMaps();

    // Each round creates and destroys its own graphics object, so the second one can share the map
    // only if it belongs to no single handler.
    for (int i = 0; i < 2; ++i)
    {
        juce::ReferenceCountedObjectPtr<GraphicsObject> g = new GraphicsObject(nullptr, nullptr);
        g->getDrawHandler().addDrawAction(
            new ScriptedPostDrawActions::addNoise(&g->getDrawHandler(), 0.5f, {0, 0, 37, 29}, 1.0f, true));
        replayInto(*g, 40, 30);
    }

    // Two draws of the same size may add one map, not two. The store is capped, so when it was
    // already full the count stays at the maximum.
    EXPECT_EQ(keeper.getNumNoiseMaps(), juce::jmin(before + 1, DrawActions::Handler::maxNoiseMaps));
}

TEST_F(PanelDrawingTest, FftSpectraDrawTheObjectsImageTurnedUpright)
{
    ASSERT_TRUE(compile("const var fft = Engine.createFFT();").r.wasOk());
    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptFFT> fft;

    {
        // The script lock covers only the lookup. The counted pointer outside this scope keeps the
        // object alive after the lock is released.
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        fft = dynamic_cast<ScriptingObjects::ScriptFFT*>(
            processor->getScriptEngine()->evaluateExpression("fft").getObject());
    }

    ASSERT_NE(fft, nullptr);
    juce::ReferenceCountedObjectPtr<GraphicsObject> g = new GraphicsObject(nullptr, nullptr);
    // A text is no FFT object and records nothing, which is why the list below holds one action
    // after two calls.
    g->drawFFTSpectrum(juce::var("no fft"), Array{0, 0, 10, 10});
    g->drawFFTSpectrum(juce::var(fft.get()), Array{0.5, 0, 20, 10});
    g->getDrawHandler().flush();
    const auto l = g->getDrawHandler().getCurrentActions();
    ASSERT_EQ(l.size(), 1);
    auto* a = actionAt<SDA::drawFFTSpectrum>(l, 0);
    // Comparing two JUCE images tests whether they refer to the same pixel data, not whether they
    // look alike.
    EXPECT_EQ(a->image, fft->getSpectrumImage(0)) << "shared, not copied";

    // a spectrum image: time along x, frequency along y; the top row red
    juce::Image spectrum(juce::Image::ARGB, 8, 4, true);
    {
        juce::Graphics sg(spectrum);
        sg.fillAll(juce::Colours::blue);
        sg.setColour(juce::Colours::red);
        sg.fillRect(0, 0, 8, 1);
    }

    // Built directly, so the drawing can be checked with a known image and no analysis. The 8 by 4
    // source has four rows, which turn into four columns of 40 / 4 = 10 pixels: red from x 0 to 9
    // and blue from there on.
    SDA::drawFFTSpectrum turned(spectrum, {0.0f, 0.0f, 40.0f, 40.0f}, 0);
    juce::Image img(juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics ig(img);
        turned.perform(ig);
    }

    // turned by 270 degrees: the top row becomes the left column
    EXPECT_EQ(img.getPixelAt(1, 20), juce::Colour(juce::Colours::red));
    // x 38 is close to the right edge, where the bottom row of the source ends up. Turned the
    // other way, red and blue would swap sides.
    EXPECT_EQ(img.getPixelAt(38, 20), juce::Colour(juce::Colours::blue));
}

} // namespace
} // namespace runa
