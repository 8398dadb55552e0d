/*
 * Runs small scripts against neural network handles and compares the printed results, so type,
 * shape and value rules are checked from the script's side. The fixture compiles the shared
 * variables and the layer helper once, then makes two handles, n and m, on one fresh network id
 * before each test or case. One test varies the input shape, the other loads known weights so the
 * output can be worked out by hand.
 */
#include "scripting/api/ScriptNeuralNetwork.h"

#include "tests/scripting/api/ScriptCodeFixture.h"

namespace runa
{
namespace
{

class NeuralNetworkHandleTest : public test::ScriptCodeTest
{
protected:
    NeuralNetworkHandleTest()
    {
        compileOk("var n; var m; function dense(i, o) { return [{type: 'Linear', name: 'fc', inputs: i, outputs: o, "
                  "isActivation: 0 == 1}]; }");
    }

    void SetUp() override { fresh(); }

    void fresh()
    {
        // The counter is static, so ids keep rising across tests and cases, and no case meets a
        // network that an earlier one has built.
        static int counter = 0;
        const auto id = "net" + juce::String(++counter);
        ASSERT_TRUE(run("n = Engine.createNeuralNetwork('" + id + "'); m = Engine.createNeuralNetwork('" + id + "');")
                        .isEmpty());
    }
};

TEST_F(NeuralNetworkHandleTest, ProcessByInputShape)
{
    const CodeCase cases[] = {
        {"n.loadWeights({});", "typeof n.process(0.5) + ':' + typeof n.getModelJSON()", "undefined:undefined"},
        {"n.build(dense(1, 1));", "typeof n.process(0.5) + ':' + typeof m.process(0.5)", "number:number"},
        {"n.build(dense(4, 1));", "typeof n.process([1, 2, 3, 4]) + ':' + n.process([1, 2, 3, 4, 5])", "number:0.0"},
        {"n.build(dense(4, 1)); var b = Buffer.create(3);", "n.process(b) + ':' + n.process('text')", "0.0:0.0"},
        {"n.build(dense(1, 3)); var r1 = n.process(0.5); var r2 = n.process(0.25);", "(r1 == r2) + ':' + r1.length",
         "1:3"},
        // built through the other handle: this one has no output buffer to write
        {"m.build(dense(1, 3));", "typeof n.process(0.5)", "undefined"},
        {"", "typeof n.createModelJSONFromTextFile(5)", "undefined"},
    };

    runCases([this] { fresh(); }, cases);
}

TEST_F(NeuralNetworkHandleTest, BuffersAndArraysMatchWithWeights)
{
    // weights 1 everywhere, bias 0: the output is the sum of the inputs
    ASSERT_TRUE(run("n.build(dense(4, 1)); n.loadWeights({'fc.weight': [[1, 1, 1, 1]], 'fc.bias': [0]});"
                    "var b = Buffer.create(4); b[0] = 1; b[1] = 2; b[2] = 3; b[3] = 4;"
                    "var b5 = Buffer.create(5); b5[0] = 1; b5[4] = 100;")
                    .isEmpty());

    EXPECT_EQ(eval("n.process([1, 2, 3, 4])"), "10.0");
    // A longer buffer is accepted and only its first four samples count: b5 gives 1 + 0 + 0 + 0 =
    // 1, and the 100 at index 4 is left out. An array of five gives 0.0 instead.
    EXPECT_EQ(eval("n.process(b) + ':' + n.process(b5)"), "10.0:1.0");
}

} // namespace
} // namespace runa
