#pragma once
// An action: what a link, a form field, an outline item, a trigger of an additional-actions
// dictionary or the document's open action does. One class holds all eighteen types: S
// gives the type, and only the keys of that type are read into members; the members of
// other types stay at their defaults and are never written. Keys the type does not model
// (those of other types included) are kept as read and written after the type's own.
//
// The actions that follow this one (Next) are held as one action or as an array of them.
// Indirect ones are bound lazily, so reading an action never walks its chain; code that
// walks Next keeps a visited set, since a chain may lead back to itself.
//
// Nothing here performs an action: launching, submitting, running script and opening
// URIs are the business of the code that reads these members.
#include <cstdint>

#include "pdf/string.h"
#include "pdf/typed/array.h"
#include "pdf/typed/array2.h"
#include "pdf/typed/boolean.h"
#include "pdf/typed/bytestring.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/list.h"
#include "pdf/typed/name.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstream.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Destination;
class Dictionary_3D_View;
class Dictionary_Annotation;
class Dictionary_Bead;
class Dictionary_Filespec;
class Dictionary_InteractiveForm_Field;
class Dictionary_OC_Group;
class Dictionary_Rendition;
class Dictionary_Target;
class Dictionary_Thread;
class Dictionary_Transition;
class Dictionary_WindowsLaunchParameter;
class Stream_Sound;

class Dictionary_Action : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Action, DictionaryBase)
 public:
  // The type codes are shared with the document model: keep the numbering.
  enum class Kind : std::int32_t {
    GoTo = 0,
    GoToR = 1,
    GoToE = 2,
    Launch = 3,
    Thread = 4,
    URI = 5,
    Sound = 6,
    Movie = 7,
    Hide = 8,
    Named = 9,
    SubmitForm = 10,
    ResetForm = 11,
    ImportData = 12,
    JavaScript = 13,
    SetOCGState = 14,
    Rendition = 15,
    Trans = 16,
    GoTo3DView = 17,
  };
  enum class MovieOperation : std::int32_t { Play = 0, Stop = 1, Pause = 2, Resume = 3 };
  // The five named actions every viewer knows; Other is any other name (kept in
  // Named_OtherName and written back as it was).
  enum class NamedAction : std::int32_t {
    NextPage = 0,
    PrevPage = 1,
    FirstPage = 2,
    LastPage = 3,
    GoBack = 4,
    Other = 5,
  };
  enum class OCState : std::int32_t { ON = 0, OFF = 1, Toggle = 2 };

  using ActionPtr = SwapablePtr<Dictionary_Action>;
  using AnnotationPtr = SwapablePtr<Dictionary_Annotation>;
  using FilespecPtr = SwapablePtr<Dictionary_Filespec>;
  using FieldList = Array2<SwapablePtr<Dictionary_InteractiveForm_Field>, SwapablePtr<TextString>>;
  using AnnotationList = Array2<AnnotationPtr, SwapablePtr<TextString>>;

  // One group of a SetOCGState action's State array: a state and the groups it is applied to.
  struct StateGroup {
    OCState State = OCState::ON;
    List<SwapablePtr<Dictionary_OC_Group>> Groups;
  };

  // A GoTo action with no destination; the document model fills in the type and members.
  Dictionary_Action() = default;

  // The key table of one kind (Type, S and Next first); GetKeyTable() is that of GoTo.
  static const KeyTable& GetKeyTable(Kind kind);
  // The S name of `kind`; null outside the eighteen.
  static const char* GetKindName(Kind kind);

  Kind S = Kind::GoTo;
  ActionPtr Next;
  SwapablePtr<Array<ActionPtr>> Next_Array;

  // GoTo
  SwapablePtr<Destination> GoTo_D_Destination;
  SwapablePtr<Name> GoTo_D_Name;
  SwapablePtr<ByteString> GoTo_D_ByteString;
  // GoToR
  FilespecPtr GoToR_F;
  SwapablePtr<Destination> GoToR_D_Destination;
  SwapablePtr<Name> GoToR_D_Name;
  SwapablePtr<ByteString> GoToR_D_ByteString;
  SwapablePtr<Boolean> GoToR_NewWindow;
  // GoToE
  FilespecPtr GoToE_F;
  SwapablePtr<Destination> GoToE_D_Destination;
  SwapablePtr<Name> GoToE_D_Name;
  SwapablePtr<ByteString> GoToE_D_ByteString;
  SwapablePtr<Boolean> GoToE_NewWindow;
  SwapablePtr<Dictionary_Target> GoToE_T;
  // Launch
  FilespecPtr Launch_F;
  SwapablePtr<Dictionary_WindowsLaunchParameter> Launch_Win;
  SwapablePtr<Boolean> Launch_NewWindow;
  // Thread: the thread by index, title or dictionary; the bead by index or dictionary.
  FilespecPtr Thread_F;
  SwapablePtr<Integer> Thread_D_Integer;
  SwapablePtr<TextString> Thread_D_TextString;
  SwapablePtr<Dictionary_Thread> Thread_D_Thread;
  SwapablePtr<Integer> Thread_B_Integer;
  SwapablePtr<Dictionary_Bead> Thread_B_Bead;
  // URI: the bytes as read (7-bit ASCII in a valid file).
  Mosk::String URI;
  bool IsMap = false;
  // Sound: Volume within -1 to 1.
  SwapablePtr<Stream_Sound> Sound_Sound;
  double Sound_Volume = 1.0;
  bool Sound_Synchronous = false;
  bool Sound_Repeat = false;
  bool Sound_Mix = false;
  // Movie
  AnnotationPtr Movie_Annotation;
  SwapablePtr<TextString> Movie_T;
  MovieOperation Movie_Operation = MovieOperation::Play;
  // Hide: the annotations by dictionary, by field name, or a list of both.
  AnnotationPtr Hide_T_Annotation;
  SwapablePtr<TextString> Hide_T_TextString;
  SwapablePtr<AnnotationList> Hide_T_Array;
  bool Hide_H = true;
  // Named
  NamedAction Named_N = NamedAction::NextPage;
  Mosk::String Named_OtherName;
  // SubmitForm: Flags keeps bits 1 to 12 and 14.
  FilespecPtr SubmitForm_F;
  SwapablePtr<FieldList> SubmitForm_Fields;
  std::uint32_t SubmitForm_Flags = 0;
  // ResetForm: Flags keeps bit 1 (Include/Exclude).
  SwapablePtr<FieldList> ResetForm_Fields;
  std::uint32_t ResetForm_Flags = 0;
  // ImportData
  FilespecPtr ImportData_F;
  // JavaScript
  SwapablePtr<TextString> JavaScript_JS_TextString;
  SwapablePtr<TextStream> JavaScript_JS_TextStream;
  // SetOCGState
  List<StateGroup> SetOCGState_State;
  bool SetOCGState_PreserveRB = true;
  // Rendition
  SwapablePtr<Dictionary_Rendition> Rendition_R;
  AnnotationPtr Rendition_AN;
  SwapablePtr<Integer> Rendition_OP;
  SwapablePtr<TextString> Rendition_JS_TextString;
  SwapablePtr<TextStream> Rendition_JS_TextStream;
  // Trans
  SwapablePtr<Dictionary_Transition> Trans_Trans;
  // GoTo3DView: the view by dictionary, index, name or as a named view. A reference is
  // bound to all four members (the kind of its target is not looked at).
  SwapablePtr<Dictionary_Target> GoTo3DView_TA;
  SwapablePtr<Dictionary_3D_View> GoTo3DView_V_View;
  SwapablePtr<Integer> GoTo3DView_V_Integer;
  SwapablePtr<TextString> GoTo3DView_V_TextString;
  SwapablePtr<Name> GoTo3DView_V_Name;
};

}  // namespace Velmora::Mosk::Sarn
