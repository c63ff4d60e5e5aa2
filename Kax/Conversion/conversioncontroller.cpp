/*
 * Starts the conversions of the current document and wires up the batch converter with its
 * progress panel. A ConvertTo method builds a request for its format, and most hand it to
 * StartConversion, which checks the copy permission, settles the extension and output path and
 * passes the request to RunOnCurrentDocument. That one connects the document's worker to a
 * progress dialog, records the run in running_ and starts the worker. Requests are raw pointers
 * whose ownership moves along this path; once a run has started, running_ is the record from which
 * the destructor frees them. Extensions of automation formats come from the engine, with a package
 * format as the fallback.
 */
#include "Kax/Conversion/conversioncontroller.h"

#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "Kax/Conversion/autocaddialog.h"
#include "Kax/Conversion/basicconversiondialog.h"
#include "Kax/Conversion/batchprogressdialog.h"
#include "Kax/Conversion/conversioncontrollerkit.h"
#include "Kax/Conversion/conversionoptions.h"
#include "Kax/Conversion/documentconverter.h"
#include "Kax/Conversion/imagesdialog.h"
#include "Kax/Conversion/progressdialog.h"
#include "Kax/Dialogs/documentpermission.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewoverlay.h"
#include "Kax/Views/searchtextcontroller.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Widgets/kaxmessagebox.h"
#include "Kax/Widgets/maintabwidget.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/conversions.h"
#include "Kax/error.h"
#include "Kax/errortexts.h"
#include "Kax/messageslogger.h"
#include "engine/base/error.h"
#include "engine/document/document.h"

namespace Velmora::Kax {

namespace {

// Names the place in log lines and in the error that stands in for a foreign exception.
constexpr const char* kExtensionName = "Velmora::Kax::ConversionController::GetFileFormatExtension";

// Set once an automation query has said that Office is not installed; never cleared in a run.
std::atomic<bool> officeMissing{false};
// The tab widget of the process's controller, the parent of the "Office missing" message.
QPointer<QWidget> officeMessageParent;

// The names are only marked for translation here; GetFileFormatName translates them when asked.
// The context in the marks must equal the class's own, or tr() would not find the texts.
struct FormatRow {
  const char* name;
  const char* extension;  // null: the engine answers it
};

// Indexed by ConversionOptions::TargetFormat.
constexpr FormatRow kFormats[] = {
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "AutoCAD DWG"), "dwg"},
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "AutoCAD DXF"), "dxf"},
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "OpenOffice Calc Spreadsheet"), "ods"},
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "CSV file"), "txt"},
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "Excel Spreadsheet"), nullptr},
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "Excel 2007 Spreadsheet"), "xlsx"},
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "Excel Spreadsheet"), nullptr},
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "Excel 2007 Spreadsheet"), "xlsx"},
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "HTML file"), "html"},
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "BMP file"), "bmp"},
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "JPEG file"), "jpg"},
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "GIF file"), "gif"},
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "TIFF file"), "tif"},
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "PNG file"), "png"},
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "OpenOffice Impress Presentation"), "odp"},
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "PowerPoint Presentation"), nullptr},
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "PowerPoint 2007 Presentation"), "pptx"},
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "Publisher Document"), nullptr},
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "Text file"), "txt"},
    {"", ""},
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "Word Document"), nullptr},
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "Word 2007 Document"), "docx"},
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "Rich Text Format Document (Word flavor)"),
     "rtf"},
    {QT_TRANSLATE_NOOP("Velmora::Kax::ConversionController", "OpenOffice Writer Document"), "odt"},
};

// Returns null for a negative or too large number. The table has 24 rows, so 0 to 23 are valid,
// and a row added or removed in the middle shifts the meaning of every number after it.
const FormatRow* FindFormat(int format) {
  if (format < 0 || format >= static_cast<int>(std::size(kFormats))) return nullptr;
  return &kFormats[format];
}

// An automation query of the engine, with the package format's extension as the answer when
// it fails.
QString AskAutomationExtension(const std::function<std::u16string()>& query, const char* packageExtension,
                               const char* foreignLogText) {
  const QString fallback = QString::fromLatin1(packageExtension);
  // After the first report of a missing Office the engine is not asked again, so the user sees
  // that message once and later conversions go straight to the package format.
  if (officeMissing.load()) return fallback;
  try {
    return QStringFromWString(query());
  } catch (const Tolk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kExtensionName)) << error;
    // Missing Office is an expected state and gets an information message; other engine errors are
    // shown as errors, and the next call asks the engine again.
    if (error.GetCode() == Tolk::ERR_MS_OFFICE_MISSING) {
      officeMissing.store(true);
      // This is a free function, so tr() is called through the class to use its translation
      // context.
      KaxInfoMessageDialog::ShowInfo(ConversionController::tr("Missing MS Office installation on this PC"),
                                     officeMessageParent.data());
    } else {
      KaxErrorMessageDialog::ShowError(error, nullptr);
    }
  } catch (...) {
    // Exceptions of other types end here too. They carry no Tolk error to show, so an unknown
    // error with this function's place is shown in their stead.
    LogLine(BeginLogLine(__FILE__, __LINE__, kExtensionName)) << foreignLogText;
    KaxErrorMessageDialog::ShowError(Error(ERR_UNKNOWN, kExtensionName, __LINE__), nullptr);
  }
  // Reached after each reported failure: the caller still gets a usable extension, "docx" for Word
  // for instance, and the conversion can go on.
  return fallback;
}

}  // namespace

ConversionController::ConversionController(MainTabWidget* tabWidget, ModeManager* modeManager,
                                           QObject* parent)
    : QObject(parent),
      tabWidget_(tabWidget),
      imagesDialog_(new ImagesDialog(tabWidget)),
      batchConverter_(new BatchConverter(this)),
      batchProgressDialog_(new BatchProgressDialog(tabWidget)),
      modeManager_(modeManager) {
  // Held through a QPointer, so it turns null if the tab widget is destroyed, and the message then
  // simply has no parent.
  officeMessageParent = tabWidget;
  // Connected ahead of OnBatchFinished: slots are called in the order of their connection, so the
  // panel is hidden before the batch is wound up.
  connect(batchConverter_, &QThread::finished, batchProgressDialog_, &QWidget::hide);
  connect(batchConverter_, &QThread::finished, this, &ConversionController::OnBatchFinished);
  // The converter's signals that are emitted on its thread reach the panel as queued calls,
  // because the panel lives on the thread that created it. The bars are therefore never touched
  // from the batch thread.
  connect(batchConverter_, &BatchConverter::DocumentConversionFinished, batchProgressDialog_,
          &BatchProgressDialog::OnDocumentConversionFinished);
  connect(batchConverter_, &BatchConverter::DocumentConversionStarted, batchProgressDialog_,
          &BatchProgressDialog::OnDocumentConversionStarted);
  connect(batchConverter_, &BatchConverter::DocumentProgress, batchProgressDialog_,
          &BatchProgressDialog::SetDocumentProgress);
  connect(batchConverter_, &BatchConverter::MessageChanged, batchProgressDialog_, &BatchProgressDialog::SetMessage);
  // A QThread object belongs to the thread that created it, not to the one it runs. Cancel is
  // therefore called directly on this thread, even while run() is busy.
  connect(batchProgressDialog_, &BatchProgressDialog::Cancelled, batchConverter_, &BatchConverter::Cancel);
  ActionManager* actions = ActionManager::Instance();
  // The action numbers do not follow the command order: 72 is the text layout and 73 the frames
  // layout, while ConvertToWordByCommand counts frames as 1 and text as 2.
  connect(actions->GetAction(71), &QAction::triggered, this, &ConversionController::ConvertToStandardWord);
  connect(actions->GetAction(73), &QAction::triggered, this, &ConversionController::ConvertToFramesWord);
  connect(actions->GetAction(72), &QAction::triggered, this, &ConversionController::ConvertToTextWord);
  connect(actions->GetAction(76), &QAction::triggered, this, &ConversionController::ConvertToOpenOffice);
  connect(actions->GetAction(80), &QAction::triggered, this, &ConversionController::ConvertToClipboardText);
}

ConversionController::~ConversionController() {
  // The batch thread reads documents and requests it owns: it stops before the controller goes,
  // and its finished() no longer reaches the report.
  disconnect(batchConverter_, nullptr, this, nullptr);
  // Cancel has to precede wait(), which would otherwise block until the whole batch had been
  // converted.
  batchConverter_->Cancel();
  batchConverter_->wait();
  // The worker must not outlive the request it reads; a result already queued for this
  // controller is dropped with it.
  for (auto it = running_.begin(); it != running_.end(); ++it) {
    if (AsyncDocumentConverter* worker = it->worker) {
      worker->Cancel();
      worker->wait();
      disconnect(worker, nullptr, this, nullptr);
    }
    // The keys of running_ are the requests themselves. RunOnCurrentDocument gave up its ownership
    // when it started the worker, so requests still listed are freed here, after their worker has
    // stopped.
    delete it.key();
  }
  running_.clear();
}

// Gives an empty string when there is no tab widget or no open document.
QString ConversionController::GetCurrentDocumentPath() const {
  MainDocView* view = tabWidget_ ? tabWidget_->GetCurrentDocView() : nullptr;
  return view ? view->GetReadOnlyDocument()->GetFilePathName() : QString();
}

// No open document counts as a refusal. StartConversion asks this for the ordinary formats; custom
// Excel and the clipboard do not pass through it and ask for themselves.
bool ConversionController::MayCopyContent() {
  MainDocView* view = tabWidget_ ? tabWidget_->GetCurrentDocView() : nullptr;
  if (!view) return false;
  return AskDocumentPermission(view->GetDocument(), 5,
                               tr("This document does not allow copying or extracting its content."),
                               tabWidget_->window());
}

// The pattern of the simple commands: the request is created without checking for an open
// document, because StartConversion takes it over at once and deletes it if the conversion cannot
// start.
void ConversionController::ConvertToHtml() {
  auto* options = new HtmlConversionOptions;
  KAX_CONVERSION_LOG("ConvertToHtml") << "Starting HTML conversion";
  StartConversion(options);
}

void ConversionController::ConvertToOpenOffice() {
  auto* options = new WriterConversionOptions;
  KAX_CONVERSION_LOG("ConvertToOpenOffice") << "Starting OOo Writer conversion";
  StartConversion(options);
}

void ConversionController::ConvertToText() {
  auto* options = new TextConversionOptions;
  KAX_CONVERSION_LOG("ConvertToText") << "Starting Text conversion";
  StartConversion(options);
}

void ConversionController::ConvertToPowerPoint() {
  ConversionOptions* options = nullptr;
  // Setting 0 selects automation, whose file extension the engine is asked for; other values
  // select the 2007 format with its fixed "pptx".
  if (OptionsFrontend::Instance().GetConversionMSPowerPointFormat() != 0) {
    options = new PowerPoint2007ConversionOptions;
    KAX_CONVERSION_LOG("ConvertToPowerPoint") << "Starting MS PowerPoint 2007 conversion";
  } else {
    options = new PowerPointAutoConversionOptions;
    KAX_CONVERSION_LOG("ConvertToPowerPoint") << "Starting MS PowerPoint Auto conversion";
  }
  StartConversion(options);
}

// Uses automation with layout 1 whatever the Word format setting says; the three commands below go
// by that setting.
void ConversionController::ConvertToWord() {
  auto* options = new WordAutoConversionOptions;
  options->layoutMode = 1;
  KAX_CONVERSION_LOG("ConvertToWord") << "Starting MS Word Auto Standard conversion";
  StartConversion(options);
}

// The argument is the column of kRows in ConvertToWordByCommand: 0 standard, 1 frames, 2 text.
void ConversionController::ConvertToStandardWord() { ConvertToWordByCommand(0); }
void ConversionController::ConvertToFramesWord() { ConvertToWordByCommand(1); }
void ConversionController::ConvertToTextWord() { ConvertToWordByCommand(2); }

// The setting picks the request type and the table row, the command picks the column. With setting
// 1 and command 2 an RTF request gets layout mode 0. A mode number has no meaning without its
// format: 1 is the standard layout for automation and RTF but the frames layout for Word 2007.
void ConversionController::ConvertToWordByCommand(int command) {
  struct WordRow {
    int mode;
    const char* log;
  };
  // By the Word format setting (0 automation, 1 RTF, 2 Word 2007), then by the command.
  static constexpr WordRow kRows[3][3] = {
      {{1, "Starting MS Word Auto Standard conversion"},
       {2, "Starting MS Word Auto Frames conversion"},
       {0, "Starting MS Word Auto Simple conversion"}},
      {{1, "Starting MS Word RTF Standard conversion"},
       {2, "Starting MS Word RTF Frames conversion"},
       {0, "Starting MS Word RTF Simple conversion"}},
      {{0, "Starting MS Word 2007 Standard conversion"},
       {1, "Starting MS Word 2007 Frames conversion"},
       {0, "Starting MS Word 2007 Simple conversion (Inconsistency!!!)"}},
  };
  const int format = OptionsFrontend::Instance().GetConversionMSWordFormat();
  // Both numbers index the table, so values outside it end the command before anything is
  // allocated.
  if (format < 0 || format > 2 || command < 0 || command > 2) return;
  WordConversionOptions* options = nullptr;
  if (format == 2)
    options = new Word2007ConversionOptions;
  else if (format == 1)
    options = new WordRTFConversionOptions;
  else
    options = new WordAutoConversionOptions;
  options->layoutMode = kRows[format][command].mode;
  KAX_CONVERSION_LOG("ConvertToWord") << kRows[format][command].log;
  StartConversion(options);
}

void ConversionController::ConvertToAutoCad() {
  AutoCadDialog dialog(tabWidget_);
  // The request is built after the dialog is accepted, so a cancelled dialog leaves nothing to
  // free.
  if (dialog.exec() != QDialog::Accepted) return;
  ConversionOptions* options = nullptr;
  // Format 0 is DWG and the other choice is DXF; both requests take the same settings in the same
  // order.
  if (dialog.GetFormat() == 0)
    options = new AutoCADDWGConversionOptions(dialog.GetColorPalette(), dialog.GetUnits(), dialog.GetPolylineWidth(),
                                              dialog.GetX(), dialog.GetY(), dialog.GetMerge(), dialog.GetScale());
  else
    options = new AutoCADDXFConversionOptions(dialog.GetColorPalette(), dialog.GetUnits(), dialog.GetPolylineWidth(),
                                              dialog.GetX(), dialog.GetY(), dialog.GetMerge(), dialog.GetScale());
  KAX_CONVERSION_LOG("ConvertToAutoCad") << "Starting AutoCad conversion";
  StartConversion(options);
}

void ConversionController::ConvertToImages() {
  // The dialog object is kept for the controller's lifetime, so the folder of the document now
  // open has to be set before each showing.
  imagesDialog_->SetSourceDirectory(QFileInfo(GetCurrentDocumentPath()).absolutePath());
  if (imagesDialog_->exec() != QDialog::Accepted) return;
  ImagesConversionOptions* options = nullptr;
  switch (imagesDialog_->GetImageFormat()) {
    case 0:
      options = new BMPConversionOptions;
      break;
    case 1: {
      auto* jpeg = new JPEGConversionOptions;
      jpeg->quality = static_cast<quint8>(imagesDialog_->GetJpegQuality());
      options = jpeg;
      break;
    }
    case 2:
      options = new PNGConversionOptions;
      break;
    case 3: {
      auto* gif = new GIFConversionOptions;
      // The delay is stored in hundredths of the dialog's value: 3 becomes 300.
      gif->animationDelay = static_cast<quint8>(imagesDialog_->GetGifSecondsPerPage()) * 100;
      gif->multipage = imagesDialog_->IsMultipage();
      options = gif;
      break;
    }
    case 4: {
      auto* tiff = new TIFFConversionOptions;
      tiff->multipage = imagesDialog_->IsMultipage();
      options = tiff;
      break;
    }
    // An unknown format returns before any request exists, so there is nothing to delete.
    default:
      return;
  }
  options->blackAndWhite = imagesDialog_->IsBlackAndWhite();
  options->createGallery = imagesDialog_->IsCreateHtmlGallery();
  // One of the three measures carries the user's choice and the other two are set to 0. A DPI
  // scale of 5 gives a resolution of 5 * 60 = 300 with width and height 0; a chosen width leaves
  // resolution and height at 0.
  if (imagesDialog_->IsDpiSelected()) {
    options->resolution = static_cast<quint16>(imagesDialog_->GetDpiScale() * 60);
    options->width = 0;
    options->height = 0;
  } else {
    options->resolution = 0;
    options->width = imagesDialog_->IsWidthSelected() ? imagesDialog_->GetWidth() : 0;
    options->height = imagesDialog_->IsWidthSelected() ? 0 : imagesDialog_->GetHeight();
  }
  KAX_CONVERSION_LOG("ConvertToImages") << "Starting Image conversion";
  StartConversion(options);
}

void ConversionController::ConvertToExcel() {
  // The dialog has the tab widget as its parent, but the unique_ptr deletes it on return;
  // otherwise each use would leave a dialog alive as long as the tab widget.
  std::unique_ptr<BasicConversionDialog> dialog(BasicConversionDialog::CreateExcelDialog(tabWidget_));
  dialog->setWindowTitle(tr("Convert to Excel"));
  dialog->GetFocusButton()->setFocus(Qt::OtherFocusReason);
  if (dialog->exec() != QDialog::Accepted) return;
  // Option 0 is the plain conversion, which takes the ordinary path through StartConversion.
  // Anything else leads to the custom conversion below, which this method only prepares.
  if (dialog->GetSelectedOption() == 0) {
    ConversionOptions* options = nullptr;
    if (OptionsFrontend::Instance().GetConversionMSExcelFormat() != 0)
      options = new Excel2007ConversionOptions;
    else
      options = new ExcelAutoConversionOptions;
    KAX_CONVERSION_LOG("ConvertToExcel") << "Starting MS Excel conversion";
    StartConversion(options);
    return;
  }
  auto options = std::make_unique<CustomExcel2007ConversionOptions>();
  KAX_CONVERSION_LOG("ConvertToExcel") << "Activating Custom Excel conversion";
  MainDocView* view = tabWidget_->GetCurrentDocView();
  // This path bypasses StartConversion, so it checks the view and the permission itself; on a
  // refusal the unique_ptr frees the request.
  if (!view || !MayCopyContent()) return;
  // The request leaves the unique_ptr here, so the receiver of the signal has to take it over.
  emit CustomExcelConversionRequested(view, options.release());
}

void ConversionController::ConvertToPublisher() {
  std::unique_ptr<BasicConversionDialog> dialog(BasicConversionDialog::CreatePublisherDialog(tabWidget_));
  dialog->setWindowTitle(tr("Convert to Publisher"));
  dialog->GetFocusButton()->setFocus(Qt::OtherFocusReason);
  if (dialog->exec() != QDialog::Accepted) return;
  auto* options = new PublisherConversionOptions;
  // Option 8 is the standard layout and starts at once. Other choices open a second dialog that
  // asks how the frames are divided.
  if (dialog->GetSelectedOption() == 8) {
    options->frameMode = 0;
    KAX_CONVERSION_LOG("ConvertToPublisher") << "Starting MS Publisher Standard conversion";
    StartConversion(options);
    return;
  }
  std::unique_ptr<BasicConversionDialog> frames(BasicConversionDialog::CreatePublisherFramesDialog(tabWidget_));
  frames->setWindowTitle(tr("Convert to Publisher"));
  if (frames->exec() != QDialog::Accepted) {
    // The request is still a plain pointer that nobody has taken over, so cancelling the second
    // dialog has to delete it.
    delete options;
    return;
  }
  // Option 10 means a frame for each paragraph (mode 1); the remaining choice means a frame for
  // each token (mode 2).
  if (frames->GetSelectedOption() == 10) {
    options->frameMode = 1;
    KAX_CONVERSION_LOG("ConvertToPublisher") << "Starting MS Publisher Frame Per Paragraph conversion";
  } else {
    options->frameMode = 2;
    KAX_CONVERSION_LOG("ConvertToPublisher") << "Starting MS Publisher Frame Per Token conversion";
  }
  StartConversion(options);
}

// The clipboard needs neither an extension nor an output path, so this goes to
// RunOnCurrentDocument directly after making the checks that StartConversion would have made.
void ConversionController::ConvertToClipboardText() {
  std::unique_ptr<ConversionOptions> options = std::make_unique<TextToClipboardConversionOptions>();
  if (!tabWidget_->GetCurrentDocView() || !MayCopyContent()) return;
  KAX_CONVERSION_LOG("ConvertToClipboardText") << "Starting Clipboard conversion";
  RunOnCurrentDocument(options.release());
}

// Takes the request over: each early return deletes it through `owned`, whether the request is
// null, no document is open, copying is refused or no output path is given.
void ConversionController::StartConversion(ConversionOptions* options) {
  std::unique_ptr<ConversionOptions> owned(options);
  if (!owned || !tabWidget_->GetCurrentDocView() || !MayCopyContent()) return;
  // Settled before the path is asked for, so a message about missing Office comes up ahead of that
  // question and not after the user has answered it.
  const QString extension = GetFileFormatExtension(owned->targetFormat);
  if (!AskOutputPath(owned.get())) return;
  owned->outputPath = WithExtension(owned->outputPath, extension);
  RunOnCurrentDocument(owned.release());
}

// Takes the request over and deletes it if there is no view, document or worker. The clipboard
// command and StartConversion meet here, so permission must already have been given.
void ConversionController::RunOnCurrentDocument(ConversionOptions* options) {
  std::unique_ptr<ConversionOptions> owned(options);
  MainDocView* view = tabWidget_->GetCurrentDocView();
  BasicConversionDocument* document = view ? view->GetDocument() : nullptr;
  AsyncDocumentConverter* worker = document ? document->GetAsyncDocumentConverter() : nullptr;
  if (!worker) return;
  if (SearchTextController* search = view->GetSearchTextController()) search->ClearHighlight();

  auto* dialog = new ProgressDialog(1, tabWidget_);
  view->GetOverlay()->ShowDialog(dialog);
  // One connection per worker, whatever runs were started on it: a result reaches its slot once.
  connect(worker, &AsyncDocumentConverter::ConversionCancelled, this, &ConversionController::OnConversionCancelled,
          Qt::UniqueConnection);
  connect(worker, &AsyncDocumentConverter::ConversionFinished, this, &ConversionController::OnConversionFinished,
          Qt::UniqueConnection);
  connect(worker, &AsyncDocumentConverter::ConversionError, this, &ConversionController::OnConversionError,
          Qt::UniqueConnection);
  // These need no unique connection, because the dialog is new for each run.
  connect(worker, &AsyncDocumentConverter::ConversionStarted, dialog, &ProgressDialog::Initialize);
  connect(worker, &AsyncDocumentConverter::Progress, dialog, &ProgressDialog::SetProgress);
  // finished() comes however the run ends, so the dialog also closes after an error or a
  // cancellation.
  connect(worker, &QThread::finished, dialog, &ProgressDialog::accept);
  connect(dialog, &ProgressDialog::CancelClicked, worker, &AsyncDocumentConverter::Cancel);

  document->LoadConversionOptions();
  emit ActivateBusyMode(view);
  Running running{worker, document, document->GetFilePathName(), {}};
  // A clipboard run writes no files, so its list of output files stays empty.
  if (owned->targetFormat != ConversionOptions::TextToClipboard) {
    // Null for a request that is not an image conversion, which then counts as having no gallery.
    const auto* images = dynamic_cast<const ImagesConversionOptions*>(owned.get());
    // Worked out before the start, from the page count and page selection as they are now; a later
    // change of the selection does not alter the record.
    running.outputFiles = OutputFiles(owned->targetFormat, owned->outputPath, document->GetPageCount(),
                                      GetSelectedPages(), IsMultipage(*owned), images && images->createGallery);
  }
  // Recorded before the start, while `owned` still holds the pointer that serves as the key. From
  // release() on, the destructor can find an unfinished request only through this entry.
  running_.insert(owned.get(), running);
  worker->Start(owned.release());
}

// Gives an empty string for an unknown format and for the table row without a name. The
// translation is looked up at each call, so it follows the language in use.
QString ConversionController::GetFileFormatName(int format) {
  const FormatRow* row = FindFormat(format);
  if (!row || !*row->name) return {};
  return tr(row->name);
}

// Formats with a null extension in kFormats are answered by the engine in the switch, the rest by
// the table. Word automation, for example, gives whatever the engine reports, or "docx" when
// Office is missing, while an unknown number gives an empty string.
QString ConversionController::GetFileFormatExtension(int format) {
  switch (format) {
    case ConversionOptions::ExcelAuto:
    case ConversionOptions::CustomExcelAuto:
      return AskAutomationExtension(&Tolk::Document::GetMSExcelAutoDefDocExtension, "xlsx",
                                    "Non Tolk error is caught");
    case ConversionOptions::PowerPointAuto:
      return AskAutomationExtension(&Tolk::Document::GetMSPowerPointAutoDefDocExtension, "pptx",
                                    "Non Tolk error is caught");
    case ConversionOptions::WordAuto:
      return AskAutomationExtension(&Tolk::Document::GetMSWordAutoDefDocExtension, "docx",
                                    "Non Tolk exception is caught");
    case ConversionOptions::Publisher:
      return QStringFromWString(Tolk::Document::GetMSPublisherAutoDefDocExtension());
    default:
      break;
  }
  const FormatRow* row = FindFormat(format);
  return row ? QString::fromLatin1(row->extension) : QString();
}

// Lets the next automation query reach the engine again, and with it the message about missing
// Office; the flag is otherwise kept for the whole run of the program.
void ConversionController::ClearOfficeMissingForTesting() { officeMissing.store(false); }

}  // namespace Velmora::Kax
