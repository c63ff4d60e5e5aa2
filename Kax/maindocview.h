#pragma once
// The document view of one tab.
#include "Kax/basicdocview.h"
#include "Kax/documentinteraction.h"

namespace Velmora::Kax {

class MainDocViewPageItem;

class MainDocView : public BasicDocView {
  Q_OBJECT

 public:
  MainDocView(IReadOnlyDoc* document, ModeManager* modeManager, QWidget* parent = nullptr);

  MainDocViewPageItem* GetPageItem(quint32 pageNumber) const { return PageItem(pageNumber); }

 signals:
  void DocumentInteractionModeChanged(Velmora::Kax::MainDocView* view,
                                      Velmora::Kax::DocumentInteractionMode mode,
                                      Velmora::Kax::DocumentInteractionSubMode subMode);
  void ConversionSelectionChanged(Velmora::Kax::MainDocView* view);
  void ErrorOccured(Velmora::Kax::Error error);
};

}  // namespace Velmora::Kax
