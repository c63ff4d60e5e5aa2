#pragma once
// The document view of one tab. Mouse input on its pages goes to the handler of the document's
// interaction mode: the conversion selection, a snapshot, the custom spreadsheet editor, or
// nothing; the page items pick their own handlers for the same mode.
#include "Kax/basicdocview.h"
#include "Kax/documentinteraction.h"

namespace Velmora::Kax {

class ActionExecuter;
class CECDocController;
class ContinuousViewMode;
class DiscreteViewMode;
class CECDocViewMouseHandler;
class ConversionDocViewMouseHandler;
class ConversionSelectionController;
class MainDocViewOverlay;
class MainDocViewPageItem;
class MainFormFieldsControler;
class NoOpDocViewMouseHandler;
class SearchTextController;
class SnapshotDocViewMouseHandler;

class MainDocView : public BasicDocView {
  Q_OBJECT

 public:
  // The view of a newly opened document, in the single page continuous mode at the document's
  // current page; the owner then calls FinishSetUp.
  static MainDocView* CreateMainDocView(IReadOnlyDoc* document, ModeManager* modeManager, QWidget* parent);
  MainDocView(IReadOnlyDoc* document, ModeManager* modeManager, QWidget* parent = nullptr);

  MainDocViewPageItem* GetPageItem(quint32 pageNumber) const;
  // 1 single page, 2 single page continuous, 3 two pages, 4 two pages continuous.
  int GetViewMode() const { return viewMode_; }
  // Modes 1 and 3 show a page (or a pair) at a time.
  bool IsPageByPageMode() const { return viewMode_ == 1 || viewMode_ == 3; }
  bool IsTwoPageLayout() const override { return viewMode_ != 1 && viewMode_ != 2; }
  // Shows a progress panel or dialog centred over the view while it is there.
  MainDocViewOverlay* GetOverlay() const { return overlay_; }
  SearchTextController* GetSearchTextController() const { return searchController_; }

  // Where the last button press was, in scene coordinates.
  QPointF GetPressPosition() const { return pressPosition_; }
  // A position in the pages' viewport to scene coordinates.
  QPointF MapToScene(const QPointF& viewportPosition) const;

  NoOpDocViewMouseHandler* GetMouseHandler() const { return mouseHandler_; }
  SnapshotDocViewMouseHandler* GetSnapshotMouseHandler() const { return snapshotHandler_; }
  ConversionSelectionController* GetConversionSelectionController() const { return selectionController_; }
  CECDocController* GetCECDocController() const { return cecController_; }
  MainFormFieldsControler* GetMainFormFieldsControler() const { return formFieldsControler_; }
  // Runs the PDF actions of bookmarks, links and screen annotations on this view; made on first
  // use.
  ActionExecuter* GetActionExecuter();
  // With true, the view emits ShowBubbleHintStep2Signal once, when its first page is drawn.
  void SetShowsBubbleHintStep2(bool shows);

 public slots:
  void SetViewMode(int mode);

 signals:
  void DocumentInteractionModeChanged(Velmora::Kax::MainDocView* view,
                                      Velmora::Kax::DocumentInteractionMode mode,
                                      Velmora::Kax::DocumentInteractionSubMode subMode);
  void ConversionSelectionChanged(Velmora::Kax::MainDocView* view);
  void ErrorOccured(Velmora::Kax::Error error);
  void ShowBubbleHintStep2Signal();

 protected:
  bool DefersMoves() const override { return true; }
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Stores the mode (0: the document's default) and makes its layout current, without laying out.
  void SelectViewMode(int mode);
  void OnInteractionModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode);
  void SetMouseHandler(NoOpDocViewMouseHandler* handler);

  int viewMode_ = 2;
  DiscreteViewMode* discreteMode_;
  ContinuousViewMode* continuousMode_;
  ConversionSelectionController* selectionController_;
  CECDocController* cecController_;
  MainFormFieldsControler* formFieldsControler_;
  NoOpDocViewMouseHandler* noOpHandler_;
  ConversionDocViewMouseHandler* conversionHandler_;
  CECDocViewMouseHandler* cecHandler_;
  SnapshotDocViewMouseHandler* snapshotHandler_;
  NoOpDocViewMouseHandler* mouseHandler_;
  QPointF pressPosition_;
  MainDocViewOverlay* overlay_;
  SearchTextController* searchController_;
  ActionExecuter* actionExecuter_ = nullptr;
  QMetaObject::Connection bubbleHintConnection_;
};

}  // namespace Velmora::Kax
