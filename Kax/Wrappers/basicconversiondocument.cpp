#include "Kax/Wrappers/basicconversiondocument.h"

#include <vector>

#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/cecconverters.h"
#include "Kax/documentconverter.h"
#include "Kax/messageslogger.h"
#include "engine/document/document.h"

// The location of the operation `name` of this class, for its log lines and errors.
#define KAX_DOCUMENT_SITE(name) \
  ::Velmora::Kax::EngineCallSite { __FILE__, __LINE__, "Velmora::Kax::BasicConversionDocument::" name }

namespace Velmora::Kax {

BasicConversionDocument::BasicConversionDocument(QObject* parent) : BasicDocument(parent) {
  m_documentConverter = new DocumentConverter(this);
  m_cecDocConverter = new CECDocConverter(this);
  m_asyncDocumentConverter = new AsyncDocumentConverter(m_documentConverter);
  m_customExcelDocWorker = new CustomExcelDocWorker(m_cecDocConverter, m_documentConverter);
  m_conversionSelection = new ConversionSelection(this);
  m_viewState = new CustomSpreadsheetViewState;
}

BasicConversionDocument::~BasicConversionDocument() {
  delete m_viewState;
  m_conversionDocument.reset();
}

void BasicConversionDocument::SetConversionDocument(Tolk::Document* document) {
  m_conversionDocument.reset(document);
}

void BasicConversionDocument::EmitConversionSelection() { emit ConversionSelectionChanged(this); }

void BasicConversionDocument::NotYetAvailable(const EngineCallSite& at, Kax::Error* err) {
  if (err) err->Clear();
  if (!m_conversionDocument) return;
  ReportNotImplemented(at, err);
}

// The selection.

void BasicConversionDocument::SelectAreas(const QList<SelectionArea>& areas) {
  m_conversionSelection->SelectAreas(areas);
}
bool BasicConversionDocument::CanDeselectLast() { return m_conversionSelection->CanDeselectLast(); }
void BasicConversionDocument::DeselectAll() { m_conversionSelection->DeselectAll(); }
QVector<quint32> BasicConversionDocument::DeselectLast() { return m_conversionSelection->DeselectLast(); }
int BasicConversionDocument::GetSelectionForcing() { return m_conversionSelection->GetSelectionForcing(); }
void BasicConversionDocument::SelectAll() { m_conversionSelection->SelectAll(); }
void BasicConversionDocument::SelectPage(quint32 pageNumber) {
  m_conversionSelection->SelectPage(pageNumber);
}
void BasicConversionDocument::SelectPageRange(quint32 first, quint32 last) {
  m_conversionSelection->SelectPageRange(first, last);
}
void BasicConversionDocument::SetSelectionForcing(int mode) {
  m_conversionSelection->SetSelectionForcing(mode);
}

AsyncDocumentConverter* BasicConversionDocument::GetAsyncDocumentConverter() {
  return m_asyncDocumentConverter;
}
DocumentConverter* BasicConversionDocument::GetDocumentConverter() { return m_documentConverter; }
CECDocConverter* BasicConversionDocument::GetCECDocConverter() { return m_cecDocConverter; }
CustomExcelDocWorker* BasicConversionDocument::GetCustomExcelDocWorker() { return m_customExcelDocWorker; }
ExcelPreviewModel* BasicConversionDocument::GetExcelPreviewModel() { return m_excelPreviewModel; }

bool BasicConversionDocument::HasConversionSelection() {
  for (int n = 1; n <= GetPageCount(); ++n) {
    auto* page = dynamic_cast<BasicConversionPage*>(GetPage(static_cast<quint32>(n)));
    if (page && (page->IsWholePageSelected() || !page->GetConversionAreas()->isEmpty())) return true;
  }
  return false;
}

void BasicConversionDocument::ApplyConversionSelection(Kax::Error* err) {
  if (err) err->Clear();
  if (!m_conversionDocument) return;
  try {
    {
      LockableGuard guard(this);
      m_conversionDocument->ClearAllSelections();
    }
    const int count = GetPageCount();
    for (int n = 1; n <= count; ++n) {
      const quint32 number = static_cast<quint32>(n);
      auto* page = dynamic_cast<BasicConversionPage*>(GetPage(number));
      if (!page) continue;
      if (page->IsWholePageSelected()) {
        LockableGuard guard(this);
        m_conversionDocument->SelectPage(number);
      } else if (!page->GetConversionAreas()->isEmpty()) {
        std::vector<Tolk::SelectionRect> rects;
        for (const QRectF& area : *page->GetConversionAreas())
          rects.push_back(page->SceneRectToTolkRect(area));
        LockableGuard guard(this);
        m_conversionDocument->SetSelection(number, rects);
      }
    }
  } catch (...) {
    ReportEngineFailure(KAX_DOCUMENT_SITE("ApplyConversionSelection"), err, EngineCallForm::Query);
  }
}

QList<QRectF> BasicConversionDocument::GetConversionTokens(quint32 pageNumber, Kax::Error* err) {
  static constexpr const char* kFunction = "Velmora::Kax::BasicConversionDocument::GetConversionTokens";
  LogLine(BeginLogLine(__FILE__, __LINE__, kFunction)) << "Start";
  if (err) err->Clear();
  QList<QRectF> rects;
  if (m_conversionDocument) {
    try {
      LogLine(BeginLogLine(__FILE__, __LINE__, kFunction)) << "Getting page...";
      auto* page = dynamic_cast<BasicConversionPage*>(GetPage(pageNumber));
      std::vector<Tolk::TokenInfo> tokens;
      {
        LockableGuard guard(this);
        LogLine(BeginLogLine(__FILE__, __LINE__, kFunction)) << "Getting tokens from Tolk...";
        m_conversionDocument->GetTokenInfos(pageNumber, tokens);
        LogLine(BeginLogLine(__FILE__, __LINE__, kFunction)) << "Got tokens from Tolk";
      }
      if (page) {
        for (const Tolk::TokenInfo& token : tokens) rects.append(page->TolkRectToSceneRect(token));
      }
    } catch (...) {
      ReportEngineFailure(KAX_DOCUMENT_SITE("GetConversionTokens"), err, EngineCallForm::Query);
    }
  }
  LogLine(BeginLogLine(__FILE__, __LINE__, kFunction)) << "Finish";
  return rects;
}

QList<QRectF> BasicConversionDocument::GetSelectedConversionTokens(quint32 pageNumber, const QRectF& area) {
  QList<QRectF> rects;
  if (!m_conversionDocument) return rects;
  auto* page = dynamic_cast<BasicConversionPage*>(GetPage(pageNumber));
  std::vector<Tolk::TokenInfo> tokens;
  {
    LockableGuard guard(this);
    m_conversionDocument->GetSelectedTokenInfos(pageNumber, tokens);
  }
  if (!page) return rects;
  for (const Tolk::TokenInfo& token : tokens) {
    const QRectF rect = page->TolkRectToSceneRect(token);
    if (rect.intersects(area)) rects.append(rect);
  }
  return rects;
}

void BasicConversionDocument::SetConversionOptions(Tolk::Options& options) {
  m_conversionDocument->SetOptions(options);
}

// Operations whose engine side comes later: each answers its default with ERR_NOT_IMPLEMENTED.

void BasicConversionDocument::LoadConversionOptions(Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("LoadConversionOptions"), err);
}
void BasicConversionDocument::ConvertToCsvPreview(QString&, CEC::PageRange, ProgressMonitor*,
                                                  Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ConvertToCsvPreview"), err);
}
void BasicConversionDocument::ConvertToMSExcelAuto(const QString&, ProgressMonitor*, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ConvertToMSExcelAuto"), err);
}
void BasicConversionDocument::ConvertToMSExcel2007(const QString&, ProgressMonitor*, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ConvertToMSExcel2007"), err);
}
void BasicConversionDocument::ConvertToACAD(const QString&, int, int, int, int, double, double, bool, double,
                                            ProgressMonitor*, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ConvertToACAD"), err);
}
void BasicConversionDocument::ConvertToCSV(const QString&, ProgressMonitor*, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ConvertToCSV"), err);
}
void BasicConversionDocument::ConvertToHTML(const QString&, ProgressMonitor*, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ConvertToHTML"), err);
}
void BasicConversionDocument::ConvertToBMP(const QString&, ProgressMonitor*, bool, bool, quint16, qint32,
                                           qint32, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ConvertToBMP"), err);
}
void BasicConversionDocument::ConvertToJPEG(const QString&, ProgressMonitor*, bool, bool, quint16, qint32,
                                            qint32, quint8, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ConvertToJPEG"), err);
}
void BasicConversionDocument::ConvertToGIF(const QString&, ProgressMonitor*, bool, bool, bool, quint16,
                                           qint32, qint32, qint32, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ConvertToGIF"), err);
}
void BasicConversionDocument::ConvertToTIFF(const QString&, ProgressMonitor*, bool, bool, bool, quint16,
                                            qint32, qint32, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ConvertToTIFF"), err);
}
void BasicConversionDocument::ConvertToPNG(const QString&, ProgressMonitor*, bool, bool, quint16, qint32,
                                           qint32, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ConvertToPNG"), err);
}
void BasicConversionDocument::ConvertToOOoImpress(const QString&, ProgressMonitor*, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ConvertToOOoImpress"), err);
}
void BasicConversionDocument::ConvertToOOoCalc(const QString&, ProgressMonitor*, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ConvertToOOoCalc"), err);
}
void BasicConversionDocument::ConvertToMSPowerPointAuto(const QString&, ProgressMonitor*, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ConvertToMSPowerPointAuto"), err);
}
void BasicConversionDocument::ConvertToMSPowerPoint2007(const QString&, ProgressMonitor*, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ConvertToMSPowerPoint2007"), err);
}
void BasicConversionDocument::ConvertToMSPublisherAuto(const QString&, ProgressMonitor*, qint32,
                                                       Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ConvertToMSPublisherAuto"), err);
}
void BasicConversionDocument::ConvertToMSWordAuto(const QString&, ProgressMonitor*, qint32, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ConvertToMSWordAuto"), err);
}
void BasicConversionDocument::ConvertToMSWord2007(const QString&, ProgressMonitor*, qint32, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ConvertToMSWord2007"), err);
}
void BasicConversionDocument::ConvertToMSWordRTF(const QString&, ProgressMonitor*, qint32, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ConvertToMSWordRTF"), err);
}
void BasicConversionDocument::ConvertToOOoWriter(const QString&, ProgressMonitor*, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ConvertToOOoWriter"), err);
}
void BasicConversionDocument::ConvertToText(const QString&, ProgressMonitor*, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ConvertToText"), err);
}
void BasicConversionDocument::ConvertToTextBuffer(QString&, ProgressMonitor*, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ConvertToTextBuffer"), err);
}

void BasicConversionDocument::ResetSearch(Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ResetSearch"), err);
}
bool BasicConversionDocument::Search(quint32&, const QString&, bool, bool, Tolk::ProgressMonitor*, QRectF&,
                                     Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("Search"), err);
  return false;
}
void BasicConversionDocument::ActivateCustomSpreadsheetMode(int, ProgressMonitor*, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ActivateCustomSpreadsheetMode"), err);
}
void BasicConversionDocument::ApplySpreadsheetSelection(Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ApplySpreadsheetSelection"), err);
}
void BasicConversionDocument::CopyPageStructure(quint32, CEC::PageRange, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("CopyPageStructure"), err);
}
void BasicConversionDocument::DeactivateCustomSpreadsheetMode(Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("DeactivateCustomSpreadsheetMode"), err);
}
bool BasicConversionDocument::ExcludePagesFromTheRange(CEC::PageRange, bool, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("ExcludePagesFromTheRange"), err);
  return false;
}
CEC::PageRange BasicConversionDocument::GetPageRange(quint32, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("GetPageRange"), err);
  return {};
}
bool BasicConversionDocument::IsInCustomSpreadsheetMode(Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("IsInCustomSpreadsheetMode"), err);
  return false;
}
bool BasicConversionDocument::IsPageFirstInRange(quint32, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("IsPageFirstInRange"), err);
  return false;
}
bool BasicConversionDocument::IsPageLastInRange(quint32, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("IsPageLastInRange"), err);
  return false;
}
void BasicConversionDocument::LoadCustomExcelTemplate(const QString&, ProgressMonitor*, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("LoadCustomExcelTemplate"), err);
}
void BasicConversionDocument::SaveCustomExcelTemplate(const QString&, ProgressMonitor*, Kax::Error* err) {
  NotYetAvailable(KAX_DOCUMENT_SITE("SaveCustomExcelTemplate"), err);
}

}  // namespace Velmora::Kax
