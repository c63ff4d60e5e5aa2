#pragma once
// The document view of one tab. Mouse input on its pages goes to the handler of the document's
// interaction mode: the conversion selection, a snapshot, the custom spreadsheet editor, or
// nothing; the page items pick their own handlers for the same mode.
#include "Kax/basicdocview.h"
#include "Kax/documentinteraction.h"

namespace Velmora::Kax {

class ActionExecuter;
class CECDocController;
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
  MainDocView(IReadOnlyDoc* document, ModeManager* modeManager, QWidget* parent = nullptr);

  MainDocViewPageItem* GetPageItem(quint32 pageNumber) const { return PageItem(pageNumber); }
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

 signals:
  void DocumentInteractionModeChanged(Velmora::Kax::MainDocView* view,
                                      Velmora::Kax::DocumentInteractionMode mode,
                                      Velmora::Kax::DocumentInteractionSubMode subMode);
  void ConversionSelectionChanged(Velmora::Kax::MainDocView* view);
  void ErrorOccured(Velmora::Kax::Error error);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnInteractionModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode);
  void SetMouseHandler(NoOpDocViewMouseHandler* handler);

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
};

}  // namespace Velmora::Kax
