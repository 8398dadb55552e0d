/*
 * Opens the editors of analyser and dynamics nodes, feeds the nodes a synthetic signal and checks
 * which display appears and that it draws something. A node is made first, then its editor is
 * created from the most recently made node, and its data object is attached to the fixture's
 * updater. Audio is fed in short bursts with the message loop running in between, so the displays
 * can catch up before they are rendered. The last tests switch an editor to another buffer and
 * paint while a second thread keeps writing.
 */
#include "tests/RenderedImage.h"
#include "tests/weavenet/nodes/envelope/EnvelopeNodeFixture.h"
#include "ui/data/ModPlotter.h"
#include "weavenet/dynamics/DynamicsWrapper.h"
#include "weavenet/dynamics/EnvelopeFollower.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/OpaqueNodeDataHolder.h"
#include "weavenet/templates/AnalyseBase.h"
#include "weavenet/templates/AnalyserDisplays.h"
#include "weavenet/templates/AnalyserHelpers.h"
#include "weavenet/wrappers/Data.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <type_traits>

namespace weavenet
{
namespace test
{
namespace
{

template <class N>
using displayed = wrap::data<N, data::dynamic::displaybuffer>;

/** Pixels clearly brighter than black inside the editor's display. */
int brightPixels(const juce::Image& img, data::ui::pimpl::editor_base& e)
{
    // Without a data editor the area is empty, so the loops do not run and the count is 0.
    const auto area = e.getDataEditor() != nullptr ? e.getDataEditor()->getBounds() : juce::Rectangle<int>();
    int n = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += img.getPixelAt(x, y).getBrightness() > 0.3f ? 1 : 0;

    return n;
}

// Tells at compile time whether a node has handleModulation(double&). This primary template is the
// fallback; the specialisation below is chosen only when the call in its decltype is valid.
template <class N, class = void>
struct hasModulation : std::false_type
{
};

template <class N>
struct hasModulation<N, std::void_t<decltype(std::declval<N&>().handleModulation(std::declval<double&>()))>>
    : std::true_type
{
};

/** A 440 Hz sine on the left, a quieter shifted one on the right, ramped up
    over the blocks so that followers and dynamics move. */
template <class Node>
void feed(Node& node, int numBlocks, int startBlock = 0)
{
    // The block size must match the 512 passed to prepare by the callers.
    constexpr int blockSize = 512;
    juce::AudioBuffer<float> b(2, blockSize);

    for (int k = startBlock; k < startBlock + numBlocks; ++k)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // Time counts from block 0 of the whole signal, so a caller that passes the next
            // `startBlock` continues the sine without a jump.
            const auto t = static_cast<double>(k * blockSize + i) / 44100.0;
            // The level is constant within a block and repeats every 32 blocks: 0.1 at k = 0, 0.6
            // at k = 16, and capped at 1.0 for k = 29 to 31.
            const auto level = static_cast<float>(juce::jmin(1.0, 0.1 + (k % 32) / 32.0));
            b.setSample(0, i, level * 0.8f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * t)));
            b.setSample(1, i, level * 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * t + 1.0)));
        }

        ProcessData d;
        d.data = const_cast<float**>(b.getArrayOfWritePointers());
        d.numChannels = 2;
        d.numSamples = blockSize;
        node.process(d);

        // `if constexpr` drops this branch for nodes without the method, which would not compile
        // otherwise. The value read is thrown away; only the call matters.
        if constexpr (hasModulation<Node>::value)
        {
            double v = 0.0;
            node.handleModulation(v);
        }
    }
}

// The default for nodes that need no settings. For a dynamics_wrapper the overload below is more
// specialised and is picked instead.
template <class Node>
void tune(Node&)
{
}

/** A threshold that the rising signal crosses and a high ratio. */
template <class P>
void tune(dynamics::dynamics_wrapper<P>& node)
{
    ParameterDescriptionList list;
    node.createParameters(list);
    // Parameters are addressed by their position in the list, so they depend on the order in which
    // createParameters adds them. Index 2 keeps its default. The gate gets -10 where the others
    // get -30.
    list[0].call(std::is_same_v<P, runa::SimpleGate> ? -10.0 : -30.0);
    list[1].call(5.0);
    list[3].call(8.0);
}

// public: the cases take the address of showSignal, and a protected member's
// address may only be taken through the test's own class (clang holds to it)
class DisplayEditorsTest : public EnvelopeNodeTest
{
public:
    ~DisplayEditorsTest() override
    {
        // Editors go first because they work on data of the nodes. The holders follow while
        // `updater` still exists, since data objects were attached to it; left to the base class,
        // they would outlive it.
        editors.clear();
        holders.clear();
    }

    // Works on `last`, so it has to be called before another node is made. The editor is owned by
    // `editors`, and the returned pointer stays valid until the fixture is destroyed. It is null
    // if the node is no wrapper node or its editor is no data editor.
    data::ui::pimpl::editor_base* editorOfLast()
    {
        auto* w = dynamic_cast<WrapperNode*>(last);
        EXPECT_NE(w, nullptr);
        editors.emplace_back(w != nullptr ? w->createExtraComponent() : nullptr);
        auto* e = dynamic_cast<data::ui::pimpl::editor_base*>(editors.back().get());
        EXPECT_NE(e, nullptr) << "the node's editor is a data editor of its slot";

        // the test network has no main controller to tick its data objects
        if (e != nullptr && e->getCurrentData() != nullptr)
            e->getCurrentData()->attachUpdater(&updater);

        return e;
    }

    /** The node of that path fed with the signal, and its editor after the
        displays caught up, rendered into file. */
    template <class Node>
    data::ui::pimpl::editor_base* showSignal(const juce::String& path, const char* file, juce::Image& picture)
    {
        auto& w = make<displayed<Node>>(path);
        w.obj.prepare({44100.0, 512, 2, nullptr});
        tune(w.obj);
        auto* e = editorOfLast();

        if (e == nullptr)
            return nullptr;

        // Eight rounds of four blocks cover k = 0 to 31, one full rise of the level. The 40 ms of
        // message loop after each round let timers and repaints run, which the displays need to
        // take up the new data.
        for (int round = 0; round < 8; ++round)
        {
            feed(w.obj, 4, round * 4);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(40);
        }

        picture = runa::test::renderOnBlack(*e, file);
        return e;
    }

    runa::PooledUIUpdater updater;
    std::vector<std::unique_ptr<juce::Component>> editors;
};

// Tests the type of the display inside the editor. A null editor gives false, so the result can be
// used without a check before it.
template <class Display>
bool shows(data::ui::pimpl::editor_base* e)
{
    return e != nullptr && dynamic_cast<Display*>(e->getDataEditor()) != nullptr;
}

TEST_F(DisplayEditorsTest, AnalysersShowTheirOwnDisplaysOfTheSignal)
{
    using namespace analyse;

    struct Case
    {
        const char* path;
        // A pointer to a member function template instance: it lets a plain table choose the node
        // type, which is a template argument.
        data::ui::pimpl::editor_base* (DisplayEditorsTest::*show)(const juce::String&, const char*, juce::Image&);
        bool (*isRightDisplay)(data::ui::pimpl::editor_base*);
        int width, height;
        const char* file;
    };

    const Case cases[] = {{"analyse.fft", &DisplayEditorsTest::showSignal<analyse_base<Helpers::FFT>>,
                           shows<ui::simple_fft_display>, 512, 256, "analyse_fft_display.png"},
                          {"analyse.oscilloscope", &DisplayEditorsTest::showSignal<analyse_base<Helpers::Oscilloscope>>,
                           shows<ui::simple_osc_display>, 512, 200, "analyse_oscilloscope_display.png"},
                          {"analyse.goniometer", &DisplayEditorsTest::showSignal<analyse_base<Helpers::GonioMeter>>,
                           shows<ui::simple_gon_display>, 256, 256, "analyse_goniometer_display.png"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        juce::Image picture;
        // The member pointer is called on this fixture, so the node and the editor are stored in
        // its lists.
        auto* e = (this->*c.show)(c.path, c.file, picture);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(c.isRightDisplay(e));
        EXPECT_EQ(e->getWidth(), c.width);
        EXPECT_EQ(e->getHeight(), c.height);
        EXPECT_EQ(e->getDragger(), nullptr) << "analysers are no modulation sources";
        EXPECT_GT(brightPixels(picture, *e), 200) << "the signal is drawn";
    }
}

TEST_F(DisplayEditorsTest, DynamicsShowTheirModulationPlotWithADragSource)
{
    using namespace dynamics;

    // No display type or size is listed, because all four nodes are expected to show the same kind
    // of plot.
    struct Case
    {
        const char* path;
        data::ui::pimpl::editor_base* (DisplayEditorsTest::*show)(const juce::String&, const char*, juce::Image&);
        const char* file;
    };

    const Case cases[] = {
        {"dynamics.gate", &DisplayEditorsTest::showSignal<dynamics_wrapper<runa::SimpleGate>>, "dynamics_gate.png"},
        {"dynamics.comp", &DisplayEditorsTest::showSignal<dynamics_wrapper<runa::SimpleCompressor>>,
         "dynamics_comp.png"},
        {"dynamics.limiter", &DisplayEditorsTest::showSignal<dynamics_wrapper<runa::SimpleLimiter>>,
         "dynamics_limiter.png"},
        {"dynamics.envelope_follower", &DisplayEditorsTest::showSignal<envelope_follower<1>>,
         "dynamics_envelope_follower.png"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        juce::Image picture;
        auto* e = (this->*c.show)(c.path, c.file, picture);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(shows<runa::ModPlotter>(e)) << "the plot of the ring buffer's property object";
        // Unlike the analysers, these nodes output a modulation value, so their editor must offer
        // something to drag from.
        EXPECT_NE(dynamic_cast<ModulationSourceBaseComponent*>(e->getDragger()), nullptr);
        EXPECT_GT(brightPixels(picture, *e), 200);
    }
}

TEST_F(DisplayEditorsTest, ASwitchedSourceGetsANewDisplayOnTheNewBuffer)
{
    using namespace analyse;

    struct Case
    {
        const char* path;
        int propertyIndex;
        bool (*isRightDisplay)(data::ui::pimpl::editor_base*);
    };

    const Case cases[] = {{"analyse.oscilloscope", 3002, shows<ui::simple_osc_display>},
                          {"analyse.goniometer", 3003, shows<ui::simple_gon_display>},
                          {"analyse.fft", 3001, shows<ui::simple_fft_display>}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        auto h = std::make_unique<BufferHolder>();
        // Taken before the move below; moving the unique_ptr does not move the object, so the
        // pointer stays valid.
        auto* host = h.get();
        holders.push_back(std::move(h));
        auto* net = host->getOrCreate(network("net", node("container.chain", "root", {node(c.path, "n")})));
        // This network is not built through `make`, so `last` is set by hand for editorOfLast.
        last = net->getNodeWithId("n");
        auto* e = editorOfLast();
        ASSERT_NE(e, nullptr);
        // Kept only to compare addresses and never dereferenced, as the display is replaced below.
        auto* before = e->getDataEditor();

        e->performMenuItem(3); // "External DisplayBuffer Slot #2"
        // Lets anything the switch posted to the message thread run before the result is checked.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);

        // The menu counts slots from 1 and the array from 0, so slot #2 is buffers[1].
        auto* shown = host->buffers[1].get();
        EXPECT_EQ(shown->getPropertyIndex(), c.propertyIndex) << "the buffer is re-tagged for the analyser";
        EXPECT_TRUE(c.isRightDisplay(e));
        EXPECT_NE(e->getDataEditor(), before) << "a new display replaces the old one";
        auto* display = dynamic_cast<runa::RingBufferComponentBase*>(e->getDataEditor());
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->getRingBuffer(), shown);
        EXPECT_FALSE(e->getDataEditor()->getBounds().isEmpty()) << "laid out again";
    }
}

TEST_F(DisplayEditorsTest, DisplaysDrawWhileTheAudioThreadWrites)
{
    using namespace analyse;
    // Each editor is fetched straight after its node, because the next `make` changes what `last`
    // points to.
    auto& fft = make<displayed<analyse_base<Helpers::FFT>>>("analyse.fft");
    auto* fftEditor = editorOfLast();
    auto& scope = make<displayed<analyse_base<Helpers::Oscilloscope>>>("analyse.oscilloscope");
    auto* scopeEditor = editorOfLast();
    auto& gon = make<displayed<analyse_base<Helpers::GonioMeter>>>("analyse.goniometer");
    auto* gonEditor = editorOfLast();
    auto& comp = make<displayed<dynamics::dynamics_wrapper<runa::SimpleCompressor>>>("dynamics.comp");
    auto* compEditor = editorOfLast();
    // Checked before the thread starts: a failing ASSERT returns from the test, and destroying a
    // thread that was not joined ends the program.
    ASSERT_TRUE(fftEditor != nullptr && scopeEditor != nullptr && gonEditor != nullptr && compEditor != nullptr);

    fft.obj.prepare({44100.0, 512, 2, nullptr});
    scope.obj.prepare({44100.0, 512, 2, nullptr});
    gon.obj.prepare({44100.0, 512, 2, nullptr});
    comp.obj.prepare({44100.0, 512, 2, nullptr});

    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            // Runs without pauses, so writes overlap the painting as often as possible. `k` is
            // passed on as the start block, which keeps the signal continuous.
            for (int k = 0; !stop.load(); ++k)
            {
                feed(fft.obj, 1, k);
                feed(scope.obj, 1, k);
                feed(gon.obj, 1, k);
                feed(comp.obj, 1, k);
            }
        });

    for (int i = 0; i < 20; ++i)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);

        for (auto* e : {fftEditor, scopeEditor, gonEditor, compEditor})
        {
            // Called directly, so each editor updates on every pass, whether or not its timer
            // fired during the 10 ms above.
            e->timerCallback();
            juce::Image img(juce::Image::ARGB, e->getWidth(), e->getHeight(), true);
            juce::Graphics g(img);
            e->paintEntireComponent(g, false);
        }
    }

    stop = true;
    // The thread uses local variables by reference, so it must have ended before they go out of
    // scope.
    audio.join();
}

} // namespace
} // namespace test
} // namespace weavenet
