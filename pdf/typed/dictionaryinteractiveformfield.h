#pragma once
// A form field dictionary, together with the widget annotation keys that a field with a
// single widget carries in the same dictionary. The widget keys are read (and written)
// only when the dictionary has a /Subtype. Parent and Kids are bound lazily and never
// walked here: a walker keeps a visited set and a depth limit.
#include <cstdint>

#include "pdf/typed/array.h"
#include "pdf/typed/array2.h"
#include "pdf/typed/date.h"
#include "pdf/typed/dictionaryaction.h"
#include "pdf/typed/dictionaryappearance.h"
#include "pdf/typed/dictionaryappearancecharacteristics.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/navigation/dictionaryadditionalactions.h"
#include "pdf/typed/navigation/dictionaryborderstyle.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/string.h"
#include "pdf/typed/structure/dictionaryocgroup.h"
#include "pdf/typed/structure/dictionaryocmembership.h"
#include "pdf/typed/structure/dictionarysignature.h"
#include "pdf/typed/structure/dictionarysignaturefieldlock.h"
#include "pdf/typed/structure/dictionarysignaturefieldseedvalue.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstream.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_InteractiveForm_Field : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_InteractiveForm_Field, DictionaryBase)
 public:
  using TextArray = Array<SwapablePtr<TextString>>;
  using OptionArray = Array2<SwapablePtr<TextString>, SwapablePtr<TextArray>>;

  enum FieldType : std::int32_t { kNoType = 0, kButton = 1, kText = 2, kChoice = 3, kSignature = 4 };
  enum APTemplate : std::int32_t { kNoTemplate = 0, kGray = 1, kLightGray = 2, kDarkGray = 3 };

  // A new field of the library's own: no widget keys until HasWidget is set, the gray
  // appearance template.
  Dictionary_InteractiveForm_Field() { VelmAPTemplate = kGray; }

  std::int32_t FT = kNoType;
  SwapablePtr<Dictionary_InteractiveForm_Field> Parent;
  Array<SwapablePtr<Dictionary_InteractiveForm_Field>> Kids;
  SwapablePtr<TextString> T;
  SwapablePtr<TextString> TU;
  SwapablePtr<TextString> TM;
  SwapablePtr<Integer> Ff;
  SwapablePtr<Name> V_Name;
  SwapablePtr<TextString> V_TextString;
  SwapablePtr<TextArray> V_Array;
  SwapablePtr<Dictionary_Signature> V_Signature;
  SwapablePtr<Name> DV_Name;
  SwapablePtr<TextString> DV_TextString;
  SwapablePtr<TextArray> DV_Array;
  SwapablePtr<Dictionary_Signature> DV_Signature;
  SwapablePtr<Dictionary_AdditionalActions> AA;
  SwapablePtr<String> DA;
  SwapablePtr<Integer> Q;
  SwapablePtr<TextString> DS;
  SwapablePtr<TextString> RV_TextString;
  SwapablePtr<TextStream> RV_TextStream;
  SwapablePtr<OptionArray> Opt;
  SwapablePtr<Integer> MaxLen;
  SwapablePtr<Integer> TI;
  SwapablePtr<Array<SwapablePtr<Integer>>> I;
  SwapablePtr<Dictionary_SignatureFieldLock> Lock;
  SwapablePtr<Dictionary_SignatureFieldSeedValue> SV;

  // 1 when the dictionary carries the widget annotation keys below.
  std::int32_t HasWidget = 0;
  SwapablePtr<Rectangle> Rect;
  SwapablePtr<TextString> Contents;
  SwapablePtr<Dictionary_Page> P;
  SwapablePtr<TextString> NM;
  SwapablePtr<Date> M_Date;
  SwapablePtr<TextString> M_TextString;
  std::uint32_t F = 0;
  SwapablePtr<Dictionary_Appearance> AP;
  SwapablePtr<Name> AS;
  SwapablePtr<Integer> StructParent;
  SwapablePtr<Dictionary_OC_Group> OC_Group;
  SwapablePtr<Dictionary_OC_Membership> OC_Membership;
  SwapablePtr<Name> H;
  SwapablePtr<Dictionary_AppearanceCharacteristics> MK;
  SwapablePtr<Dictionary_Action> A;
  SwapablePtr<Dictionary_BorderStyle> BS;
  // The library's own widget key: present on the fields it made; its value picks the
  // background of the appearances it generates.
  std::int32_t VelmAPTemplate = kNoTemplate;

 private:
  // The field keys alone; GetKeyTable is the field keys followed by the widget keys.
  static const KeyTable& GetFieldKeyTable();
};

}  // namespace Velmora::Mosk::Sarn
