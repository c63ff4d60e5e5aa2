#pragma once
// The mouse handlers of the main document view: the view passes every mouse event of its
// pages' viewport to the handler of the current interaction mode. The do-nothing handler is
// the base; the others forward to the conversion selection or the custom spreadsheet editor,
// or take a snapshot of a page area.
#include <QObject>
#include <QRectF>

class QMouseEvent;

namespace Velmora::Kax {

class CECDocController;
class ConversionSelectionController;
class MainDocView;

class NoOpDocViewMouseHandler : public QObject {
  Q_OBJECT

 public:
  explicit NoOpDocViewMouseHandler(QObject* parent = nullptr) : QObject(parent) {}

  virtual void OnMousePress(QMouseEvent*) {}
  virtual void OnMouseMove(QMouseEvent*) {}
  virtual void OnMouseRelease(QMouseEvent*) {}
  virtual void OnMouseDoubleClick(QMouseEvent*) {}
  // The document's interaction mode is about to change.
  virtual void Reset() {}
  // The view switches to another handler.
  virtual void OnDeactivate() {}
};

class ConversionDocViewMouseHandler : public NoOpDocViewMouseHandler {
  Q_OBJECT

 public:
  ConversionDocViewMouseHandler(ConversionSelectionController* controller, QObject* parent = nullptr)
      : NoOpDocViewMouseHandler(parent), controller_(controller) {}

  void OnMousePress(QMouseEvent* event) override;
  void OnMouseMove(QMouseEvent* event) override;
  void OnMouseRelease(QMouseEvent* event) override;

 private:
  ConversionSelectionController* controller_;
};

class CECDocViewMouseHandler : public NoOpDocViewMouseHandler {
  Q_OBJECT

 public:
  CECDocViewMouseHandler(CECDocController* controller, QObject* parent = nullptr)
      : NoOpDocViewMouseHandler(parent), controller_(controller) {}

  void OnDeactivate() override;

 private:
  CECDocController* controller_;
};

// A drag selects a rectangle on one page: the current page when the drag touches it, else
// the first page it touches, and then that page for the rest of the drag. The release copies
// what the screen shows there to the clipboard and ends the snapshot sub-mode.
class SnapshotDocViewMouseHandler : public NoOpDocViewMouseHandler {
  Q_OBJECT

 public:
  explicit SnapshotDocViewMouseHandler(MainDocView* view, QObject* parent = nullptr);

  void OnMousePress(QMouseEvent* event) override;
  void OnMouseMove(QMouseEvent* event) override;
  void OnMouseRelease(QMouseEvent* event) override;

  quint32 GetSelectedPageNo() const { return selecting_ ? pageNo_ : 0; }
  // In scene coordinates.
  QRectF GetSelection() const { return selection_; }

 private:
  MainDocView* view_;
  quint32 pageNo_ = 0;
  bool selecting_ = false;
  QRectF selection_;
};

}  // namespace Velmora::Kax
