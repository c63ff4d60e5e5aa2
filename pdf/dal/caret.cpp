/*
 * Reads a caret annotation's insets and symbol and writes the symbol back. Each method runs
 * Validate first, and the setter drops the stored appearance and opens the change before it
 * replaces Sy.
 */
#include "pdf/dal/caret.h"

#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"

namespace Velmora::Mosk::DAL {

std::array<double, 4> Caret::GetInnerIndent() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Caret::GetInnerIndent";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const auto& rd = annotation_->CaretPart().RD;
  if (rd.IsNull()) return {-1, -1, -1, -1};
  // The typed insets keep the file's array order; this library reads it as left, bottom,
  // right, top.
  const double left = rd->Left.ToDouble();
  const double bottom = rd->Top.ToDouble();
  const double right = rd->Right.ToDouble();
  const double top = rd->Bottom.ToDouble();
  const auto& rect = annotation_->Rect;
  // Insets that exactly fill Rect pass. With Rect 0 0 20 10 and RD 2 1 3 4, the sums are 5 against
  // a width of 20 and 5 against a height of 10, and the result is {4, 1, 2, 3}.
  if (rect[2] - rect[0] < left + right)
    throw Error(ERR_INCONSISTENCY, kFunction, __LINE__, 0, "insets wider than Rect");
  if (rect[3] - rect[1] < bottom + top)
    throw Error(ERR_INCONSISTENCY, kFunction, __LINE__, 0, "insets higher than Rect");
  return {top, bottom, left, right};
}

bool Caret::IsParagraphSymbol() {
  Validate("Velmora::Mosk::DAL::Caret::IsParagraphSymbol");
  const auto& sy = annotation_->CaretPart().Sy;
  return sy.IsNotNull() && sy->Value == "P";
}

void Caret::SetParagraphSymbol(bool paragraph) {
  Validate("Velmora::Mosk::DAL::Caret::SetParagraphSymbol");
  RemoveAppearance();
  BeginChange();
  annotation_->CaretPart().Sy = Sarn::SwapablePtr<Sarn::Name>(new Sarn::Name(paragraph ? "P" : "None"));
}

}  // namespace Velmora::Mosk::DAL
