// The scripted look's hooks of the filter graph, the equaliser handles,
// ring-buffer displays, the matrix peak meter and the wavetable waterfall.

#include "tests/scripting/modules/ScriptModuleFixture.h"

#include "frontend/LockHelpers.h"
#include "modules/effects/CurveEq.h"
#include "modules/effects/EffectProcessorChain.h"
#include "scripting/graphics/ScriptedLookAndFeelLaf.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/ui/floating_tiles/ProbeBoundPanel.h"
#include "tests/ui/laf/LookPictures.h"
#include "ui/floating_tiles/FloatingTile.h"

#include <cmath>
#include <vector>

namespace runa
{
namespace
{

using SLAF = ScriptingObjects::ScriptedLookAndFeel;

// SetUp registers a script function under each of these names, and the case table further down
// goes through the same ten. A hook left out here would draw its default and leave nothing in
// "seen".
const char* const hookNames[] = {"drawFilterBackground", "drawFilterPath",         "drawFilterGridLines",
                                 "drawFilterDragHandle", "drawAnalyserBackground", "drawAnalyserPath",
                                 "drawAnalyserGrid",     "drawMatrixPeakMeter",    "drawWavetableBackground",
                                 "drawWavetablePath"};

/** An oscilloscope without a buffer: only its look draws. */
struct Scope : public juce::Component, public OscilloscopeBase
{
    // Nothing feeds this scope, so there is nothing to refresh; the override just makes the type
    // usable.
    void refresh() override {}
};

/** The drawings of every display interface as they are by default. */
struct DefaultLooks : public FilterGraph::LookAndFeelMethods,
                      public FilterDragOverlay::LookAndFeelMethods,
                      public RingBufferComponentBase::LookAndFeelMethods,
                      public MatrixPeakMeter::LookAndFeelMethods,
                      public WaterfallComponent::LookAndFeelMethods
{
};

/** The five interfaces of one look, so a case can draw with either. */
struct Looks
{
    // Accepts anything that implements the five interfaces, so the default drawings and a script
    // look go through the same calls. Only references are kept, so the look has to outlive this
    // object.
    template <class T>
    explicit Looks(T& l) : filter(l), handle(l), ring(l), meter(l), waterfall(l)
    {
    }

    FilterGraph::LookAndFeelMethods& filter;
    FilterDragOverlay::LookAndFeelMethods& handle;
    RingBufferComponentBase::LookAndFeelMethods& ring;
    MatrixPeakMeter::LookAndFeelMethods& meter;
    WaterfallComponent::LookAndFeelMethods& waterfall;
};

/** numTables tables of 256 samples, from a sine to a saw. */
WavetableSound::Ptr sineToSaw(int numTables)
{
    // The tables lie one after another in a single block of floats, 256 for each table.
    std::vector<float> data;

    for (int t = 0; t < numTables; ++t)
        for (int i = 0; i < 256; ++i)
        {
            const float phase = static_cast<float>(i) / 256.0f;
            // Runs from 0 for the first table to 1 for the last. The jmax avoids a division by
            // zero with a single table, which then is a pure sine.
            const float morph = static_cast<float>(t) / static_cast<float>(juce::jmax(1, numTables - 1));
            // Fades from the sine to a ramp that rises from -1 to just under 1. With 8 tables,
            // table 0 is all sine and table 7 all ramp.
            data.push_back((1.0f - morph) * std::sin(juce::MathConstants<float>::twoPi * phase) +
                           morph * (2.0f * phase - 1.0f));
        }

    juce::ValueTree c("wavetable");
    // The memory block copies the bytes, so the vector may go at the end of the function. Eight
    // tables make 8 * 256 * 4 = 8192 bytes.
    c.setProperty("data", juce::MemoryBlock(data.data(), data.size() * sizeof(float)), nullptr);
    c.setProperty("amount", numTables, nullptr);
    return new WavetableSound(c);
}

juce::Path box()
{
    juce::Path p;
    // Position and size are four different numbers, so a mixed-up component of a reported path
    // area shows in the cases, as in "10.0,20.0,60.0,30.0".
    p.addRectangle(10.0f, 20.0f, 60.0f, 30.0f);
    return p;
}

/** A script look ("laf") whose every display hook stores its object under
    its name in "seen" and fills green, and one without functions ("bare"). */
class ScriptedDisplayLookTest : public test::ScriptModuleTest
{
protected:
    void SetUp() override
    {
        juce::String code = "const var laf = Content.createLocalLookAndFeel();"
                            "const var bare = Content.createLocalLookAndFeel();"
                            "var seen = {}; var o;";

        // Each generated function keeps its argument object for later inspection and fills the
        // whole target green, which makes a script drawing easy to tell from a default one.
        for (const auto* name : hookNames)
            code << "laf.registerFunction('" << name << "', function(g, obj) { seen." << name
                 << " = obj; g.fillAll(0xFF00FF00); });";

        const auto r = compile(code);
        ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();

        scripted = std::make_unique<SLAF::LocalLaf>(dynamic_cast<SLAF*>(value("laf").getObject()));
        bare = std::make_unique<SLAF::LocalLaf>(dynamic_cast<SLAF*>(value("bare").getObject()));
        // A failed cast above would leave a look without its script object, so that is ruled out
        // here before any test draws.
        ASSERT_NE(scripted->getScriptedLookAndFeel(), nullptr);
        ASSERT_NE(bare->getScriptedLookAndFeel(), nullptr);
    }

    // Evaluates under the script lock. The tests also use it for its side effects, such as
    // resetting "seen" or registering further functions.
    juce::var value(const juce::String& expression)
    {
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        return processor->getScriptEngine()->evaluateExpression(expression);
    }

    /** The object the hook handed over last, or null. */
    juce::DynamicObject* seen(const juce::String& name) { return value("seen." + name).getDynamicObject(); }

    // Properties keep the order in which they were added, so the joined string checks the order of
    // the keys as well as their names. A null object gives no keys.
    static juce::String keysOf(juce::DynamicObject* obj)
    {
        juce::StringArray keys;

        if (obj != nullptr)
            for (const auto& p : obj->getProperties())
                keys.add(p.name.toString());

        return keys.joinIntoString(",");
    }

    CurveEq* addEq()
    {
        auto* eq = new CurveEq(&mc, "EQ");
        // From here on the equaliser belongs to the effect chain; the tests use the returned
        // pointer but never delete it.
        mc.getChain().getEffectChain()->getHandler()->add(eq, nullptr);
        // Gives the equaliser a sample rate and block size before any filter curve or spectrum is
        // asked for.
        eq->prepareToPlay(44100.0, 512);
        return eq;
    }

    // Members of the fixture, so they outlive the components a test creates in its body.
    std::unique_ptr<SLAF::LocalLaf> scripted, bare;
};

// Draws every hook three times: with the script look, with the plain default methods and with a
// script look that has no functions. The first must deliver the exact keys and values, and the
// last two must look the same.
TEST_F(ScriptedDisplayLookTest, EachHookHandsItsKeysInOrderOrDrawsTheDefault)
{
    auto* eq = addEq();
    eq->addFilterBand(1000.0, 1.0);
    FilterDragOverlay overlay(eq, true);
    overlay.setComponentID("eqOverlay");
    overlay.setSize(200, 100);
    overlay.setColour(FilterDragOverlay::textColour, juce::Colours::white);
    // The overlay gets its line colour under the id of the filter graph. It comes back as
    // itemColour1 of the drag handle: 0xff102030 is 4279246896.
    overlay.setColour(FilterGraph::lineColour, juce::Colour(0xff102030));

    FilterGraph graph(1, FilterGraph::Filled);
    graph.setComponentID("graph");
    graph.setSize(200, 100);
    graph.setColour(FilterGraph::gridColour, juce::Colour(0x80ffffff));
    // With the colour removed, the script must receive 0 for it, which the drawFilterPath case
    // reads as o.textColour.
    graph.removeColour(FilterGraph::textColour);

    Scope scope;
    scope.setComponentID("scope");
    scope.setSize(200, 100);
    scope.setColour(RingBufferComponentBase::bgColour, juce::Colour(0xff203040));
    scope.setColour(RingBufferComponentBase::fillColour, juce::Colours::white);

    juce::Component meter;
    meter.setComponentID("meter");
    meter.setSize(200, 100);

    // Gives the ids 0 to 3 different colours, so the expected numbers show which id went where.
    // The bgColour 4282409088 is 0xff406080 from id 0, and the itemColour 4286619840 is 0xff80a0c0
    // from id 2.
    for (int id = 0; id < 4; ++id)
        meter.setColour(id, juce::Colour(0xff000000 | (juce::uint32)(0x406080 + id * 0x202020)));

    WaterfallComponent waterfall(&mc, nullptr);
    waterfall.setComponentID("waterfall");
    waterfall.setSize(200, 100);
    waterfall.setColour(WaterfallComponent::backgroundColour, juce::Colour(0xff111111));
    waterfall.setColour(WaterfallComponent::lineColour, juce::Colours::orange);

    // The values differ from one another, so a swapped field would show in the handed object.
    FilterDragOverlay::DragData drag;
    drag.selected = true;
    drag.enabled = true;
    drag.frequency = 440.0f;
    drag.Q = 2.0f;
    drag.gain = -3.0f;
    drag.type = "Peak";

    const float peaks[] = {0.5f, 0.25f}, maxPeaks[] = {0.9f, 0.8f};
    const auto p = box();

    struct Case
    {
        const char* name;
        // Takes the bundle of interfaces instead of one look, so the same call can be rendered
        // with the script, the default and the bare look.
        std::function<void(juce::Graphics&, const Looks&)> draw;
        const char* keys;
        const char* check; // an expression of the handed object "o", and what it gives
        const char* expected;
    };

    // Colours are handed over as unsigned ARGB numbers, so 0x80ffffff reads as 2164260863. In the
    // expected strings, coordinates print with a decimal point, while counts and flags print as
    // whole numbers, with true as 1 and false as 0.
    const Case cases[] = {
        {"drawFilterBackground", [&](juce::Graphics& g, const Looks& l) { l.filter.drawFilterBackground(g, graph); },
         "id,area,bgColour,itemColour1,itemColour2,itemColour3,textColour",
         "o.id + ' ' + o.area[2] + ' ' + o.itemColour3", "graph 200.0 2164260863"},
        {"drawFilterPath", [&](juce::Graphics& g, const Looks& l) { l.filter.drawFilterPath(g, graph, p); },
         "id,area,path,pathArea,bgColour,itemColour1,itemColour2,itemColour3,textColour",
         "o.pathArea[0] + ',' + o.pathArea[1] + ',' + o.pathArea[2] + ',' + o.pathArea[3] + ' ' + o.textColour",
         "10.0,20.0,60.0,30.0 0"},
        {"drawFilterGridLines", [&](juce::Graphics& g, const Looks& l) { l.filter.drawFilterGridLines(g, graph, p); },
         "id,area,grid,bgColour,itemColour1,itemColour2,itemColour3,textColour", "o.area[3]", "100.0"},
        {"drawFilterDragHandle",
         [&](juce::Graphics& g, const Looks& l) {
             // The handle has its own rectangle, reported as "handle", while "area" stays the size
             // of the overlay: o.handle[0] is 40 and o.area[2] is 200.
             l.handle.drawFilterDragHandle(g, overlay, 0, {40.0f, 30.0f, 24.0f, 24.0f}, drag);
         },
         "id,area,index,handle,selected,enabled,drag,hover,frequency,Q,gain,type,bgColour,itemColour1,itemColour2,"
         "itemColour3,textColour",
         "o.id + ' ' + o.handle[0] + ' ' + o.area[2] + ' ' + o.Q + ' ' + o.type + ' ' + o.drag + ' ' + o.itemColour1",
         "eqOverlay 40.0 200.0 2.0 Peak 0 4279246896"},
        {"drawAnalyserBackground",
         [&](juce::Graphics& g, const Looks& l) {
             // Here "area" is the rectangle passed in, 100 wide, and not the bounds of the
             // component. The drawAnalyserPath case below reports the full width of 200 instead.
             l.ring.drawAnalyserBackground(g, scope, {5.0f, 5.0f, 100.0f, 50.0f});
         },
         "id,area,bgColour,itemColour1,itemColour2", "o.id + ' ' + o.area[0] + ' ' + o.area[2] + ' ' + o.bgColour",
         "scope 5.0 100.0 4280299584"},
        {"drawAnalyserPath", [&](juce::Graphics& g, const Looks& l) { l.ring.drawAnalyserPath(g, scope, p); },
         "id,area,path,pathArea,bgColour,itemColour1,itemColour2",
         "o.area[2] + ' ' + o.pathArea[2] + ' ' + o.itemColour2", "200.0 60.0 0"},
        {"drawAnalyserGrid", [&](juce::Graphics& g, const Looks& l) { l.ring.drawAnalyserGrid(g, scope, p); },
         "id,area,grid,bgColour,itemColour1,itemColour2", "o.id", "scope"},
        {"drawMatrixPeakMeter",
         [&](juce::Graphics& g, const Looks& l)
         { l.meter.drawMatrixPeakMeter(g, peaks, maxPeaks, 2, false, 0.0f, 1.0f, &meter); },
         "id,area,numChannels,peaks,maxPeaks,isVertical,segmentSize,paddingSize,bgColour,itemColour,itemColour2,"
         "textColour",
         "o.numChannels + ' ' + o.isVertical + ' ' + o.paddingSize + ' ' + o.bgColour + ' ' + o.itemColour",
         "2 0 1.0 4282409088 4286619840"},
        {"drawWavetableBackground",
         [&](juce::Graphics& g, const Looks& l) { l.waterfall.drawWavetableBackground(g, waterfall, true); },
         "id,area,isEmpty,bgColour,itemColour,itemColour2,textColour", "o.isEmpty + ' ' + o.bgColour", "1 4279308561"},
        {"drawWavetablePath",
         [&](juce::Graphics& g, const Looks& l) { l.waterfall.drawWavetablePath(g, waterfall, p, 3, true, 3, 16); },
         "id,area,path,tableIndex,isStereo,currentTableIndex,numTables,bgColour,itemColour,itemColour2,textColour",
         "o.area[1] + ' ' + o.tableIndex + ' ' + o.isStereo + ' ' + o.currentTableIndex + ' ' + o.numTables + ' ' + "
         "o.itemColour",
         "20.0 3 1 3 16 4294944000"},
    };

    DefaultLooks defaults;

    // Starts from a transparent image for each look, so nothing from an earlier drawing can hide a
    // missing one.
    auto render = [](const std::function<void(juce::Graphics&, const Looks&)>& draw, const Looks& l)
    {
        juce::Image img(juce::Image::ARGB, 200, 100, true);
        juce::Graphics g(img);
        draw(g, l);
        return img;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);

        const auto byScript = render(c.draw, Looks(*scripted));
        // The probe at (150, 80) lies outside the path box, the handle and the small analyser
        // rectangle, so green there comes from the script's fillAll.
        EXPECT_EQ(byScript.getPixelAt(150, 80), juce::Colour(0xff00ff00)) << "the script drew";
        auto* obj = seen(c.name);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(keysOf(obj), c.keys);
        // Stores the object under a short name, so that the check expressions can be written once
        // for any hook.
        value(juce::String("o = seen.") + c.name);
        EXPECT_EQ(value(c.check).toString(), juce::String(c.expected));

        const auto byDefault = render(c.draw, Looks(defaults));
        const auto byBareLook = render(c.draw, Looks(*bare));
        // Two empty images would also count as equal, so the default has to have drawn something
        // before the comparison means anything.
        EXPECT_FALSE(coveredArea(byDefault).isEmpty()) << "the default draws something to compare";
        EXPECT_TRUE(imagesNear(byBareLook, byDefault)) << "without a function the default drawing";
    }
}

TEST_F(ScriptedDisplayLookTest, MeterPeaksAndTheBoundModuleOfTheEnclosingPanel)
{
    juce::Component meter;
    meter.setSize(100, 20);
    WaterfallComponent waterfall(&mc, nullptr);
    waterfall.setSize(100, 60);
    juce::Image img(juce::Image::ARGB, 100, 60, true);

    // Draws the meter and the waterfall background with the script look directly. Neither
    // component has to be visible, since only their place in the component tree matters to the
    // checks.
    auto drawBoth = [&](const float* maxPeaks)
    {
        const float peaks[] = {0.5f, 0.25f};
        juce::Graphics g(img);
        scripted->drawMatrixPeakMeter(g, peaks, maxPeaks, 2, false, 0.0f, 1.0f, &meter);
        scripted->drawWavetableBackground(g, waterfall, true);
    };

    const float maxPeaks[] = {0.9f, 0.8f};
    drawBoth(maxPeaks);
    auto* obj = seen("drawMatrixPeakMeter");
    ASSERT_NE(obj, nullptr);

    const auto* p = obj->getProperty("peaks").getArray();
    const auto* m = obj->getProperty("maxPeaks").getArray();
    ASSERT_TRUE(p != nullptr && m != nullptr);
    ASSERT_EQ(p->size(), 2);
    ASSERT_EQ(m->size(), 2);
    EXPECT_EQ(static_cast<double>((*p)[1]), 0.25);
    // 0.9f has no exact double counterpart, so the expected value is widened the same way;
    // comparing with 0.9 would fail. The 0.25 above is exact in both types.
    EXPECT_EQ(static_cast<double>((*m)[0]), static_cast<double>(0.9f)) << "single precision, widened";
    EXPECT_EQ(static_cast<double>((*m)[1]), static_cast<double>(0.8f));

    drawBoth(nullptr);
    // The second drawing stored a new object in "seen", so the array has to be fetched again and
    // the older pointers are no longer used.
    m = seen("drawMatrixPeakMeter")->getProperty("maxPeaks").getArray();
    ASSERT_NE(m, nullptr) << "no maximum peaks give an empty array";
    EXPECT_TRUE(m->isEmpty());

    // outside any module-bound panel, inside one bound to the script module, inside an unbound one
    FloatingTile tile(&mc, nullptr, {});
    tile.setSize(200, 100);
    auto* panel = new test::ProbeBoundPanel(&tile);
    tile.setNewContent(panel);
    juce::Component holder;
    panel->addAndMakeVisible(holder);

    struct Case
    {
        const char* where;
        std::function<void()> place;
        const char* processorId; // null: no key
    };

    // The order matters: "outside" needs the components without a parent, "bound" puts them into
    // the panel, and "unbound" only cuts the connection and relies on them still being there.
    const Case cases[] = {
        {"outside", [] {}, nullptr},
        {"bound",
         [&]
         {
             // Connects the panel to the script module by its id, the way a saved layout would,
             // and the hooks must then report that id.
             panel->fromDynamicObject(juce::JSON::parse(R"({"ProcessorId": "Interface"})"));
             holder.addChildComponent(meter);
             holder.addChildComponent(waterfall);
         },
         "Interface"},
        {"unbound", [&] { panel->connectWithUndo(nullptr, -1); }, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.where);
        c.place();
        drawBoth(maxPeaks);

        for (const auto* name : {"drawMatrixPeakMeter", "drawWavetableBackground"})
        {
            auto* o = seen(name);
            ASSERT_NE(o, nullptr);
            // Outside a panel the key is missing altogether, whereas in a panel without a
            // connection it is still present. A script can therefore tell the two situations
            // apart.
            EXPECT_EQ(o->hasProperty("processorId"), c.processorId != nullptr) << name;

            if (c.processorId != nullptr)
            {
                EXPECT_EQ(o->getProperty("processorId").toString(), juce::String(c.processorId)) << name;
            }
        }
    }

    EXPECT_EQ(seen("drawWavetableBackground")->getProperty("parentType").toString(), "ProbeBound")
        << "the waterfall also tells the panel type";
    // The meter and the waterfall were declared before the holder and live longer, so they are
    // taken out while all of them still exist.
    holder.removeAllChildren();
}

// Unlike the tests above, this one does not call the hooks itself. It paints the real components
// and checks that their own paint code reaches the look they were given, directly or through a
// parent.
TEST_F(ScriptedDisplayLookTest, TheDisplaysAskTheLookTheyAreGiven)
{
    auto snapshot = [](juce::Component& c) { return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f); };

    // Returns the hooks that were not called, so a failure names them. It also empties "seen", so
    // the next component cannot pass on old entries; objects that are needed in detail have to be
    // read before this call.
    auto handedOver = [&](std::initializer_list<const char*> names)
    {
        juce::StringArray missing;

        for (const auto* n : names)
            if (seen(n) == nullptr)
                missing.add(n);

        value("seen = {}");
        return missing.joinIntoString(",");
    };

    FilterGraph graph(1, FilterGraph::Filled);
    graph.setSize(200, 100);
    graph.setLookAndFeel(scripted.get());
    snapshot(graph);
    EXPECT_EQ(handedOver({"drawFilterBackground", "drawFilterGridLines", "drawFilterPath"}), "");

    // the overlay hands its look to its graph and spectrum; the last drawn handle is band 1
    auto* eq = addEq();
    eq->addFilterBand(200.0, 1.0);
    eq->addFilterBand(4000.0, 1.0);
    // Attributes are numbered band by band, so adding BandOffset once addresses the second band,
    // index 1. Without the offset the same names mean the first band.
    eq->setAttribute(CurveEq::BandOffset + CurveEq::Type, static_cast<float>(CurveEq::LowShelf),
                     dispatch::DispatchType::dontSendNotification);
    eq->setAttribute(CurveEq::BandOffset + CurveEq::Q, 2.5f, dispatch::DispatchType::dontSendNotification);
    // The spectrum behind the curve is drawn from this buffer, and the two analyser hooks are
    // expected from the overlay below.
    eq->getFFTBuffer()->setActive(true);
    {
        FilterDragOverlay overlay(eq, true);
        overlay.setSize(300, 150);
        overlay.setLookAndFeel(scripted.get());
        ASSERT_EQ(overlay.getNumDragComponents(), 2);
        snapshot(overlay);

        // Must be read before handedOver, which replaces "seen" and may free this object.
        auto* handle = seen("drawFilterDragHandle");
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(static_cast<int>(handle->getProperty("index")), 1);
        EXPECT_FLOAT_EQ(static_cast<float>(handle->getProperty("Q")), 2.5f);
        EXPECT_EQ(handle->getProperty("type").toString(), FilterDragOverlay::getTypeName(CurveEq::LowShelf));
        EXPECT_EQ(handle->getProperty("type").toString(), "Low Shelf");
        EXPECT_EQ(handedOver({"drawFilterDragHandle", "drawFilterPath", "drawAnalyserBackground", "drawAnalyserPath"}),
                  "");
        // The overlay drops the look before it is destroyed at the end of this scope.
        overlay.setLookAndFeel(nullptr);
    }

    // a meter panel on the master chain, styled through its tile
    FloatingTile tile(&mc, nullptr, {});
    tile.setSize(200, 60);
    tile.setNewContent("MatrixPeakMeter");
    auto* meterPanel = dynamic_cast<MatrixPeakMeter*>(tile.getCurrentPanel());
    ASSERT_NE(meterPanel, nullptr);
    meterPanel->fromDynamicObject(juce::JSON::parse(R"({"ProcessorId": "Master Chain"})"));
    // The panel is just a frame; the component inside it does the drawing, so that is the one
    // resized and painted here.
    auto* meter = dynamic_cast<MatrixPeakMeter::InternalComp*>(meterPanel->getContent());
    ASSERT_NE(meter, nullptr);
    meter->setSize(200, 20);
    // Reads the channel levels by hand, as no timer runs here. The hook is expected to report two
    // channels.
    meter->refreshPeaks();
    // The look is set on the tile alone. A JUCE component without its own look asks its parents,
    // so the meter finds it through the panel.
    tile.setLookAndFeel(scripted.get());
    snapshot(*meter);
    auto* m = seen("drawMatrixPeakMeter");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getProperty("processorId").toString(), "Master Chain");
    EXPECT_EQ(static_cast<int>(m->getProperty("numChannels")), 2);
    EXPECT_FALSE(m->hasProperty("parentType")) << "the meter tells no panel type";
    value("seen = {}");
    tile.setLookAndFeel(nullptr);

    WaterfallComponent waterfall(&mc, sineToSaw(8));
    waterfall.setSize(200, 100);
    waterfall.setLookAndFeel(scripted.get());
    snapshot(waterfall);
    // Both objects are inspected first, because the handedOver call after them clears "seen".
    EXPECT_FALSE(static_cast<bool>(seen("drawWavetableBackground")->getProperty("isEmpty")));
    EXPECT_EQ(static_cast<int>(seen("drawWavetablePath")->getProperty("numTables")), 8);
    EXPECT_EQ(handedOver({"drawWavetableBackground", "drawWavetablePath"}), "");
    // The looks are removed while the components and the fixture's look objects all exist.
    waterfall.setLookAndFeel(nullptr);
    graph.setLookAndFeel(nullptr);
}

TEST_F(ScriptedDisplayLookTest, AScriptStyledWaterfallAndEqualiserPicture)
{
    // The functions are added to the look that had none, so the hooks registered here are drawn by
    // the script and the remaining ones keep their default drawing within the same picture.
    value("bare.registerFunction('drawWavetableBackground', function(g, obj) {"
          " g.fillAll(0xFF101820); })");
    // Draws the table at the current position as a thick orange line and the others thin and
    // translucent, so the current one stands out in the stack.
    value("bare.registerFunction('drawWavetablePath', function(g, obj) {"
          " var current = obj.tableIndex == obj.currentTableIndex;"
          " g.setColour(current ? 0xFFFFA020 : 0x5060A0FF);"
          " g.drawPath(obj.path, obj.area, current ? 2.5 : 1.0); })");
    // The disc is 4 pixels smaller than the handle on each side and coloured by filter type. The
    // label shows Q with one decimal and lies below the handle, so it does not cover the centre
    // that is probed later.
    value("bare.registerFunction('drawFilterDragHandle', function(g, obj) {"
          " var h = obj.handle;"
          " g.setColour(obj.type == 'Low Shelf' ? 0xFF40E080 : 0xFFE04080);"
          " g.fillEllipse([h[0] + 4, h[1] + 4, h[2] - 8, h[3] - 8]);"
          " g.setColour(0xFFFFFFFF);"
          " g.drawAlignedText('Q ' + Math.round(obj.Q * 10) / 10, [h[0] - 20, h[1] + h[3], h[2] + 40, 14], 'centred');"
          " })");

    juce::Component canvas;
    canvas.setSize(640, 240);

    WaterfallComponent waterfall(&mc, sineToSaw(64));
    // Position 0.5 in a sound of 64 tables should select table 32, which is checked after the
    // snapshot.
    WaterfallComponent::DisplayData data{0.5f, waterfall.getSound()};
    waterfall.setDisplayDataFunction([&data] { return data; });
    waterfall.setLookAndFeel(bare.get());
    waterfall.setBounds(0, 0, 320, 240);
    // Called by hand because no message loop runs here; it makes the waterfall fetch the position
    // before it is painted.
    waterfall.timerCallback();
    canvas.addAndMakeVisible(waterfall);

    auto* eq = addEq();
    eq->addFilterBand(120.0, 1.0);
    eq->addFilterBand(1500.0, 1.0);
    eq->addFilterBand(8000.0, 1.0);
    // Without BandOffset this is the first band, which becomes the low shelf with 6 dB of gain.
    // The second band gets -9 and a Q of 3 and keeps its type, so the two handles have different
    // colours.
    eq->setAttribute(CurveEq::Type, static_cast<float>(CurveEq::LowShelf),
                     dispatch::DispatchType::dontSendNotification);
    eq->setAttribute(CurveEq::Gain, 6.0f, dispatch::DispatchType::dontSendNotification);
    eq->setAttribute(CurveEq::BandOffset + CurveEq::Gain, -9.0f, dispatch::DispatchType::dontSendNotification);
    eq->setAttribute(CurveEq::BandOffset + CurveEq::Q, 3.0f, dispatch::DispatchType::dontSendNotification);
    FilterDragOverlay overlay(eq, true);
    overlay.setColour(FilterDragOverlay::textColour, juce::Colours::white);
    overlay.setBounds(320, 0, 320, 240);
    // Curve and handle positions are brought up to date directly, since the snapshot is taken
    // without waiting for a timer.
    overlay.updateCoefficients();
    overlay.updatePositions(true);
    overlay.setLookAndFeel(bare.get());
    canvas.addAndMakeVisible(overlay);

    const auto img = canvas.createComponentSnapshot(canvas.getLocalBounds(), true, 1.0f);
    writePicture(img, "scripted_waterfall_and_equaliser.png");

    EXPECT_EQ(img.getPixelAt(3, 3), juce::Colour(0xFF101820)) << "the scripted background";
    EXPECT_EQ(waterfall.getCurrentIndex(), 32);

    // Handle bounds are relative to the overlay, so the overlay's own corner at (320, 0) is added
    // to get a position in the canvas picture.
    const auto first = overlay.getDragComponent(0)->getBounds().getCentre() + overlay.getBounds().getTopLeft();
    const auto second = overlay.getDragComponent(1)->getBounds().getCentre() + overlay.getBounds().getTopLeft();
    // The centre of a handle lies well inside the disc drawn by the script, and the comparison
    // leaves a little tolerance for rendering.
    EXPECT_TRUE(coloursNear(img.getPixelAt(first.x, first.y), juce::Colour(0xFF40E080))) << "the low shelf";
    EXPECT_TRUE(coloursNear(img.getPixelAt(second.x, second.y), juce::Colour(0xFFE04080))) << "a peak";

    waterfall.setLookAndFeel(nullptr);
    overlay.setLookAndFeel(nullptr);
}

} // namespace
} // namespace runa
