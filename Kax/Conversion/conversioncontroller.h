#pragma once
// Runs the conversions the user asks for. A command slot asks what the target needs (a choice,
// drawing or images dialog), builds the request, asks for the output file and starts the
// current document's conversion worker with a progress panel over its view; the worker's result
// signal comes back to one of the result slots, which ends the busy mode, tells the user and
// delivers the output. The output-path step is in conversioncontroller_output.cpp, the result
// slots in conversioncontroller_results.cpp, the batch conversion in conversioncontroller_batch.cpp.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "Kax/Conversion/batchconverter.h"

namespace Velmora::Kax {

class AsyncDocumentConverter;
class BasicConversionDocument;
class BatchProgressDialog;
class Error;
class ImagesDialog;
class MainDocView;
class MainTabWidget;
class ModeManager;
class ProgressDialog;
struct ConversionOptions;

class ConversionController : public QObject {
  Q_OBJECT

 public:
  ConversionController(MainTabWidget* tabWidget, ModeManager* modeManager, QObject* parent = nullptr);
  // A conversion still running is cancelled and its worker waited for; its request goes. A
  // batch still running is cancelled and its thread waited for.
  ~ConversionController() override;

  // The translated display name of a target format code (ConversionOptions::TargetFormat); empty
  // for the clipboard text and for codes outside the table.
  static QString GetFileFormatName(int format);
  // The output file extension of a target format code, without the dot; empty for the
  // clipboard text and for codes outside the table. The Office automation codes ask the engine
  // which extension the installed application writes. When that query fails the package
  // format's extension is answered after a message: "Office missing" once for the rest of the
  // run (later queries no longer ask), any other failure as the error dialog. Never throws.
  static QString GetFileFormatExtension(int format);
  // Forgets that Office was found missing, so that a test can start over.
  static void ClearOfficeMissingForTesting();

  // `number` in decimal, padded on the left with "0" to the digits of `reference`; empty when
  // either is 0.
  static QString PadPageNumber(unsigned number, unsigned reference);
  // A path whose suffix is not `extension` (compared without case) as its absolute path with
  // "." and the extension added; any other path unchanged.
  static QString WithExtension(const QString& path, const QString& extension);
  // Every file a conversion of `code` to `path` writes, in order, for a document of `pageCount`
  // pages with `selectedPages` selected: one file per selected page for the picture codes
  // (unless `multipage`) and for drawings of several pages, with the gallery page when
  // `gallery`; the path itself otherwise.
  static QStringList OutputFiles(int code, const QString& path, int pageCount, const QList<int>& selectedPages,
                                 bool multipage, bool gallery);
  // What the error dialog says when a conversion to `outputPath` failed with `error` because its
  // output could not be written (a file code in the record): the file and folder, why (the
  // system's reason the record keeps, else what the folder shows now: no space, a read-only
  // drive, no permission) and what the user can do. Empty for any other failure.
  static QString OutputFailureText(const QString& outputPath, const Error& error);
  // Whether OutputFiles gives per-page files for that conversion.
  static bool WritesPerPageFiles(int code, int pageCount, bool multipage);

  // The start step of every command but the clipboard text: asks for the output path, shows
  // the progress panel and starts the worker. Takes the request over.
  void StartConversion(ConversionOptions* options);
  // The save dialog until an acceptable path is chosen (true, the request's output path set)
  // or the user cancels (false). Files already at the output names stay: the conversion
  // replaces them only once it has succeeded.
  bool AskOutputPath(ConversionOptions* options);
  // The numbers, from 1, of the current document's pages that carry a conversion selection.
  QList<int> GetSelectedPages() const;
  // The file path of the current tab's document; empty without one.
  QString GetCurrentDocumentPath() const;
  // The request of one batch file: the class and mode by the conversion type (the batch dialog's
  // format value, 0 to 11) and the format settings, the output path `outputFolder`/<complete
  // base name>.<extension>. Null when the type or the setting gives none.
  ConversionOptions* CreateOptions(const QString& sourcePath, const QString& outputFolder, int conversionType);
  BatchConverter* GetBatchConverter() const { return batchConverter_; }
  BatchProgressDialog* GetBatchProgressDialog() const { return batchProgressDialog_; }
  // The conversions started and not yet ended.
  int GetRunningCount() const { return static_cast<int>(running_.size()); }

 signals:
  // A conversion of the view's document starts: the application is busy until it ends.
  void ActivateBusyMode(Velmora::Kax::MainDocView* view);
  // The user chose to define the spreadsheet's tables on the view's pages; the receiver owns
  // the options and enters the view's custom spreadsheet mode with them.
  void CustomExcelConversionRequested(Velmora::Kax::MainDocView* view,
                                      Velmora::Kax::ConversionOptions* options);

 public slots:
  void BatchConvert();
  void ConvertToAutoCad();
  void ConvertToExcel();
  void ConvertToHtml();
  void ConvertToImages();
  void ConvertToOpenOffice();
  void ConvertToPowerPoint();
  void ConvertToPublisher();
  void ConvertToText();
  void ConvertToClipboardText();
  void ConvertToWord();
  void ConvertToStandardWord();
  void ConvertToFramesWord();
  void ConvertToTextWord();
  // Reports every file of the finished batch that produced no output, one line each.
  void OnBatchFinished();
  void OnConversionCancelled(Velmora::Kax::ConversionOptions* options);
  void OnConversionError(Velmora::Kax::ConversionOptions* options);
  void OnConversionFinished(Velmora::Kax::ConversionOptions* options);

 private:
  // What the controller keeps of a started conversion until its result comes.
  struct Running {
    QPointer<AsyncDocumentConverter> worker;
    QPointer<BasicConversionDocument> document;
    QString documentPath;
    // The files the conversion writes, for the opening at its end.
    QStringList outputFiles;
  };

  // The Word commands: the class by the Word format setting, the mode and log text by the command
  // (0 standard, 1 frames, 2 text).
  void ConvertToWordByCommand(int command);
  // Whether the current document lets its content be copied, after asking for the owner
  // password when it does not.
  bool MayCopyContent();
  // Shows the progress panel, connects the worker, loads the engine options, enters the busy
  // mode and starts the worker with the request.
  void RunOnCurrentDocument(ConversionOptions* options);
  // The record of a finished request, taken out; false (and the request deleted) when the
  // document it converted has been closed meanwhile.
  bool TakeRunning(ConversionOptions* options, Running* running);
  // Waits for the worker's thread and cuts its result connections.
  void ReleaseWorker(AsyncDocumentConverter* worker);
  // The document back in the conversion mode, ending the busy mode.
  void BackToConversionMode(BasicConversionDocument* document);
  // The file "open after conversion" opens: the path, or for per-page outputs the gallery page
  // or the first page's file.
  static QString FileToOpen(const ConversionOptions& options, const QStringList& outputFiles);
  bool HasTabOf(BasicConversionDocument* document) const;

  MainTabWidget* tabWidget_;
  ImagesDialog* imagesDialog_;
  BatchConverter* batchConverter_;
  BatchProgressDialog* batchProgressDialog_;
  ModeManager* modeManager_;
  // The files of the running batch left out before it started, and why.
  QList<BatchConverter::Failure> batchLeftOut_;
  QHash<ConversionOptions*, Running> running_;
};

}  // namespace Velmora::Kax
