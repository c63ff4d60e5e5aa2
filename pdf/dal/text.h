#pragma once
// The text field (FT Tx): a one-line or multi-line box the user types into, optionally a
// password or file-selection field.
//
// Field text is the library's 8-bit text: values are laid out and written into generated
// appearances as Latin-1 bytes, and characters above U+00FF show as "?". This is a known
// limit of the design; the value itself (V, or the pending value) keeps every character.
//
// The value lives in V while the core's WriteFieldValues is on; with it off (the
// application's way) SetValue keeps it in the core's pending field values (the first element
// of the field's record, in UTF-8, so that no character is lost), and Render draws
// a freshly generated appearance with it while V and the stored N stay as they were.
// A password field's value is never stored, whatever WriteFieldValues says: SetValue keeps
// it pending, GetValue returns it and Render shows it masked; RegenerateAP masks whatever V
// the file already holds and never writes a value.
//
// The generated appearance: a background of the template's gray, a black border, and the
// value laid out from the top left with margins of 2. Q and the Comb flag do not affect the
// layout; MaxLen acts only on SetValue. A foreign field (one the library did not make)
// with MK draws content built from MK and the DA; one without MK draws its stored
// appearance, or, while a value is pending, the generated appearance with it. Names in the drawn content resolve in the form's DR only; one DR lacks is the
// renderer's to handle (it leaves that operator out and goes on).
#include <cstdint>

#include "pdf/dal/formfield.h"
#include "pdf/dal/typesetter.h"

namespace Velmora::Mosk::DAL {

class Text : public FormField {
 public:
  // A new field merged with its widget on `page`, registered in the form, with its own DA,
  // the gray template and a generated appearance. ERR_WRONG_PARAM, with nothing created, for
  // an empty name or one holding ".", and for a box that is not finite, not ordered, or 4
  // points or less across.
  Text(const WString& partialName, double x1, double y1, double x2, double y2, CorePtr core, PagePtr page);
  // Wraps a field of the document; nothing changes.
  Text(CorePtr core, PagePtr page, FieldPtr field, FieldPtr widget);
  ~Text() override;

  WString GetValue();
  // Cut to MaxLen code units when MaxLen is above 0. Written into V with a new appearance
  // when WriteFieldValues is on (and the field is no password field), else kept pending.
  void SetValue(const WString& value);
  WString GetDefaultValue();
  // DV, the value a reset gives the field, stored at once (no look depends on it). A password
  // field's default is never stored. MaxLen applies as to SetValue.
  void SetDefaultValue(const WString& value);
  // MaxLen, inherited from the widget up; 0 without one.
  std::int32_t GetMaxLength();

  void Reset() override;
  bool GetFlag(std::int32_t id) override;
  void SetFlag(std::int32_t id, bool value) override;
  void Render(std::int32_t state, Rendering::PixArray target, double x1, double x2, double y1, double y2,
              std::int32_t rotation, Rendering::RenderOptions options) override;
  void AllocateAP() override;
  void RegenerateAP() override;

  // The type setter's settings for a box of `width` x `height` showing `value` with the DA's
  // font, size and colour: margins 2, leading 1.2 x size, top left, multi-line as the
  // field's flag; password fields masked. `defaultFontName` stands in for a DA without one.
  Helpers::TypeSetter::Settings LayoutSettings(float width, float height, const WString& value,
                                               const char* defaultFontName);

 protected:
  // The normal appearance of a library-made field showing `value`; `borderGap` writes the
  // border colour as "0 G \n" (drawn content) instead of "0 G\n" (stored stream).
  Mosk::String GeneratedContent(const WString& value, bool borderGap, const char* function);
  // The content a foreign field with MK draws: ForeignContent of the current value.
  Mosk::String MKContent(const char* function);
  // The look of a foreign field showing `value`: MK's fill and border where MK names them, then
  // the text, a single line in the middle of the box.
  Mosk::String ForeignContent(const WString& value, const char* function);
  // The text of `settings` for a box of `width`: laid out by the type setter, or for a comb
  // field (Comb with a MaxLen, neither multi-line nor password) one character centred in each
  // of MaxLen equal cells on the type setter's baseline.
  Mosk::String TextContent(const Helpers::TypeSetter::Settings& settings, float width);
  // The lines between the cells of a comb field in a box of `width` x `height`, stroked with a
  // line of 1 after `strokeColor` (an operator setting the stroke colour); empty for a field
  // that is no comb.
  Mosk::String CombDividers(float width, float height, const Mosk::String& strokeColor);

 private:
  // The pending record of this field, null when there is none.
  const Core::PendingFieldValue* FindPending();
  bool IsPassword();
};

}  // namespace Velmora::Mosk::DAL
