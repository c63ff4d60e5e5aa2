#include "Kax/maindocview.h"

#include "Kax/Wrappers/basicconversiondocument.h"

namespace Velmora::Kax {

MainDocView::MainDocView(IReadOnlyDoc* document, ModeManager* modeManager, QWidget* parent)
    : BasicDocView(document, 0, modeManager, parent) {
  if (BasicConversionDocument* conversionDocument = GetDocument()) {
    connect(conversionDocument, &BasicDocument::DocumentInteractionModeChanged, this,
            [this](DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
              emit DocumentInteractionModeChanged(this, mode, subMode);
            });
    connect(conversionDocument, &BasicConversionDocument::ConversionSelectionChanged, this,
            [this](IReadOnlyDoc*) { emit ConversionSelectionChanged(this); });
  }
  // A page the render thread could not draw is an error to show.
  connect(this, qOverload<Kax::Error>(&BasicDocView::RendererException), this, &MainDocView::ErrorOccured);
  connect(this, qOverload<Mosk::Error>(&BasicDocView::RendererException), this,
          [this](const Mosk::Error& error) { emit ErrorOccured(Kax::Error(error)); });
  connect(this, qOverload<Fenn::Error>(&BasicDocView::RendererException), this,
          [this](const Fenn::Error& error) { emit ErrorOccured(Kax::Error(error)); });
  setObjectName(QStringLiteral("MainDocView"));
}

}  // namespace Velmora::Kax
