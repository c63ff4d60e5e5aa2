// Actions: the kind read from S, the keys of each kind read and written back with their
// normalisations, the refusals, and the following actions held lazily.
#include "pdf/typed/dictionaryaction.h"

#include <gtest/gtest.h>

#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionaryinteractiveformfield.h"
#include "pdf/typed/navigation/dictionaryadditionalactions.h"
#include "pdf/typed/navigation/dictionaryoutline.h"
#include "pdf/typed/structure/dictionaryocgroup.h"
#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::Parse;
using Testing::Show;
using Kind = Dictionary_Action::Kind;

// The function named at the end of the text is the one that refused the value. Refusals made in
// the constructor itself end this way, while a value turned down by a helper such as GetName or
// GetString carries that helper's name, so the tables pin down where reading stopped as well as
// the code.
constexpr const char* kConstructorError =
    "error 20 Velmora::Mosk::Sarn::Dictionary_Action::Dictionary_Action";
// Code 19 marks a State whose shape is wrong: absent, no array, or a state name with no group
// after it. An element that is wrong in itself, such as /Hide or a group before the first state
// name, gives code 20 instead.
constexpr const char* kStructureError = "error 19 Velmora::Mosk::Sarn::Dictionary_Action::Dictionary_Action";

// Indirect objects the cases refer to.
const std::map<std::int64_t, const char*> kObjects = {
    {4, "<< /Type /OCG /Name (Layer) >>"},
    {5, "[ 6 0 R << /S /Named /N /LastPage >> ]"},
    {6, "<< /Type /Action /S /URI /URI (x) >>"},
    {7, "[ /ON 4 0 R ]"},
    {8, "<< /Type /Page >>"},
};

// A missing Type is accepted and supplied on writing, but one that is present must be Action. S is
// required, has to be a name and is matched with its case, so /goto is refused like /Print.
TEST(ActionTest, KindsAreReadFromSAndRefusedOutsideTheEighteen) {
  const Testing::TableCase cases[] = {
      {"<< /S /GoTo /D [ 3 0 R /Fit ] >>", "<< /Type /Action /S /GoTo /D [ 3 0 R /Fit ] >>"},
      {"<< /Type /Action /S /GoTo3DView /V 4 0 R >>", "<< /Type /Action /S /GoTo3DView /V 4 0 R >>"},
      {"<< /Type /Annot /S /GoTo >>", "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
      {"<< /S /goto >>", kConstructorError},
      {"<< /S /Print >>", kConstructorError},
      {"<< /D [ 3 0 R /Fit ] >>", kConstructorError},
      {"<< /S (GoTo) >>", "error 20 Velmora::Mosk::Sarn::GetName"},
      {"<< /S 9 0 R >>", "error 20 Velmora::Mosk::Sarn::GetName"},  // a reference to an array
      // Keys of other kinds and private keys are kept after the kind's own.
      {"<< /S /GoToR /URI (x) /F (a.pdf) /T 1 /Zz 2 >>",
       "<< /Type /Action /S /GoToR /F (a.pdf) /URI (x) /T 1 /Zz 2 >>"},
  };
  // Object 9 exists so that the reference in S leads to a value that is no name. Objects 3 and 4
  // are not put in the store, yet references to them are expected back unchanged.
  Testing::RunTable<Dictionary_Action>(cases, {{9, "[ ]"}});
}

// Members come back in the fixed order of their kind, not in the order read, and a member equal to
// its default is mostly left out. URI, and N of a Named action, are written even when they were
// absent.
TEST(ActionTest, MembersOfEachKindAreNormalisedAsWritten) {
  // The flag cases are masks. SubmitForm turns 16383, bits 0 to 13 all set, into 12287 = 16383 -
  // 4096, so bit 12 alone is dropped; 4096 by itself becomes 0 and is not written, while 8192
  // stays. ResetForm keeps bit 0 only: 5 = 4 + 1 becomes 1, and 4 becomes 0.
  const Testing::TableCase cases[] = {
      // GoTo: the three forms of D; another kind is kept as read.
      {"<< /S /GoTo /D /Intro >>", "<< /Type /Action /S /GoTo /D /Intro >>"},
      {"<< /S /GoTo /D (Intro) >>", "<< /Type /Action /S /GoTo /D (Intro) >>"},
      {"<< /S /GoTo /D 5 >>", "<< /Type /Action /S /GoTo /D 5 >>"},
      // Filespec dictionaries given as strings stay strings.
      {"<< /S /GoToR /F (other.pdf) /D [ 0 /Fit ] /NewWindow true >>",
       "<< /Type /Action /S /GoToR /F (other.pdf) /D [ 0 /Fit ] /NewWindow true >>"},
      {"<< /S /Launch /NewWindow false /F (run.sh) /Win << /F (a.exe) >> >>",
       "<< /Type /Action /S /Launch /F (run.sh) /Win << /F (a.exe) >> /NewWindow false >>"},
      {"<< /S /ImportData /F (data.fdf) >>", "<< /Type /Action /S /ImportData /F (data.fdf) >>"},
      // URI: always written; a name in its place is refused.
      {"<< /S /URI >>", "<< /Type /Action /S /URI /URI () >>"},
      {"<< /S /URI /URI (a) /IsMap true >>", "<< /Type /Action /S /URI /URI (a) /IsMap true >>"},
      {"<< /S /URI /URI (a) /IsMap false >>", "<< /Type /Action /S /URI /URI (a) >>"},
      {"<< /S /URI /URI /Foo >>", "error 20 Velmora::Mosk::Sarn::GetString"},
      // Sound: Volume outside -1 to 1 is full volume.
      {"<< /S /Sound /Volume 2.5 /Mix true >>", "<< /Type /Action /S /Sound /Mix true >>"},
      {"<< /S /Sound /Volume -1 >>", "<< /Type /Action /S /Sound /Volume -1 >>"},
      {"<< /S /Sound /Volume 0.5 /Synchronous false >>", "<< /Type /Action /S /Sound /Volume 0.5 >>"},
      // Movie: Play is the default; an unknown operation keeps it.
      {"<< /S /Movie /Operation /Play /T (clip) >>", "<< /Type /Action /S /Movie /T (clip) >>"},
      {"<< /S /Movie /Operation /Rewind >>", "<< /Type /Action /S /Movie >>"},
      {"<< /S /Movie /Operation /Resume >>", "<< /Type /Action /S /Movie /Operation /Resume >>"},
      // Hide: H is true unless written false.
      {"<< /S /Hide /T (name) >>", "<< /Type /Action /S /Hide /T (name) >>"},
      {"<< /S /Hide /T [ (a) (b) ] /H false >>", "<< /Type /Action /S /Hide /T [ (a) (b) ] /H false >>"},
      // Named: NextPage when absent; a name beyond the five is kept.
      {"<< /S /Named >>", "<< /Type /Action /S /Named /N /NextPage >>"},
      {"<< /S /Named /N /GoBack >>", "<< /Type /Action /S /Named /N /GoBack >>"},
      {"<< /S /Named /N /Print >>", "<< /Type /Action /S /Named /N /Print >>"},
      {"<< /S /Named /N (NextPage) >>", "error 20 Velmora::Mosk::Sarn::GetName"},
      // SubmitForm and ResetForm: the flags the action defines.
      {"<< /S /SubmitForm /F << /FS /URL /F (https://x/) >> /Fields [ (a) ] /Flags 16383 >>",
       "<< /Type /Action /S /SubmitForm /F << /Type /Filespec /FS /URL /F (https://x/) /V false >> /Fields [ "
       "(a) ] "
       "/Flags 12287 >>"},
      {"<< /S /SubmitForm /F (https://x/) /Flags 0 >>", "<< /Type /Action /S /SubmitForm /F (https://x/) >>"},
      {"<< /S /SubmitForm /Flags 8192 >>", "<< /Type /Action /S /SubmitForm /Flags 8192 >>"},
      {"<< /S /SubmitForm /Flags 4096 >>", "<< /Type /Action /S /SubmitForm >>"},
      {"<< /S /ResetForm /Flags 5 >>", "<< /Type /Action /S /ResetForm /Flags 1 >>"},
      {"<< /S /ResetForm /Flags 4 /Fields 5 >>", "<< /Type /Action /S /ResetForm /Fields 5 >>"},
      // JavaScript: a string or a stream.
      {"<< /S /JavaScript /JS (go) >>", "<< /Type /Action /S /JavaScript /JS (go) >>"},
      {"<< /S /JavaScript /JS 3 0 R >>", "<< /Type /Action /S /JavaScript /JS 3 0 R >>"},
      // SetOCGState: each state followed by its groups; PreserveRB true unless written false.
      {"<< /S /SetOCGState /State [ /OFF 4 0 R << /Type /OCG /Name (B) >> /Toggle 4 0 R ] >>",
       "<< /Type /Action /S /SetOCGState /State [ /OFF 4 0 R << /Type /OCG /Name (B) >> /Toggle 4 0 R ] >>"},
      {"<< /S /SetOCGState /State [ ] /PreserveRB false >>",
       "<< /Type /Action /S /SetOCGState /State [ ] /PreserveRB false >>"},
      {"<< /S /SetOCGState /State 7 0 R /PreserveRB true >>",
       "<< /Type /Action /S /SetOCGState /State [ /ON 4 0 R ] >>"},
      {"<< /S /SetOCGState >>", kStructureError},
      {"<< /S /SetOCGState /State /ON >>", kStructureError},
      {"<< /S /SetOCGState /State 8 0 R >>", kStructureError},
      {"<< /S /SetOCGState /State [ /ON ] >>", kStructureError},
      {"<< /S /SetOCGState /State [ /ON 4 0 R /OFF ] >>", kStructureError},
      {"<< /S /SetOCGState /State [ /Hide 4 0 R ] >>", kConstructorError},
      {"<< /S /SetOCGState /State [ 4 0 R ] >>", kConstructorError},
      {"<< /S /SetOCGState /State [ /ON 4 0 R 3 ] >>", kConstructorError},
      // Rendition, Trans and GoTo3DView hold their dictionaries as read.
      {"<< /S /Rendition /OP 0 /AN 3 0 R /JS (x) >>",
       "<< /Type /Action /S /Rendition /AN 3 0 R /OP 0 /JS (x) >>"},
      {"<< /S /Trans /Trans << /S /Dissolve >> >>",
       "<< /Type /Action /S /Trans /Trans << /S /Dissolve >> >>"},
      {"<< /S /GoTo3DView /V /Default /TA << /R /C /N (m) >> >>",
       "<< /Type /Action /S /GoTo3DView /TA << /R /C /N (m) >> /V /Default >>"},
      {"<< /S /GoTo3DView /V 2 >>", "<< /Type /Action /S /GoTo3DView /V 2 >>"},
  };
  // Object 7 supplies a State array by reference, which is written back as a direct array because
  // the states are parsed into members. The group 4 0 R inside it stays a reference. Object 8 is a
  // dictionary, so State cannot be read from it.
  Testing::RunTable<Dictionary_Action>(cases, kObjects);
}

// A bad following action must not cost the reader the action that holds it: /S /Bogus is refused
// at the top level but tolerated under Next.
TEST(ActionTest, NextIsOneActionOrAnArrayOfThem) {
  // The added /Type /Action shows which direct actions were built and written anew. Those kept as
  // read, like /S /Bogus, come back without it.
  const Testing::TableCase cases[] = {
      {"<< /S /GoTo /Next << /S /Named /N /FirstPage >> >>",
       "<< /Type /Action /S /GoTo /Next << /Type /Action /S /Named /N /FirstPage >> >>"},
      {"<< /S /GoTo /Next [ 6 0 R << /S /URI /URI (y) >> ] >>",
       "<< /Type /Action /S /GoTo /Next [ 6 0 R << /Type /Action /S /URI /URI (y) >> ] >>"},
      {"<< /S /GoTo /Next 6 0 R >>", "<< /Type /Action /S /GoTo /Next 6 0 R >>"},
      {"<< /S /GoTo /Next 5 0 R >>", "<< /Type /Action /S /GoTo /Next 5 0 R >>"},
      // What is not an action is kept as read; so is a following action that fails alone.
      {"<< /S /GoTo /Next 3 >>", "<< /Type /Action /S /GoTo /Next 3 >>"},
      {"<< /S /GoTo /Next << /Type /Page >> >>", "<< /Type /Action /S /GoTo /Next << /Type /Page >> >>"},
      {"<< /S /GoTo /Next << /S /Bogus >> >>", "<< /Type /Action /S /GoTo /Next << /S /Bogus >> >>"},
      {"<< /S /GoTo /Next [ << /S /Bogus >> 6 0 R ] >>",
       "<< /Type /Action /S /GoTo /Next [ << /S /Bogus >> 6 0 R ] >>"},
  };
  // Object 5 is an array of actions and comes back as 5 0 R, unlike a State array given by
  // reference, which is expanded in place.
  Testing::RunTable<Dictionary_Action>(cases, kObjects);
}

// Round trips cannot show which member a value landed in or whether a reference was followed, so
// this case looks at the members and at the store's load count.
TEST(ActionTest, MembersHoldWhatWasRead) {
  // Declared before the actions, so it is destroyed after them; they are given its address and may
  // still fetch through it when a member is first used.
  Testing::FakeStore store;
  for (const auto& [number, text] : kObjects) store.Put(number, Parse(text));

  // Next and Next_Array are alternatives: a single action fills the first and leaves the second
  // null, and an array does the reverse.
  Dictionary_Action chain(&store, Parse("<< /S /GoTo /Next 6 0 R /D 8 0 R >>"));
  ASSERT_TRUE(chain.Next.IsNotNull());
  EXPECT_TRUE(chain.Next.IsIndirect());
  EXPECT_FALSE(chain.Next.IsLoaded());
  EXPECT_TRUE(chain.Next_Array.IsNull());
  Dictionary_Action array(&store, Parse("<< /S /GoTo /Next 5 0 R >>"));
  EXPECT_TRUE(array.Next.IsNull());
  ASSERT_TRUE(array.Next_Array.IsNotNull());
  // Object 5 had to be looked at to tell that it is an array, and that look does not count as a
  // load. The check must stay ahead of the dereferences below, since reading URI through
  // chain.Next needs the action itself.
  EXPECT_EQ(store.loads, 0);  // nothing of the chain was built
  EXPECT_EQ(array.Next_Array->size(), 2u);
  EXPECT_EQ(chain.Next->URI, "x");

  Dictionary_Action named(&store, Parse("<< /S /Named /N /Print >>"));
  EXPECT_EQ(named.S, Kind::Named);
  // Print is not among the five known names, so the enumerator only says Other and the text is
  // kept beside it; without that text the name could not be written back.
  EXPECT_EQ(named.Named_N, Dictionary_Action::NamedAction::Other);
  EXPECT_EQ(named.Named_OtherName, "Print");
  EXPECT_EQ(Dictionary_Action(&store, Parse("<< /S /Named /N /GoBack >>")).Named_N,
            Dictionary_Action::NamedAction::GoBack);

  Dictionary_Action state(&store, Parse("<< /S /SetOCGState /State [ /OFF 4 0 R << /Type /OCG /Name (B) >> "
                                        "/Toggle 4 0 R ] >>"));
  // Each state name opens a new entry and the groups after it join that entry: OFF takes the
  // reference and the direct dictionary, Toggle takes the last reference, giving entries of two
  // groups and one.
  ASSERT_EQ(state.SetOCGState_State.size(), 2u);
  EXPECT_EQ(state.SetOCGState_State[0].State, Dictionary_Action::OCState::OFF);
  ASSERT_EQ(state.SetOCGState_State[0].Groups.size(), 2u);
  EXPECT_TRUE(state.SetOCGState_State[0].Groups[0].IsIndirect());
  EXPECT_FALSE(state.SetOCGState_State[0].Groups[1].IsIndirect());
  EXPECT_EQ(state.SetOCGState_State[1].State, Dictionary_Action::OCState::Toggle);
  EXPECT_TRUE(state.SetOCGState_PreserveRB);

  Dictionary_Action sound(&store, Parse("<< /S /Sound /Volume 2.5 >>"));
  // The out-of-range 2.5 becomes 1.0, which is also the default, and that is why the table above
  // expects no Volume in the output.
  EXPECT_EQ(sound.Sound_Volume, 1.0);
  Dictionary_Action reset(&store, Parse("<< /S /ResetForm /Flags 5 /Fields [ (a) 4 0 R ] >>"));
  EXPECT_EQ(reset.ResetForm_Flags, 1u);
  ASSERT_TRUE(reset.ResetForm_Fields.IsNotNull());
  ASSERT_EQ(reset.ResetForm_Fields->size(), 2u);
  // An element of Fields is a pair with one side for each form it can take; the string (a) is
  // found in second.
  EXPECT_TRUE((*reset.ResetForm_Fields)[0].second.IsNotNull());

  // A view given by reference is bound to every form of V and written once.
  Dictionary_Action view(&store, Parse("<< /S /GoTo3DView /V 4 0 R >>"));
  // Object 4 is a dictionary, yet the integer, string and name members are set too. For a
  // reference, a member that is not null therefore does not prove the type of the target.
  EXPECT_TRUE(view.GoTo3DView_V_View.IsNotNull());
  EXPECT_TRUE(view.GoTo3DView_V_Integer.IsNotNull());
  EXPECT_TRUE(view.GoTo3DView_V_TextString.IsNotNull());
  EXPECT_TRUE(view.GoTo3DView_V_Name.IsNotNull());
}

TEST(ActionTest, NewActionsAreBuiltByFillingTheDefault) {
  Dictionary_Action action;
  EXPECT_EQ(Show(action.SaveSerialize()), "<< /Type /Action /S /GoTo >>");
  // Members of other kinds hold their defaults even while S is GoTo. S alone selects which of them
  // are written, so changing S is enough to switch kind.
  EXPECT_TRUE(action.Hide_H);
  EXPECT_EQ(action.Sound_Volume, 1.0);

  Testing::FakeStore store;
  action.S = Kind::URI;
  action.URI = "https://example.org/";
  auto* next = new Dictionary_Action();
  next->S = Kind::Named;
  next->Named_N = Dictionary_Action::NamedAction::LastPage;
  // Held directly, the following action is written in place as a nested dictionary. Next comes
  // before the kind's own URI in the output.
  action.Next = SwapablePtr<Dictionary_Action>(next);
  EXPECT_EQ(Show(action.SaveSerialize()),
            "<< /Type /Action /S /URI /Next << /Type /Action /S /Named /N /LastPage >> /URI "
            "(https://example.org/) >>");

  Dictionary_Action state;
  state.S = Kind::SetOCGState;
  Dictionary_Action::StateGroup group;
  group.State = Dictionary_Action::OCState::Toggle;
  group.Groups.push_back(GetSwapablePtr<Dictionary_OC_Group>(&store, Parse("<< /Type /OCG /Name (L) >>")));
  // The group is moved from here, so its state and groups have to be filled in first.
  state.SetOCGState_State.push_back(std::move(group));
  state.SetOCGState_PreserveRB = false;
  EXPECT_EQ(
      Show(state.SaveSerialize()),
      "<< /Type /Action /S /SetOCGState /State [ /Toggle << /Type /OCG /Name (L) >> ] /PreserveRB false >>");

  // A kind outside the eighteen writes no S.
  Dictionary_Action unknown;
  // Writing does not fail on such a value, but the result has no S and would be refused if read
  // back as an action.
  unknown.S = static_cast<Kind>(18);
  EXPECT_EQ(Show(unknown.SaveSerialize()), "<< /Type /Action >>");
}

// Each holder meets a different failure: an unknown kind, an N that is no name and a URI that is
// no string. The holder must still be built and give the value back unchanged, and a good
// neighbour such as X is still read as an action.
TEST(ActionTest, HoldersCarryADirectActionThatFailsAlone) {
  const Testing::TableCase triggers[] = {
      {"<< /E << /S /Bogus >> /X << /S /URI /URI (x) >> >>",
       "<< /E << /S /Bogus >> /X << /Type /Action /S /URI /URI (x) >> >>"},
  };
  Testing::RunTable<Dictionary_AdditionalActions>(triggers);
  const Testing::TableCase catalogs[] = {
      {"<< /Type /Catalog /Pages 2 0 R /OpenAction << /S /Named /N 5 >> >>",
       "<< /Type /Catalog /Pages 2 0 R /OpenAction << /S /Named /N 5 >> >>"},
  };
  Testing::RunTable<Dictionary_Catalog>(catalogs);
  const Testing::TableCase outlines[] = {
      {"<< /Title (a) /A << /S /URI /URI /Foo >> >>", "<< /Title (a) /A << /S /URI /URI /Foo >> >>"},
  };
  Testing::RunTable<Dictionary_Outline>(outlines);
}

// The last argument decides whether the target of a reference is examined before binding. A direct
// dictionary has its Type checked even when it is false.
TEST(ActionTest, LoaderTakesActionsWithoutTypeOrOfTypeAction) {
  Testing::FakeStore store;
  store.Put(4, Parse("<< /Type /Annot /S /URI >>"));
  store.Put(6, Parse("<< /S /URI /URI (x) >>"));
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Action>(&store, Parse("<< /S /URI >>"), false).IsNotNull());
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Action>(&store, Parse("<< /Type /Annot /S /URI >>"), false).IsNull());
  // The same reference is tried both ways: checked, object 4 is turned down for its Type;
  // unchecked, it binds although building it would fail.
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Action>(&store, store.Ref(4), true).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Action>(&store, store.Ref(4), false).IsNotNull());
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Action>(&store, store.Ref(6), true).IsNotNull());
  // Even the checked lookups leave the count at 0, so testing Type does not build the action.
  EXPECT_EQ(store.loads, 0);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
