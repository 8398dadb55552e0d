/*
 * Builds tree nodes directly, without parsing a script, and checks how they store, evaluate, list
 * their children and replace them. Each test gets its own root object and a scope over it, and
 * raisedBy() turns a thrown Root::Error into its message. Nodes own their children, so a
 * replacement is passed as an owning pointer that a successful replaceChild() takes over.
 */
#include "scripting/interpreter/UnqualifiedName.h"

#include "scripting/interpreter/BinaryOperator.h"
#include "scripting/interpreter/BlockStatement.h"
#include "scripting/interpreter/FunctionCall.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using Root = RunaJavascriptEngine::RootObject;

/** Trees built by hand, run in the scope of a fresh root. */
class NodeTreeTest : public ::testing::Test
{
protected:
    Root::ExpPtr literal(const juce::var& v) { return std::make_unique<Root::LiteralValue>(position, v); }

    // Empty when f raises nothing. Other exception types pass through and fail the test.
    juce::String raisedBy(const std::function<void()>& f)
    {
        try
        {
            f();
        }
        catch (const Root::Error& e)
        {
            return e.errorMessage;
        }

        return {};
    }

    Root::SourcePosition position{"x = 1;", ""};
    Root::Ptr root{new Root()};
    // Built from root, so it has to be declared after it: members are initialised in the order of
    // their declaration.
    Root::EvaluationScope scope{nullptr, root.get(), root.get()};
};

TEST_F(NodeTreeTest, StoresIntoThingsThatAreNoStorage)
{
    auto l = literal(1);
    EXPECT_EQ(raisedBy([&] { l->store(scope, 2); }), "Cannot assign to this expression!");

    Root::UnqualifiedName undeclared(position, "nowhere");
    // Only the first sentence is compared, full stop included.
    EXPECT_EQ(raisedBy([&] { undeclared.store(scope, 2); }).upToFirstOccurrenceOf(".", true, false),
              "Unqualified assignments are not supported anymore.");
    EXPECT_FALSE(root->hasProperty("nowhere"));

    // The third argument lets the name create its property in the root, where the plain name above
    // raised an error.
    Root::UnqualifiedName definable(position, "loopCounter", true);
    definable.store(scope, 3);
    EXPECT_EQ(static_cast<int>(root->getProperty("loopCounter")), 3);
}

TEST_F(NodeTreeTest, ExpressionListEvaluatesNothing)
{
    Root::ExpressionList list(position);
    list.expressions.add(new Root::UnqualifiedName(position, "x"));
    EXPECT_TRUE(list.evaluate(scope).isVoid());
    EXPECT_NE(list.childAt(0), nullptr);
    EXPECT_EQ(list.childAt(1), nullptr);
}

TEST_F(NodeTreeTest, ParameterReferenceOutsideACall)
{
    juce::Array<Root::InlineFunction::Object::Parameter> params;
    params.add({0, "a"});
    Root::InlineFunction::Object::Ptr f(new Root::InlineFunction::Object("f", params));

    // A parameter's name is known at any time, its value only during a call.
    Root::InlineFunction::ParameterReference p(position, f.get(), 0);
    EXPECT_EQ(p.referencedName().toString(), "a");
    EXPECT_EQ(raisedBy([&] { p.evaluate(scope); }), "Accessing parameter reference outside the function call");

    // Index 3 lies past the single parameter and gives a null name.
    Root::InlineFunction::ParameterReference beyond(position, f.get(), 3);
    EXPECT_TRUE(beyond.referencedName().isNull());
    EXPECT_EQ(f->signature, "f(a)");
}

TEST_F(NodeTreeTest, ChildWalkAndReplacement)
{
    Root::FunctionCall call(position);
    call.object = std::make_unique<Root::UnqualifiedName>(position, "f");
    call.arguments.add(literal(1).release());
    call.arguments.add(literal(2).release());

    EXPECT_EQ(call.childAt(0), call.object.get());
    EXPECT_EQ(call.childAt(1), call.arguments[0]);
    EXPECT_EQ(call.childAt(2), call.arguments[1]);
    EXPECT_EQ(call.childAt(3), nullptr);

    auto* old = call.arguments[1];
    Root::StatementPtr replacement = literal(7);
    // Taken now, because replaceChild() moves the node out of replacement.
    auto* newChild = replacement.get();
    EXPECT_TRUE(call.replaceChild(replacement, old));
    EXPECT_EQ(call.childAt(2), newChild);

    Root::LiteralValue stranger(position, 0);
    Root::StatementPtr notAChild = literal(8);
    // A refused replacement stays with the caller, which still owns the node.
    EXPECT_FALSE(call.replaceChild(notAChild, &stranger));
    EXPECT_NE(notAChild, nullptr);

    Root::AdditionOp sum(position, literal(1), literal(2));
    EXPECT_TRUE(sum.isFoldable());
    Root::StatementPtr name = std::make_unique<Root::UnqualifiedName>(position, "n");
    EXPECT_TRUE(sum.replaceChild(name, sum.lhs.get()));
    // Whether a sum can be folded follows its present operands: two literals can, a name and a
    // literal cannot.
    EXPECT_FALSE(sum.isFoldable());

    // A block appends a replacement whose old statement it does not hold and
    // removes a statement replaced by nothing.
    Root::BlockStatement block(position);
    Root::StatementPtr first = literal(1);
    auto* firstPtr = first.get();
    EXPECT_TRUE(block.replaceChild(first, nullptr));
    EXPECT_EQ(block.statements.size(), 1);
    Root::StatementPtr none;
    EXPECT_TRUE(block.replaceChild(none, firstPtr));
    EXPECT_TRUE(block.statements.isEmpty());
}

} // namespace
} // namespace runa
