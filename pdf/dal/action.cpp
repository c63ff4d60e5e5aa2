/*
 * Turns action dictionaries of a PDF into action objects and back. Reading starts in
 * Action::Create, which picks a class by the dictionary's S entry; that class's constructor first
 * runs the base constructor, which reads the follow-up actions in Next through the same dispatch,
 * and then reads its own entries. One ActionReadState is passed through the whole recursion, so
 * loops and excessive depth are noticed across all branches. Writing goes through MakeSarnObject:
 * an action with a source dictionary hands that back, any other gets a new dictionary from the
 * base, with Next filled, to which the class adds its own entries and S.
 */
#include "pdf/dal/action.h"

#include <unordered_set>
#include <utility>

#include "pdf/dal/rendition.h"
#include "pdf/error.h"
#include "pdf/limits.h"
#include "pdf/typed/array.h"
#include "pdf/typed/boolean.h"
#include "pdf/typed/dictionaryannotation.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/navigation/dictionaryfileref.h"
#include "pdf/typed/navigation/dictionaryrendition.h"
#include "pdf/typed/navigation/dictionarywindowslaunchparameter.h"
#include "pdf/typed/string.h"
#include "pdf/typed/textstream.h"
#include "pdf/typed/textstring.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL {

// Shared by all constructors taking part in one read. Entries in `seen` are not taken out again,
// so an action reachable on two branches is read on the first one only, not just stopped when it
// loops.
struct ActionReadState {
  // Identities, from GetRep(), of the dictionaries whose reading has begun.
  std::unordered_set<const void*> seen;
  // Number of actions whose Next entries are being read at this moment; 0 while the top action
  // checks its own dictionary.
  int depth = 0;
};

namespace {

using Kind = Sarn::Dictionary_Action::Kind;
using FileSpecPtr = Sarn::SwapablePtr<Sarn::Dictionary_Filespec>;

// Function names handed to Error together with __LINE__. The reading and the building constructor
// of a class share one name, so the line tells their errors apart.
constexpr const char* kActionCreate = "Velmora::Mosk::DAL::Action::Create";
constexpr const char* kAction = "Velmora::Mosk::DAL::Action::Action";
constexpr const char* kGoToFn = "Velmora::Mosk::DAL::GoToAction::GoToAction";
constexpr const char* kGoToMake = "Velmora::Mosk::DAL::GoToAction::MakeSarnObject";
constexpr const char* kRemoteGoToFn = "Velmora::Mosk::DAL::RemoteGoToAction::RemoteGoToAction";
constexpr const char* kLaunchFn = "Velmora::Mosk::DAL::LaunchAction::LaunchAction";
constexpr const char* kURIFn = "Velmora::Mosk::DAL::URIAction::URIAction";
constexpr const char* kSubmitFormFn = "Velmora::Mosk::DAL::SubmitFormAction::SubmitFormAction";
constexpr const char* kResetFormFn = "Velmora::Mosk::DAL::ResetFormAction::ResetFormAction";
constexpr const char* kRenditionFn = "Velmora::Mosk::DAL::RenditionAction::RenditionAction";

// The file name of a filespec dictionary as UTF-8: UF, else F, DOS, Mac, Unix (8-bit
// text). ERR_PDF_STRUCTURE (naming `function`) when it has none of them.
String FileNameOf(const FileSpecPtr& spec, const char* function) {
  // Presence alone decides, not content: a UF that is there but empty still wins over a filled F.
  const Sarn::Dictionary_Filespec& s = *spec;
  if (s.UF.IsNotNull()) return Util::U16ToU8(std::u16string_view(s.UF->Value.data(), s.UF->Value.size()));
  const auto narrow = [](const String& bytes) { return Util::StrToU8(std::string_view(bytes.data(), bytes.size())); };
  if (s.F.IsNotNull()) return narrow(s.F->Value);
  if (s.DOS.IsNotNull()) return narrow(s.DOS->Value);
  if (s.Mac.IsNotNull()) return narrow(s.Mac->Value);
  if (s.Unix.IsNotNull()) return narrow(s.Unix->Value);
  throw Error(ERR_PDF_STRUCTURE, function, __LINE__);
}

// A new filespec dictionary naming `name` (UTF-8) in F (8-bit text) and UF.
FileSpecPtr NewFileSpec(const String& name) {
  FileSpecPtr spec(new Sarn::Dictionary_Filespec());
  const std::string_view text(name.data(), name.size());
  const String narrow = Util::U8ToStr(text);
  // The views given to the constructors here and below point into `narrow` and `wide`, so both
  // must be named locals that outlive the calls.
  spec->F = Sarn::SwapablePtr<Sarn::String>(new Sarn::String(std::string_view(narrow.data(), narrow.size())));
  const WString wide = Util::U8ToU16(text);
  spec->UF =
      Sarn::SwapablePtr<Sarn::TextString>(new Sarn::TextString(std::u16string_view(wide.data(), wide.size())));
  return spec;
}

// The destination of D in one of its three forms; ERR_PDF_STRUCTURE without any. A name is
// looked up in the document of `core` when `local`; a remote go-to's name belongs to its file.
DestinationPtr ReadDestination(const CorePtr& core, const Sarn::SwapablePtr<Sarn::Destination>& explicitForm,
                               const Sarn::SwapablePtr<Sarn::Name>& nameForm,
                               const Sarn::SwapablePtr<Sarn::ByteString>& stringForm, bool local,
                               const char* function) {
  // The explicit form comes first and gets `core` even for a remote go-to; only the two named
  // forms lose it, which keeps a name of another file from being looked up in this document.
  if (explicitForm.IsNotNull()) return DestinationPtr(new Destination(core, explicitForm));
  if (nameForm.IsNotNull()) return DestinationPtr(new Destination(nameForm, local ? core : nullptr));
  if (stringForm.IsNotNull()) return DestinationPtr(new Destination(stringForm, local ? core : nullptr));
  throw Error(ERR_PDF_STRUCTURE, function, __LINE__);
}

// Stores `destination` into the three D members of a new dictionary. `core` resolves a
// destination made from a page number into a page reference when `local`.
void WriteDestination(const DestinationPtr& destination, bool local, const CorePtr& core,
                      Sarn::SwapablePtr<Sarn::Destination>& explicitForm, Sarn::SwapablePtr<Sarn::Name>& nameForm,
                      Sarn::SwapablePtr<Sarn::ByteString>& stringForm) {
  // Exactly one of the three members is set. A named destination with an empty GetName() is taken
  // to be of the string form, so the name must be tested before falling through to it.
  if (!destination->IsNamed()) {
    explicitForm = local ? destination->MakeLocalSarnObjectD(core) : destination->MakeSarnObjectD();
  } else if (!destination->GetName().empty()) {
    nameForm = destination->MakeSarnObjectN();
  } else {
    stringForm = destination->MakeSarnObjectS();
  }
}

// 0 for NewWindow true, 1 for false, 2 when absent.
std::int32_t ReadNewWindow(const Sarn::SwapablePtr<Sarn::Boolean>& value) {
  if (value.IsNull()) return 2;
  return value->Value ? 0 : 1;
}

// The reverse of ReadNewWindow: 2 gives a null pointer, which leaves the entry out, 0 gives true
// and 1 gives false. Note that the number is not the boolean's own value.
Sarn::SwapablePtr<Sarn::Boolean> WriteNewWindow(std::int32_t setting) {
  if (setting == 2) return nullptr;
  return Sarn::SwapablePtr<Sarn::Boolean>(new Sarn::Boolean(setting == 0));
}

// An absent entry and an empty one both become an empty string, so callers can't tell them apart
// afterwards.
String StrToU8(const Sarn::SwapablePtr<Sarn::ByteString>& bytes) {
  if (bytes.IsNull()) return {};
  return Util::StrToU8(std::string_view(bytes->Value.data(), bytes->Value.size()));
}

// The reverse of StrToU8: takes UTF-8 and stores 8-bit text.
Sarn::SwapablePtr<Sarn::ByteString> NewByteString(const String& utf8) {
  const String narrow = Util::U8ToStr(std::string_view(utf8.data(), utf8.size()));
  return Sarn::SwapablePtr<Sarn::ByteString>(new Sarn::ByteString(std::string_view(narrow.data(), narrow.size())));
}

// The dispatch used for the top action and, from the base constructor, for each follower. Passing
// on the same `state` is what joins these calls into one read; with a fresh one a loop in Next
// would not be recognised here.
ActionPtr CreateIn(const ActionDictionaryPtr& dictionary, const CorePtr& core, ActionReadState& state) {
  // The base constructor tests for null as well, but S is read before any constructor runs.
  if (dictionary.IsNull()) throw Error(ERR_WRONG_PARAM, kActionCreate, __LINE__);
  // Kept as a number so that the error at the end can report a value that matches no enumerator.
  const auto kind = static_cast<std::int32_t>(dictionary->S);
  switch (static_cast<Kind>(kind)) {
    case Kind::GoTo:
      return ActionPtr(new GoToAction(dictionary, core, &state));
    case Kind::GoToR:
      return ActionPtr(new RemoteGoToAction(dictionary, core, &state));
    case Kind::Launch:
      return ActionPtr(new LaunchAction(dictionary, core, &state));
    case Kind::URI:
      return ActionPtr(new URIAction(dictionary, core, &state));
    case Kind::SubmitForm:
      return ActionPtr(new SubmitFormAction(dictionary, core, &state));
    case Kind::ResetForm:
      return ActionPtr(new ResetFormAction(dictionary, core, &state));
    case Kind::Rendition:
      return ActionPtr(new RenditionAction(dictionary, core, &state));
    // Kinds without a class of their own become a plain Action of type kOther. Their followers are
    // still read, and their specific entries survive through source_, which MakeSarnObject
    // returns.
    case Kind::GoToE:
    case Kind::Thread:
    case Kind::Sound:
    case Kind::Movie:
    case Kind::Hide:
    case Kind::Named:
    case Kind::ImportData:
    case Kind::JavaScript:
    case Kind::SetOCGState:
    case Kind::Trans:
    case Kind::GoTo3DView:
      return ActionPtr(new Action(Action::kOther, dictionary, core, &state));
  }
  // Reached only when S holds a value outside the cases above. The switch has no default, so a new
  // kind has to be added to it by hand.
  throw Error(ERR_INCONSISTENCY, kActionCreate, __LINE__, kind);
}

}  // namespace

// Each call starts with an empty state, so what an earlier read has seen does not shorten this
// one.
ActionPtr Action::Create(const ActionDictionaryPtr& dictionary, const CorePtr& core) {
  ActionReadState state;
  return CreateIn(dictionary, core, state);
}

// Checks the input, stores it and reads the followers depth first. Derived constructors move their
// own `core` into this one, so their bodies have to use core_ instead of the parameter.
Action::Action(std::int32_t type, const ActionDictionaryPtr& dictionary, CorePtr core, ActionReadState* state)
    : type_(type) {
  if (dictionary.IsNull()) throw Error(ERR_WRONG_PARAM, kAction, __LINE__);
  if (!core) throw Error(ERR_WRONG_PARAM, kAction, __LINE__);
  core_ = std::move(core);
  source_ = dictionary;
  // Stands in when no state is passed, making this action the top of its own read.
  ActionReadState own;
  ActionReadState& reading = state != nullptr ? *state : own;
  // Must come before the followers are read: an action whose Next names itself is then found in
  // `seen` and ends up without followers.
  reading.seen.insert(dictionary.GetRep());
  // The top action is at depth 0, so with a limit of 3 the depths 0, 1 and 2 are read and a fourth
  // level throws. This bounds the recursion for long chains that never repeat.
  if (reading.depth >= Limits::kMaxTreeDepth)
    throw Error(ERR_PDF_STRUCTURE, kAction, __LINE__, 0, "Next chain deeper than Limits::kMaxTreeDepth");
  const Sarn::Dictionary_Action& typed = *dictionary;
  // The array form and the single form are brought into one list, so that a single loop serves
  // both; the array wins if both are set.
  std::vector<ActionDictionaryPtr> chain;
  if (typed.Next_Array.IsNotNull()) {
    const auto& array = *typed.Next_Array;
    chain.assign(array.begin(), array.end());
  } else if (typed.Next.IsNotNull()) {
    chain.push_back(typed.Next);
  }
  next_.reserve(chain.size());
  // Raised once for all followers, not per element: under a top action at depth 0, both B and C of
  // [B, C] are read at depth 1.
  ++reading.depth;
  for (const ActionDictionaryPtr& element : chain) {
    // A null element is merely skipped, whereas a repeated one ends the loop and drops what
    // follows it: when A has the followers [B, A, C], B is kept and C is not reached.
    if (element.IsNull()) continue;
    // A chain that comes back to an action already read ends there.
    if (reading.seen.count(element.GetRep()) != 0) break;
    // B's own followers are read before its next sibling. If the list is [B, C] and B's Next is
    // also C, then C belongs to B, and the loop here stops on meeting it again.
    next_.push_back(CreateIn(element, core_, reading));
  }
  --reading.depth;
}

// Guards a reading constructor that is called directly with a dictionary of another kind. It
// dereferences without a null test, which relies on the base constructor having run first.
void Action::CheckKind(const ActionDictionaryPtr& dictionary, Sarn::Dictionary_Action::Kind kind,
                       const char* function) {
  if (dictionary->S != kind) throw Error(ERR_INCONSISTENCY, function, __LINE__);
}

// The common part of writing. It leaves S unset, so each derived version sets its own kind on the
// result.
ActionDictionaryPtr Action::MakeSarnObject() const {
  // The very dictionary that was read is returned, not a copy, so entries this code does not
  // interpret and followers cut off by the loop check are still in it.
  if (source_.IsNotNull()) return source_;
  ActionDictionaryPtr made(new Sarn::Dictionary_Action());
  // One follower goes straight into Next, several go into Next_Array in their order, and none
  // leaves both unset. Each follower writes its own followers in turn.
  if (next_.size() == 1) {
    made->Next = next_.front()->MakeSarnObject();
  } else if (next_.size() > 1) {
    Sarn::SwapablePtr<Sarn::Array<ActionDictionaryPtr>> array(new Sarn::Array<ActionDictionaryPtr>());
    for (const ActionPtr& next : next_) array->push_back(next->MakeSarnObject());
    made->Next_Array = array;
  }
  return made;
}

// ---- GoTo ----

GoToAction::GoToAction(const ActionDictionaryPtr& dictionary, CorePtr core, ActionReadState* state)
    : Action(kGoTo, dictionary, std::move(core), state) {
  CheckKind(dictionary, Kind::GoTo, kGoToFn);
  const Sarn::Dictionary_Action& typed = *dictionary;
  // `true` lets a named destination be looked up in this document. core_ is needed here because
  // `core` was moved into the base.
  destination_ = ReadDestination(core_, typed.GoTo_D_Destination, typed.GoTo_D_Name, typed.GoTo_D_ByteString, true, kGoToFn);
}

GoToAction::GoToAction(DestinationPtr destination, CorePtr core) : Action(kGoTo), destination_(std::move(destination)) {
  // Tests the member, since the parameter has been moved from by now.
  if (!destination_) throw Error(ERR_WRONG_PARAM, kGoToFn, __LINE__);
  core_ = std::move(core);
}

ActionDictionaryPtr GoToAction::MakeSarnObject() const {
  if (source_.IsNotNull()) return source_;
  // Checked before the base call, so that no dictionaries are made for the followers if this
  // action can't be written.
  if (!destination_) throw Error(ERR_WRONG_PARAM, kGoToMake, __LINE__);
  ActionDictionaryPtr made = Action::MakeSarnObject();
  Sarn::Dictionary_Action& typed = *made;
  WriteDestination(destination_, true, core_, typed.GoTo_D_Destination, typed.GoTo_D_Name, typed.GoTo_D_ByteString);
  typed.S = Kind::GoTo;
  return made;
}

// ---- GoToR ----

RemoteGoToAction::RemoteGoToAction(const ActionDictionaryPtr& dictionary, CorePtr core, ActionReadState* state)
    : Action(kRemoteGoTo, dictionary, std::move(core), state) {
  CheckKind(dictionary, Kind::GoToR, kRemoteGoToFn);
  const Sarn::Dictionary_Action& typed = *dictionary;
  // F is required, as the destination lies in the file it names; FileNameOf would dereference it
  // without a test.
  if (typed.GoToR_F.IsNull()) throw Error(ERR_PDF_STRUCTURE, kRemoteGoToFn, __LINE__);
  fileName_ = FileNameOf(typed.GoToR_F, kRemoteGoToFn);
  destination_ =
      ReadDestination(core_, typed.GoToR_D_Destination, typed.GoToR_D_Name, typed.GoToR_D_ByteString, false, kRemoteGoToFn);
  newWindow_ = ReadNewWindow(typed.GoToR_NewWindow);
}

RemoteGoToAction::RemoteGoToAction(const String& fileName, DestinationPtr destination, std::int32_t newWindow)
    : Action(kRemoteGoTo), fileName_(fileName), destination_(std::move(destination)), newWindow_(newWindow) {
  if (fileName_.empty() || !destination_) throw Error(ERR_WRONG_PARAM, kRemoteGoToFn, __LINE__);
  // An explicit destination needs a nonzero page number, because a page of another file can't be
  // given as a reference into this document. Named destinations are exempt.
  if (!destination_->IsNamed() && destination_->GetPageNo() == 0) throw Error(ERR_WRONG_PARAM, kRemoteGoToFn, __LINE__);
}

ActionDictionaryPtr RemoteGoToAction::MakeSarnObject() const {
  if (source_.IsNotNull()) return source_;
  ActionDictionaryPtr made = Action::MakeSarnObject();
  Sarn::Dictionary_Action& typed = *made;
  typed.GoToR_F = NewFileSpec(fileName_);
  WriteDestination(destination_, false, core_, typed.GoToR_D_Destination, typed.GoToR_D_Name,
                   typed.GoToR_D_ByteString);
  typed.GoToR_NewWindow = WriteNewWindow(newWindow_);
  typed.S = Kind::GoToR;
  return made;
}

// ---- Launch ----

LaunchAction::LaunchAction(const ActionDictionaryPtr& dictionary, CorePtr core, ActionReadState* state)
    : Action(kLaunch, dictionary, std::move(core), state) {
  CheckKind(dictionary, Kind::Launch, kLaunchFn);
  const Sarn::Dictionary_Action& typed = *dictionary;
  const Sarn::SwapablePtr<Sarn::Dictionary_WindowsLaunchParameter> win = typed.Launch_Win;
  // F takes precedence for the file name, and the F inside Win is only the fallback. The other Win
  // entries are read below in either case.
  if (typed.Launch_F.IsNotNull()) {
    fileName_ = FileNameOf(typed.Launch_F, kLaunchFn);
  } else {
    if (win.IsNull() || win->F.IsNull()) throw Error(ERR_PDF_STRUCTURE, kLaunchFn, __LINE__);
    fileName_ = StrToU8(win->F);
  }
  newWindow_ = ReadNewWindow(typed.Launch_NewWindow);
  if (win.IsNotNull()) {
    defaultDirectory_ = StrToU8(win->D);
    // Without O, operation_ keeps its initial value. Any text other than the two known ones
    // rejects the whole action.
    if (win->O.IsNotNull()) {
      const String& operation = win->O->Value;
      if (operation == "open") {
        operation_ = 0;
      } else if (operation == "print") {
        operation_ = 1;
      } else {
        throw Error(ERR_PDF_SYNTAX, kLaunchFn, __LINE__);
      }
    }
    parameters_ = StrToU8(win->P);
  }
}

LaunchAction::LaunchAction(const String& fileName, std::int32_t newWindow, const String& defaultDirectory,
                           std::int32_t operation, const String& parameters)
    : Action(kLaunch),
      fileName_(fileName),
      newWindow_(newWindow),
      defaultDirectory_(defaultDirectory),
      operation_(operation),
      parameters_(parameters) {
  if (fileName_.empty()) throw Error(ERR_WRONG_PARAM, kLaunchFn, __LINE__);
}

ActionDictionaryPtr LaunchAction::MakeSarnObject() const {
  if (source_.IsNotNull()) return source_;
  ActionDictionaryPtr made = Action::MakeSarnObject();
  Sarn::Dictionary_Action& typed = *made;
  typed.Launch_F = NewFileSpec(fileName_);
  typed.Launch_NewWindow = WriteNewWindow(newWindow_);
  // Win is written only if it would say more than the file name. With no directory, operation 0
  // and no parameters there is just F; parameters of "/p" alone add a Win with F and P.
  if (!defaultDirectory_.empty() || operation_ != 0 || !parameters_.empty()) {
    Sarn::SwapablePtr<Sarn::Dictionary_WindowsLaunchParameter> win(new Sarn::Dictionary_WindowsLaunchParameter());
    // The name is repeated because F is a required entry of the Win dictionary.
    win->F = NewByteString(fileName_);
    if (!defaultDirectory_.empty()) win->D = NewByteString(defaultDirectory_);
    // "open" is the default of O in PDF, so operation 0 needs no entry.
    if (operation_ != 0) win->O = Sarn::SwapablePtr<Sarn::String>(new Sarn::String("print"));
    if (!parameters_.empty()) win->P = NewByteString(parameters_);
    typed.Launch_Win = win;
  }
  typed.S = Kind::Launch;
  return made;
}

// ---- URI ----

URIAction::URIAction(const ActionDictionaryPtr& dictionary, CorePtr core, ActionReadState* state)
    : Action(kURI, dictionary, std::move(core), state) {
  CheckKind(dictionary, Kind::URI, kURIFn);
  const Sarn::Dictionary_Action& typed = *dictionary;
  uri_ = typed.URI;
  isMap_ = typed.IsMap;
}

URIAction::URIAction(const String& uri, bool isMap) : Action(kURI), uri_(uri), isMap_(isMap) {
  if (uri_.empty()) throw Error(ERR_WRONG_PARAM, kURIFn, __LINE__);
}

ActionDictionaryPtr URIAction::MakeSarnObject() const {
  if (source_.IsNotNull()) return source_;
  ActionDictionaryPtr made = Action::MakeSarnObject();
  // URI and IsMap are plain members of the dictionary and not pointers, so both are assigned
  // without a test for absence.
  made->URI = uri_;
  made->IsMap = isMap_;
  made->S = Kind::URI;
  return made;
}

// ---- SubmitForm, ResetForm ----

SubmitFormAction::SubmitFormAction(const ActionDictionaryPtr& dictionary, CorePtr core, ActionReadState* state)
    : Action(kSubmitForm, dictionary, std::move(core), state) {
  CheckKind(dictionary, Kind::SubmitForm, kSubmitFormFn);
  const Sarn::Dictionary_Action& typed = *dictionary;
  if (typed.SubmitForm_F.IsNull()) throw Error(ERR_PDF_STRUCTURE, kSubmitFormFn, __LINE__);
  // The address is carried in a file specification, hence the same reading as for a file name.
  url_ = FileNameOf(typed.SubmitForm_F, kSubmitFormFn);
}

ActionDictionaryPtr SubmitFormAction::MakeSarnObject() const {
  if (source_.IsNotNull()) return source_;
  ActionDictionaryPtr made = Action::MakeSarnObject();
  FileSpecPtr spec = NewFileSpec(url_);
  // In PDF, a file system name of URL marks F as an address; without it the text would be taken
  // for a file path.
  spec->FS = Sarn::SwapablePtr<Sarn::Name>(new Sarn::Name("URL"));
  made->SubmitForm_F = spec;
  made->S = Kind::SubmitForm;
  return made;
}

ResetFormAction::ResetFormAction(const ActionDictionaryPtr& dictionary, CorePtr core, ActionReadState* state)
    : Action(kResetForm, dictionary, std::move(core), state) {
  // Only the kind is checked here. The remaining entries of the dictionary are not copied into the
  // object and reach the output through source_.
  CheckKind(dictionary, Kind::ResetForm, kResetFormFn);
}

ActionDictionaryPtr ResetFormAction::MakeSarnObject() const {
  if (source_.IsNotNull()) return source_;
  ActionDictionaryPtr made = Action::MakeSarnObject();
  made->S = Kind::ResetForm;
  return made;
}

// ---- Rendition ----

RenditionAction::RenditionAction(const ActionDictionaryPtr& dictionary, CorePtr core, ActionReadState* state)
    : Action(kRendition, dictionary, std::move(core), state) {
  CheckKind(dictionary, Kind::Rendition, kRenditionFn);
  const Sarn::Dictionary_Action& typed = *dictionary;
  rendition_ = typed.Rendition_R;
  annotation_ = typed.Rendition_AN;
  if (typed.Rendition_OP.IsNotNull()) {
    const std::int64_t value = typed.Rendition_OP->Value;
    // The cast turns negative values into huge ones, so one comparison refuses both ends: -1
    // becomes 18446744073709551615, which is above 4, while 0 to 4 pass.
    if (static_cast<std::uint64_t>(value) > 4) throw Error(ERR_PDF_STRUCTURE, kRenditionFn, __LINE__, value);
    operation_ = static_cast<std::int32_t>(value);
  }
  // The script may be a text string or a stream. Both pointers are taken over, null or not, and
  // MakeSarnObject puts them back into the same two members.
  scriptText_ = typed.Rendition_JS_TextString;
  scriptStream_ = typed.Rendition_JS_TextStream;
}

// Goes through Rendition::Create on each call, as the action itself stores only the dictionary
// pointer.
std::shared_ptr<Rendition> RenditionAction::GetRendition() const {
  return Rendition::Create(rendition_, core_);
}

ActionDictionaryPtr RenditionAction::MakeSarnObject() const {
  if (source_.IsNotNull()) return source_;
  ActionDictionaryPtr made = Action::MakeSarnObject();
  Sarn::Dictionary_Action& typed = *made;
  typed.Rendition_R = rendition_;
  typed.Rendition_AN = annotation_;
  if (operation_ != 0) typed.Rendition_OP = Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(operation_));
  typed.Rendition_JS_TextString = scriptText_;
  typed.Rendition_JS_TextStream = scriptStream_;
  typed.S = Kind::Rendition;
  return made;
}

}  // namespace Velmora::Mosk::DAL
