/*
 * Joins a document of the program to the conversion engine: it owns the engine document, the
 * converters and their workers, and passes selections, options, previews and conversions on to it.
 * The selection lives on the pages in scene coordinates, and ApplySelection has to copy it into
 * the engine before a conversion can follow it. The queries and previews take the document's lock
 * around the engine call and turn their results into Qt types after releasing it. The conversions
 * into files and text share one route, CallConversion, and differ in the engine call they hand it.
 */
#include "Kax/Wrappers/basicconversiondocument.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

#include "Kax/Conversion/documentconverter.h"
#include "Kax/Conversion/progressmonitor.h"
#include "Kax/CustomExcelConversion/cecconverters.h"
#include "Kax/Options/tolkoptions.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/conversions.h"
#include "Kax/errortexts.h"
#include "Kax/messageslogger.h"
#include "engine/document/document.h"

// The location of the operation `name` of this class, for its log lines and errors.
#define KAX_DOCUMENT_SITE(name) \
  ::Velmora::Kax::EngineCallSite { __FILE__, __LINE__, "Velmora::Kax::BasicConversionDocument::" name }

namespace Velmora::Kax {

namespace {

// The OCR choices of the main window's menu.
constexpr int kOcrChoiceDefault = 21;
constexpr int kOcrChoiceAlways = 22;
constexpr int kOcrChoiceNever = 23;

// A path as the engine takes it: wide, with the system's separators.
std::u16string EnginePath(const QString& path) {
  // Qt writes paths with '/', so on Windows "C:/out/a.csv" goes to the engine as "C:\out\a.csv";
  // on other systems the path is unchanged.
  return QStringToTolkWString(QDir::toNativeSeparators(path));
}

// A conversion may run without a monitor; null is then passed on to the engine as null.
Tolk::ProgressMonitor* EngineMonitor(ProgressMonitor* monitor) {
  return monitor ? monitor->GetTolkProgressMonitor() : nullptr;
}

}  // namespace

// The two converters are made first because the workers take pointers to them.
BasicConversionDocument::BasicConversionDocument(QObject* parent) : BasicDocument(parent) {
  m_documentConverter = new DocumentConverter(this);
  m_cecDocConverter = new CECDocConverter(this);
  m_asyncDocumentConverter = new AsyncDocumentConverter(m_documentConverter);
  m_customExcelDocWorker = new CustomExcelDocWorker(m_cecDocConverter, m_documentConverter);
  m_conversionSelection = new ConversionSelection(this);
  m_viewState = new CustomSpreadsheetViewState;
  // The OCR choices of the main window's menu (always, never, by the page's content) reach the
  // pages through the document: one connection each for all of them.
  ActionManager* actions = ActionManager::Instance();
  // `toggled` is emitted for the action switched off as well as for the one switched on, so one
  // change of choice can run the update twice; the update must bear being repeated.
  for (int id : {kOcrChoiceAlways, kOcrChoiceNever, kOcrChoiceDefault}) {
    connect(actions->GetAction(id), &QAction::toggled, this, &BasicConversionDocument::UpdatePagesOCRSettings);
  }
}

// Pages count from 1. A page that is missing or is no conversion page fails the cast and is
// skipped.
void BasicConversionDocument::UpdatePagesOCRSettings() {
  const int count = GetPageCount();
  for (int n = 1; n <= count; ++n) {
    if (auto* page = qobject_cast<BasicConversionPage*>(GetPage(static_cast<quint32>(n)))) page->UpdateOCRSettings();
  }
}

// The order matters: the workers stop first, because a conversion still running would use the
// engine document released at the end.
BasicConversionDocument::~BasicConversionDocument() {
  // The concrete documents have stopped the workers already; this covers any other kind.
  StopBackgroundWork();
  // Created in the constructor without a parent, so it has to be deleted by hand.
  delete m_viewState;
  m_conversionDocument.reset();
}

// The worker is told to stop but its pointer is kept, so this can run several times in one life,
// the last from the destructor; Shutdown must bear that.
void BasicConversionDocument::StopCustomSpreadsheetWork() {
  if (m_customExcelDocWorker) m_customExcelDocWorker->Shutdown();
}

void BasicConversionDocument::StopBackgroundWork() {
  if (m_asyncDocumentConverter && m_asyncDocumentConverter->isRunning()) {
    // Cancelling before waiting keeps the wait short: wait() blocks the calling thread until the
    // run has ended, which without the request would be the whole conversion.
    m_asyncDocumentConverter->Cancel();
    m_asyncDocumentConverter->wait();
  }
  StopCustomSpreadsheetWork();
}

// Takes over `document` and releases the one held before. The spreadsheet flag is read once here,
// so a later change in the engine document does not show in it; without a document it is false.
void BasicConversionDocument::SetConversionDocument(Tolk::Document* document) {
  m_mayBeInSpreadsheetMode = document && document->IsCustSpreadsheetModeEnabled();
  m_conversionDocument.reset(document);
}

// The log line is written in any case; `err` may be null and is then left out. The site comes from
// the caller, so log and error name the operation that was asked for, not this helper.
void BasicConversionDocument::ReportNoEngineDocument(const EngineCallSite& at, Kax::Error* err) {
  LogLine(BeginLogLine(at.file, at.line, at.function)) << "No conversion document: nothing converted";
  if (err) *err = Kax::Error(ERR_NOT_INITIALIZED, at.function, at.line);
}

// The selection methods below only forward to m_conversionSelection and do not call this
// themselves. The signal carries the document, so one slot can tell several documents apart.
void BasicConversionDocument::EmitConversionSelection() { emit ConversionSelectionChanged(this); }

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

// Enters the page as a candidate only; whether it really has a selection is looked at later, in
// HasConversionSelection. The raw pointer serves as the key, and the value is what tells whether
// the page still exists.
void BasicConversionDocument::NotePageWithConversionSelection(BasicConversionPage* page) {
  // Set again: a page made where a deleted one stood has the same key.
  if (page) m_pagesWithSelection[page] = page;
}

// Looks only at the pages noted earlier instead of walking the whole document, and tidies that
// list on the way. It stops at the first page that counts, so entries after it may stay stale
// until a later call.
bool BasicConversionDocument::HasConversionSelection() {
  for (auto it = m_pagesWithSelection.begin(); it != m_pagesWithSelection.end();) {
    BasicConversionPage* page = it.value().data();
    // The null test must come first, since the page may have been deleted. A page whose selection
    // was cleared is dropped too and has to be noted again when it gets a new one.
    if (!page || !(page->IsWholePageSelected() || !page->GetConversionAreas()->isEmpty())) {
      // erase() returns the entry after the removed one, so the loop goes on without another step;
      // stepping as well would skip an entry.
      it = m_pagesWithSelection.erase(it);
      continue;
    }
    // A page counts only while the document still has it at its own number. One that is selected
    // but no longer in place is kept in the list, not erased, in case it comes back.
    if (GetPage(page->GetPageNumber()) == page) return true;
    ++it;
  }
  return false;
}

void BasicConversionDocument::ApplyConversionSelection(Kax::Error* err) {
  ApplySelection(KAX_DOCUMENT_SITE("ApplyConversionSelection"), err);
}

// Rebuilds the engine's selection from the pages: everything is cleared, then each selected page
// is set again. Without an engine document it returns with `err` cleared, which is no failure.
void BasicConversionDocument::ApplySelection(const EngineCallSite& at, Kax::Error* err) {
  if (err) err->Clear();
  if (!m_conversionDocument) return;
  try {
    {
      // The lock is held for one engine call at a time, here and in the loop, so GetPage and the
      // reading of a page's areas happen with it released.
      LockableGuard guard(this);
      m_conversionDocument->ClearAllSelections();
    }
    const int count = GetPageCount();
    for (int n = 1; n <= count; ++n) {
      const quint32 number = static_cast<quint32>(n);
      auto* page = dynamic_cast<BasicConversionPage*>(GetPage(number));
      if (!page) continue;
      // A whole-page selection wins over areas on the same page. A page with neither gets no call
      // and stays as the clearing left it.
      if (page->IsWholePageSelected()) {
        LockableGuard guard(this);
        m_conversionDocument->SelectPage(number);
      } else if (!page->GetConversionAreas()->isEmpty()) {
        // The areas are collected first because the engine takes a page's rectangles in one call:
        // two areas on page 3 become one SetSelection(3, ...) with two rectangles. They are turned
        // from scene into engine coordinates before the lock is taken.
        std::vector<Tolk::SelectionRect> rects;
        for (const QRectF& area : *page->GetConversionAreas())
          rects.push_back(page->SceneRectToTolkRect(area));
        LockableGuard guard(this);
        m_conversionDocument->SetSelection(number, rects);
      }
    }
  } catch (...) {
    // A throw ends the loop part way: pages already handled keep their new selection in the
    // engine, and the later ones stay cleared.
    ReportEngineFailure(at, err, EngineCallForm::Query);
  }
}

// Returns the page's tokens as scene rectangles, in the engine's order. The list is empty without
// an engine document, without a conversion page of that number, or when the engine fails before
// the tokens are fetched; only the failure sets `err`.
QList<QRectF> BasicConversionDocument::GetConversionTokens(quint32 pageNumber, Kax::Error* err) {
  static constexpr const char* kFunction = "Velmora::Kax::BasicConversionDocument::GetConversionTokens";
  LogLine(BeginLogLine(__FILE__, __LINE__, kFunction)) << "Start";
  if (err) err->Clear();
  QList<QRectF> rects;
  if (m_conversionDocument) {
    try {
      LogLine(BeginLogLine(__FILE__, __LINE__, kFunction)) << "Getting page...";
      auto* page = dynamic_cast<BasicConversionPage*>(GetPage(pageNumber));
      // Filled under the lock and converted after it, so the lock covers the engine call but not
      // the work on the rectangles.
      std::vector<Tolk::TokenInfo> tokens;
      {
        LockableGuard guard(this);
        LogLine(BeginLogLine(__FILE__, __LINE__, kFunction)) << "Getting tokens from Tolk...";
        m_conversionDocument->GetTokenInfos(pageNumber, tokens);
        LogLine(BeginLogLine(__FILE__, __LINE__, kFunction)) << "Got tokens from Tolk";
      }
      // The page does the change of coordinates, so without one the tokens cannot be placed and
      // are dropped.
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

// Like GetConversionTokens, but for the tokens the engine counts as selected, narrowed to `area`
// in scene coordinates. There is no `err` here, so an exception from the engine reaches the
// caller. The engine answers from its own selection, so changes on the pages must have been
// applied first.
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
    // Overlap is enough, the token need not lie inside: one from x 10 to 20 matches an area from
    // 15 to 40 if their heights overlap. An area starting at exactly 20 only touches it and does
    // not match, and neither does an area without width or height.
    if (rect.intersects(area)) rects.append(rect);
  }
  return rects;
}

void BasicConversionDocument::SetConversionOptions(Tolk::Options& options) {
  // A document without an engine document has no options to set.
  if (!m_conversionDocument) return;
  // An exception from the engine passes to the caller, as there is no `err` to put it in.
  m_conversionDocument->SetOptions(options);
}

// Gives the engine document a copy of the program's options as they are now; a later change of
// those options needs another call to arrive here.
void BasicConversionDocument::LoadConversionOptions(Kax::Error* err) {
  CallEngine(KAX_DOCUMENT_SITE("LoadConversionOptions"), err, true, [](Tolk::Document& document) {
    document.SetOptions(TolkOptions::GetCopy());
    return true;
  });
}

// Asks the engine's class, not a document, so it works before a document is set and takes no lock.
// A failure gives an empty string.
QString BasicConversionDocument::GetMSExcelAutoDefDocExtension(Kax::Error* err) {
  try {
    return QStringFromWString(Tolk::Document::GetMSExcelAutoDefDocExtension());
  } catch (...) {
    ReportEngineFailure(KAX_DOCUMENT_SITE("GetMSExcelAutoDefDocExtension"), err, EngineCallForm::Query);
    return {};
  }
}

// The previews: the monitor is asked before and after the engine's run, and a cancelled run
// leaves the caller's result as it was.

void BasicConversionDocument::ConvertToCsvPreview(QString& text, CEC::PageRange range,
                                                  ProgressMonitor* monitor, Kax::Error* err) {
  if (err) err->Clear();
  // Returns with `text` untouched and `err` cleared, so a caller cannot tell a missing document
  // from a cancelled run by `err`.
  if (!m_conversionDocument || (monitor && monitor->IsCancelRequested())) return;
  try {
    // The engine writes into a local string, so neither a failure nor a cancelled run can leave
    // half a preview in the caller's text.
    std::u16string preview;
    {
      LockableGuard guard(this);
      m_conversionDocument->ConvertToCSVPreview(preview, EngineMonitor(monitor),
                                                Tolk::PageInterval{range.first, range.last});
    }
    // Asked again because the user may cancel during the run, when the engine's text may be
    // incomplete.
    if (!(monitor && monitor->IsCancelRequested())) text = QStringFromWString(preview);
  } catch (...) {
    ReportEngineFailure(KAX_DOCUMENT_SITE("ConvertToCsvPreview"), err, EngineCallForm::Query);
  }
}

void BasicConversionDocument::ConvertToTablePreview(QVector<QVector<QString>>& table, CEC::PageRange range,
                                                    ProgressMonitor* monitor, Kax::Error* err) {
  if (err) err->Clear();
  if (!m_conversionDocument || (monitor && monitor->IsCancelRequested())) return;
  try {
    Tolk::PreviewTable preview;
    {
      LockableGuard guard(this);
      // Looks for the first page that is not skipped; one is enough to convert the whole range,
      // once. For pages 2 to 4 with 2 skipped, page 3 starts the conversion of 2 to 4 and page 4
      // is not looked at. If all are skipped, the preview stays empty. The test for 0 ends the
      // loop when `last` is 4294967295, where the counter would wrap round and never pass it.
      for (std::uint32_t n = range.first; n <= range.last && n != 0; ++n) {
        if (m_conversionDocument->GetPage(n)->IsSkipped()) continue;
        m_conversionDocument->ConvertToTablePreview(preview, EngineMonitor(monitor),
                                                    Tolk::PageInterval{range.first, range.last});
        break;
      }
    }
    if (monitor && monitor->IsCancelRequested()) return;
    QVector<QVector<QString>> converted;
    converted.reserve(static_cast<qsizetype>(preview.size()));
    // Each row is sized by its own cells, so rows of different lengths stay that way and are not
    // padded.
    for (const std::vector<std::u16string>& row : preview) {
      QVector<QString> cells;
      cells.reserve(static_cast<qsizetype>(row.size()));
      for (const std::u16string& cell : row) cells.append(QStringFromWString(cell));
      converted.append(std::move(cells));
    }
    // The caller's table is replaced only here, after the engine and the copying have succeeded.
    // When every page was skipped this still happens, and the table becomes empty.
    table = std::move(converted);
  } catch (...) {
    ReportEngineFailure(KAX_DOCUMENT_SITE("ConvertToTablePreview"), err, EngineCallForm::Query);
  }
}

// Conversions into files and text.

void BasicConversionDocument::ConvertToMSExcelAuto(const QString& path, ProgressMonitor* monitor,
                                                   Kax::Error* err) {
  // The pattern of the conversions below: the site names the operation for log and error, and the
  // lambda holds the engine call. It captures the arguments by reference, so it must be run before
  // this method returns and never be stored.
  CallConversion(KAX_DOCUMENT_SITE("ConvertToMSExcelAuto"), err, [&](Tolk::Document& document) {
    document.ConvertToMSExcelAuto(EnginePath(path), EngineMonitor(monitor), 0);
  });
}
void BasicConversionDocument::ConvertToMSExcel2007(const QString& path, ProgressMonitor* monitor,
                                                   Kax::Error* err) {
  CallConversion(KAX_DOCUMENT_SITE("ConvertToMSExcel2007"), err, [&](Tolk::Document& document) {
    document.ConvertToMSExcel2007(EnginePath(path), EngineMonitor(monitor));
  });
}

void BasicConversionDocument::ConvertToACAD(const QString& path, int drawingKind, int palette, int units,
                                            int polylineWidth, double insertionX, double insertionY,
                                            bool mergeSegments, double scale, ProgressMonitor* monitor,
                                            Kax::Error* err) {
  CallConversion(KAX_DOCUMENT_SITE("ConvertToACAD"), err, [&](Tolk::Document& document) {
    // The options are written in this order and stay set; a value a setter refuses ends the
    // operation with those before it in force.
    Tolk::Options options = document.GetOptions();
    // The setters work on a copy, so the values accepted before a refusal reach the document only
    // through the SetOptions in the handler. If the scale is refused, the five options set before
    // it are still written.
    try {
      // The integer choices become flags: units 0 turns millimetres on and every other value turns
      // them off, while polylineWidth must be exactly 1 for lines of zero width.
      options.SetACADUnitsMM(units == 0);
      options.SetZeroWidthForACADLines(polylineWidth == 1);
      options.SetTransitionX(insertionX);
      options.SetTransitionY(insertionY);
      options.SetMergeConsecLinesToPolyLine(mergeSegments);
      options.SetACADScale(scale);
    } catch (...) {
      document.SetOptions(options);
      // Passes the original exception on, so the conversion below does not run with options set
      // only in part.
      throw;
    }
    document.SetOptions(options);
    // Here too a single value sets each flag: drawingKind 0 and palette 1 give true, other values
    // false.
    document.ConvertToACAD(EnginePath(path), drawingKind == 0, palette == 1, EngineMonitor(monitor));
  });
}

void BasicConversionDocument::ConvertToCSV(const QString& path, ProgressMonitor* monitor, Kax::Error* err) {
  CallConversion(KAX_DOCUMENT_SITE("ConvertToCSV"), err, [&](Tolk::Document& document) {
    document.ConvertToCSV(EnginePath(path), EngineMonitor(monitor));
  });
}
void BasicConversionDocument::ConvertToHTML(const QString& path, ProgressMonitor* monitor, Kax::Error* err) {
  CallConversion(KAX_DOCUMENT_SITE("ConvertToHTML"), err, [&](Tolk::Document& document) {
    document.ConvertToHTML(EnginePath(path), EngineMonitor(monitor));
  });
}

// The common route of the picture formats. `at` is handed in so that a failure is reported under
// the public method that was called. `kind` alone sets the format: 0 BMP, 1 JPEG, 2 and 3 GIF, 4
// and 5 TIFF, 6 PNG.
void BasicConversionDocument::ConvertToImages(const EngineCallSite& at, const QString& path,
                                              ProgressMonitor* monitor, std::int32_t kind, bool greyscale,
                                              bool htmlIndex, quint16 resolution, qint32 height, qint32 width,
                                              quint8 quality, qint32 frameDelay, Kax::Error* err) {
  CallConversion(at, err, [&](Tolk::Document& document) {
    // The engine takes a folder and a base name instead of one path: "/out/report.v2.png" becomes
    // "/out" and "report.v2". Only the last suffix is cut off, and it is not passed on, so it has
    // no say in the format.
    const QFileInfo file(path);
    document.ConvertToImages(EnginePath(file.path()), QStringToTolkWString(file.completeBaseName()),
                             EngineMonitor(monitor), kind, greyscale, htmlIndex, resolution, height, width,
                             quality, frameDelay);
  });
}

// Quality and frame delay have no meaning for this format; the two 1s only fill their places.
void BasicConversionDocument::ConvertToBMP(const QString& path, ProgressMonitor* monitor, bool greyscale,
                                           bool htmlIndex, quint16 resolution, qint32 height, qint32 width,
                                           Kax::Error* err) {
  ConvertToImages(KAX_DOCUMENT_SITE("ConvertToBMP"), path, monitor, 0, greyscale, htmlIndex, resolution,
                  height, width, 1, 1, err);
}
// The only format that passes a quality on; the caller's value goes through without a range check
// here.
void BasicConversionDocument::ConvertToJPEG(const QString& path, ProgressMonitor* monitor, bool greyscale,
                                            bool htmlIndex, quint16 resolution, qint32 height, qint32 width,
                                            quint8 quality, Kax::Error* err) {
  ConvertToImages(KAX_DOCUMENT_SITE("ConvertToJPEG"), path, monitor, 1, greyscale, htmlIndex, resolution,
                  height, width, quality, 1, err);
}
// The kind also carries the choice of one file: 3 puts the pages into one GIF, 2 makes separate
// ones. The frame delay is passed in both cases.
void BasicConversionDocument::ConvertToGIF(const QString& path, ProgressMonitor* monitor, bool oneFile,
                                           bool greyscale, bool htmlIndex, quint16 resolution, qint32 height,
                                           qint32 width, qint32 frameDelay, Kax::Error* err) {
  ConvertToImages(KAX_DOCUMENT_SITE("ConvertToGIF"), path, monitor, oneFile ? 3 : 2, greyscale, htmlIndex,
                  resolution, height, width, 1, frameDelay, err);
}
// As with GIF, the kind tells one file (5) from separate ones (4).
void BasicConversionDocument::ConvertToTIFF(const QString& path, ProgressMonitor* monitor, bool oneFile,
                                            bool greyscale, bool htmlIndex, quint16 resolution, qint32 height,
                                            qint32 width, Kax::Error* err) {
  ConvertToImages(KAX_DOCUMENT_SITE("ConvertToTIFF"), path, monitor, oneFile ? 5 : 4, greyscale, htmlIndex,
                  resolution, height, width, 1, 1, err);
}
void BasicConversionDocument::ConvertToPNG(const QString& path, ProgressMonitor* monitor, bool greyscale,
                                           bool htmlIndex, quint16 resolution, qint32 height, qint32 width,
                                           Kax::Error* err) {
  ConvertToImages(KAX_DOCUMENT_SITE("ConvertToPNG"), path, monitor, 6, greyscale, htmlIndex, resolution,
                  height, width, 1, 1, err);
}

void BasicConversionDocument::ConvertToOOoImpress(const QString& path, ProgressMonitor* monitor,
                                                  Kax::Error* err) {
  CallConversion(KAX_DOCUMENT_SITE("ConvertToOOoImpress"), err, [&](Tolk::Document& document) {
    document.ConvertToOOoImpress(EnginePath(path), EngineMonitor(monitor));
  });
}
void BasicConversionDocument::ConvertToOOoCalc(const QString& path, ProgressMonitor* monitor,
                                               Kax::Error* err) {
  CallConversion(KAX_DOCUMENT_SITE("ConvertToOOoCalc"), err, [&](Tolk::Document& document) {
    document.ConvertToOOoCalc(EnginePath(path), EngineMonitor(monitor));
  });
}
void BasicConversionDocument::ConvertToMSPowerPointAuto(const QString& path, ProgressMonitor* monitor,
                                                        Kax::Error* err) {
  CallConversion(KAX_DOCUMENT_SITE("ConvertToMSPowerPointAuto"), err, [&](Tolk::Document& document) {
    document.ConvertToMSPowerPointAuto(EnginePath(path), EngineMonitor(monitor));
  });
}
void BasicConversionDocument::ConvertToMSPowerPoint2007(const QString& path, ProgressMonitor* monitor,
                                                        Kax::Error* err) {
  CallConversion(KAX_DOCUMENT_SITE("ConvertToMSPowerPoint2007"), err, [&](Tolk::Document& document) {
    document.ConvertToMSPowerPoint2007(EnginePath(path), EngineMonitor(monitor));
  });
}
// `mode` goes to the engine as given, here and in the Word and RTF conversions; a value the engine
// refuses comes back as its exception.
void BasicConversionDocument::ConvertToMSPublisherAuto(const QString& path, ProgressMonitor* monitor,
                                                       qint32 mode, Kax::Error* err) {
  CallConversion(KAX_DOCUMENT_SITE("ConvertToMSPublisherAuto"), err, [&](Tolk::Document& document) {
    document.ConvertToMSPublisherAuto(EnginePath(path), EngineMonitor(monitor), mode);
  });
}
void BasicConversionDocument::ConvertToMSWordAuto(const QString& path, ProgressMonitor* monitor, qint32 mode,
                                                  Kax::Error* err) {
  CallConversion(KAX_DOCUMENT_SITE("ConvertToMSWordAuto"), err, [&](Tolk::Document& document) {
    document.ConvertToMSWordAuto(EnginePath(path), EngineMonitor(monitor), mode);
  });
}
void BasicConversionDocument::ConvertToMSWord2007(const QString& path, ProgressMonitor* monitor, qint32 mode,
                                                  Kax::Error* err) {
  CallConversion(KAX_DOCUMENT_SITE("ConvertToMSWord2007"), err, [&](Tolk::Document& document) {
    document.ConvertToMSWord2007(EnginePath(path), EngineMonitor(monitor), mode);
  });
}
// The engine calls this format simply RTF, hence the different method name inside.
void BasicConversionDocument::ConvertToMSWordRTF(const QString& path, ProgressMonitor* monitor, qint32 mode,
                                                 Kax::Error* err) {
  CallConversion(KAX_DOCUMENT_SITE("ConvertToMSWordRTF"), err, [&](Tolk::Document& document) {
    document.ConvertToRTF(EnginePath(path), EngineMonitor(monitor), mode);
  });
}
void BasicConversionDocument::ConvertToOOoWriter(const QString& path, ProgressMonitor* monitor,
                                                 Kax::Error* err) {
  CallConversion(KAX_DOCUMENT_SITE("ConvertToOOoWriter"), err, [&](Tolk::Document& document) {
    document.ConvertToOOoWriter(EnginePath(path), EngineMonitor(monitor));
  });
}
void BasicConversionDocument::ConvertToText(const QString& path, ProgressMonitor* monitor, Kax::Error* err) {
  CallConversion(KAX_DOCUMENT_SITE("ConvertToText"), err, [&](Tolk::Document& document) {
    document.ConvertToText(EnginePath(path), EngineMonitor(monitor));
  });
}
// Uses the engine's overload that fills a string, so no file is involved. `text` is assigned only
// after the engine has returned, and an exception leaves it as it was. Unlike in the previews, the
// monitor is not asked afterwards, so what the engine returned is what the caller gets.
void BasicConversionDocument::ConvertToTextBuffer(QString& text, ProgressMonitor* monitor, Kax::Error* err) {
  CallConversion(KAX_DOCUMENT_SITE("ConvertToTextBuffer"), err, [&](Tolk::Document& document) {
    std::u16string result;
    document.ConvertToText(result, EngineMonitor(monitor), 0);
    text = QStringFromWString(result);
  });
}

}  // namespace Velmora::Kax
