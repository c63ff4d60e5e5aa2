#pragma once
// The mouse and key handlers of a page item of the main view. The page item runs its own
// handling of each event and then passes it to the handler of the current interaction mode
// (a context menu and keys go to the handler first). The do-nothing handlers are the bases;
// form-field editing places and selects fields, and the annotation, custom spreadsheet and
// content-editing handlers forward to the tool item the user picked.
#include <QObject>
#include <QPointF>
#include <QPointer>

class QGraphicsItem;
class QGraphicsSceneContextMenuEvent;
class QGraphicsSceneHoverEvent;
class QGraphicsSceneMouseEvent;
class QKeyEvent;

namespace Velmora::Kax {

class MainDocViewPageItem;

class NoOpPageItemMouseHandler : public QObject {
  Q_OBJECT

 public:
  explicit NoOpPageItemMouseHandler(MainDocViewPageItem* pageItem);

  virtual void OnHoverEnter(QGraphicsSceneHoverEvent*) {}
  virtual void OnHoverMove(QGraphicsSceneHoverEvent*) {}
  virtual void OnHoverLeave(QGraphicsSceneHoverEvent*) {}
  virtual void OnMousePress(QGraphicsSceneMouseEvent*) {}
  virtual void OnMouseMove(QGraphicsSceneMouseEvent*) {}
  virtual void OnMouseRelease(QGraphicsSceneMouseEvent*) {}
  virtual void OnMouseDoubleClick(QGraphicsSceneMouseEvent*) {}
  virtual void OnContextMenu(QGraphicsSceneContextMenuEvent*) {}

 protected:
  MainDocViewPageItem* pageItem_;
};

// Placing a waiting new field (a click or a drag) and selecting fields with a rubber band,
// through the page's and the view's form-field controllers.
class AcroFormPageItemMouseHandler : public NoOpPageItemMouseHandler {
  Q_OBJECT

 public:
  using NoOpPageItemMouseHandler::NoOpPageItemMouseHandler;

  void OnMousePress(QGraphicsSceneMouseEvent* event) override;
  void OnMouseMove(QGraphicsSceneMouseEvent* event) override;
  void OnMouseRelease(QGraphicsSceneMouseEvent* event) override;

 private:
  QPointF pressPos_;
  Qt::MouseButton button_ = Qt::NoButton;
  QPointF dragStart_;
  bool dragging_ = false;
};

// The base of the handlers that forward to a tool item; without a tool nothing happens.
class ToolPageItemMouseHandler : public NoOpPageItemMouseHandler {
  Q_OBJECT

 public:
  using NoOpPageItemMouseHandler::NoOpPageItemMouseHandler;

  // The previous tool is deleted later, by the event loop.
  void SetTool(QGraphicsItem* tool);
  QGraphicsItem* GetTool() const { return tool_; }

  void OnHoverEnter(QGraphicsSceneHoverEvent* event) override;
  void OnHoverMove(QGraphicsSceneHoverEvent* event) override;
  void OnHoverLeave(QGraphicsSceneHoverEvent* event) override;
  void OnMousePress(QGraphicsSceneMouseEvent* event) override;
  void OnMouseMove(QGraphicsSceneMouseEvent* event) override;
  void OnMouseRelease(QGraphicsSceneMouseEvent* event) override;

 protected:
  // Whether press, move and release are accepted even without a tool.
  virtual bool AcceptsMouse() const { return true; }
  QGraphicsItem* tool_ = nullptr;
};

class AnnotationPageItemMouseHandler : public ToolPageItemMouseHandler {
  Q_OBJECT

 public:
  using ToolPageItemMouseHandler::ToolPageItemMouseHandler;
};

class CECPageItemMouseHandler : public ToolPageItemMouseHandler {
  Q_OBJECT

 public:
  using ToolPageItemMouseHandler::ToolPageItemMouseHandler;
};

// Content editing: the tool also gets double clicks, and the events are left to the tool to
// accept.
class TokenEditMouseHandler : public ToolPageItemMouseHandler {
  Q_OBJECT

 public:
  using ToolPageItemMouseHandler::ToolPageItemMouseHandler;

  void OnMouseDoubleClick(QGraphicsSceneMouseEvent* event) override;

 protected:
  bool AcceptsMouse() const override { return false; }
};

class AbstractPageItemKeyHandler : public QObject {
  Q_OBJECT

 public:
  explicit AbstractPageItemKeyHandler(QObject* parent = nullptr) : QObject(parent) {}

  virtual void OnKeyPress(MainDocViewPageItem* pageItem, QKeyEvent* event) = 0;
  virtual void OnKeyRelease(MainDocViewPageItem* pageItem, QKeyEvent* event) = 0;
};

class NoOpPageItemKeyHandler : public AbstractPageItemKeyHandler {
  Q_OBJECT

 public:
  using AbstractPageItemKeyHandler::AbstractPageItemKeyHandler;

  void OnKeyPress(MainDocViewPageItem*, QKeyEvent*) override {}
  void OnKeyRelease(MainDocViewPageItem*, QKeyEvent*) override {}
};

}  // namespace Velmora::Kax
