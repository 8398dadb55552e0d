/*
 * Declares the names under which elements, actions and tasks store their properties, so that the
 * code that writes a property and the code that reads it share one spelling. Each name is a
 * juce::Identifier constant that is only declared here and defined once in a source file.
 * createIdObject() and getAll() hand the names out in bulk, while getUpdateScope() turns the id of
 * an edited property into an UpdateScope, which tells the caller how much of the dialog to
 * refresh.
 */
#pragma once

#include <juce_core/juce_core.h>

namespace runa::multipage
{

/** How much of a dialog an edit of one element property refreshes. */
enum class UpdateScope
{
    Element,
    Parent,
    Container,
    Style,
    Dialog
};

/** The fixed vocabulary of element, action and task properties, each
    constant named like its text. */
namespace PropertyIds
{

// JUCE pools the text of an Identifier, so comparing two of them compares pointers and is
// case-sensitive. The constants are built at start-up: the initializer of a static object in
// another source file must not read them, since C++ leaves the order between source files open.
extern const juce::Identifier ActionType;
// State::reset() reads the asset list through the literal "Assets", so a change of the text has to
// be made there too.
extern const juce::Identifier Assets;
extern const juce::Identifier Args;
extern const juce::Identifier Autofocus;
extern const juce::Identifier ButtonType;
extern const juce::Identifier BinaryName;
extern const juce::Identifier CallOnTyping;
extern const juce::Identifier CheckSubmit;
extern const juce::Identifier Cleanup;
extern const juce::Identifier Class;
extern const juce::Identifier CloseMessage;
extern const juce::Identifier ContentType;
extern const juce::Identifier ConfirmClose;
extern const juce::Identifier Code;
extern const juce::Identifier Columns;
extern const juce::Identifier Children;
extern const juce::Identifier Company;
extern const juce::Identifier Custom;
extern const juce::Identifier Data;
extern const juce::Identifier Directory;
extern const juce::Identifier DecodeFlac;
extern const juce::Identifier EmptyText;
extern const juce::Identifier Enabled;
// State::onJobsFinished() compares this property with "OnCall" and reads it by literal text, not
// through this constant.
extern const juce::Identifier EventTrigger;
extern const juce::Identifier ExtraHeaders;
extern const juce::Identifier FailIndex;
extern const juce::Identifier Filename;
extern const juce::Identifier FilterFunction;
extern const juce::Identifier Foldable;
extern const juce::Identifier Folded;
extern const juce::Identifier Function;
// The initial values that State::reset() clones into its global state come from the property of
// this name, also read there by literal text.
extern const juce::Identifier GlobalState;
extern const juce::Identifier Header;
extern const juce::Identifier Help;
extern const juce::Identifier Height;
extern const juce::Identifier Icon;
extern const juce::Identifier Image;
extern const juce::Identifier Inverted;
// State::Job::matches() finds the job of an info object by this property, again spelled out as a
// literal.
extern const juce::Identifier ID;
extern const juce::Identifier InitValue;
extern const juce::Identifier Items;
extern const juce::Identifier LayoutData;
extern const juce::Identifier Multiline;
extern const juce::Identifier NumTodo;
extern const juce::Identifier NoLabel;
extern const juce::Identifier Overwrite;
extern const juce::Identifier OperatingSystem;
extern const juce::Identifier Parameters;
extern const juce::Identifier ParseArray;
extern const juce::Identifier ParseJSON;
extern const juce::Identifier Product;
extern const juce::Identifier ProjectName;
extern const juce::Identifier Properties;
extern const juce::Identifier Required;
extern const juce::Identifier RelativePath;
extern const juce::Identifier SaveFile;
extern const juce::Identifier SelectOnClick;
extern const juce::Identifier SimulateFileAction;
extern const juce::Identifier SkipIfNoSource;
extern const juce::Identifier SkipFirstFolder;
extern const juce::Identifier SkipIfTrue;
extern const juce::Identifier Source;
extern const juce::Identifier SpecialLocation;
extern const juce::Identifier StyleData;
extern const juce::Identifier Style;
extern const juce::Identifier StyleSheet;
extern const juce::Identifier Subtitle;
extern const juce::Identifier SupportFullDynamics;
extern const juce::Identifier Syntax;
extern const juce::Identifier Target;
extern const juce::Identifier Tooltip;
extern const juce::Identifier Text;
extern const juce::Identifier Trigger;
extern const juce::Identifier Type;
extern const juce::Identifier UseChildState;
extern const juce::Identifier UseGlobalAppData;
extern const juce::Identifier UseInitValue;
extern const juce::Identifier UseLabel;
extern const juce::Identifier UsePost;
extern const juce::Identifier UseProject;
extern const juce::Identifier UseTotalProgress;
extern const juce::Identifier UseViewport;
extern const juce::Identifier Value;
extern const juce::Identifier ValueMode;
extern const juce::Identifier Version;
extern const juce::Identifier Visibility;
extern const juce::Identifier WaitTime;
extern const juce::Identifier Width;
extern const juce::Identifier Wildcard;

/** An object holding every id under its own name, in vocabulary order. */
juce::var createIdObject();

// The list is shared and const: a caller who wants to sort or filter the names works on a copy.
const juce::StringArray& getAll();

/** Ids outside the vocabulary rebuild the whole dialog. */
UpdateScope getUpdateScope(const juce::Identifier& id);

} // namespace PropertyIds
} // namespace runa::multipage
