#pragma once
// The page-content editing of one page: the tool in use (the select tool, or the
// transformation mode of the current frame), the selection made by a click or a dragged area,
// and the commands that carry out what the user does with the frame.
#include <QGraphicsSceneMouseEvent>
#include <QMetaType>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QVector>
#include <functional>

#include "Kax/Token_Editing/pdftoken.h"

namespace Velmora::Kax {

class BoundingBox;
class MainDocViewPageItem;
class PdfDocument;
class PdfPage;

// The transformation of the one selected token; the values carry no meaning when singleToken
// is false.
struct TokenTransformationData {
  qreal translateX = 0;
  qreal translateY = 0;
  qreal rotation = 0;
  qreal scaleX = 1;
  qreal scaleY = 1;
  qreal skewX = 0;
  qreal skewY = 0;
  bool singleToken = false;
};

class PageEditingController : public QObject {
  Q_OBJECT

 public:
  explicit PageEditingController(QObject* pageItem);
  ~PageEditingController() override;

  // 1 installs a new select tool; 2 scale, 3 rotate and 4 skew go to the current frame.
  // Other values are ignored.
  void SetTool(unsigned tool);
  BoundingBox* GetBoundingBox() const;

  // Apply the change to the tokens when `change` is set, then have the page draw the areas
  // again and the frame rebuild itself. Rotation, scaling and skewing flatten the tokens of a
  // frame of several tokens first, once.
  void ApplyTranslate(QVector<TokenInfo> tokens, QVector<QRectF> areas, qreal dx, qreal dy, bool change);
  void ApplyRotate(QVector<TokenInfo> tokens, QVector<QRectF> areas, QPointF pivot, qreal angle, bool change);
  void ApplyScale(QVector<TokenInfo> tokens, QVector<QRectF> areas, QPointF pivot, qreal sx, qreal sy, bool change);
  void ApplySkew(QVector<TokenInfo> tokens, QVector<QRectF> areas, QPointF pivot, qreal kx, qreal ky, bool change);

  // A frame left without tokens goes, later.
  void DropEmptyFrame(BoundingBox* frame);

 signals:
  void TokenSelectionChanged(Velmora::Kax::TokenTransformationData data);

 public slots:
  void ProcessPageClickRequest(QGraphicsSceneMouseEvent* event, QPointF point);
  void ProcesPageAreaSelectionRequest(QGraphicsSceneMouseEvent* event, QRectF area);
  void ProcessTranslateTokensRequest(QVector<QRectF> areas, qreal dx, qreal dy);
  void ProcessRotateTokensRequest(QVector<QRectF> areas, QPointF pivot, qreal angle);
  void ProcessScaleTokensRequest(QVector<QRectF> areas, QPointF pivot, qreal sx, qreal sy);
  void ProcessSkewTokensRequest(QVector<QRectF> areas, QPointF pivot, qreal kx, qreal ky);
  void ProcessPathPointMoveRequest(Velmora::Kax::TokenInfo, quint32, quint32, QPointF) {}
  void ProcessAddPathPointRequest(Velmora::Kax::TokenInfo, quint32, quint32, QPointF) {}
  void ProcessDeletePathPointRequest(Velmora::Kax::TokenInfo, quint32, quint32) {}
  void ProcessBoundingBoxDoubleClickRequest() {}

 private:
  PdfPage* Page() const;
  void MakeFrame(const PdfTokenPtr& token);
  void DropFrame();
  static TokenTransformationData Payload(PdfToken& token);
  QVector<TokenInfo> FrameTokens() const;
  // Fetches each token and runs `change` on it, flattening first when asked.
  void ChangeTokens(const QVector<TokenInfo>& tokens, bool flatten, const std::function<void(PdfToken&)>& change);
  // The same, flattening first when the frame asks for it (once per selection).
  void ChangeFlattening(const QVector<TokenInfo>& tokens, const std::function<void(PdfToken&)>& change);
  void Finish(const QVector<QRectF>& areas);
  PdfDocument* Document() const;

  MainDocViewPageItem* pageItem_;
  QPointer<BoundingBox> frame_;
};

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::TokenTransformationData)
Q_DECLARE_METATYPE(Velmora::Kax::TokenInfo)
