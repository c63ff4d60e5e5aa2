#pragma once
// The application's handle on one content token of a PDF page (a text run, a painted path or
// an image): the library's token with its kind and index on the page. Every operation takes
// the document lock for its one library call and works in page units with y downwards (the
// library's y is negated on the way in and out). A failing library call is logged and gives
// the operation's neutral result, except where a subclass says otherwise.
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <QVector>
#include <functional>
#include <memory>

namespace Velmora::Mosk::DAL {
class Token;
}

namespace Velmora::Kax {

class PdfPage;

// Which token of its page: kind 1 text, 2 vector path, 3 image; the index counts the page's
// tokens of that kind from 0.
struct TokenInfo {
  int kind = 0;
  int index = -1;
  bool operator==(const TokenInfo&) const = default;
};

class PdfToken : public QObject, public std::enable_shared_from_this<PdfToken> {
  Q_OBJECT

 public:
  PdfToken(std::shared_ptr<Mosk::DAL::Token> token, int kind, int index, PdfPage* page);
  ~PdfToken() override;

  virtual void ResetPropertiesToDefaults();
  virtual QTransform GetTransformationMatrix();
  virtual void SetTransformationMatrix(const QTransform& matrix);
  virtual qreal GetTranslateX();
  virtual void TranslateX(qreal dx);
  virtual qreal GetTranslateY();
  virtual void TranslateY(qreal dy);
  virtual void GetTranslate(qreal& tx, qreal& ty);
  virtual void Translate(qreal dx, qreal dy);
  virtual qreal GetRotate();
  virtual void Rotate(QPointF p, qreal angle);
  virtual qreal GetScaleX();
  virtual void ScaleX(QPointF p, qreal s);
  virtual qreal GetScaleY();
  virtual void ScaleY(QPointF p, qreal s);
  virtual void GetScale(qreal& sx, qreal& sy);
  virtual void Scale(QPointF p, qreal sx, qreal sy);
  virtual qreal GetSkewX();
  virtual void SkewX(QPointF p, qreal angle);
  virtual qreal GetSkewY();
  virtual void SkewY(QPointF p, qreal angle);
  virtual void GetSkew(qreal& kx, qreal& ky);
  virtual void Skew(QPointF p, qreal kx, qreal ky);
  virtual void ShearX(QPointF p, qreal v);
  virtual void ShearY(QPointF p, qreal v);
  virtual void Shear(QPointF p, qreal a, qreal b);
  virtual void FlattenTransformation();
  virtual bool IsInside(qreal x, qreal y) = 0;
  virtual QRectF GetBoundingRectangle() = 0;
  virtual void GetBoundingArea(QRectF& area, QTransform& matrix) = 0;
  // The bounding rectangle, remembered in library space; empty without a document.
  virtual QRectF CalculateBoundingRect();
  virtual QVector<QPointF> GetPoints();
  // The untransformed area and the transformation's parts as the selection frame uses them
  // (rotation and skew negated, the skew axes exchanged, y of the translation negated). A
  // library error passes to the caller; any other failure becomes the library's code 1.
  virtual void CalculateBoundingArea(QRectF& area, qreal& rotation, qreal& scaleX, qreal& scaleY, qreal& skewX,
                                     qreal& skewY, qreal& translateX, qreal& translateY);

  TokenInfo GetTokenInfo() const { return TokenInfo{kind_, index_}; }
  PdfPage* GetPage() const { return page_; }
  const std::shared_ptr<Mosk::DAL::Token>& GetLibraryToken() const { return token_; }

 protected:
  // Runs `call` under the document lock; a failure is logged under `operation` and reported
  // by returning false.
  bool Guarded(const char* operation, const std::function<void()>& call) const;
  // Runs `call` under the document lock and lets failures through.
  void Locked(const std::function<void()>& call) const;
  // The class's qualified name and the text logged for exceptions other than the library's.
  virtual const char* ClassName() const { return "Velmora::Kax::PdfToken"; }
  virtual const char* UnknownText(const char*) const { return "Unknown exception is caught"; }
  QRectF GuardedBoundingRectangle();
  void GuardedBoundingArea(QRectF& area, QTransform& matrix);
  bool GuardedIsInside(qreal x, qreal y);

  std::shared_ptr<Mosk::DAL::Token> token_;

 private:
  int kind_;
  int index_;
  PdfPage* page_;
  double lastRect_[4] = {0, 0, 0, 0};
  QVector<QPointF> points_;
};

using PdfTokenPtr = std::shared_ptr<PdfToken>;

}  // namespace Velmora::Kax
