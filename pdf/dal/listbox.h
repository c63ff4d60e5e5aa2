#pragma once
// The list box: a choice field (FT Ch) without the Combo flag, showing all its options, of
// which one is selected or, with MultiSelect, several. Selections are lists of export
// values in the order given; none is empty, and without MultiSelect there is at most one.
//
// The selection lives in V (an array of text strings) and I (the selected option indices,
// each once, ascending) while the core's WriteFieldValues is on; with it off (the
// application's way) SetSelection keeps it in the core's pending record of the field (its
// list, in UTF-8), unchecked against the options, and V, I and the appearance stay as they
// were. The options and the default selection always go into the dictionary. The pending
// records live outside the undo steps: undoing a fill is the caller's, by setting the old
// selection again.
//
// The stored appearance shows every option's export value on a row of its own, from the top
// index's (TI) at the top,
// with no selection: a background of the template's gray (white without a template) and a
// black border. Render draws a library-made field from content generated on the spot with
// the selected rows highlighted; a foreign field with MK from MK and the DA, also with the
// highlight; one without MK its stored look, or, while a selection is pending, the generated
// content with it.
#include <cstdint>
#include <functional>

#include "pdf/dal/formfield.h"
#include "pdf/dal/typesetter.h"

namespace Velmora::Mosk::DAL {

class ListBox : public FormField {
 public:
  using TextArrayPtr = Sarn::SwapablePtr<Sarn::Dictionary_InteractiveForm_Field::TextArray>;

  // A new multi-select field merged with its widget on `page`, registered in the form, with
  // its own DA, the gray template and a generated appearance. ERR_WRONG_PARAM, with nothing
  // created, for an empty name or one holding ".", and for a box that is not finite, not
  // ordered, or 4 points or less across.
  ListBox(const WString& partialName, double x1, double y1, double x2, double y2, CorePtr core, PagePtr page);
  // Wraps a field of the document; nothing changes.
  ListBox(CorePtr core, PagePtr page, FieldPtr field, FieldPtr widget);
  ~ListBox() override;

  // Replaces Opt (ERR_WRONG_PARAM for lists NormalizeOptions or ConvertToOptVector refuse),
  // drops the values that are no longer options from a V or DV array of the field's own,
  // rewrites I and the appearance. Lists equal to the current options change nothing.
  void SetOptions(const WStringList& exportValues, const WStringList& displayTexts);
  // The pending list when there is one (WriteFieldValues off), else the nearest V array up
  // the Parent chain, else the nearest V text string.
  void GetSelection(WStringList& values);
  // ERR_OBJ_NOT_SUPPORTED_OPERATION for two or more values without MultiSelect,
  // ERR_WRONG_PARAM for an empty value or, in write mode, one that is no export value.
  void SetSelection(const WStringList& values);
  void GetDefaultSelection(WStringList& values);
  // As SetSelection, into DV, always checked against the options.
  void SetDefaultSelection(const WStringList& values);
  // The option shown on the first row: the nearest TI up the Parent chain, kept within the
  // options; 0 without one.
  std::size_t GetTopIndex();
  // Rewrites I from the current selection: each index of an option whose export value is
  // selected, once, ascending; no selection removes I.
  void UpdateSelectedIndices();

  // A new direct array of text strings; ERR_WRONG_PARAM for an empty value.
  static TextArrayPtr StdArrayToSarnArray(const WStringList& values);
  static void SarnArrayToStdArray(const TextArrayPtr& array, WStringList& values);
  // The sorted, distinct indices of the options whose export value is in `selected`.
  static std::vector<std::int64_t> SelectedIndices(const WStringList& exportValues,
                                                   const WStringList& selected);

  void Reset() override;
  bool GetFlag(std::int32_t id) override;
  // Setting Sort sorts the options by export value; clearing MultiSelect empties a
  // selection or default of more than one value.
  void SetFlag(std::int32_t id, bool value) override;
  void Render(std::int32_t state, Rendering::PixArray target, double x1, double x2, double y1, double y2,
              std::int32_t rotation, Rendering::RenderOptions options) override;
  void AllocateAP() override;
  void RegenerateAP() override;

  // The type setter's settings for a box of `width` x `height`: one row per option from the
  // top index's, margins 2, leading 1.2 x size, top left. `defaultFontName` stands in for a DA without one.
  Helpers::TypeSetter::Settings LayoutSettings(float width, float height, const char* defaultFontName);

 protected:
  // The stored normal appearance.
  Mosk::String GeneratedContent(const char* function);
  // What Render draws: library-made (frame with clip and template gray) or from MK.
  Mosk::String DrawnContent(bool fromMK, const char* function);

 private:
  void SelectionInternal(WStringList& values, bool defaultValue, const char* function);
  void CheckSelection(const WStringList& values, bool againstOptions, const char* function);
  // The fills behind the selected rows of `setter`'s lines, numbers written by `number`.
  Mosk::String SelectionHighlights(Helpers::TypeSetter& setter, double fontSize,
                                   const std::function<Mosk::String(double)>& number);
};

}  // namespace Velmora::Mosk::DAL
