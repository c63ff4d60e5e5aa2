/*
 * Reads PDF actions from an outline and writes them back, then builds others in memory and
 * inspects the dictionaries they produce. The first test compares each action's kind and following
 * actions with a table, puts the written dictionary back into its outline item, saves a copy and
 * has qpdf print the same objects from source and copy. The second needs no saved file: it looks
 * at entries directly, then passes bad arguments and bad dictionaries and compares the error
 * codes.
 */
#include "pdf/dal/action.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pdf/dal/outline.h"
#include "pdf/typed/navigation/dictionarywindowslaunchparameter.h"
#include "tests/pdf/dal/navigationkit.h"
#include "tests/pdf/errorof.h"

using QuarlinTest::CodeOf;

namespace Velmora::Mosk::DAL {
namespace {

using Testing::Fixture;
using Testing::OpenCore;
using Testing::S;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

// The actions of the "Actions" outline item, by the title of the item holding each.
std::map<std::string, OutlinePtr> ActionItems(const CorePtr& core) {
  // GetKids fills the list it is given. The wanted items are the children of the last top-level
  // outline item, so the fixture must keep that item last, and back() needs at least one.
  OutlineList kids;
  GetOutline(core)->GetKids(kids);
  OutlineList items;
  kids.back()->GetKids(items);
  std::map<std::string, OutlinePtr> out;
  for (const OutlinePtr& item : items) {
    const WString title = item->GetTitle();
    // Each wide character is narrowed to one char, which keeps ASCII titles intact. Of two items
    // with the same title the later one would stay in the map.
    out[std::string(title.begin(), title.end())] = item;
  }
  return out;
}

// Writes the numeric type, then the types of the following actions in brackets, recursing into
// each. The recursion ends only on a finite chain, so a cycle must already be cut when the action
// is read.
std::string Types(const ActionPtr& action) {
  std::string out = std::to_string(action->GetActionType());
  if (!action->GetNextActions().empty()) {
    out += "[";
    for (const ActionPtr& next : action->GetNextActions()) out += Types(next) + " ";
    // The loop leaves a space after the last entry, and the closing bracket takes its place: "4[0
    // 8 8 " becomes "4[0 8 8]".
    out.back() = ']';
  }
  return out;
}

class DalActionTest : public Testing::NavigationTest {};

// Each action reads as its class with its Next chain (a cycle stopped at the repeat), and
// is written back as the very dictionary it was read from: after every item's A is set
// to what MakeSarnObject gives and the document saved, qpdf shows each action object as
// it was.
TEST_F(DalActionTest, RoundTripTable) {
  if (!Velmora::Testing::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const auto source = Fixture("outline-cases.pdf");
  const CorePtr core = OpenCore(source);
  std::map<std::string, OutlinePtr> items = ActionItems(core);
  struct Row {
    const char* title;
    const char* types;
  };
  // In next3 the three following actions sit side by side under the first; a nested chain would
  // show inner brackets.
  const std::vector<Row> rows = {
      {"next3", "4[0 8 8]"}, {"next1", "4[0]"},   {"named", "8"},  {"gotoname", "0"},
      {"gotostring", "0"},   {"submit", "5"},     {"reset", "6"},  {"launch", "2"},
      {"gotor", "1"},        {"cycle", "4[0]"},
  };
  std::vector<std::int64_t> numbers;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    // Checked before the lookup below, because operator[] would insert a null item for a missing
    // title.
    ASSERT_TRUE(items.count(row.title));
    const OutlinePtr& item = items[row.title];
    const ActionPtr action = item->GetAction();
    ASSERT_TRUE(action);
    EXPECT_EQ(Types(action), row.types);
    const ActionDictionaryPtr written = action->MakeSarnObject();
    EXPECT_EQ(written.GetRep(), item->GetItem()->A.GetRep());
    // The qpdf pass at the end looks objects up by these numbers in both files, so saving must not
    // renumber them.
    numbers.push_back(written.GetObjNum());
    OutlineItemPtr dictionary = item->GetItem();
    dictionary.MakeWritable();
    dictionary->A = written;
  }

  const ActionPtr goToNameAction = items["gotoname"]->GetAction();
  // The downcast is unchecked and relies on the type that the table gives for this title.
  const auto* goToName = static_cast<const GoToAction*>(goToNameAction.get());
  EXPECT_EQ(goToName->GetDestination()->GetName(), S("Chapter"));
  const ActionPtr goToStringAction = items["gotostring"]->GetAction();
  const auto* goToString = static_cast<const GoToAction*>(goToStringAction.get());
  // A destination given as a string has no name; its value comes out through MakeSarnObjectS
  // instead.
  EXPECT_TRUE(goToString->GetDestination()->GetName().empty());
  EXPECT_EQ(goToString->GetDestination()->MakeSarnObjectS()->Value, S("chapter-2"));
  const ActionPtr submitAction = items["submit"]->GetAction();
  const auto* submit = static_cast<const SubmitFormAction*>(submitAction.get());
  EXPECT_EQ(submit->GetURL(), S("https://example.org/submit"));
  const ActionPtr launchAction = items["launch"]->GetAction();
  const auto* launch = static_cast<const LaunchAction*>(launchAction.get());
  EXPECT_EQ(launch->GetFileName(), S("notes.txt"));
  EXPECT_EQ(launch->GetNewWindow(), 0);

  const auto saved = scratch_ / "actions-saved.pdf";
  Testing::SaveCopy(core, saved);
  EXPECT_TRUE(Velmora::Testing::ExitsWith("qpdf --check " + ShellQuote(saved) + " >/dev/null"));
  for (const std::int64_t number : numbers) {
    SCOPED_TRACE(number);
    const std::string show = "qpdf --show-object=" + std::to_string(number) + " ";
    const std::string before = RunCommand(show + ShellQuote(source));
    // Without this, two empty outputs would count as a match.
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(RunCommand(show + ShellQuote(saved)), before);
  }
}

// Actions the application makes are written as new dictionaries.
TEST_F(DalActionTest, NewActionsAreWrittenAfresh) {
  const CorePtr core = OpenCore(Fixture("outline-cases.pdf"));
  // Operation 2 is written as print in the Windows parameters, and a new-window value of 1 leaves
  // the NewWindow entry out.
  const LaunchAction launch(S("report.txt"), 2, S(""), 1, S(""));
  const ActionDictionaryPtr launched = launch.MakeSarnObject();
  EXPECT_EQ(launched->S, Sarn::Dictionary_Action::Kind::Launch);
  EXPECT_EQ(launched->Launch_F->UF->Value, u"report.txt");
  ASSERT_TRUE(launched->Launch_Win.IsNotNull());
  EXPECT_EQ(launched->Launch_Win->O->Value, S("print"));
  EXPECT_TRUE(launched->Launch_NewWindow.IsNull());
  // Operation 1 needs no Windows parameters, so none are written.
  EXPECT_TRUE(LaunchAction(S("a.txt"), 1, S(""), 0, S("")).MakeSarnObject()->Launch_Win.IsNull());

  const URIAction uri(S("https://example.org/"), true);
  EXPECT_EQ(uri.MakeSarnObject()->URI, S("https://example.org/"));
  EXPECT_TRUE(uri.MakeSarnObject()->IsMap);

  const GoToAction goTo(std::make_shared<Destination>(2, false), core);
  const ActionDictionaryPtr jumped = goTo.MakeSarnObject();
  ASSERT_TRUE(jumped->GoTo_D_Destination.IsNotNull());
  EXPECT_TRUE(jumped->GoTo_D_Destination->Page.IsNotNull());

  const RemoteGoToAction remote(S("other.pdf"), std::make_shared<Destination>(3, false), 0);
  const ActionDictionaryPtr remoteWritten = remote.MakeSarnObject();
  // Page 3 is stored as 2: a remote destination holds a page number counted from zero, while the
  // local one above refers to a page object.
  EXPECT_EQ(remoteWritten->GoToR_D_Destination->PageNumber, 2);
  // The constructor's 0 becomes true here, whereas 1 in the launch action above gave no entry.
  EXPECT_TRUE(remoteWritten->GoToR_NewWindow->Value);

  EXPECT_EQ(CodeOf([] { GoToAction(nullptr); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([] { URIAction(S(""), false); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([] { LaunchAction(S(""), 2, S(""), 0, S("")); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([] { RemoteGoToAction(S(""), std::make_shared<Destination>(1, false), 2); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { (void)Action::Create(ActionDictionaryPtr(), core); }), ERR_WRONG_PARAM);

  // Launch with an operation other than open or print; a rendition OP outside 0..4.
  ActionDictionaryPtr badLaunch(new Sarn::Dictionary_Action());
  badLaunch->S = Sarn::Dictionary_Action::Kind::Launch;
  badLaunch->Launch_Win =
      Sarn::SwapablePtr<Sarn::Dictionary_WindowsLaunchParameter>(new Sarn::Dictionary_WindowsLaunchParameter());
  // The file name is present, so the operation is what gets refused.
  badLaunch->Launch_Win->F = Sarn::SwapablePtr<Sarn::ByteString>(new Sarn::ByteString("run.exe"));
  badLaunch->Launch_Win->O = Sarn::SwapablePtr<Sarn::String>(new Sarn::String("edit"));
  EXPECT_EQ(CodeOf([&] { (void)Action::Create(badLaunch, core); }), ERR_PDF_SYNTAX);
  ActionDictionaryPtr badRendition(new Sarn::Dictionary_Action());
  badRendition->S = Sarn::Dictionary_Action::Kind::Rendition;
  badRendition->Rendition_OP = Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(-1));
  EXPECT_EQ(CodeOf([&] { (void)Action::Create(badRendition, core); }), ERR_PDF_STRUCTURE);
  // Neither a kind nor a destination is set, which is a structure error, unlike the null
  // dictionary above, which is a wrong parameter.
  ActionDictionaryPtr noDestination(new Sarn::Dictionary_Action());
  EXPECT_EQ(CodeOf([&] { (void)Action::Create(noDestination, core); }), ERR_PDF_STRUCTURE);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
