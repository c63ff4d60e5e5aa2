/*
 * Implements the list box form field: its options, its selected and default values, its flags and
 * the look drawn for it. Values are checked against the options, stored as V or DV, and mirrored
 * as option positions in I; a changed selection then rebuilds the appearance. For fields not made
 * with this library, the old look is parsed first, so that the new one keeps its row spacing,
 * first baseline and highlight. The same layout and highlight code serves the stored stream
 * (RegenerateAP) and drawing on a page (Render), so both show the same rows.
 */
#include "pdf/dal/listbox.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

#include "pdf/content/operator_colour.h"
#include "pdf/content/operator_graphics.h"
#include "pdf/content/operator_text.h"
#include "pdf/content/operators.h"
#include "pdf/core/handles.h"
#include "pdf/error.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionaryappearance.h"
#include "pdf/typed/dictionaryappearancecharacteristics.h"
#include "pdf/typed/document.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL {

namespace {

using FieldDictionary = Sarn::Dictionary_InteractiveForm_Field;
using IndexArray = Sarn::Array<Sarn::SwapablePtr<Sarn::Integer>>;

constexpr const char* kListboxConstructor = "Velmora::Mosk::DAL::ListBox::ListBox";
constexpr const char* kSetSelection = "Velmora::Mosk::DAL::ListBox::SetSelection";
constexpr const char* kSetDefaultSelection = "Velmora::Mosk::DAL::ListBox::SetDefaultSelection";
constexpr const char* kListboxRegenerateAP = "Velmora::Mosk::DAL::ListBox::RegenerateAP";
constexpr const char* kListboxRender = "Velmora::Mosk::DAL::ListBox::Render";

// MultiSelect of Ff.
constexpr std::uint32_t kMultiSelectBit = 0x200000;
// The highlight of selected rows, and how far it reaches below the baseline (x font size).
constexpr const char* kHighlightColor = "0.6 0.85 0.91 rg \n";
constexpr double kDescender = 0.16667;

// Hashes the characters through a view, without copying the string. The sets that use it rely on
// two equal WStrings having the same characters, and so the same hash.
struct ListWStringHash {
  std::size_t operator()(const WString& text) const noexcept {
    return std::hash<std::u16string_view>()(std::u16string_view(text.data(), text.size()));
  }
};

namespace ListContent = Sarn::Content;

// A fill colour of one, three or four components (gray, RGB, CMYK) as RGB; false for
// another count.
bool ListFillColour(std::span<const double> components, ColorRGB& colour) {
  switch (components.size()) {
    case 1:
      colour.Set(float(components[0]), float(components[0]), float(components[0]));
      return true;
    case 3:
      colour.Set(float(components[0]), float(components[1]), float(components[2]));
      return true;
    case 4: {
      // Black scales down what the other inks leave over: cyan 0.4 with black 0.5 gives red (1 -
      // 0.4) * 0.5 = 0.3.
      const double k = 1 - components[3];
      colour.Set(float((1 - components[0]) * k), float((1 - components[1]) * k), float((1 - components[2]) * k));
      return true;
    }
    // `colour` is left untouched here. ListReadDrawing ignores the result and relies on this to
    // keep the previous colour, for example after an scn that names a pattern and has no
    // components.
    default:
      return false;
  }
}

// The text lines and filled rectangles a look draws, in the form's own space.
struct ListDrawing {
  // ListReadDrawing stores the y coordinate of the baseline here. ReadDrawnRows reuses the type
  // for its own list, where `baseline` is the depth below the top of the box and grows downwards.
  struct Row {
    double baseline;
    double size;
  };
  // `bottom` is at most `top`, whatever sign the rectangle's height had in the stream, so `height`
  // is not negative.
  struct Fill {
    double bottom, top, height;
    ColorRGB colour;
  };
  std::vector<Row> rows;
  std::vector<Fill> fills;
};

// Walks the operators of a look: where each text line is shown (the line matrix's origin
// through the CTM, with the text size as it appears vertically), and every rectangle filled,
// with the fill colour in force.
ListDrawing ListReadDrawing(const ListContent::Operators& operators) {
  ListDrawing drawing;
  Matrix line;
  double leading = 0;
  double size = 0;
  ColorRGB fill;
  std::vector<ColorRGB> saved;
  std::vector<std::array<double, 4>> path;
  for (const ListContent::Operator* op : operators.operators) {
    switch (op->GetId()) {
      case ListContent::kOperator_q:
        // The fill colour has to be saved by hand. The CTM needs no stack here, since each
        // operator that needs it supplies it through GetCTMCache.
        saved.push_back(fill);
        break;
      case ListContent::kOperator_Q:
        // A Q without a matching q is skipped; calling back() on the empty vector would be
        // undefined.
        if (!saved.empty()) {
          fill = saved.back();
          saved.pop_back();
        }
        break;
      case ListContent::kOperator_g: {
        const double gray[1] = {static_cast<const ListContent::Operator_g*>(op)->gray};
        ListFillColour(gray, fill);
        break;
      }
      case ListContent::kOperator_rg: {
        const auto* rg = static_cast<const ListContent::Operator_rg*>(op);
        fill.Set(float(rg->red), float(rg->green), float(rg->blue));
        break;
      }
      case ListContent::kOperator_k: {
        const auto* k = static_cast<const ListContent::Operator_k*>(op);
        const double values[4] = {k->cyan, k->magenta, k->yellow, k->black};
        ListFillColour(values, fill);
        break;
      }
      case ListContent::kOperator_sc: {
        const auto* sc = static_cast<const ListContent::Operator_sc*>(op);
        // Reads at most four values, whatever count the operator reports. Two values fit no colour
        // form, and the earlier colour then stays.
        ListFillColour(std::span<const double>(sc->values, std::min<std::size_t>(sc->count, 4)), fill);
        break;
      }
      case ListContent::kOperator_scn: {
        const auto* scn = static_cast<const ListContent::Operator_scn*>(op);
        ListFillColour(std::span<const double>(scn->components.data(), scn->components.size()), fill);
        break;
      }
      case ListContent::kOperator_cs:
        // Choosing a colour space resets the current colour in PDF, so the previous colour must
        // not carry over to the next fill.
        fill = ColorRGB();
        break;
      case ListContent::kOperator_re: {
        const auto* re = static_cast<const ListContent::Operator_re*>(op);
        // Rectangles are held back until a painting operator shows whether the path is filled;
        // several may belong to one path.
        path.push_back({re->x, re->y, re->width, re->height});
        break;
      }
      case ListContent::kOperator_f:
      case ListContent::kOperator_f_star:
      case ListContent::kOperator_B:
      case ListContent::kOperator_B_star: {
        const auto* ctm = op->GetCTMCache();
        // Two opposite corners go through the CTM, and sorting their heights afterwards covers
        // negative sizes and flipped axes. A rectangle at y = 20 with height -12 gives bottom 8,
        // top 20 and height 12. Without a cached matrix the coordinates count as they are.
        for (const auto& [x, y, w, h] : path) {
          double x1 = x, y1 = y, x2 = x + w, y2 = y + h;
          if (ctm) {
            const Matrix m = ctm->GetMatrix();
            m.Apply(x, y, x1, y1);
            m.Apply(x + w, y + h, x2, y2);
          }
          const double bottom = std::min(y1, y2), top = std::max(y1, y2);
          drawing.fills.push_back({bottom, top, top - bottom, fill});
        }
        path.clear();
        break;
      }
      case ListContent::kOperator_S:
      case ListContent::kOperator_s:
      case ListContent::kOperator_b:
      case ListContent::kOperator_b_star:
      case ListContent::kOperator_n:
        path.clear();
        break;
      case ListContent::kOperator_BT:
        line = Matrix();
        break;
      case ListContent::kOperator_Tf:
        size = static_cast<const ListContent::Operator_Tf*>(op)->fontSize;
        break;
      case ListContent::kOperator_TL:
        leading = static_cast<const ListContent::Operator_TL*>(op)->leading;
        break;
      case ListContent::kOperator_Td: {
        const auto* td = static_cast<const ListContent::Operator_Td*>(op);
        // The offset is multiplied from the left, so it is measured in the line's own axes: after
        // a Tm that scales by 2, a Td of 0 -10 moves the line down by 20.
        line = Matrix(1, 0, 0, 1, td->tx, td->ty) * line;
        break;
      }
      case ListContent::kOperator_TD: {
        const auto* td = static_cast<const ListContent::Operator_TD*>(op);
        // TD also sets the leading for later T* operators: with ty = -14 the leading becomes 14,
        // and each T* goes down another 14.
        leading = -td->ty;
        line = Matrix(1, 0, 0, 1, td->tx, td->ty) * line;
        break;
      }
      case ListContent::kOperator_Tm:
        line = static_cast<const ListContent::Operator_Tm*>(op)->matrix;
        break;
      case ListContent::kOperator_T_star:
        line = Matrix(1, 0, 0, 1, 0, -leading) * line;
        break;
      case ListContent::kOperator_SingleQuote:
      case ListContent::kOperator_DoubleQuote:
        // Both quote operators move to the next line before they show text, so the move has to
        // come ahead of the shared code for Tj and TJ.
        line = Matrix(1, 0, 0, 1, 0, -leading) * line;
        [[fallthrough]];
      case ListContent::kOperator_Tj:
      case ListContent::kOperator_TJ: {
        const auto* ctm = op->GetCTMCache();
        const Matrix text = ctm ? line * ctm->GetMatrix() : line;
        // The length of the transformed vertical unit vector, which stays right when the text is
        // turned. A size of 12 under a CTM that halves everything is recorded as 6. Showing text
        // does not move the line matrix, so two Tj on one line record the same baseline twice;
        // ReadDrawnRows merges them.
        const double scale = std::hypot(text.c, text.d);
        drawing.rows.push_back({text.f, std::abs(size) * scale});
        break;
      }
      default:
        break;
    }
  }
  return drawing;
}

// Removes from `values` those that are no export value; true when any went.
bool ListPrune(FormField::WStringList& values, const FormField::WStringList& exportValues) {
  const std::unordered_set<WString, ListWStringHash> options(exportValues.begin(), exportValues.end());
  // The values that stay keep their order and their repeats. Callers store the pruned list or
  // compare it as a selection, where order counts.
  const auto end = std::remove_if(values.begin(), values.end(),
                                  [&](const WString& value) { return options.count(value) == 0; });
  const bool removed = end != values.end();
  values.erase(end, values.end());
  return removed;
}

}  // namespace

// Builds the field in stages. The dictionary gets its type, flags and name before it is adopted,
// and AllocateAP runs before RegenerateAP, which throws if there is no normal appearance to fill.
// The look is made a second time once DA and Q are in place. A new list box starts with
// MultiSelect set and left-aligned text.
ListBox::ListBox(const WString& partialName, double x1, double y1, double x2, double y2, CorePtr core,
                 PagePtr page)
    : FormField(FIELD_LIST_BOX, std::move(core), std::move(page)) {
  CheckNewField(partialName, x1, y1, x2, y2, kListboxConstructor, true);
  FieldPtr field = NewWidgetDictionary(x1, y1, x2, y2);
  field->FT = FieldDictionary::kChoice;
  field->Ff = Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(kMultiSelectBit));
  field->T = NewTextString(partialName);
  AdoptNewFieldWithEmptyLook(field);
  AllocateAP();
  RegenerateAP();
  SetDA();
  field.MakeWritable();
  field->Q = Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(0));
  AllocateAP();
  RegenerateAP();
  UpdateSelectedIndices();
}

ListBox::ListBox(CorePtr core, PagePtr page, FieldPtr field, FieldPtr widget)
    : FormField(FIELD_LIST_BOX, std::move(core), std::move(page), std::move(field), std::move(widget)) {}

ListBox::~ListBox() = default;

// ---- conversions ----

ListBox::TextArrayPtr ListBox::StdArrayToSarnArray(const WStringList& values) {
  // All values are checked before anything is allocated, so one empty string refuses the whole
  // list and no partial array comes out.
  for (const WString& value : values)
    if (value.empty())
      throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::ListBox::StdArrayToSarnArray", __LINE__);
  TextArrayPtr array(new FieldDictionary::TextArray());
  array->reserve(values.size());
  for (const WString& value : values)
    array->push_back(Sarn::SwapablePtr<Sarn::TextString>(
        new Sarn::TextString(std::u16string_view(value.data(), value.size()))));
  return array;
}

// `values` is replaced, not appended to. A null array gives an empty list, and null entries are
// left out, so positions in the result may differ from those in the array.
void ListBox::SarnArrayToStdArray(const TextArrayPtr& array, WStringList& values) {
  values.clear();
  if (array.IsNull()) return;
  const Sarn::Memory::AutoLockPtr pin(array);
  values.reserve(array->size());
  for (const Sarn::SwapablePtr<Sarn::TextString>& text : *array)
    if (text.IsNotNull()) values.push_back(WString(text->Value));
}

// Each position in exportValues whose value is selected counts, including repeats: exports {a, b,
// a, c} with {c, a} selected give 0, 2, 3. The order of `selected` has no influence.
std::vector<std::int64_t> ListBox::SelectedIndices(const WStringList& exportValues,
                                                   const WStringList& selected) {
  // One pass over each list: repeated export or selected values cost nothing extra, and each
  // index appears once, in ascending order.
  const std::unordered_set<WString, ListWStringHash> wanted(selected.begin(), selected.end());
  std::vector<std::int64_t> indices;
  for (std::size_t i = 0; i < exportValues.size(); ++i)
    if (wanted.count(exportValues[i]) != 0) indices.push_back(static_cast<std::int64_t>(i));
  return indices;
}

// ---- options ----

void ListBox::SetOptions(const WStringList& exportValues, const WStringList& displayTexts) {
  Validate();
  WStringList currentValues;
  WStringList currentTexts;
  // The stored options are compared with the normalized form of the new ones, so a call that
  // amounts to the same options returns without changing the document.
  ReadOptions(fieldDict_->Opt, currentValues, currentTexts);
  WStringList newValues = exportValues;
  WStringList newTexts = displayTexts;
  NormalizeOptions(newValues, newTexts);
  if (newValues == currentValues && newTexts == currentTexts) return;
  const OptionArrayPtr opt = ConvertToOptVector(newValues, newTexts);
  fieldDict_.MakeWritable();
  fieldDict_->Opt = opt;
  // The new Opt has to be stored before this point, because the two setters below check values
  // against the current options. Values that are no longer options are removed, and a setter runs
  // if any were, which leaves untouched selections as they were written.
  WStringList values;
  if (fieldDict_->DV_Array.IsNotNull()) {
    GetDefaultSelection(values);
    if (ListPrune(values, newValues)) SetDefaultSelection(values);
  }
  if (fieldDict_->V_Array.IsNotNull()) {
    GetSelection(values);
    if (ListPrune(values, newValues)) SetSelection(values);
  }
  // The positions can move even when the selection stays: with b selected, changing the options
  // from {a, b} to {b, a} turns index 1 into 0. The options are already written, so
  // RebuildAppearance gets two empty functions and has just the look to renew.
  UpdateSelectedIndices();
  RebuildAppearance([] {}, [] {});
}

// ---- selections ----

void ListBox::SelectionInternal(WStringList& values, bool defaultValue, const char* function) {
  // Looks for an array first and turns to a text string if that search yields no values, so an
  // array that is found wins over a text string. An empty text counts as no selection.
  // `defaultValue` switches both searches from V to DV.
  values.clear();
  const FieldPtr arrayHolder = FindInherited(fieldDict_, function, [defaultValue](const FieldDictionary& f) {
    return (defaultValue ? f.DV_Array : f.V_Array).IsNotNull();
  });
  if (arrayHolder.IsNotNull())
    SarnArrayToStdArray(defaultValue ? arrayHolder->DV_Array : arrayHolder->V_Array, values);
  if (!values.empty()) return;
  const FieldPtr textHolder = FindInherited(fieldDict_, function, [defaultValue](const FieldDictionary& f) {
    return (defaultValue ? f.DV_TextString : f.V_TextString).IsNotNull();
  });
  if (textHolder.IsNull()) return;
  WString text(defaultValue ? textHolder->DV_TextString->Value : textHolder->V_TextString->Value);
  if (!text.empty()) values.push_back(std::move(text));
}

void ListBox::GetSelection(WStringList& values) {
  Validate();
  // While the core holds field values back, SetSelection puts them in a pending record instead of
  // the dictionary, so that record has to answer first. A record with no values means a cleared
  // selection and is returned as such. Without a record, the dictionary still holds the current
  // state.
  if (!core_->WriteFieldValues()) {
    for (const Core::PendingFieldValue& record : core_->GetPendingFieldValues()) {
      if (!SameObject(record.Field, fieldDict_)) continue;
      values.clear();
      values.reserve(record.Values.size());
      for (const std::string& value : record.Values) values.push_back(Util::U8ToU16(value));
      return;
    }
  }
  SelectionInternal(values, false, "Velmora::Mosk::DAL::ListBox::GetSelection");
}

void ListBox::GetDefaultSelection(WStringList& values) {
  Validate();
  SelectionInternal(values, true, "Velmora::Mosk::DAL::ListBox::GetDefaultSelection");
}

// The setters call this twice. The first call, without the options, tests the number of values and
// refuses empty strings. The second comes after the comparison with the current selection, so
// setting a stored selection again succeeds even if it names a value that is no longer an option.
void ListBox::CheckSelection(const WStringList& values, bool againstOptions, const char* function) {
  if (values.size() >= 2 && (GetInheritedFlags(fieldDict_) & kMultiSelectBit) == 0)
    throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, function, __LINE__, 0, "several values without MultiSelect");
  for (const WString& value : values)
    if (value.empty()) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "empty value");
  if (!againstOptions || values.empty()) return;
  WStringList exportValues;
  WStringList displayTexts;
  GetOptions(exportValues, displayTexts);
  // ListPrune removes values from its argument, so it works on a copy; that it removed something
  // is the sign of an unknown value.
  WStringList rest = values;
  if (ListPrune(rest, exportValues))
    throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "value that is no export value");
}

// Checks the values, returns early if they equal the current selection, and then either records
// them for later or writes them with a new look. The comparison includes the order, so the same
// values in another order count as a change.
void ListBox::SetSelection(const WStringList& values) {
  Validate();
  CheckSelection(values, false, kSetSelection);
  WStringList current;
  GetSelection(current);
  if (current == values) return;
  // A value that is none of the options is refused whether it is written now or held for the save.
  CheckSelection(values, true, kSetSelection);
  if (!core_->WriteFieldValues()) {
    Core::PendingFieldValue& record = core_->GetPendingFieldValue(fieldDict_);
    // The new values replace an earlier pending selection. Dictionary, indices and look stay as
    // they are; GetSelection reads the record back from UTF-8.
    record.Values.clear();
    record.Values.reserve(values.size());
    for (const WString& value : values) {
      const String utf8 = Util::U16ToU8(std::u16string_view(value.data(), value.size()));
      record.Values.emplace_back(utf8.data(), utf8.size());
    }
    return;
  }
  // One value of a list that takes one is a text string, as readers expect; several an array.
  const bool single = values.size() == 1 && (GetInheritedFlags(fieldDict_) & kMultiSelectBit) == 0;
  // Exactly one of `array` and `text` is set, and an empty selection is stored as an empty array.
  // Both are built before the dictionary is touched, so an error in the conversion leaves the
  // field unchanged.
  const TextArrayPtr array = single ? TextArrayPtr() : StdArrayToSarnArray(values);
  const Sarn::SwapablePtr<Sarn::TextString> text =
      single ? NewTextString(values.front()) : Sarn::SwapablePtr<Sarn::TextString>();
  // The old entries are kept for the second function below, which puts them back, including I,
  // without computing anything again.
  const TextArrayPtr oldArray = fieldDict_->V_Array;
  const Sarn::SwapablePtr<Sarn::TextString> oldText = fieldDict_->V_TextString;
  const Sarn::SwapablePtr<IndexArray> oldIndices = fieldDict_->I;
  RebuildAppearance(
      [&] {
        fieldDict_.MakeWritable();
        fieldDict_->V_Array = array;
        fieldDict_->V_TextString = text;
        // Has to follow the two writes above, because it reads the selection back from V to find
        // the positions.
        UpdateSelectedIndices();
      },
      [&] {
        fieldDict_.MakeWritable();
        fieldDict_->V_Array = oldArray;
        fieldDict_->V_TextString = oldText;
        fieldDict_->I = oldIndices;
      });
}

// Unlike SetSelection, this stores a single value as an array too. The look shows the current
// selection and not the default, so nothing is redrawn.
void ListBox::SetDefaultSelection(const WStringList& values) {
  Validate();
  CheckSelection(values, false, kSetDefaultSelection);
  WStringList current;
  GetDefaultSelection(current);
  if (current == values) return;
  CheckSelection(values, true, kSetDefaultSelection);
  const TextArrayPtr array = StdArrayToSarnArray(values);
  fieldDict_.MakeWritable();
  fieldDict_->DV_Array = array;
  // Both forms of DV are kept in separate members, so an old text value has to be cleared when the
  // array replaces it.
  fieldDict_->DV_TextString = nullptr;
}

// The stored TI is limited to the options that exist: 7 with five options gives 4. A missing, zero
// or negative TI, or a list without options, gives 0, so callers must still check for an empty
// list before they use the index.
std::size_t ListBox::GetTopIndex() {
  Validate();
  const FieldPtr holder = FindInherited(fieldDict_, "Velmora::Mosk::DAL::ListBox::GetTopIndex",
                                        [](const FieldDictionary& f) { return f.TI.IsNotNull(); });
  if (holder.IsNull() || holder->TI->Value <= 0) return 0;
  WStringList exportValues;
  WStringList displayTexts;
  GetOptions(exportValues, displayTexts);
  if (exportValues.empty()) return 0;
  return static_cast<std::size_t>(std::min<std::int64_t>(holder->TI->Value, std::int64_t(exportValues.size()) - 1));
}

// With nothing selected the options are not read at all, and an empty list of positions is handed
// on, so that old indices do not outlive the selection.
void ListBox::UpdateSelectedIndices() {
  WStringList selected;
  GetSelection(selected);
  WStringList exportValues;
  WStringList displayTexts;
  if (!selected.empty()) GetOptions(exportValues, displayTexts);
  WriteSelectedIndices(fieldDict_, SelectedIndices(exportValues, selected));
}

void ListBox::Reset() {
  WStringList values;
  GetDefaultSelection(values);
  // A stored default that names no option resets to what of it the options hold.
  WStringList exportValues;
  WStringList displayTexts;
  GetOptions(exportValues, displayTexts);
  // Needed before SetSelection, which would throw on a value that is not among the options.
  ListPrune(values, exportValues);
  SetSelection(values);
}

// ---- flags ----

bool ListBox::GetFlag(std::int32_t id) {
  Validate();
  if (!AcceptsFlag(FIELD_LIST_BOX, id))
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::ListBox::GetFlag", __LINE__, id);
  return GetCommonFlag(id);
}

// GetFlag comes first because it also refuses ids that a list box does not accept. Two flags have
// consequences for stored data: turning sorting on reorders the options, and turning MultiSelect
// off affects selections of several values.
void ListBox::SetFlag(std::int32_t id, bool value) {
  if (GetFlag(id) == value) return;
  SetCommonFlag(id, value);
  if (id == FLAG_SORT && value) {
    WStringList exportValues;
    WStringList displayTexts;
    GetOptions(exportValues, displayTexts);
    SortOptions(exportValues, displayTexts);
    SetOptions(exportValues, displayTexts);
  } else if (id == FLAG_MULTI_SELECT && !value) {
    WStringList values;
    GetSelection(values);
    // More than one value is not allowed without MultiSelect, and no value is favoured over the
    // others: the selection is cleared as a whole. A single value stays. The default selection
    // below is treated the same way.
    if (values.size() > 1) {
      SetSelection({});
      RebuildAppearance([] {}, [] {});
    }
    GetDefaultSelection(values);
    if (values.size() > 1) SetDefaultSelection({});
  }
}

// ---- appearance ----

void ListBox::SetFontSize(float size) {
  // Tells FollowDrawnRows that the change of size is wanted, so that the rows may also move closer
  // together. The flag must be cleared on the error path too, or later rebuilds would scale the
  // rows as if the size were being set.
  resizing_ = true;
  try {
    FormField::SetFontSize(size);
  } catch (...) {
    resizing_ = false;
    throw;
  }
  resizing_ = false;
}

void ListBox::AllocateAP() { AllocateNormalAppearanceStream("Velmora::Mosk::DAL::ListBox::AllocateAP"); }

Helpers::TypeSetter::Settings ListBox::LayoutSettings(float width, float height,
                                                      const char* defaultFontName) {
  Helpers::TypeSetter::Settings settings;
  settings.width = width;
  settings.height = height;
  SetLayoutMargins(settings);
  // The stream sets the font under its DR key, which the stream's resources hold.
  Mosk::String key;
  settings.SetFont(GetLayoutFont(key));
  settings.fontName = key.empty() ? Mosk::String(defaultFontName) : key;
  const float size = GetFontSize();
  // A size of 0 means automatic in PDF; the layout then uses 8 with a leading of 9.6.
  // FollowDrawnRows may replace both with what the old look used.
  settings.fontSize = size == 0 ? 8.0 : size;
  settings.leading = 1.2 * settings.fontSize;
  const ColorRGB color = GetTextColor();
  settings.color[0] = color.GetRed();
  settings.color[1] = color.GetGreen();
  settings.color[2] = color.GetBlue();
  WStringList exportValues;
  WStringList displayTexts;
  GetOptions(exportValues, displayTexts);
  // Each row shows its option's display text (the export value when it has none), the top
  // index's first.
  WString rows;
  // Writes one line per option, starting at the top index, so line n belongs to option top + n.
  // SelectionHighlights depends on this to place its bands; a change here needs the same change
  // there.
  for (std::size_t i = GetTopIndex(); i < exportValues.size(); ++i) {
    const WString& shown =
        i < displayTexts.size() && !displayTexts[i].empty() ? displayTexts[i] : exportValues[i];
    rows += shown;
    rows += u"\n";
  }
  SetLayoutText(settings, rows);
  settings.SetMultiline(false);
  return settings;
}

// Recovers the row layout from a content stream: first baseline, text size, distance between rows
// and highlight band. Depths are measured down from the top of the box, so with a top at 100 a
// baseline at 88 has depth 12. A stream without usable text gives a result with hasRows unset, and
// FollowDrawnRows then changes nothing.
ListBox::DrawnRows ListBox::ReadDrawnRows(const Mosk::String& content, const double (&bbox)[4],
                                          const double (&matrix)[6], std::int32_t version) {
  ListContent::Operators operators(COS::EncodingSettings{1, 100, 0, 0, 0}, version);
  try {
    operators.Load(std::make_shared<IO::ConstStringBuffer>(&content));
  } catch (const Error&) {
    // What was read before the fault still shows where the rows are.
  }
  const ListDrawing drawing = ListReadDrawing(operators);
  // Heights in the box: through the form's matrix (a turn in it is not followed), down from the
  // BBox's top.
  const Matrix form(matrix);
  const auto height = [&form](double y) { return form.d * y + form.f; };
  // The larger of the two heights is the top even if the form's matrix flips the box.
  const double top = std::max(height(bbox[1]), height(bbox[3]));
  const double boxHeight = std::abs(height(bbox[3]) - height(bbox[1]));

  // The lines from the top down; pieces of one line shown one after another count once.
  std::vector<ListDrawing::Row> lines;
  for (const ListDrawing::Row& row : drawing.rows) {
    const double depth = top - height(row.baseline);
    // Drops lines whose position is not a finite number, which would upset the sort, and text of
    // size 0.
    if (!std::isfinite(depth) || !(row.size > 0)) continue;
    lines.push_back({depth, row.size * std::abs(form.d)});
  }
  // Streams may draw rows in any order, and unique compares neighbours, so the sort has to come
  // first. Being stable, it keeps the first piece drawn of those at the same depth, and that piece
  // supplies the text size.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const ListDrawing::Row& a, const ListDrawing::Row& b) { return a.baseline < b.baseline; });
  lines.erase(std::unique(lines.begin(), lines.end(),
                          [](const ListDrawing::Row& a, const ListDrawing::Row& b) {
                            return std::abs(a.baseline - b.baseline) < 0.05;
                          }),
              lines.end());
  DrawnRows rows;
  if (lines.empty()) return rows;
  rows.hasRows = true;
  rows.firstBaseline = lines.front().baseline;
  rows.fontSize = lines.front().size;
  // The usual distance between two lines (the median), so that a stray line does not count.
  std::vector<double> steps;
  for (std::size_t i = 1; i < lines.size(); ++i) steps.push_back(lines[i].baseline - lines[i - 1].baseline);
  if (!steps.empty()) {
    // Puts the middle step in place without sorting the rest. Steps of 14, 28 and 14 give a pitch
    // of 14, so one skipped row does not widen the others; with an even count the upper of the two
    // middle steps is taken.
    std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
    rows.pitch = steps[steps.size() / 2];
  }

  // The highlight: a filled band, not white and not the background, around one line's baseline.
  const double tallest = rows.pitch > 0 ? 1.5 * rows.pitch : 3 * rows.fontSize;
  for (const ListDrawing::Fill& fill : drawing.fills) {
    const double upper = top - std::max(height(fill.top), height(fill.bottom));
    const double band = fill.height * std::abs(form.d);
    const ColorRGB& c = fill.colour;
    // Sorts out fills that cannot be a row highlight: without height, taller than the limit, as
    // tall as the whole box, or nearly white. With a pitch of 14 the limit is 21; with a single
    // line of size 10 it is 30.
    if (!(band > 0) || band > tallest || band >= boxHeight ||
        (c.GetRed() > 0.98f && c.GetGreen() > 0.98f && c.GetBlue() > 0.98f))
      continue;
    const auto within = std::find_if(lines.begin(), lines.end(), [&](const ListDrawing::Row& line) {
      return line.baseline > upper && line.baseline < upper + band;
    });
    if (within == lines.end()) continue;
    // The first fill that contains a baseline is taken as the highlight. highlightAbove is the
    // distance from the band's upper edge down to that baseline: an edge at depth 2 and a baseline
    // at 14 give 12.
    rows.hasHighlight = true;
    rows.highlightAbove = within->baseline - upper;
    rows.highlightHeight = band;
    rows.highlight = c;
    break;
  }
  // A single line has no distance to a next one, so the height of its highlight serves as the row
  // pitch.
  if (rows.pitch == 0 && rows.hasHighlight) rows.pitch = rows.highlightHeight;
  return rows;
}

// Each missing piece, from the appearance itself to its BBox, gives an empty result instead of an
// error, since a field without a readable look just has no rows to follow.
ListBox::DrawnRows ListBox::ReadAppearanceRows(const Sarn::SwapablePtr<Sarn::Dictionary_Appearance>& ap,
                                               std::int32_t version) {
  if (ap.IsNull()) return {};
  const Sarn::Memory::AutoLockPtr apPin(ap);
  const FormPtr normal = ap->N_Form;
  if (normal.IsNull()) return {};
  const Sarn::Memory::AutoLockPtr normalPin(normal);
  const Sarn::SwapablePtr<Sarn::Rectangle> box = normal->BBox;
  if (box.IsNull()) return {};
  const double bbox[4] = {box->LLx.ToDouble(), box->LLy.ToDouble(), box->URx.ToDouble(), box->URy.ToDouble()};
  double matrix[6];
  std::copy(normal->Matrix.begin(), normal->Matrix.end(), matrix);
  return ReadDrawnRows(normal->Data, bbox, matrix, version);
}

ListBox::DrawnRows ListBox::GetDrawnRows() {
  Validate();
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  return RowsToKeep();
}

// Decides which rows a new look should imitate. Fields made with this library have none, since
// their layout comes from the settings. During a rebuild the rows saved by AppearanceSkeleton
// count, because the stream in AP may already be a new one; otherwise the stored look is read.
ListBox::DrawnRows ListBox::RowsToKeep() {
  if (IsMadeWithMosk()) return {};
  if (replacedRows_) return *replacedRows_;
  return ReadAppearanceRows(widgetDict_->AP, core_->GetDocument().GetFormat().version);
}

Sarn::SwapablePtr<Sarn::Dictionary_Appearance> ListBox::AppearanceSkeleton(
    const Sarn::SwapablePtr<Sarn::Dictionary_Appearance>& old) {
  // The rows have to be read here, while the old look is still at hand. RegenerateAP uses them
  // through RowsToKeep and then discards them.
  replacedRows_ = ReadAppearanceRows(old, core_->GetDocument().GetFormat().version);
  return FormField::AppearanceSkeleton(old);
}

// Adapts both the settings and `rows`, so it has to run before the TypeSetter is built from the
// settings and before SelectionHighlights uses the rows.
void ListBox::FollowDrawnRows(Helpers::TypeSetter::Settings& settings, DrawnRows& rows) {
  if (!rows.hasRows) return;
  if (GetFontSize() == 0 && rows.fontSize > 0) settings.fontSize = rows.fontSize;
  // A new text size takes the rows along; larger text than the look drew needs rows as much
  // further apart in any case.
  const double ratio = rows.fontSize > 0 ? settings.fontSize / rows.fontSize : 1.0;
  // Outside SetFontSize the rows can grow but not shrink. For a look with size 10 and pitch 12,
  // size 12 gives ratio 1.2 and pitch 14.4. Size 8 keeps pitch 12, or gives 9.6 while resizing_ is
  // set.
  const double grow = resizing_ ? ratio : std::max(1.0, ratio);
  rows.firstBaseline *= grow;
  rows.pitch *= grow;
  rows.highlightAbove *= grow;
  rows.highlightHeight *= grow;
  if (rows.pitch > 0) settings.leading = rows.pitch;
  // The first baseline where the look has it, as far as the box allows.
  const double room = settings.height - settings.bottomMargin - 0.5;
  // The margin is what remains of the first baseline after one text size: a baseline at 13.2 with
  // size 12 gives 1.2. The upper bound is raised to at least 0 because std::clamp requires that it
  // is not below the lower one.
  settings.topMargin = std::clamp(rows.firstBaseline - settings.fontSize, 0.0, std::max(0.0, room));
}

// Builds the stream that is stored: frame, highlights, then text. Later operators paint over
// earlier ones, so the highlights must come before the text or they would cover it. The text goes
// between /Tx BMC and EMC, the marks PDF uses for the variable text of a field.
Mosk::String ListBox::GeneratedContent(const char* function) {
  float w = 0;
  float h = 0;
  WidgetBoxSize(w, h, function);
  String out = IsMadeWithMosk() ? "0 G \n" : "";
  out += LookFrame(w, h, [](double value) { return Util::FormatFixed(value, 3); }, function);
  // The selected rows stay highlighted in the stored look, as they are drawn on the page.
  Helpers::TypeSetter::Settings settings = LayoutSettings(w, h, "F1");
  DrawnRows rows = RowsToKeep();
  FollowDrawnRows(settings, rows);
  Helpers::TypeSetter setter(settings);
  out += SelectionHighlights(setter, settings.fontSize, rows,
                             [](double value) { return Util::FormatFixed(value, 3); });
  out += "/Tx BMC \n";
  out += setter.Generate_FormXObjectString();
  out += " EMC \n";
  return out;
}

// The counterpart of GeneratedContent for drawing on a page, with the same order of frame,
// highlights and text. `fromMK` selects how numbers are written: six significant digits, or three
// decimals as in the stored stream.
Mosk::String ListBox::DrawnContent(bool fromMK, const char* function) {
  float w = 0;
  float h = 0;
  WidgetBoxSize(w, h, function);
  auto number = [fromMK](double value) {
    return fromMK ? Util::FormatSignificant(value, 6) : Util::FormatFixed(value, 3);
  };
  String out = LookFrame(w, h, number, function);
  Helpers::TypeSetter::Settings settings = LayoutSettings(w, h, "F1");
  DrawnRows rows = RowsToKeep();
  FollowDrawnRows(settings, rows);
  Helpers::TypeSetter setter(settings);
  out += SelectionHighlights(setter, settings.fontSize, rows, number);
  out += "/Tx BMC \n";
  out += setter.Generate_FormXObjectString();
  out += "EMC \n";
  return out;
}

Mosk::String ListBox::SelectionHighlights(Helpers::TypeSetter& setter, double fontSize, const DrawnRows& rows,
                                          const std::function<Mosk::String(double)>& number) {
  WStringList exportValues;
  WStringList displayTexts;
  GetOptions(exportValues, displayTexts);
  WStringList selected;
  GetSelection(selected);
  const std::unordered_set<WString, ListWStringHash> wanted(selected.begin(), selected.end());
  const Helpers::TypeSetter::BoxList lines = setter.GetLineBoxes();
  // The library's band reaches a sixth of the size below the baseline and as far above the
  // text; a look that has its own band keeps its place, height and colour.
  const double e = fontSize * kDescender;
  const double above = rows.hasHighlight ? rows.highlightAbove : fontSize + e;
  const double band = rows.hasHighlight ? rows.highlightHeight : fontSize + 2 * e;
  const String colour =
      rows.hasHighlight ? number(rows.highlight.GetRed()) + " " + number(rows.highlight.GetGreen()) + " " +
                              number(rows.highlight.GetBlue()) + " rg \n"
                        : String(kHighlightColor);
  // Line 0 shows the top index's option.
  const std::size_t top = GetTopIndex();
  String out;
  // Ends at the last option or the last line laid out, whichever comes first, so selected options
  // without a line get no band.
  for (std::size_t i = top; i < exportValues.size() && i - top < lines.size(); ++i) {
    if (wanted.count(exportValues[i]) == 0) continue;
    const Helpers::TypeSetter::Box& line = lines[i - top];
    out += colour;
    // The second number is the lower edge of the band, counted from the line's y1. With y1 = 100,
    // 14 above and a height of 16, the band runs from 98 to 114.
    out += number(line.x1) + " " + number(line.y1 + above - band) + " " + number(line.x2 - line.x1) + " " +
           number(band) + " re \nf \n";
  }
  return out;
}

// Fills the existing normal appearance and does not create one, so AllocateAP or an equivalent
// step must have run before. The dictionaries and the stream are pinned while the content is
// generated.
void ListBox::RegenerateAP() {
  if (fieldDict_.IsNull() || widgetDict_.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kListboxRegenerateAP, __LINE__);
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  const Sarn::Memory::AutoLockPtr fieldPin(fieldDict_);
  const Sarn::SwapablePtr<Sarn::Dictionary_Appearance> ap = widgetDict_->AP;
  if (ap.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kListboxRegenerateAP, __LINE__, 0, "widget without AP");
  const Sarn::Memory::AutoLockPtr apPin(ap);
  const FormPtr normal = ap->N_Form;
  if (normal.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kListboxRegenerateAP, __LINE__, 0, "AP without N");
  const Sarn::Memory::AutoLockPtr normalPin(normal);
  String content;
  try {
    content = GeneratedContent(kListboxRegenerateAP);
  } catch (...) {
    // The saved rows belong to this one rebuild. They are dropped on failure as well as on
    // success, or a later rebuild would follow a look that is long gone.
    replacedRows_.reset();
    throw;
  }
  replacedRows_.reset();
  WriteAppearanceStream(normal, content);
  // The form's DR as the stream's resources, so that other readers find the DA font.
  FormPtr stream = normal;
  stream.MakeWritable();
  stream->Resources = TextResources(true);
}

// Chooses what to draw, in a fixed order: a fresh look for fields made with this library, a look
// built from the value where DrawnFromValue asks for it, the stored stream, and last a look built
// from MK. If none applies, the content stays empty. `resources` has to match the chosen content,
// since font names in the stream are looked up there.
void ListBox::Render(std::int32_t state, Rendering::PixArray target, double x1, double x2, double y1,
                     double y2, std::int32_t rotation, Rendering::RenderOptions options) {
  if (fieldDict_.IsNull() || widgetDict_.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kListboxRender, __LINE__);
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  String content;
  // The form's DR, or the stored look's own resources when it is drawn.
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources = FormResources();
  if (IsMadeWithMosk()) {
    const Sarn::SwapablePtr<Sarn::Dictionary_Appearance> ap = widgetDict_->AP;
    if (ap.IsNull() || ap->N_Form.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kListboxRender, __LINE__);
    content = DrawnContent(false, kListboxRender);
    resources = TextResources(false);
  } else if (DrawnFromValue([this] { return DrawnContent(widgetDict_->MK.IsNotNull(), kListboxRender); }, content)) {
    // The stored look shows the old selection: a selection made is drawn as saving will write
    // it; so is every selection of a form whose looks readers are to build.
    resources = TextResources(false);
  } else if (const String stored = StoredAppearanceContent(state, &resources); !stored.empty()) {
    // The file's own look, as other readers draw it, whatever MK or DA would make.
    content = stored;
  } else if (widgetDict_->MK.IsNotNull()) {
    // Reached when the stored look has no content; the frame and numbers then follow MK.
    content = DrawnContent(true, kListboxRender);
    resources = TextResources(false);
  }
  RenderContent(content, resources, target, x1, x2, y1, y2, rotation, options);
}

}  // namespace Velmora::Mosk::DAL
