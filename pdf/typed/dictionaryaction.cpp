/*
 * Turns a PDF action dictionary into a typed object and back, with one key table per kind of
 * action. The constructor looks up S first, since the kind found there decides which table fills
 * the members, and SaveSerialize picks its table from the same field, so S must agree with the
 * members that are set. Values that need range checks, name lookup or a layout of their own pass
 * through small reader and writer pairs (codecs) that the tables refer to. Tables are built on
 * first use and then shared by all actions.
 */
#include "pdf/typed/dictionaryaction.h"

#include <string_view>

#include "pdf/error.h"
#include "pdf/limits.h"
#include "pdf/typed/customkey.h"
#include "pdf/typed/dictionaryannotation.h"
#include "pdf/typed/dictionaryinteractiveformfield.h"
#include "pdf/typed/navigation/destination.h"
#include "pdf/typed/navigation/dictionary3dview.h"
#include "pdf/typed/navigation/dictionarybead.h"
#include "pdf/typed/navigation/dictionaryfileref.h"
#include "pdf/typed/navigation/dictionaryrendition.h"
#include "pdf/typed/navigation/dictionarytarget.h"
#include "pdf/typed/navigation/dictionarythread.h"
#include "pdf/typed/navigation/dictionarytransition.h"
#include "pdf/typed/navigation/dictionarywindowslaunchparameter.h"
#include "pdf/typed/navigation/streamsound.h"
#include "pdf/typed/readers.h"
#include "pdf/typed/structure/dictionaryocgroup.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

namespace {

using Action = Dictionary_Action;

// Function name carried by the errors thrown here. The codec readers use it as well, because they
// run while the constructor reads its table.
constexpr const char* kDictionaryactionConstructor =
    "Velmora::Mosk::Sarn::Dictionary_Action::Dictionary_Action";

// Indexed by the kind code, in the order in which S is matched.
const char* const kKindNames[] = {"GoTo",       "GoToR",     "GoToE",      "Launch",     "Thread",
                                  "URI",        "Sound",     "Movie",      "Hide",       "Named",
                                  "SubmitForm", "ResetForm", "ImportData", "JavaScript", "SetOCGState",
                                  "Rendition",  "Trans",     "GoTo3DView"};
// Bounds the lookup in GetKindName. A new kind needs its name at the index equal to its enum code,
// as codes and indexes are cast into each other without a mapping.
constexpr int kKindCount = static_cast<int>(std::size(kKindNames));

// Positions equal the MovieOperation codes, so an index is cast straight to the enum: "Pause" is
// found at 2, which is MovieOperation::Pause.
const char* const kOperationNames[] = {"Play", "Stop", "Pause", "Resume"};
// Positions equal the NamedAction codes 0 to 4. NamedAction::Other is 5, one past the end, so it
// fails the range test in WriteNamed and takes the branch for kept names.
const char* const kNamedNames[] = {"NextPage", "PrevPage", "FirstPage", "LastPage", "GoBack"};
// Positions equal the OCState codes; reordering the names would change the state that is read and
// written.
const char* const kDictionaryactionStateNames[] = {"ON", "OFF", "Toggle"};

// Gives the position of an exact, case-sensitive match, or -1. Taking the array by reference lets
// the compiler supply its length, so a name added to a table is searched without further change.
template <std::size_t E>
int IndexOf(const char* const (&names)[E], std::string_view name) {
  for (std::size_t i = 0; i < E; ++i) {
    if (name == names[i]) return static_cast<int>(i);
  }
  return -1;
}

// S: read by the constructor before the table (it chooses the table); written from the kind.
bool ReadKind(ObjectStore*, void*, const COS::ObjectPtr&, const MemberInfo&) { return true; }
// An S outside the eighteen kinds gives null in place of a name, so no S is written for it.
COS::ObjectPtr WriteKind(const void* object, const MemberInfo&) {
  const char* name = Action::GetKindName(static_cast<const Action*>(object)->S);
  return name != nullptr ? MakeName(name) : nullptr;
}
// Goes with ObjectKey, so both functions receive the whole Action. Codecs used with CustomKey
// receive a pointer to their one member, and the cast inside them must match that member's type
// exactly, since void* hides a mismatch from the compiler.
constexpr MemberCodec kDictionaryactionKindCodec{&ReadKind, &WriteKind};

// Volume: a value outside -1 to 1 is taken as the default, full volume.
bool ReadVolume(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  // Both limits are inclusive: -1.0 and 1.0 are kept, while 1.5 or -3 becomes 1.0. A value that is
  // not a number returns false and leaves the member as it was.
  double volume = 1.0;
  if (!GetDouble(document, volume, false, value)) return false;
  *static_cast<double*>(member) = volume < -1.0 || volume > 1.0 ? 1.0 : volume;
  return true;
}
COS::ObjectPtr WriteVolume(const void* member, const MemberInfo&) {
  // Full volume is the default and is left out, so a file that states Volume 1 is written back
  // without the key and still reads as 1.0.
  const double volume = *static_cast<const double*>(member);
  return volume != 1.0 ? MakeDouble(volume) : nullptr;
}
constexpr MemberCodec kVolumeCodec{&ReadVolume, &WriteVolume};

// Operation: a name outside the four (or another kind) keeps Play.
bool ReadOperation(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  Mosk::String name;
  if (!GetName(document, name, false, value)) return false;
  // An unknown name returns false before the member is touched, which leaves the initial Play in
  // place.
  const int index = IndexOf(kOperationNames, name);
  if (index < 0) return false;
  *static_cast<Action::MovieOperation*>(member) = static_cast<Action::MovieOperation>(index);
  return true;
}
COS::ObjectPtr WriteOperation(const void* member, const MemberInfo&) {
  // Play has code 0 and is the default, so only codes 1 to 3 produce a name. The same test keeps a
  // code outside the enum from indexing past the array.
  const auto code = static_cast<int>(*static_cast<const Action::MovieOperation*>(member));
  return code >= 1 && code <= 3 ? MakeName(kOperationNames[code]) : nullptr;
}
constexpr MemberCodec kOperationCodec{&ReadOperation, &WriteOperation};

// N: one of the five names every viewer knows, or another name kept as it is.
bool ReadNamed(ObjectStore* document, void* object, const COS::ObjectPtr& value, const MemberInfo&) {
  // Needs the whole action because one key fills two members: Named_N, and Named_OtherName when
  // the name is not one of the five. Unlike Operation, a value that is not a name is an error
  // here.
  auto& action = *static_cast<Action*>(object);
  Mosk::String name;
  if (!GetName(document, name, true, value))
    throw Error(ERR_PDF_SYNTAX, kDictionaryactionConstructor, __LINE__);
  const int index = IndexOf(kNamedNames, name);
  if (index >= 0) {
    action.Named_N = static_cast<Action::NamedAction>(index);
  } else {
    action.Named_N = Action::NamedAction::Other;
    action.Named_OtherName = std::move(name);
  }
  return true;
}
COS::ObjectPtr WriteNamed(const void* object, const MemberInfo&) {
  const auto& action = *static_cast<const Action*>(object);
  // Other with an empty Named_OtherName yields null, as there is no name to write.
  const auto code = static_cast<int>(action.Named_N);
  if (code >= 0 && code < static_cast<int>(std::size(kNamedNames))) return MakeName(kNamedNames[code]);
  if (action.Named_N == Action::NamedAction::Other && !action.Named_OtherName.empty())
    return MakeName(action.Named_OtherName);
  return nullptr;
}
constexpr MemberCodec kNamedCodec{&ReadNamed, &WriteNamed};

// Flags of SubmitForm and ResetForm: the bits the action defines, the others cleared.
template <std::uint32_t Mask>
bool ReadFlags(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  // Bits outside Mask are dropped on reading. With the SubmitForm mask 0x2fff, an input of 0x3001
  // is stored as 0x2001, because 0x1000 is not in the mask.
  std::uint32_t flags = 0;
  if (!GetInteger(document, flags, false, value)) return false;
  *static_cast<std::uint32_t*>(member) = flags & Mask;
  return true;
}
template <std::uint32_t Mask>
COS::ObjectPtr WriteFlags(const void* member, const MemberInfo&) {
  // Masked again because the member is public and may have been set in memory with other bits. If
  // nothing remains, the key is left out, which matches the default of 0.
  const std::uint32_t flags = *static_cast<const std::uint32_t*>(member) & Mask;
  return flags != 0 ? MakeInteger(flags) : nullptr;
}
// 0x2fff is 0x0fff plus 0x2000: bits 1 to 12 and bit 14, counting from 1, with bit 13 left out.
constexpr std::uint32_t kSubmitFlagsMask = 0x2fff;
constexpr std::uint32_t kResetFlagsMask = 1;
constexpr MemberCodec kSubmitFlagsCodec{&ReadFlags<kSubmitFlagsMask>, &WriteFlags<kSubmitFlagsMask>};
constexpr MemberCodec kResetFlagsCodec{&ReadFlags<kResetFlagsMask>, &WriteFlags<kResetFlagsMask>};

// State: [ state group group ... state group ... ]. The array may be given by reference
// (followed one level). Each state name is followed by at least one group, a dictionary
// or a reference; the first element that is neither starts the next state.
bool ReadState(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  const COS::ObjectPtr array = ResolveReference(document, true, value);
  if (!array || !array->IsArray()) throw Error(ERR_PDF_STRUCTURE, kDictionaryactionConstructor, __LINE__);
  // Collected in a local list and moved into the member at the end, so an error halfway leaves the
  // member unchanged. An empty array gives an empty list without error.
  List<Action::StateGroup> groups;
  const COS::Array& elements = array->GetArray();
  const std::uint32_t count = elements.GetCount();
  std::uint32_t at = 0;
  while (at < count) {
    const COS::ObjectPtr& state = elements.Get(at);
    Mosk::String name;
    // Anything other than one of the three state names gives -1 and ends in ERR_PDF_SYNTAX. This
    // also catches a stray element that stopped the group loop below, such as a number.
    const int code = state->IsName() && GetName(document, name, false, state)
                         ? IndexOf(kDictionaryactionStateNames, name)
                         : -1;
    if (code < 0) throw Error(ERR_PDF_SYNTAX, kDictionaryactionConstructor, __LINE__);
    Action::StateGroup group;
    group.State = static_cast<Action::OCState>(code);
    // Starts by stepping over the state name and stops on the next element that is no group,
    // leaving `at` there for the outer loop. [ON a b OFF c] gives ON with a and b, then OFF with
    // c; [ON OFF c] fails, as ON has no group.
    for (++at; at < count; ++at) {
      const COS::ObjectPtr& element = elements.Get(at);
      if (!element->IsDictionary() && !element->IsReference()) break;
      group.Groups.push_back(GetSwapablePtr<Dictionary_OC_Group>(document, element, false));
    }
    if (group.Groups.empty()) throw Error(ERR_PDF_STRUCTURE, kDictionaryactionConstructor, __LINE__);
    groups.push_back(std::move(group));
  }
  *static_cast<List<Action::StateGroup>*>(member) = std::move(groups);
  return true;
}
COS::ObjectPtr WriteState(const void* member, const MemberInfo&) {
  // An empty list still writes an empty array, not null: the constructor refuses a SetOCGState
  // action without a State key.
  COS::ObjectPtr out = COS::Object::NewArray();
  for (const Action::StateGroup& group : *static_cast<const List<Action::StateGroup>*>(member)) {
    const auto code = static_cast<int>(group.State);
    // A state code outside the enum is written as ON, so each run of groups still has the state
    // name in front that ReadState requires.
    out->GetArray().PushBack(MakeName(code >= 0 && code <= 2 ? kDictionaryactionStateNames[code] : "ON"));
    for (const auto& pointer : group.Groups) out->GetArray().PushBack(MakeObject(pointer));
  }
  return out;
}
constexpr MemberCodec kStateCodec{&ReadState, &WriteState};

}  // namespace

// Type, S and Next, the first entries of every kind's table.
#define ACTION_COMMON_KEYS                                                            \
  Fixed("Type", "Action", kStrict), ObjectKey<Self>("S", kDictionaryactionKindCodec), \
      TolerantKey<&Self::Next>("Next", kCheck), TolerantKey<&Self::Next_Array>("Next", kCheck)

// Three entries share the key D, one for each form a destination can take. Prefix is pasted into
// the member names, so GoToR selects GoToR_D_Destination and its two siblings.
#define ACTION_DESTINATION_KEYS(Prefix)                                                              \
  TolerantKey<&Self::Prefix##_D_Destination>("D", kCheck), Key<&Self::Prefix##_D_Name>("D", kCheck), \
      Key<&Self::Prefix##_D_ByteString>("D", kCheck)

// The braces give each case its own `members` and `table`, and the return ends the case, so no
// break is needed. Both must stay static: the function returns a reference to the table, which is
// built from the array. The body relies on the alias Self and on GetTypeName, so it works only
// inside a member function of the action class.
#define ACTION_TABLE(...)                                                    \
  {                                                                          \
    static const MemberInfo members[] = {ACTION_COMMON_KEYS, __VA_ARGS__};   \
    static const KeyTable table(GetTypeName(), members, std::size(members)); \
    return table;                                                            \
  }

// Where a key can hold several types, it is listed once per member, for example D and B of a
// Thread action. A new member needs an entry here under its kind, otherwise it is neither read nor
// written.
const KeyTable& Action::GetKeyTable(Kind kind) {
  using Self [[maybe_unused]] = Action;
  switch (kind) {
    case Kind::GoTo:
      ACTION_TABLE(ACTION_DESTINATION_KEYS(GoTo))
    case Kind::GoToR:
      ACTION_TABLE(Key<&Self::GoToR_F>("F"), ACTION_DESTINATION_KEYS(GoToR),
                   Key<&Self::GoToR_NewWindow>("NewWindow"))
    case Kind::GoToE:
      ACTION_TABLE(Key<&Self::GoToE_F>("F"), ACTION_DESTINATION_KEYS(GoToE),
                   Key<&Self::GoToE_NewWindow>("NewWindow"), Key<&Self::GoToE_T>("T"))
    case Kind::Launch:
      ACTION_TABLE(Key<&Self::Launch_F>("F"), Key<&Self::Launch_Win>("Win"),
                   Key<&Self::Launch_NewWindow>("NewWindow"))
    case Kind::Thread:
      ACTION_TABLE(Key<&Self::Thread_F>("F"), Key<&Self::Thread_D_Integer>("D", kCheck),
                   TolerantKey<&Self::Thread_D_TextString>("D", kCheck),
                   Key<&Self::Thread_D_Thread>("D", kCheck), Key<&Self::Thread_B_Integer>("B", kCheck),
                   Key<&Self::Thread_B_Bead>("B", kCheck))
    case Kind::URI:
      ACTION_TABLE(Key<&Self::URI>("URI", kStrict | kWriteAlways), Key<&Self::IsMap>("IsMap"))
    case Kind::Sound:
      ACTION_TABLE(Key<&Self::Sound_Sound>("Sound"), CustomKey<&Self::Sound_Volume>("Volume", kVolumeCodec),
                   Key<&Self::Sound_Synchronous>("Synchronous"), Key<&Self::Sound_Repeat>("Repeat"),
                   Key<&Self::Sound_Mix>("Mix"))
    case Kind::Movie:
      ACTION_TABLE(Key<&Self::Movie_Annotation>("Annotation"), TolerantKey<&Self::Movie_T>("T"),
                   CustomKey<&Self::Movie_Operation>("Operation", kOperationCodec))
    case Kind::Hide:
      ACTION_TABLE(Key<&Self::Hide_T_Annotation>("T", kCheck),
                   TolerantKey<&Self::Hide_T_TextString>("T", kCheck), Key<&Self::Hide_T_Array>("T", kCheck),
                   Key<&Self::Hide_H>("H", 0, 1.0))
    case Kind::Named:
      ACTION_TABLE(ObjectKey<Self>("N", kNamedCodec))
    case Kind::SubmitForm:
      ACTION_TABLE(Key<&Self::SubmitForm_F>("F"), Key<&Self::SubmitForm_Fields>("Fields"),
                   CustomKey<&Self::SubmitForm_Flags>("Flags", kSubmitFlagsCodec))
    case Kind::ResetForm:
      ACTION_TABLE(Key<&Self::ResetForm_Fields>("Fields"),
                   CustomKey<&Self::ResetForm_Flags>("Flags", kResetFlagsCodec))
    case Kind::ImportData:
      ACTION_TABLE(Key<&Self::ImportData_F>("F"))
    case Kind::JavaScript:
      ACTION_TABLE(TolerantKey<&Self::JavaScript_JS_TextString>("JS", kCheck),
                   Key<&Self::JavaScript_JS_TextStream>("JS", kCheck))
    case Kind::SetOCGState:
      // SetOCGState_PreserveRB and Hide_H are bools that start as true in the header, and their
      // entries pass 1.0 where the other bools pass nothing. Keep the initializer and the entry in
      // step.
      ACTION_TABLE(CustomKey<&Self::SetOCGState_State>("State", kStateCodec),
                   Key<&Self::SetOCGState_PreserveRB>("PreserveRB", 0, 1.0))
    case Kind::Rendition:
      ACTION_TABLE(Key<&Self::Rendition_R>("R"), Key<&Self::Rendition_AN>("AN"),
                   Key<&Self::Rendition_OP>("OP"), TolerantKey<&Self::Rendition_JS_TextString>("JS", kCheck),
                   Key<&Self::Rendition_JS_TextStream>("JS", kCheck))
    case Kind::Trans:
      ACTION_TABLE(Key<&Self::Trans_Trans>("Trans"))
    case Kind::GoTo3DView:
      // The four V entries carry no kCheck, unlike other keys listed for several members. This
      // goes with the rule in the header that a reference is bound to all of them.
      ACTION_TABLE(Key<&Self::GoTo3DView_TA>("TA"), Key<&Self::GoTo3DView_V_View>("V"),
                   Key<&Self::GoTo3DView_V_Integer>("V"), TolerantKey<&Self::GoTo3DView_V_TextString>("V"),
                   Key<&Self::GoTo3DView_V_Name>("V"))
  }
  // A kind outside the eighteen: Type, S (none is written) and Next.
  static const MemberInfo members[] = {ACTION_COMMON_KEYS};
  static const KeyTable table(GetTypeName(), members, std::size(members));
  return table;
}

#undef ACTION_TABLE
#undef ACTION_DESTINATION_KEYS
#undef ACTION_COMMON_KEYS

// Agrees with the initial value of S, so a default-constructed action and this table describe the
// same kind.
const KeyTable& Action::GetKeyTable() { return GetKeyTable(Kind::GoTo); }

const char* Action::GetKindName(Kind kind) {
  // Checked on both sides because an enum with a fixed underlying type can hold any 32-bit value,
  // including a negative one.
  const auto code = static_cast<int>(kind);
  return code >= 0 && code < kKindCount ? kKindNames[code] : nullptr;
}

Action::Dictionary_Action(ObjectStore* document, const COS::ObjectPtr& value)
    : DictionaryBase(document, value) {
  // The type check comes before value->GetDictionary(), which needs a dictionary to work on.
  CheckDictionaryType(document, value, "Action", true, true);
  const COS::Dictionary& entries = value->GetDictionary();
  const COS::ObjectPtr s = entries.Get("S");
  if (!s) throw Error(ERR_PDF_SYNTAX, kDictionaryactionConstructor, __LINE__);
  Mosk::String name;
  if (!GetName(document, name, true, s)) throw Error(ERR_PDF_SYNTAX, kDictionaryactionConstructor, __LINE__);
  // The index found is the kind code: "URI" is at position 5, which is Kind::URI. A missing,
  // non-name or unknown S throws, so GoTo is never assumed for a dictionary that was read.
  const int code = IndexOf(kKindNames, name);
  if (code < 0) throw Error(ERR_PDF_SYNTAX, kDictionaryactionConstructor, __LINE__);
  S = static_cast<Kind>(code);
  // ReadState judges only the content of a State value, so an absent key is refused here, before
  // the table is read.
  if (S == Kind::SetOCGState && !entries.Contains("State"))
    throw Error(ERR_PDF_STRUCTURE, kDictionaryactionConstructor, __LINE__);
  // Must follow the assignment to S, which selects the table.
  ReadTable(document, value, GetKeyTable(S));
}

COS::ObjectPtr Action::SaveSerialize() const {
  // Direct actions are written inside the action before them; a chain of direct actions
  // built in memory that leads back to itself would nest without end.
  static thread_local int depth = 0;
  // Tested before the counter is raised, so a refused call leaves it unchanged. The counter is per
  // thread, so saves running in parallel do not add to each other's depth.
  if (depth >= Limits::kMaxNestingDepth)
    throw Error(ERR_INCONSISTENCY, "Velmora::Mosk::Sarn::Dictionary_Action::SaveSerialize", __LINE__, 0,
                "direct actions nested deeper than Limits::kMaxNestingDepth");
  // Lowers the counter on every way out, including an exception from WriteTable. Without that, one
  // failed save would leave less depth for later saves on the same thread.
  struct Nest {
    Nest() { ++depth; }
    ~Nest() { --depth; }
  } nest;
  return WriteTable(GetKeyTable(S));
}

// Uses the GoTo table whatever the kind and does not look up S itself; an unknown S is refused
// only when the action is constructed.
bool Action::Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
  return AcceptsTable(document, value, GetKeyTable(Kind::GoTo));
}

}  // namespace Velmora::Mosk::Sarn
