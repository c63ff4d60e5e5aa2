/*
 * Reads a stamp's name, and reads or replaces the placement data of its normal appearance form.
 * Each method validates the handle first; those that need the form then fetch it through one
 * shared lookup, so a missing form is reported alike by all of them. The setter finishes its
 * checks and that lookup before it marks or writes anything.
 */
#include "pdf/dal/stamp.h"

#include <algorithm>
#include <cmath>

#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/streamxobjectform.h"

namespace Velmora::Mosk::DAL {

namespace {

// AP's N form; ERR_NOT_INITIALIZED (naming `function`) without one.
FormPtr StampNormalForm(const AnnotationDictPtr& annotation, const char* function) {
  // Both failures carry the same code, so only the message tells a missing AP from an N that is no
  // form.
  const auto ap = annotation->AP;
  if (ap.IsNull()) throw Error(ERR_NOT_INITIALIZED, function, __LINE__, 0, "no AP");
  FormPtr form = ap->N_Form;
  if (form.IsNull()) throw Error(ERR_NOT_INITIALIZED, function, __LINE__, 0, "no N form in AP");
  return form;
}

}  // namespace

Mosk::String Stamp::GetStampName() {
  Validate("Velmora::Mosk::DAL::Stamp::GetStampName");
  return annotation_->StampPart().Name;
}

std::array<double, 4> Stamp::GetAPBoundingBox() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Stamp::GetAPBoundingBox";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const FormPtr form = StampNormalForm(annotation_, kFunction);
  const Sarn::Memory::AutoLockPtr formPin(form);
  const auto& box = form->BBox;
  if (box.IsNull()) throw Error(ERR_NOT_INITIALIZED, kFunction, __LINE__, 0, "no BBox in the N form");
  const double x1 = box->LLx.ToDouble();
  const double y1 = box->LLy.ToDouble();
  const double x2 = box->URx.ToDouble();
  const double y2 = box->URy.ToDouble();
  // The corners may be stored in either order: 100 50 0 0 comes back as 0 0 100 50. The form's
  // Matrix is not applied.
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

Matrix Stamp::GetTransformationMatrix() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Stamp::GetTransformationMatrix";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const FormPtr form = StampNormalForm(annotation_, kFunction);
  const Sarn::Memory::AutoLockPtr formPin(form);
  const auto& m = form->Matrix;
  return Matrix(m[0], m[1], m[2], m[3], m[4], m[5]);
}

void Stamp::SetTransformationMatrix(const Matrix& matrix) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Stamp::SetTransformationMatrix";
  Validate(kFunction);
  const double values[6] = {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f};
  // Has to precede the determinant test: a NaN entry makes that comparison false and would pass
  // it.
  for (const double value : values)
    if (!std::isfinite(value)) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "matrix not finite");
  // 2 4 1 2 gives 2*2 - 4*1 = 0 and is refused; a quarter turn, 0 1 -1 0, gives 1 and passes. The
  // shift in e and f plays no part.
  if (matrix.a * matrix.d - matrix.b * matrix.c == 0)
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "singular matrix");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const FormPtr form = StampNormalForm(annotation_, kFunction);
  // The form is marked changed where it lives: itself, AP, or (BeginChange) the annotation.
  FormPtr owner = form;
  auto ap = annotation_->AP;
  if (owner.IsIndirect()) {
    owner.MakeWritable();
  } else if (ap.IsIndirect()) {
    ap.MakeWritable();
  }
  BeginChange();
  form->Matrix = {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f};
}

}  // namespace Velmora::Mosk::DAL
