#pragma once
// The selection frame of page-content editing: the rectangle item that shows the selected
// tokens with their own transformation and turns mouse drags into transformation requests,
// and the pivot item about which the frame turns and skews. The frame changes no token
// itself.
#include <QObject>
#include <QPointer>
#include <QVector>

#include "Kax/Token_Editing/pdftoken.h"

class QGraphicsItem;

namespace Velmora::Kax {

class BoundingBoxRect;
class MainDocViewPageItem;
class PivotItem;

class BoundingBox : public QObject {
  Q_OBJECT

 public:
  BoundingBox(PdfTokenPtr firstToken, MainDocViewPageItem* pageItem, QGraphicsItem* layer, int tool);
  ~BoundingBox() override;

  // Adds a token the frame does not hold yet; with more than one token the next rotation,
  // scaling or skewing flattens them first.
  virtual bool AddToken(PdfTokenPtr token);
  virtual void RemoveToken(PdfToken* token);
  virtual void OnDoubleClicked() {}

  void SetTool(int tool);
  const QVector<PdfTokenPtr>& GetTokens() const;
  void Refresh();
  BoundingBoxRect* GetRectItem() const;
  PivotItem* GetPivotItem() const;
  bool GetFlattenFlag() const { return flatten_; }
  void ClearFlattenFlag() { flatten_ = false; }

 private:
  MainDocViewPageItem* pageItem_;
  // The items may go first, with the page item's layer.
  QPointer<BoundingBoxRect> rect_;
  QPointer<PivotItem> pivot_;
  bool flatten_ = false;
};

}  // namespace Velmora::Kax
