#pragma once
// The insets (/RD) between an annotation's rectangle and the shape drawn in it: left, top,
// right and bottom. Each keeps its integer or real form; none is negative.
#include "pdf/typed/arraybase.h"
#include "pdf/typed/number.h"

namespace Velmora::Mosk::Sarn {

class RectangleDiff : public ArrayBase {
 public:
  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::RectangleDiff"; }

  // An array of exactly four direct numbers (otherwise ERR_PDF_SYNTAX; not an array is
  // ERR_WRONG_PARAM). References are not followed, so no document is needed. A negative
  // inset becomes the integer 0.
  explicit RectangleDiff(const COS::ObjectPtr& value);
  // The loaders' form; the document is not used.
  RectangleDiff(ObjectStore* document, const COS::ObjectPtr& value);
  // The four insets, always.
  COS::ObjectPtr SaveSerialize() const override;
  // A direct array of four elements.
  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);

  Number Left;
  Number Top;
  Number Right;
  Number Bottom;
};

}  // namespace Velmora::Mosk::Sarn
