// Script web calls against a local HTTP server (TestHttpServer.py) that the
// tests start on a free port.

#include "scripting/api/Server.h"

#include "scripting/objects/GlobalServer.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "tests/scripting/api/LocalHttpServer.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using test::LocalHttpServer;

// Sends web calls from scripts to a local HTTP server and checks what reaches the callbacks. Each
// test compiles a script that sets the base address and queues calls; the server object holds them
// until setInitialised has been called. Answers are collected in a script array, which the tests
// poll while the message loop runs. The last tests cover shutting down during a request and
// parsing answers without any server.
class ServerTest : public test::ScriptModuleTest
{
protected:
    void SetUp() override { ASSERT_GT(http.port, 0) << "the local HTTP server did not start"; }

    GlobalServer& server() { return mc.getJavascriptThreadPool().getGlobalServer(); }

    /** Compiles a script that keeps every answer as "status:JSON" in
        answers, with call as the queueing code. */
    void compileCalls(const juce::String& base, const juce::String& calls)
    {
        // Each compile starts with a new, empty array, so tests that compile several times can
        // count their answers from zero. The base address is set ahead of the calls, which pass
        // just the part after it.
        const auto r = compile("var answers = [];\n"
                               "function keep(status, response) { answers.push(status + \":\" + "
                               "JSON.stringify(response)); }\n"
                               "Server.setBaseURL(\"" +
                               base + "\");\n" + calls);
        ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    }

    // Removes spaces inside strings too, so it has to be applied to both sides of a comparison:
    // "Not here" becomes "Nothere" in each.
    static juce::String flat(const juce::String& json) { return json.removeCharacters(" \r\n"); }

    // Accepts more than n answers, so a test that cares about an exact number has to check it
    // separately.
    bool waitForAnswers(int n)
    {
        return loopUntil([&] { return eval("answers.length").getIntValue() >= n; });
    }

    LocalHttpServer http;
};

TEST_F(ServerTest, AnswersCarryTheStatusAndTheParsedBody)
{
    struct Case
    {
        const char* subURL;
        const char* expected;
    };

    const Case cases[] = {
        {"json", "200:{\"name\": \"bow\", \"value\": 1.5}"},
        {"array", "200:[1, 2, 3]"},
        {"missing", "404:\"Not here\""},
        {"empty", "200:\"\""},
    };

    // Without this the calls would stay in the queue and the wait below would fail.
    server().setInitialised();
    juce::String calls;

    for (const auto& c : cases)
        calls << "Server.callWithGET(\"" << c.subURL << "\", {}, keep);\n";

    compileCalls(http.getAddress(), calls);
    ASSERT_TRUE(waitForAnswers(4));

    // Compares by index, which relies on the answers arriving in the order in which the calls were
    // queued.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(flat(eval("answers[" + juce::String(i) + "]")), flat(cases[i].expected)) << cases[i].subURL;

    // nothing listens on port 1: no connection, the timeout message
    compileCalls("http://127.0.0.1:1", "Server.callWithGET(\"json\", {}, keep);\n"
                                       "Server.setTimeoutMessageString(\"{\\\"offline\\\": true}\");\n"
                                       "Server.callWithGET(\"json\", {}, keep);");
    ASSERT_TRUE(waitForAnswers(2));
    // The first call is queued before the message is set, so depending on timing it fails with the
    // default {} or already with the new text. The second is queued afterwards and has to carry
    // the new text. A status of 0 stands for no connection.
    const auto first = flat(eval("answers[0]")), second = flat(eval("answers[1]"));
    EXPECT_TRUE(first == "0:{}" || first == "0:{\"offline\":true}") << first;
    EXPECT_EQ(second, "0:{\"offline\":true}");
}

TEST_F(ServerTest, CallsWaitUntilStartUpIsDone)
{
    compileCalls(http.getAddress(), "Server.callWithGET(\"json\", {}, keep);");

    // Long enough for a request that wrongly started early to be answered by the local server and
    // show up in the array.
    runMessageLoop(800);
    EXPECT_EQ(eval("answers.length"), "0");
    EXPECT_EQ(server().getNumPendingRequests(), 1);

    server().setInitialised();
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_TRUE(eval("answers[0]").startsWith("200:"));
    EXPECT_EQ(server().getNumPendingRequests(), 0);
}

TEST_F(ServerTest, PostSubUrlsGetASlashUnlessTheyNameAFile)
{
    struct Case
    {
        const char* call;
        const char* expectedMethodAndPath;
    };

    // A POST path without a file extension gets a slash at its end unless it has one already or
    // the script has turned this off; GET paths stay as they are. The GET rows end in a space
    // because their body is empty, and parameters that are not an object are ignored.
    const Case cases[] = {
        {"Server.callWithPOST(\"echo/a\", \"x=1\", f);", "POST /echo/a/ x=1"},
        {"Server.callWithPOST(\"echo/file.json\", \"x=1\", f);", "POST /echo/file.json x=1"},
        {"Server.callWithPOST(\"echo/b/\", \"x=1\", f);", "POST /echo/b/ x=1"},
        {"Server.setEnforceTrailingSlash(false);\nServer.callWithPOST(\"echo/c\", \"x=1\", f);", "POST /echo/c x=1"},
        {"Server.callWithGET(\"echo/d\", {\"q\": 5}, f);", "GET /echo/d "},
        {"Server.callWithGET(\"echo/e\", 5, f);", "GET /echo/e "},
    };

    server().setInitialised();

    for (const auto& c : cases)
    {
        compileCalls(http.getAddress(), juce::String("var f = function(s, r) { answers.push(r.method + \" \" + "
                                                     "r.path + \" \" + r.body); };\n") +
                                            c.call);
        ASSERT_TRUE(waitForAnswers(1)) << c.call;
        EXPECT_EQ(eval("answers[0]"), c.expectedMethodAndPath) << c.call;
    }

    // parameters in property order, and the extra header
    compileCalls(http.getAddress(), "Server.setHttpHeader(\"X-Test: yes\");\n"
                                    "Server.callWithGET(\"echo\", {\"q\": 5, \"r\": \"a b\"}, function(s, r) { "
                                    "answers.push(r.query + \"|\" + r.header); });");
    ASSERT_TRUE(waitForAnswers(1));
    // The space in the second value is escaped as %20; the part after the bar is the header as the
    // server received it.
    EXPECT_EQ(eval("answers[0]"), "q=5&r=a%20b|yes");
}

TEST_F(ServerTest, TheActivityCallbackSeesTheQueueFillAndDrain)
{
    server().setInitialised();
    compileCalls(http.getAddress(), "var activity = [];\n"
                                    "Server.setServerCallback(function(busy) { activity.push(busy); });\n"
                                    "Server.callWithGET(\"slow\", {\"delay\": 0.3}, keep);");

    // The delay of 0.3 seconds keeps the request open for a while. The answer and the second
    // activity call need not arrive together, so each has its own wait.
    ASSERT_TRUE(waitForAnswers(1));
    ASSERT_TRUE(loopUntil([&] { return eval("activity.length") == "2"; }));
    EXPECT_EQ(eval("activity.join(\",\")"), "1,0") << "true, then false";
}

TEST_F(ServerTest, ANonFunctionCallbackQueuesNothing)
{
    server().setInitialised();
    // Neither a number nor a plain object can be called, so both requests are dropped when the
    // script makes them, before they reach the queue.
    compileCalls(http.getAddress(), "Server.callWithGET(\"json\", {}, 5);\nServer.callWithPOST(\"json\", {}, {});");
    EXPECT_EQ(server().getNumPendingRequests(), 0);
    EXPECT_EQ(eval("Server.getPendingCalls().length"), "0");
    EXPECT_EQ(eval("Server.isEmailAddress(\"a@b.com\")"), "1");
    EXPECT_EQ(eval("Server.StatusNotFound"), "404");
}

TEST_F(ServerTest, ShutdownEndsASlowRequestWithinTheWait)
{
    server().setInitialised();
    compileCalls(http.getAddress(), "Server.callWithGET(\"slow\", {\"delay\": 20}, keep);");
    // The pending count covers waiting requests and drops when one is started, not when it is
    // answered. With a delay of 20 seconds, zero here means that the request is in progress.
    ASSERT_TRUE(loopUntil([&] { return server().getNumPendingRequests() == 0; })) << "the request never started";

    const auto start = juce::Time::getMillisecondCounterHiRes();
    server().cleanup();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    // Far below the 20 seconds of the request, so passing shows that cleanup ended it and did not
    // wait for the answer.
    EXPECT_LT(elapsed, 5000.0);
    EXPECT_EQ(server().getServerState(), GlobalServer::State::Inactive);
    // Gives a late answer the chance to be delivered, so that the empty array means something.
    runMessageLoop(100);
    EXPECT_EQ(eval("answers.length"), "0");
}

TEST(GlobalServerAnswers, ParseResponseKeepsTextsThatAreNotJson)
{
    struct Case
    {
        const char* text;
        const char* expected; // JSON of the result
    };

    // Text that does not parse completely comes back unchanged as a string, including the cut-off
    // object and the three spaces. An empty answer becomes an empty string, not undefined.
    const Case cases[] = {
        {"{\"a\": 1}", "{\"a\": 1}"},     {"[1, 2]", "[1, 2]"}, {"", "\"\""}, {"Not here", "\"Not here\""},
        {"{\"a\": ", "\"{\\\"a\\\": \""}, {"   ", "\"   \""},
    };

    for (const auto& c : cases)
        EXPECT_EQ(juce::JSON::toString(GlobalServer::parseResponse(c.text), true), c.expected) << c.text;

    // 2000 nested arrays that are never closed: the parser has to give up and return the text
    // without exhausting the stack.
    juce::String deep;

    for (int i = 0; i < 2000; ++i)
        deep << "[";

    EXPECT_TRUE(GlobalServer::parseResponse(deep).isString());

    // an answer of more names than the toolkit's readers take
    juce::MemoryOutputStream manyNames;
    manyNames << "{\"n0\": 0";

    for (int i = 1; i < 70000; ++i)
        manyNames << ", \"n" << i << "\": " << i;

    // The closing brace is added here. With n0 the object has 70000 names, and finding the last
    // one with its value shows that the list was not cut short.
    EXPECT_EQ(static_cast<int>(GlobalServer::parseResponse(manyNames.toString() + "}")["n69999"]), 69999);
}

} // namespace
} // namespace runa
