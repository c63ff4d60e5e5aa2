// A document opened into an offscreen view in the custom spreadsheet mode, for the editor's
// benchmarks; the mode is left and the view and document closed when it goes.
#pragma once

#include <QCoreApplication>
#include <memory>
#include <string>

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Wrappers/pdfdocument.h"

namespace Velmora::Benchmarks {

struct KaxCECBenchSession {
  explicit KaxCECBenchSession(const std::string& file)
      : document(std::make_unique<Kax::PdfDocument>(QString::fromStdString(file), QString(), nullptr)),
        view(Kax::MainDocView::CreateMainDocView(document.get(), nullptr, nullptr)) {
    view->FinishSetUp();
    view->resize(1024, 768);
    view->show();
    QCoreApplication::processEvents();
    view->GetCECDocController()->ActivateCustomExcelConversion(new Kax::CustomExcel2007ConversionOptions);
    while (document->GetDocumentInteractionMode() != Kax::DocumentModeConversion ||
           document->GetDocumentInteractionSubMode() != Kax::DocumentSubModeCustomSpreadsheet)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  ~KaxCECBenchSession() {
    view->GetCECDocController()->DeactivateCustomExcelConversion();
    view.reset();
    document.reset();
  }
  KaxCECBenchSession(const KaxCECBenchSession&) = delete;
  KaxCECBenchSession& operator=(const KaxCECBenchSession&) = delete;

  std::unique_ptr<Kax::PdfDocument> document;
  std::unique_ptr<Kax::MainDocView> view;
};

}  // namespace Velmora::Benchmarks
