// Array and string methods of RunaScript against JUCE's JavaScript engine and
// duktape on the same source texts: each iteration runs the whole program.
// The programs keep to what the three languages do alike: replace is given
// texts with one occurrence, since JavaScript replaces only the first, and
// the sorts are checked by their keys alone, since duktape's sort is not
// stable. An engine that lacks a method reports the error instead of a time.

#include "bench/scripting/ScriptPeers.h"

#include <string>

namespace
{

using scriptpeers::BM_Duktape;
using scriptpeers::BM_JuceJavascript;
using scriptpeers::BM_RunaScript;
using scriptpeers::Program;

const Program sortWithComparator{R"(
var a = [];
for (var i = 0; i < 2000; i++)
    a.push((i * 7919) % 1000);
a.sort(function(x, y) { return x - y; });
var result = a[0] * 1000000 + a[1000] * 1000 + a[1999];
)",
                                 "result"};

const Program sortPairsByKey{R"(
var a = [];
for (var i = 0; i < 1000; i++)
    a.push([(i * 31) % 50, i]);
a.sort(function(p, q) { return p[0] - q[0]; });
var result = a[0][0] * 1000000 + a[500][0] * 1000 + a[999][0];
)",
                             "result"};

const Program splitJoin{R"(
var text = "";
for (var i = 0; i < 500; i++)
    text = text + "word" + i + ",";
var result = 0;
for (var r = 0; r < 20; r++)
{
    var parts = text.split(",");
    result = result + parts.length + parts.join("; ").length;
}
)",
                        "result"};

const Program replaceInTexts{R"(
var result = 0;
for (var i = 0; i < 3000; i++)
{
    var s = "item " + i + " of the list";
    result = result + s.replace("of", "in the middle of").length;
}
)",
                             "result"};

// A text built by many small appends: each append costs the same however
// long the text is already.
const Program appendPieces{R"(
var s = "";
for (var i = 0; i < 40000; i++)
    s += "twenty-two characters.";
var result = s.length;
)",
                           "result"};

// A character loop over a text, asking its length at every step.
const Program characterLoop{R"(
var text = "";
for (var i = 0; i < 1000; i++)
    text += "abcdefghij";
var result = 0;
for (var j = 0; j < text.length; j++)
    result = (result * 31 + text.charCodeAt(j)) % 1000003;
)",
                            "result"};

// Appends written as a plain assignment whose sum starts with the target.
const Program appendRows{R"(
var s = "";
for (var i = 0; i < 40000; i++)
    s = s + i + ",row\n";
var result = s.length;
)",
                         "result"};

// Columns of a table built by appends to array elements, in both forms:
// each append costs the same however long the column is already.
const Program appendToElements{R"(
var cols = ["", "", "", ""];
for (var i = 0; i < 40000; i++)
{
    var k = i % 4;
    var cell = i + ";";
    cols[k] += cell;
    cols[3] = cols[3] + k;
}
var result = cols[0].length + cols[1].length + cols[2].length + cols[3].length;
)",
                               "result"};

// Five-character pieces cut along a text of 409,600 characters: each cut
// costs the same wherever it lies.
const Program substringPieces{R"(
var text = "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz01";
for (var d = 0; d < 12; d++)
    text = text + text;
var result = 0;
for (var j = 0; j < 40000; j++)
{
    var piece = text.substring(j * 10, j * 10 + 5);
    result = (result * 31 + piece.charCodeAt(4) + piece.length) % 1000003;
}
)",
                              "result"};

// The same along a text with longer characters, which indices count as one.
const Program substringPiecesWide{R"(
var text = "aé€bcdefghijklmnopqrstuvwxyz0123456789ä€ghijklmnopqrstuvwxyz0123456789abcdefghijklmnöpqrstuvwxyz0123";
for (var d = 0; d < 12; d++)
    text = text + text;
var result = 0;
for (var j = 0; j < 40000; j++)
{
    var piece = text.substring(j * 10, j * 10 + 5);
    result = (result * 31 + piece.charCodeAt(4) + piece.length + text.substring(j * 10 + 2, j * 10 + 3).charCodeAt(0)) % 1000003;
}
)",
                                  "result"};

// A flood fill of a 300 x 300 grid through a queue: one method call on an
// array per cell reached.
const Program floodFill{R"(
var w = 300;
var h = 300;
var grid = [];
for (var i = 0; i < w * h; i++)
    grid.push((i * 7919) % 11 == 0 ? 1 : 0);
grid[0] = 2;
var queue = [0];
var head = 0;
while (head < queue.length)
{
    var p = queue[head];
    head++;
    var x = p % w;
    if (x > 0 && grid[p - 1] == 0) { grid[p - 1] = 2; queue.push(p - 1); }
    if (x < w - 1 && grid[p + 1] == 0) { grid[p + 1] = 2; queue.push(p + 1); }
    if (p >= w && grid[p - w] == 0) { grid[p - w] = 2; queue.push(p - w); }
    if (p < w * h - w && grid[p + w] == 0) { grid[p + w] = 2; queue.push(p + w); }
}
var result = queue.length;
)",
                        "result"};

/** A table of more columns than texts are kept measured, built cell by
    cell: rounds at 1x, 2x and 4x, so each append should cost the same
    however many columns there are and however long each one is. */
void BM_AppendsToManyColumns(benchmark::State& state)
{
    const auto rounds = std::to_string(state.range(0));
    const auto code = "var cols = [];\n"
                      "for (var c = 0; c < 20; c++)\n"
                      "    cols.push(\"\");\n"
                      "for (var j = 0; j < " +
                      rounds +
                      "; j++)\n"
                      "    cols[j % 20] += j + \";\";\n"
                      "var result = cols[0].length + cols[19].length;\n";

    runa::RunaJavascriptEngine engine;
    engine.maximumExecutionTime = juce::RelativeTime();

    for (auto _ : state)
    {
        if (auto r = engine.runCode(juce::String(code)); r.failed())
        {
            state.SkipWithError(r.getErrorMessage().toRawUTF8());
            return;
        }
    }

    state.SetLabel(engine.evaluateExpression("result").toString().toStdString());
}

BENCHMARK(BM_AppendsToManyColumns)->Arg(200000)->Arg(400000)->Arg(800000)->Unit(benchmark::kMillisecond);

RUNA_SCRIPT_PEERS_BENCH(sortWithComparator)
RUNA_SCRIPT_PEERS_BENCH(sortPairsByKey)
RUNA_SCRIPT_PEERS_BENCH(splitJoin)
RUNA_SCRIPT_PEERS_BENCH(replaceInTexts)
RUNA_SCRIPT_PEERS_BENCH(appendPieces)
RUNA_SCRIPT_PEERS_BENCH(characterLoop)
RUNA_SCRIPT_PEERS_BENCH(appendRows)
RUNA_SCRIPT_PEERS_BENCH(appendToElements)
RUNA_SCRIPT_PEERS_BENCH(substringPieces)
RUNA_SCRIPT_PEERS_BENCH(substringPiecesWide)
RUNA_SCRIPT_PEERS_BENCH(floodFill)

} // namespace

BENCHMARK_MAIN();
