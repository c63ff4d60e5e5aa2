#pragma once
// The conversion selection of one document with its history of steps: every selecting call
// that changed a page is one step, which DeselectLast takes back.
#include <QList>
#include <QObject>
#include <QRectF>
#include <QVector>
#include <list>

namespace Velmora::Kax {

class BasicConversionDocument;
class BasicConversionPage;

// The OCR choice of the conversions, as the engine's OCR mode numbers it.
enum SelectionForcing : int {
  SelectionForcingDefault = 1,
  SelectionForcingPerformOCR = 2,
  SelectionForcingNoOCR = 3,
};

// One area to select: a page number from 1 and a rectangle in the page's scene coordinates.
struct SelectionArea {
  quint32 pageNumber = 0;
  QRectF rect;
};

class ConversionSelection : public QObject {
  Q_OBJECT

 public:
  // The document is the parent; the selection's CanDeselectLastChanged is relayed by the
  // document's signal of that name.
  explicit ConversionSelection(BasicConversionDocument* document);

  void SelectAreas(const QList<SelectionArea>& areas);
  void SelectPage(quint32 pageNumber);
  // Both bounds are clamped into the document's pages.
  void SelectPageRange(quint32 first, quint32 last);
  void SelectAll();
  void DeselectAll();
  // The page numbers of the step taken back, empty when there was none.
  QVector<quint32> DeselectLast();
  // Stores the OCR choice and clears the selection with its history.
  void SetSelectionForcing(int mode);
  int GetSelectionForcing() const { return selectionForcing_; }
  bool CanDeselectLast() const { return !history_.empty(); }

 signals:
  void CanDeselectLastChanged(bool canDeselectLast);

 private:
  BasicConversionPage* Page(quint32 pageNumber) const;
  quint32 PageCount() const;
  void RecordStep(QVector<quint32> step, bool alwaysSignal);

  BasicConversionDocument* document_;
  std::list<QVector<quint32>> history_;
  int selectionForcing_ = 1;
};

}  // namespace Velmora::Kax
