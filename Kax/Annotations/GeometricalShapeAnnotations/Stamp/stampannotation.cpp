/*
 * Turns a stamp's name into a numeric code and carries its appearance box and matrix between the
 * library's upward y axis and the scene's downward one. Library access goes through CallLibrary;
 * when that reports failure, a read answers a fallback and the write emits nothing. The matrix
 * getter and setter must keep the same sign convention, since the setter compares its argument
 * with the getter's answer.
 */
#include "Kax/Annotations/GeometricalShapeAnnotations/Stamp/stampannotation.h"

#include <QHash>

#include "Kax/conversions.h"
#include "pdf/dal/stamp.h"
#include "pdf/util.h"

namespace Velmora::Kax {

StampAnnotation::StampAnnotation(std::shared_ptr<Mosk::DAL::Stamp> annotation, IPage* page)
    : MarkupAnnotation(annotation, page), stamp_(std::move(annotation)) {}

StampAnnotation::~StampAnnotation() = default;

// The lookup is case-sensitive: "Draft" gives 4, "draft" gives 99. No name gives 21, so the codes
// are not a gapless range.
int StampAnnotation::StampTypeOfName(const QString& name) {
  // The bytes EF BF BD of a damaged "#D" name read as these three characters.
  static const QString kReplaced = QString(QChar(0xEF)) + QChar(0xBF) + QChar(0xBD);
  // In a PDF name, # and two hex digits stand for one byte. "#DA" and "#DC" are therefore read as
  // an escape that swallows the first letter, which is why Approved and Confidential have a second
  // key without it. "#DR" is no escape, so the last three names need only one spelling.
  static const QHash<QString, int> kCodes = {
      {QStringLiteral("Approved"), 0},
      {QStringLiteral("AsIs"), 1},
      {QStringLiteral("Confidential"), 2},
      {QStringLiteral("Departmental"), 3},
      {QStringLiteral("Draft"), 4},
      {QStringLiteral("Experimental"), 5},
      {QStringLiteral("Expired"), 6},
      {QStringLiteral("Final"), 7},
      {QStringLiteral("ForComment"), 8},
      {QStringLiteral("ForPublicRelease"), 9},
      {QStringLiteral("NotApproved"), 10},
      {QStringLiteral("NotForPublicRelease"), 11},
      {QStringLiteral("Sold"), 12},
      {QStringLiteral("TopSecret"), 13},
      {QStringLiteral("SBApproved"), 14},
      {QStringLiteral("SBCompleted"), 15},
      {QStringLiteral("SBConfidential"), 16},
      {QStringLiteral("SBDraft"), 17},
      {QStringLiteral("SBFinal"), 18},
      {QStringLiteral("SBForComment"), 19},
      {QStringLiteral("SBForPublicRelease"), 20},
      {QStringLiteral("SBNotApproved"), 22},
      {QStringLiteral("SBNotForPublicRelease"), 23},
      {QStringLiteral("SBPreliminaryResults"), 24},
      {QStringLiteral("SBVoid"), 25},
      {QStringLiteral("SBRejected"), 26},
      {QStringLiteral("SHAccepted"), 27},
      {QStringLiteral("SHInitialHere"), 28},
      {QStringLiteral("SHSignHere"), 29},
      {QStringLiteral("SHWitness"), 30},
      {QStringLiteral("#DApproved"), 31},
      {kReplaced + QStringLiteral("pproved"), 31},
      {QStringLiteral("#DConfidential"), 32},
      {kReplaced + QStringLiteral("onfidential"), 32},
      {QStringLiteral("#DReceived"), 33},
      {QStringLiteral("#DReviewed"), 34},
      {QStringLiteral("#DRevised"), 35},
  };
  return kCodes.value(name, kOtherStamp);
}

int StampAnnotation::GetStampType() {
  Mosk::String name;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::StampAnnotation::GetStampType",
                   [&] { name = stamp_->GetStampName(); }))
    return kOtherStamp;
  return StampTypeOfName(QStringFromUtf8(Mosk::Util::StrToU8(std::string_view(name.data(), name.size()))));
}

QRectF StampAnnotation::GetAPBoundingBox() {
  std::array<double, 4> box{};
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::StampAnnotation::GetAPBoundingBox",
                   [&] { box = stamp_->GetAPBoundingBox(); }))
    return GetBoundingRect();
  // The corners are paired with y swapped, which alone would give a negative height; normalizing
  // makes both sides positive. A box of 0, 0, 100, 40 becomes a rectangle at 0, 0 of size 100 by
  // 40.
  return QRectF(QPointF(box[0], box[3]), QPointF(box[2], box[1])).normalized();
}

QTransform StampAnnotation::GetTransformationMatrix() {
  Mosk::Matrix matrix;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::StampAnnotation::GetTransformationMatrix",
                   [&] { matrix = stamp_->GetTransformationMatrix(); }))
    return QTransform();
  // Flipping the y axis on both sides of a matrix negates b and c and leaves a and d. The quarter
  // turn (0, 1, -1, 0) is answered as (0, -1, 1, 0).
  return QTransform(matrix.a, -matrix.b, -matrix.c, matrix.d, 0, 0);
}

void StampAnnotation::SetTransformationMatrix(const QTransform& matrix, bool force) {
  // Only the linear part is kept: the appearance is fitted into the rectangle wherever the
  // matrix would move it.
  const QTransform linear(matrix.m11(), matrix.m12(), matrix.m21(), matrix.m22(), 0, 0);
  // The translation is already dropped here, so a matrix that differs from the stored one only by
  // a shift counts as equal and is not written.
  if (GetTransformationMatrix() == linear) {
    if (force) emit RotationChanged(linear);
    return;
  }
  // The scene's y axis points down: the signs of b and c turn back.
  const Mosk::Matrix pdf(linear.m11(), -linear.m12(), -linear.m21(), linear.m22(), 0, 0);
  // The library receives the flipped matrix while listeners receive `linear`, in the form
  // GetTransformationMatrix answers.
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::StampAnnotation::SetTransformationMatrix",
                  [&] { stamp_->SetTransformationMatrix(pdf); }))
    emit RotationChanged(linear);
}

}  // namespace Velmora::Kax
