#pragma once
// The undoable transformations of page content. The first run records a document snapshot and
// changes the tokens through the page's editing controller; undo and redo step the snapshots
// and only have the page drawn again and the frame rebuilt. A command names its page by number
// and its tokens by kind and index, and finds the page item and its controller again in every
// step; when the view or the page item is gone, that refresh is left out.
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QVector>
#include <functional>

#include "Kax/Token_Editing/pdftoken.h"
#include "Kax/undocommand.h"

namespace Velmora::Kax {

class MainDocView;
class PageEditingController;

class PdfTokenCommand : public UndoCommand {
 public:
  PdfTokenCommand(QVector<TokenInfo> tokens, QVector<QRectF> areas, PageEditingController* controller,
                  PdfDocument* document);

 protected:
  void OnFirstRedo() override { Run(true); }
  void OnUndone() override { Run(false); }
  void OnRedone() override { Run(false); }
  virtual void Apply(PageEditingController& controller, bool change) = 0;

  QVector<TokenInfo> tokens_;
  QVector<QRectF> areas_;

 private:
  void Run(bool change);

  QPointer<MainDocView> view_;
  quint32 pageNumber_ = 0;
};

class PdfTokenTranslateCommand : public PdfTokenCommand {
 public:
  PdfTokenTranslateCommand(QVector<TokenInfo> tokens, QVector<QRectF> areas, qreal dx, qreal dy,
                           PageEditingController* controller, PdfDocument* document);

 protected:
  void Apply(PageEditingController& controller, bool change) override;

 private:
  qreal dx_, dy_;
};

class PdfTokenRotationCommand : public PdfTokenCommand {
 public:
  PdfTokenRotationCommand(QVector<TokenInfo> tokens, QVector<QRectF> areas, QPointF pivot, qreal angle,
                          PageEditingController* controller, PdfDocument* document);

 protected:
  void Apply(PageEditingController& controller, bool change) override;

 private:
  QPointF pivot_;
  qreal angle_;
};

class PdfTokenScaleCommand : public PdfTokenCommand {
 public:
  PdfTokenScaleCommand(QVector<TokenInfo> tokens, QVector<QRectF> areas, QPointF pivot, qreal sx, qreal sy,
                       PageEditingController* controller, PdfDocument* document);

 protected:
  void Apply(PageEditingController& controller, bool change) override;

 private:
  QPointF pivot_;
  qreal sx_, sy_;
};

class PdfTokenSkewCommand : public PdfTokenCommand {
 public:
  PdfTokenSkewCommand(QVector<TokenInfo> tokens, QVector<QRectF> areas, QPointF pivot, qreal kx, qreal ky,
                      PageEditingController* controller, PdfDocument* document);

 protected:
  void Apply(PageEditingController& controller, bool change) override;

 private:
  QPointF pivot_;
  qreal kx_, ky_;
};

}  // namespace Velmora::Kax
