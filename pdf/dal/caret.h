#pragma once
// The handle of a caret annotation: an insertion mark, with the insets of its inner
// rectangle (RD) and its symbol (Sy).
//
// Kept as the design has it: RD is read as the left, bottom, right and top insets, as the
// free text annotation reads it. ISO 32000 lists them as left, top, right, bottom, so other
// producers' uneven insets read swapped between top and bottom.
#include <array>

#include "pdf/dal/textmarkup.h"

namespace Velmora::Mosk::DAL {

class Caret : public TextMarkup {
 public:
  Caret(AnnotationDictPtr annotation, PagePtr page, CorePtr core)
      : TextMarkup(std::move(annotation), std::move(page), std::move(core)) {}
  ~Caret() override = default;

  // The top, bottom, left and right insets (RD's fourth, second, first and third number);
  // four times -1 without RD. ERR_INCONSISTENCY when the insets do not fit into Rect.
  std::array<double, 4> GetInnerIndent();
  // True when Sy is the name P.
  bool IsParagraphSymbol();
  // Sy /P when `paragraph`, else Sy /None; removes AP and sets M.
  void SetParagraphSymbol(bool paragraph);
};

}  // namespace Velmora::Mosk::DAL
