// Parsing and building style sheets of 500 and 2000 rules, the cascade of one
// component and of 500 components (first and cached pass), and litehtml
// reading the same text and styling the same tree as HTML. Then long outside
// style texts up to 4 MB: one declaration whose calc() has n terms, one whose
// value is a word of n characters, and a dialog element's inline style of n
// characters (one long value, and declarations of 10 characters each).
// Sheets of 400 KB and 4 MB of many small rules in the shapes that made the
// search for a rule's sheet, property or transition targets grow with the
// square of the sheet, and one of as many variables (in descending order)
// as a sheet may declare; one of a transform declared again and again. The
// cascade, with its debug text, of a component two large sheets name, and of
// one that rules name in turn.

#include "bench/BenchMain.h"
#include "css/CSSRootComponent.h"
#include "css/Parser.h"
#include "dialogs/Element.h"

#if RUNA_BENCH_LITEHTML
#include <litehtml/litehtml.h>

#include <cstring>
#endif

namespace
{

// Each rule has two selectors, a class and a hovered id. The width repeats every 20 rules: rule 25
// has calc(100% - 5px).
juce::String makeSheet(int numRules)
{
    juce::String code;

    for (int i = 0; i < numRules; i++)
    {
        code << ".c" << i << ", #id" << i << ":hover {\n"
             << "  background: linear-gradient(to bottom, #222, #111);\n"
             << "  border: 1px solid rgba(255, 255, 255, 0.2);\n"
             << "  margin: 2px 4px;\n"
             << "  width: calc(100% - " << (i % 20) << "px);\n"
             << "  color: #ddd;\n"
             << "  transition: background 150ms;\n"
             << "}\n";
    }

    return code;
}

void parseSheet(benchmark::State& state)
{
    const auto code = makeSheet(static_cast<int>(state.range(0)));

    for (auto _ : state)
    {
        // A new parser for each iteration, as parse has to run before getCSSValues hands out the
        // sheets; both steps are timed.
        runa::simple_css::Parser p(code);
        auto r = p.parse();
        auto css = p.getCSSValues();
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(css.list.size());
    }

    // Counts rules as items, so the rates of 500 and 2000 rules can be compared directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(parseSheet)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// One object is both the parent of the styled components and the holder of the css collection they
// are looked up in.
struct Root : public juce::Component, public runa::simple_css::CSSRootComponent
{
};

void cascadeComponent(benchmark::State& state)
{
    runa::simple_css::Parser p(makeSheet(500));
    p.parse();

    Root root;
    root.css = p.getCSSValues();
    juce::Component child;
    root.addChildComponent(child);
    // An array gives the component two classes, so the rules of both .c10 and .c20 apply to it.
    child.getProperties().set("class", juce::Array<juce::var>{"c10", "c20"});

    for (auto _ : state)
    {
        // Without this, iterations after the first would time the cached result and not the
        // cascade.
        root.css.clearCache(&child);
        benchmark::DoNotOptimize(root.css.getForComponent(&child));
    }
}

BENCHMARK(cascadeComponent)->Unit(benchmark::kMicrosecond);

/** 500 components: 50 rows of a div with nine children, classes from the sheet. */
struct Tree
{
    Tree()
    {
        runa::simple_css::Parser p(makeSheet(2000));
        p.parse();
        root.css = p.getCSSValues();

        for (int r = 0; r < 50; r++)
        {
            // The array owns the row; the root only refers to it as a child. The same holds for
            // the cells below.
            auto* row = rows.add(new juce::Component());
            root.addChildComponent(row);
            row->getProperties().set("class", "c" + juce::String(r));
            all.add(row);

            for (int i = 0; i < 9; i++)
            {
                auto* cell = cells.add(new juce::Component());
                row->addChildComponent(cell);
                // Every row has the same nine cell classes, c100 to c108. The sheet has no rule
                // for the second class, "x", so it adds a name to look up but no style.
                cell->getProperties().set("class", juce::Array<juce::var>{"c" + juce::String(100 + i), "x"});
                all.add(cell);
            }
        }
    }

    // Declared first and so destroyed last: the cells go before the rows, and the rows before the
    // root they are children of.
    Root root;
    juce::OwnedArray<juce::Component> rows, cells;
    // Pointers it does not own, each row followed by its nine cells, so a parent is styled before
    // its children. It holds 50 + 50 * 9 = 500 entries.
    juce::Array<juce::Component*> all;
};

void cascadeTreeFirstPass(benchmark::State& state)
{
    Tree t;

    for (auto _ : state)
    {
        // Empties the whole cache, so each iteration is a first pass over the tree again.
        t.root.css.clearCache();

        for (auto* c : t.all)
            benchmark::DoNotOptimize(t.root.css.getForComponent(c));
    }

    state.SetItemsProcessed(state.iterations() * t.all.size());
}

BENCHMARK(cascadeTreeFirstPass)->Unit(benchmark::kMillisecond);

void cascadeTreeCached(benchmark::State& state)
{
    Tree t;

    // An untimed pass that fills the cache, so the loop below measures lookups alone. It must use
    // the same components as the loop.
    for (auto* c : t.all)
        t.root.css.getForComponent(c);

    for (auto _ : state)
        for (auto* c : t.all)
            benchmark::DoNotOptimize(t.root.css.getForComponent(c));

    state.SetItemsProcessed(state.iterations() * t.all.size());
}

BENCHMARK(cascadeTreeCached)->Unit(benchmark::kMillisecond);

void parseLongValue(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    // With n = 2 the first form is calc(1px + 1px + 1px), n terms after the first; the second is a
    // plain word "xx".
    const auto code = state.range(1) == 0 ? ".a { width: calc(1px" + juce::String::repeatedString(" + 1px", n) + "); }"
                                          : ".a { width: " + juce::String::repeatedString("x", n) + "; }";

    for (auto _ : state)
    {
        runa::simple_css::Parser p(code);
        benchmark::DoNotOptimize(p.parse());
    }

    state.SetBytesProcessed(state.iterations() * code.getNumBytesAsUTF8());
}

// A term " + 1px" is 6 bytes, so 600,000 terms make about 3.6 MB, while the word needs 4,000,000
// characters for its 4 MB.
BENCHMARK(parseLongValue)
    ->ArgsProduct({{100000, 600000}, {0}})
    ->Args({4000000, 1})
    ->ArgNames({"n", "word"})
    ->Unit(benchmark::kMillisecond);

/** Parses the text and builds its sheets, once per iteration. */
void parseAndBuild(benchmark::State& state, const juce::String& code)
{
    for (auto _ : state)
    {
        runa::simple_css::Parser p(code);

        // A sheet that fails to parse is reported as an error, so the time of a refusal is not
        // taken for that of a full parse.
        if (p.parse().failed())
            state.SkipWithError("the sheet does not parse");

        benchmark::DoNotOptimize(p.getCSSValues());
    }

    state.SetBytesProcessed(state.iterations() * code.getNumBytesAsUTF8());
}

void parseManyRules(benchmark::State& state)
{
    juce::MemoryOutputStream out;

    for (int i = 0; i < state.range(0); ++i)
        out << ".c" << i << "{color:red;}";

    const auto code = out.toUTF8();

    parseAndBuild(state, code);
}

BENCHMARK(parseManyRules)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The benchmarks pass these by number: 0 to 8 to parseLargeSheet, 9 and 10 to cascadeLargeSheet. A
// new shape put in the middle would shift the later ones, so the argument lists would have to
// change with it.
enum class SheetShape
{
    classesOfTheirOwn,
    oneClass,
    listsThatRepeatAClass,
    aClassRepeatedThenListsWithIt,
    oneRuleOfManyNames,
    oneClassANameEach,
    transitionsAfterManyProperties,
    variablesDescending,
    repeatedTransforms,
    twoLargeSheetsOfOneComponent,
    rulesOfOneComponentInTurn
};

// Fills a sheet with the given shape up to about the given size. The size is checked before each
// piece, so the text runs past it by less than one piece and the closing brace. The shape
// variablesDescending takes no notice of the size.
juce::String makeLargeSheet(size_t bytes, SheetShape shape)
{
    juce::MemoryOutputStream out;
    // Calls rule with 0, 1, 2 and so on until the stream holds the wanted bytes. Text written
    // before the call counts too, so a shape can write a first part of its own and have this fill
    // the rest. A rule that wrote nothing would never end the loop.
    auto rules = [&](auto&& rule)
    {
        for (int i = 0; out.getDataSize() < bytes; ++i)
            rule(i);
    };

    switch (shape)
    {
    case SheetShape::classesOfTheirOwn:
        rules([&](int i) { out << ".c" << i << "{color:red;}\n"; });
        break;
    case SheetShape::oneClass:
        rules([&](int) { out << ".a{color:red;}\n"; });
        break;
    case SheetShape::listsThatRepeatAClass:
        // Rule 3 is ".a3,.a3:hover{color:red;}": one class twice in a list, once with a state.
        rules([&](int i) { out << ".a" << i << ",.a" << i << ":hover{color:red;}\n"; });
        break;
    case SheetShape::aClassRepeatedThenListsWithIt:
        rules(
            [&](int i)
            {
                // The first half names .x twice in each list, as in ".x,.x,.a0"; the second half
                // has it once beside two new classes. The index runs on over both halves, so the
                // .b and .c names do not begin at 0.
                if (out.getDataSize() < bytes / 2)
                    out << ".x,.x,.a" << i << "{color:red;}\n";
                else
                    out << ".x,.b" << i << ",.c" << i << "{color:red;}\n";
            });
        break;
    case SheetShape::oneRuleOfManyNames:
        out << ".a{";
        rules([&](int i) { out << "p" << i << ":1;"; });
        out << "}";
        break;
    case SheetShape::oneClassANameEach:
        rules([&](int i) { out << ".a{p" << i << ":1;}\n"; });
        break;
    case SheetShape::transitionsAfterManyProperties:
        out << ".a{";

        // Only half the size goes to the properties of the first rule; the transition rules after
        // it fill the other half.
        for (int i = 0; out.getDataSize() < bytes / 2; ++i)
            out << "p" << i << ":1;";

        out << "}\n";
        rules([&](int) { out << ".a{transition:all 1s;}\n"; });
        break;
    case SheetShape::variablesDescending:
        out << ".a{";

        // Counts down to 1, so there are exactly MaxVariableNames different names. Adding 900000
        // keeps the numbers at six digits while the limit is below 100,000, so each name sorts
        // before all those already written, as text too.
        for (int i = static_cast<int>(runa::simple_css::Parser::MaxVariableNames); i > 0; --i)
            out << "--v" << (900000 + i) << ":1;";

        out << "}";
        break;
    case SheetShape::repeatedTransforms:
        out << ".a{";
        // Only nine values, scale(0) to scale(8), come round again and again in the one rule.
        rules([&](int i) { out << "transform:scale(" << (i % 9) << ");"; });
        out << "}";
        break;
    case SheetShape::twoLargeSheetsOfOneComponent:
        out << ".a{";

        // The class rule takes half the bytes and the id rule the rest. Their names begin with p
        // and q, so neither rule overrides a property of the other.
        for (int i = 0; out.getDataSize() < bytes / 2; ++i)
            out << "p" << i << ":1px;";

        out << "}\n#x{";
        rules([&](int i) { out << "q" << i << ":2px;"; });
        out << "}";
        break;
    case SheetShape::rulesOfOneComponentInTurn:
        // The rules go .a{w0}, #x{w1}, *{w2}, .a{w3} and so on. As 3000 is divisible by 3, a name
        // comes back with the same selector after 3000 rules: w0 is always set by .a.
        rules([&](int i) { out << (i % 3 == 0 ? ".a" : i % 3 == 1 ? "#x" : "*") << "{w" << (i % 3000) << ":1px;}\n"; });
        break;
    }

    return out.toUTF8();
}

void parseLargeSheet(benchmark::State& state)
{
    const auto code = makeLargeSheet(static_cast<size_t>(state.range(0)), static_cast<SheetShape>(state.range(1)));

    parseAndBuild(state, code);
}

// Shape 7, the variables, is run once with a size of 0, since its length comes from the limit on
// names and not from the bytes.
BENCHMARK(parseLargeSheet)
    ->ArgsProduct({{400000, 4000000}, {0, 1, 2, 3, 4, 5, 6, 8}})
    ->Args({0, 7})
    ->ArgNames({"bytes", "shape"})
    ->Unit(benchmark::kMillisecond);

/** The cascade of a component of class "a" and id "x" below a div, with its
    debug text, from a large sheet that names it many times. */
void cascadeLargeSheet(benchmark::State& state)
{
    const auto code = makeLargeSheet(static_cast<size_t>(state.range(0)), static_cast<SheetShape>(state.range(1)));
    runa::simple_css::Parser p(code);

    // Checked once before the timing, as parsing is not part of what this benchmark measures.
    if (p.parse().failed())
        state.SkipWithError("the sheet does not parse");

    Root root;
    root.css = p.getCSSValues();
    juce::Component div, child;
    root.addChildComponent(div);
    div.addChildComponent(child);
    // Class and id together make the component match the selectors .a, #x and * that shapes 9 and
    // 10 write.
    child.getProperties().set("class", "a");
    child.getProperties().set("id", "x");

    for (auto _ : state)
    {
        // The whole cache is emptied, so nothing kept from the last iteration, for the child or
        // its parents, shortens the next cascade.
        root.css.clearCache();
        benchmark::DoNotOptimize(root.css.getForComponent(&child));
    }

    state.SetBytesProcessed(state.iterations() * code.getNumBytesAsUTF8());
}

BENCHMARK(cascadeLargeSheet)
    ->ArgsProduct({{400000, 4000000}, {9, 10}})
    ->ArgNames({"bytes", "shape"})
    ->Unit(benchmark::kMillisecond);

void parseElementStyle(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    // "a:bcdefgh;" is 10 characters, so n = 400,000 gives 40,000 declarations, all of the same
    // property. Both forms are thus about n characters long.
    const auto style = state.range(1) == 0 ? "color:" + juce::String::repeatedString("x", n)
                                           : juce::String::repeatedString("a:bcdefgh;", n / 10);

    for (auto _ : state)
        benchmark::DoNotOptimize(runa::multipage::Element::StyleObject::parse(style));

    state.SetBytesProcessed(state.iterations() * style.getNumBytesAsUTF8());
}

void elementStyleObject(benchmark::State& state)
{
    using namespace runa::multipage;
    juce::MemoryOutputStream out;

    // Each declaration has a name of its own, "p0:x;p1:x;" and so on, unlike the repeated "a" of
    // parseElementStyle.
    for (int i = 0; i < state.range(0); ++i)
        out << "p" << i << ":x;";

    const auto style = out.toUTF8();
    State::Ptr s = new State(juce::var());
    auto* o = new juce::DynamicObject();
    // Takes ownership of the object at once; the plain pointer stays usable for the two settings
    // below because this var lives to the end of the function.
    const juce::var definition(o);
    o->setProperty("Type", "List");
    o->setProperty("Style", style);

    for (auto _ : state)
        benchmark::DoNotOptimize(juce::var(new Element(*s, definition)));

    s->finish();
}

BENCHMARK(elementStyleObject)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

BENCHMARK(parseElementStyle)
    ->ArgsProduct({{400000, 4000000}, {0, 1}})
    ->ArgNames({"n", "declarations"})
    ->Unit(benchmark::kMillisecond);

#if RUNA_BENCH_LITEHTML
/** The least container litehtml needs to read and style a document: no drawing. */
struct Container : public litehtml::document_container
{
    // Fills in metrics worked out from the size alone: 16 gives an ascent of 16, a descent of 4, a
    // height of 20 and an x-height of 8. The handle 1 stands for every font, so delete_font has
    // nothing to free.
    litehtml::uint_ptr create_font(const litehtml::tchar_t*, int size, int, litehtml::font_style, unsigned int,
                                   litehtml::font_metrics* fm) override
    {
        if (fm != nullptr)
        {
            fm->ascent = size;
            fm->descent = size / 4;
            fm->height = size + size / 4;
            fm->x_height = size / 2;
        }

        return 1;
    }

    void delete_font(litehtml::uint_ptr) override {}
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr) override
    {
        // A fixed 7 pixels for each byte, so "abc" is 21 wide and no font is measured.
        return static_cast<int>(std::strlen(text)) * 7;
    }
    void draw_text(litehtml::uint_ptr, const litehtml::tchar_t*, litehtml::uint_ptr, litehtml::web_color,
                   const litehtml::position&) override
    {
    }
    int pt_to_px(int pt) const override { return pt; }
    int get_default_font_size() const override { return 16; }
    const litehtml::tchar_t* get_default_font_name() const override { return "sans"; }
    void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker&) override {}
    void load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) override {}
    void get_image_size(const litehtml::tchar_t*, const litehtml::tchar_t*, litehtml::size& sz) override
    {
        sz.width = sz.height = 0;
    }
    void draw_background(litehtml::uint_ptr, const litehtml::background_paint&) override {}
    void draw_borders(litehtml::uint_ptr, const litehtml::borders&, const litehtml::position&, bool) override {}
    void set_caption(const litehtml::tchar_t*) override {}
    void set_base_url(const litehtml::tchar_t*) override {}
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
    void set_cursor(const litehtml::tchar_t*) override {}
    void transform_text(litehtml::tstring&, litehtml::text_transform) override {}
    void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
    void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
    void del_clip() override {}
    // The same 800 by 600 as get_media_features reports; keep the two alike.
    void get_client_rect(litehtml::position& client) const override { client = {0, 0, 800, 600}; }
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override
    {
        // Null leaves the making of the element to litehtml itself.
        return nullptr;
    }
    void get_media_features(litehtml::media_features& media) const override
    {
        media.type = litehtml::media_type_screen;
        media.width = media.device_width = 800;
        media.height = media.device_height = 600;
        media.color = 8;
        media.monochrome = 0;
        media.color_index = 256;
        media.resolution = 96;
    }
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override
    {
        language = "en";
        culture.clear();
    }
};

void litehtmlParseSheet(benchmark::State& state)
{
    const auto code = makeSheet(static_cast<int>(state.range(0)));

    for (auto _ : state)
    {
        // A new context each time, because loading adds to the master sheet a context already has.
        litehtml::context ctx;
        ctx.load_master_stylesheet(code.toRawUTF8());
        // Makes the compiler treat the memory as read, so the writes of the parse are not dropped
        // as unused.
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(litehtmlParseSheet)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

/** The tree of the cascade bench as HTML, styled by the same sheet. */
void litehtmlStyleTree(benchmark::State& state)
{
    const auto code = makeSheet(2000);
    juce::String html = "<html><body>";

    for (int r = 0; r < 50; r++)
    {
        html << "<div class=\"c" << r << "\">";

        // The same classes as the cells in Tree, so both cascades match the same rules.
        for (int i = 0; i < 9; i++)
            html << "<div class=\"c" << (100 + i) << " x\"></div>";

        html << "</div>";
    }

    html << "</body></html>";

    // Loaded outside the loop, so only reading and styling the HTML is timed. The context and the
    // container must outlive the documents made with them.
    litehtml::context ctx;
    ctx.load_master_stylesheet(code.toRawUTF8());
    Container container;

    for (auto _ : state)
    {
        auto doc = litehtml::document::createFromUTF8(html.toRawUTF8(), &container, &ctx);
        benchmark::DoNotOptimize(doc.get());
    }

    // 50 rows and 450 cells, the same count as in the Tree benchmarks; the html and body elements
    // are left out.
    state.SetItemsProcessed(state.iterations() * 500);
}

BENCHMARK(litehtmlStyleTree)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char** argv)
{
    // Sets up the toolkit before a benchmark makes its first component, and has to stay alive
    // until run has returned.
    juce::ScopedJuceInitialiser_GUI juce;
    return runa::BenchMain::run(argc, argv);
}
