#pragma once
// The combo box: a choice field (FT Ch) with the Combo flag, showing one value picked from
// its options (Opt: export values with optional display texts), optionally editable.
//
// The value lives in V (its text-string form) while the core's WriteFieldValues is on; with
// it off (the application's way) SetSelection keeps it in the core's pending record of the
// field (the first element of its list, in UTF-8) and Render draws a freshly generated
// appearance with it. Pending values are not checked against the options, so that an
// editable combo box can hold typed text; in write mode SetSelection accepts export values
// only, also with Edit set. The pending records live outside the undo steps: undoing a fill
// is the caller's, by setting the old value again.
//
// The generated appearance: a background of the template's gray (for a field another program
// made, only what MK asks for instead of it and the border),
// a black border, and the value on one line, left-aligned and vertically centred, with
// margins of 2. Field text is the library's 8-bit text, as for the text field. A foreign
// field with MK draws content built from MK and the DA; one without MK its stored look, or,
// while a value is pending, the generated appearance with it.
// A foreign field whose DA font is an embedded subset is drawn with that font, so characters
// outside the subset show no glyph.
#include <cstdint>

#include "pdf/dal/formfield.h"
#include "pdf/dal/typesetter.h"

namespace Velmora::Mosk::DAL {

class ComboBox : public FormField {
 public:
  // A new field merged with its widget on `page`, registered in the form, with its own DA,
  // the gray template and a generated appearance. ERR_WRONG_PARAM, with nothing created, for
  // an empty name or one holding ".", and for a box that is not finite, not ordered, or 4
  // points or less across.
  ComboBox(const WString& partialName, double x1, double y1, double x2, double y2, CorePtr core,
           PagePtr page);
  // Wraps a field of the document; nothing changes.
  ComboBox(CorePtr core, PagePtr page, FieldPtr field, FieldPtr widget);
  ~ComboBox() override;

  // Replaces Opt (ERR_WRONG_PARAM for lists FormField::NormalizeOptions or
  // ConvertToOptVector refuse); a default or value that is no longer an option is emptied.
  // Lists equal to the current options change nothing.
  void SetOptions(const WStringList& exportValues, const WStringList& displayTexts);
  WString GetValue();
  // Pending while WriteFieldValues is off; else written into V with a new appearance, a
  // non-empty value that is no export value being ERR_WRONG_PARAM.
  void SetSelection(const WString& value);
  WString GetDefaultValue();
  // Written into DV; a non-empty value must be an export value (ERR_WRONG_PARAM).
  void SetDefaultSelection(const WString& value);

  void Reset() override;
  bool GetFlag(std::int32_t id) override;
  // Setting Sort sorts the options by export value (UTF-16 code units).
  void SetFlag(std::int32_t id, bool value) override;
  void Render(std::int32_t state, Rendering::PixArray target, double x1, double x2, double y1, double y2,
              std::int32_t rotation, Rendering::RenderOptions options) override;
  void AllocateAP() override;
  void RegenerateAP() override;

  // The type setter's settings for a box of `width` x `height` showing `value`: margins 2,
  // leading equal to the size, one line, left and middle. `defaultFontName` stands in for a
  // DA without a font name.
  Helpers::TypeSetter::Settings LayoutSettings(float width, float height, const WString& value,
                                               const char* defaultFontName);

 protected:
  // The normal appearance of a library-made field showing `value`.
  Mosk::String GeneratedContent(const WString& value, const char* function);
  // The content a foreign field with MK draws.
  Mosk::String MKContent(const char* function);

 private:
  const Core::PendingFieldValue* FindPending();
  bool IsOption(const WString& value);
};

}  // namespace Velmora::Mosk::DAL
