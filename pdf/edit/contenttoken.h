#pragma once
// The base of the content tokens: a handle on one visible object of an editable page content
// (an image, a painted path, a text-showing operator) through which the page-editing views
// move, rotate, scale, skew and shear the object, set its transformation outright, and ask
// whether a point lies on it.
//
// A token holds no geometry of its own: its transformation is the one cached in its
// operator (the matrix in force when that operator runs, kept decomposed into components).
// Editing a component rewrites the content so that the operator runs under the new matrix
// and nothing else on the page moves: the nearest cm at the operator's level is rewritten
// when no other operator depends on it; otherwise a new cm goes right before the object,
// wrapped in q/Q when operators after it would move too. Every change is recorded in the
// content's newest undo step.
//
// An edit either succeeds or changes nothing: its arguments, the finiteness of the result
// and the dependency walks are all checked before the first change. The position stays
// valid for the token's whole life; a token whose operator was undone into a placeholder is
// null, and every operation on it fails with ERR_OBJECT_NOT_FOUND until a redo brings the
// operator back. No lock is taken: callers serialise all use of a token and its content.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pdf/content/content.h"
#include "pdf/geometry/matrix.h"
#include "pdf/geometry/rect.h"
#include "pdf/geometry/transformation.h"
#include "pdf/memory.h"

namespace Velmora::Mosk::DAL {

class Core;

class Token : public Memory::MemCountable {
 public:
  using Position = Content::Position;

  // Token kinds.
  static constexpr std::int32_t kVector = 0;
  static constexpr std::int32_t kText = 1;
  static constexpr std::int32_t kImage = 2;

  // Stores the four fields; the concrete tokens check the operator.
  Token(std::shared_ptr<Core> core, std::shared_ptr<Content> content, Position position, std::int32_t kind);
  // Lets the content go first, then asks the core to trim its content cache, so that a
  // content nobody holds any more can leave the cache at once.
  virtual ~Token();
  Token(const Token&) = delete;
  Token& operator=(const Token&) = delete;

  // Sets the identity transformation unless it is already in force.
  virtual void ResetPropertiesToDefaults();
  virtual void GetTransformationMatrix(Matrix& matrix) const;
  virtual void SetTransformationMatrix(const Matrix& matrix);
  virtual double GetTranslateX() const;
  virtual void TranslateX(double dx);
  virtual double GetTranslateY() const;
  virtual void TranslateY(double dy);
  virtual void GetTranslate(double& x, double& y) const;
  virtual void Translate(double dx, double dy);
  // Translate, taking along the clipping paths in effect for the object (paths ended by W n
  // or W* n in its block or the blocks around it) when nothing else is drawn while any of
  // them is in force: their points are moved by the same page offset, so that the object
  // stays clipped as it was. A clip shared with other drawing, or one that paints itself,
  // stays where it is and only the object moves. The number of clipping paths moved; text
  // tokens are ERR_OBJ_NOT_SUPPORTED_OPERATION.
  std::int32_t TranslateWithClip(double dx, double dy);
  // Radians, anticlockwise.
  virtual double GetRotate() const;
  // Turns the object about the page point (px, py), which stays where it is.
  virtual void Rotate(double px, double py, double angle);
  virtual double GetScaleX() const;
  virtual void ScaleX(double px, double py, double factor);
  virtual double GetScaleY() const;
  virtual void ScaleY(double px, double py, double factor);
  virtual void GetScale(double& x, double& y) const;
  virtual void Scale(double px, double py, double factorX, double factorY);
  virtual double GetSkewX() const;
  virtual void SkewX(double px, double py, double angle);
  virtual double GetSkewY() const;
  virtual void SkewY(double px, double py, double angle);
  virtual void GetSkew(double& angleX, double& angleY) const;
  virtual void Skew(double px, double py, double angleX, double angleY);
  virtual void ShearX(double px, double py, double factor);
  virtual void ShearY(double px, double py, double factor);
  // A horizontal factor kx becomes the c value of the skew matrix, a vertical one its b.
  virtual void Shear(double px, double py, double factorX, double factorY);
  // Folds the components into the matrix part of the cached transformation; the complete
  // matrix, the content and the undo step stay as they are.
  virtual void FlattenTransformation();
  // Page-space queries, by the concrete tokens.
  virtual bool IsInside(double x, double y) const = 0;
  virtual void GetBoundingRectangle(Rect& rect) const = 0;
  virtual void GetBoundingArea(Rect& rect, Matrix& matrix) const = 0;

  // The cached transformation of the token's operator (ERR_INCONSISTENCY for an operator
  // that keeps none).
  Sarn::Transformation& GetCTMCacheRef();
  const Sarn::Transformation& GetCTMCacheRef() const;
  // Rewrites the content so that the token's operator runs under `newMatrix` instead of
  // `oldMatrix` (its cached matrix). The cached transformation itself is the caller's.
  void UpdateCTMOps(const Matrix& oldMatrix, const Matrix& newMatrix);
  // The nearest operator at or before `start`, at its level, that changes the one parameter
  // `parameter` (a graphics-state bit of GraphicsStateWalk); the end of the list when none.
  Position GetParamChangingOp(Position start, std::uint64_t parameter);
  // True when changing the parameters of `mask` right before `start` disturbs no operator
  // other than `token`'s.
  bool IsGSParmSafeToChange(Position start, const Token& token, std::uint64_t mask, bool stopAtToken);
  // q before the token's first operator, Q right after its operator.
  void InsertQPair();
  // The first operator of the token's run: its operator, or for a path the first of the
  // construction and clipping operators before the painting one.
  Position GetTokenFirstOp() const;
  // True when the token's operator is a placeholder left by an undo or a removal.
  bool IsNull() const;

  std::int32_t GetKind() const { return kind_; }
  Position GetPosition() const { return position_; }
  const std::shared_ptr<Content>& GetContent() const { return content_; }
  const std::shared_ptr<Core>& GetCore() const { return core_; }

 protected:
  // ERR_OBJECT_NOT_FOUND, naming `function`, when the token is null.
  void CheckNotNull(const char* function) const;

 private:
  // What UpdateCTMOps will do, decided by the dependency walks before anything changes.
  struct Rewrite {
    bool nothing = false;
    bool replace = false;        // rewrite the cm at `found`
    bool insertQPair = false;    // otherwise: insert a cm, inside a new q/Q when this is set
    Position found;
    Matrix matrix;
  };
  Rewrite PlanCTMUpdate(const Matrix& oldMatrix, const Matrix& newMatrix, const char* function);
  void ApplyCTMUpdate(const Rewrite& rewrite);
  // Backs the operator up, puts `next` (whose complete matrix is `newMatrix`) into its cache
  // and rewrites the content, once the rewrite is known to be possible.
  void CommitTransformation(const Sarn::Transformation& next, const Matrix& newMatrix, const char* function);
  // The clipping paths the object's own clip-moving translation may take along (their
  // painting operators), or nothing when one of the clips in effect is shared or visible.
  std::vector<Position> OwnClips() const;
  // The pivot in the object's own space (ERR_WRONG_PARAM under a singular matrix).
  static void PivotInObjectSpace(const Matrix& matrix, double px, double py, double& ux, double& uy,
                                 const char* function);
  // Puts the pivot of a pivot operation back where it was on the page.
  static void KeepPivot(Sarn::Transformation& next, double px, double py, double ux, double uy);
  // A pivot operation: `change` edits a copy of the cached transformation, the page point
  // (px, py) is put back where it was, and the result is committed.
  void EditAboutPivot(double px, double py, const std::function<void(Sarn::Transformation&)>& change,
                      const char* function);

  std::int32_t kind_;
  std::shared_ptr<Core> core_;
  std::shared_ptr<Content> content_;
  Position position_;
};

using TokenPtr = std::shared_ptr<Token>;

}  // namespace Velmora::Mosk::DAL
