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
// the selected rows highlighted; a field the library made has a background of the template's
// gray and a black border. Render draws a library-made field from content generated on the spot with
// the selected rows highlighted; a foreign field with MK from MK and the DA, also with the
// highlight; one without MK its stored look, or, while a selection is pending, the generated
// content with it.
#include <cstdint>
#include <functional>
#include <optional>

#include "pdf/dal/formfield.h"
#include "pdf/dal/typesetter.h"

namespace Velmora::Mosk::DAL {

class ListBox : public FormField {
 public:
  using TextArrayPtr = Sarn::SwapablePtr<Sarn::Dictionary_InteractiveForm_Field::TextArray>;

  // How a stored look lays its rows out, lengths in points down from the top edge of its box.
  struct DrawnRows {
    // Rows were found: the first one's baseline and the text size it is drawn at.
    bool hasRows = false;
    double firstBaseline = 0;
    double fontSize = 0;
    // The distance between two rows' baselines; 0 when the look shows one row without a
    // highlight.
    double pitch = 0;
    // A filled rectangle behind a row: how far its top lies above that row's baseline, its
    // height and colour.
    bool hasHighlight = false;
    double highlightAbove = 0;
    double highlightHeight = 0;
    ColorRGB highlight;
  };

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
  // The rows the field's look follows: for a field another program made, those its stored
  // normal appearance draws; none for one the library made (it keeps its own 1.2 x size rows),
  // and none for a look that draws no text or cannot be read.
  DrawnRows GetDrawnRows();
  // The rows `content` draws in a form of box `bbox` (x1 y1 x2 y2) and matrix `matrix`; the
  // operators read before a syntax error still count. `version`: the PDF minor version.
  static DrawnRows ReadDrawnRows(const Mosk::String& content, const double (&bbox)[4],
                                 const double (&matrix)[6], std::int32_t version);
  // Rewrites I from the current selection: each index of an option whose export value is
  // selected, once, ascending; no selection removes I.
  void UpdateSelectedIndices();

  // A new direct array of text strings; ERR_WRONG_PARAM for an empty value.
  static TextArrayPtr StdArrayToSarnArray(const WStringList& values);
  static void SarnArrayToStdArray(const TextArrayPtr& array, WStringList& values);
  // The sorted, distinct indices of the options whose export value is in `selected`.
  static std::vector<std::int64_t> SelectedIndices(const WStringList& exportValues,
                                                   const WStringList& selected);

  // As for every field; the rows of a look another program drew keep their proportions to the
  // text size (a plain rebuild keeps their pitch, spreading it only for a larger text).
  void SetFontSize(float size) override;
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
  // What Render draws: LookFrame's background and border, then the rows with the selected ones
  // highlighted; `fromMK` writes the numbers with six significant digits, else three decimals.
  Mosk::String DrawnContent(bool fromMK, const char* function);

 private:
  void SelectionInternal(WStringList& values, bool defaultValue, const char* function);
  void CheckSelection(const WStringList& values, bool againstOptions, const char* function);
  // The fills behind the selected rows of `setter`'s lines, numbers written by `number`: the
  // library's highlight, or the one `rows` shows.
  Mosk::String SelectionHighlights(Helpers::TypeSetter& setter, double fontSize, const DrawnRows& rows,
                                   const std::function<Mosk::String(double)>& number);
  // The rows a new look follows: none for a field the library made; else those read from the
  // look that the rebuild under way replaces, or from the stored look.
  DrawnRows RowsToKeep();
  // `settings` moved onto `rows`' pitch and first baseline; the text size drawn there stands
  // in for an automatic one. The rows scale with the text size's ratio to the drawn one while
  // the size is being changed (SetFontSize), else only with a larger text. `rows` become the
  // rows drawn, scaled alike.
  void FollowDrawnRows(Helpers::TypeSetter::Settings& settings, DrawnRows& rows);
  // Keeps the rows of the look a rebuild replaces, for the new look to follow.
  Sarn::SwapablePtr<Sarn::Dictionary_Appearance> AppearanceSkeleton(
      const Sarn::SwapablePtr<Sarn::Dictionary_Appearance>& old) override;
  static DrawnRows ReadAppearanceRows(const Sarn::SwapablePtr<Sarn::Dictionary_Appearance>& ap,
                                      std::int32_t version);

  std::optional<DrawnRows> replacedRows_;
  bool resizing_ = false;
};

}  // namespace Velmora::Mosk::DAL
