/*
 * Turns a conversion request into one operation of the document and keeps unfinished output away
 * from the requested name. Convert picks a route by the target code: a hidden file renamed on
 * success, a hidden folder whose entries are moved out on success, or a direct write. All routes
 * meet in ConvertTo, which calls the matching operation, after applying the selection where the
 * code needs it. Errors travel in the request's own record, a cancel in the progress monitor.
 * AsyncDocumentConverter takes the same path on a worker thread and reports the end by a result
 * signal.
 */
#include "Kax/Conversion/documentconverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Kax/Conversion/progressmonitor.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/errortexts.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

namespace {

constexpr const char* kConvertName = "Velmora::Kax::DocumentConverter::Convert";

// The request as the class its code calls for; null, with an inconsistency recorded in the
// request, when it was made as another class.
template <class Typed>
const Typed* RequestAs(ConversionOptions& options, int line) {
  // The line is the caller's __LINE__, so the record points at the case in ConvertTo that refused
  // the request; that case skips its conversion on null.
  const auto* typed = dynamic_cast<const Typed*>(&options);
  if (!typed) options.error = Error(ERR_INCONSISTENCY, kConvertName, line);
  return typed;
}

}  // namespace

// A parent that is null or of another class leaves document_ null, which Convert reports as
// ERR_NOT_INITIALIZED.
DocumentConverter::DocumentConverter(QObject* parent)
    : QObject(parent), document_(qobject_cast<BasicConversionDocument*>(parent)) {}

// Publisher and TextToClipboard are in neither this table nor the next, so Convert passes them the
// requested path as it stands. A new target code must join one of the two if its output is to be
// staged.
bool DocumentConverter::WritesOneFile(ConversionOptions::TargetFormat code) {
  switch (code) {
    case ConversionOptions::Calc:
    case ConversionOptions::CSV:
    case ConversionOptions::ExcelAuto:
    case ConversionOptions::Excel2007:
    case ConversionOptions::CustomExcelAuto:
    case ConversionOptions::CustomExcel2007:
    case ConversionOptions::Impress:
    case ConversionOptions::PowerPointAuto:
    case ConversionOptions::PowerPoint2007:
    case ConversionOptions::Text:
    case ConversionOptions::WordAuto:
    case ConversionOptions::Word2007:
    case ConversionOptions::WordRTF:
    case ConversionOptions::Writer:
      return true;
    default:
      return false;
  }
}

bool DocumentConverter::WritesSeveralFiles(ConversionOptions::TargetFormat code) {
  switch (code) {
    case ConversionOptions::AutoCADDWG:
    case ConversionOptions::AutoCADDXF:
    case ConversionOptions::Html:
    case ConversionOptions::BMP:
    case ConversionOptions::JPEG:
    case ConversionOptions::GIF:
    case ConversionOptions::TIFF:
    case ConversionOptions::PNG:
      return true;
    default:
      return false;
  }
}

// For example /out/report.docx gives /out/.report.docx.00000000000000ab.part.docx: a 64-bit random
// number as 16 hex digits padded with zeros, then the last suffix once more. A name without a
// suffix ends in .part.
QString DocumentConverter::PartialPath(const QString& path) {
  const QFileInfo info(path);
  const QString suffix = info.suffix();
  QString name = QStringLiteral(".%1.%2.part")
                     .arg(info.fileName())
                     .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
  if (!suffix.isEmpty()) name += QLatin1Char('.') + suffix;
  return info.dir().filePath(name);
}

void DocumentConverter::Convert(ConversionOptions* options, ProgressMonitor* monitor) {
  if (!options) return;
  if (!document_) {
    // A dispatcher made without a document has nothing to convert: the run fails.
    options->error = Error(ERR_NOT_INITIALIZED, kConvertName, __LINE__);
    return;
  }
  if (options->outputPath.isEmpty()) {
    ConvertTo(options, options->outputPath, monitor);
    return;
  }
  if (WritesSeveralFiles(options->targetFormat)) {
    ConvertIntoFolder(options, monitor);
    return;
  }
  if (!WritesOneFile(options->targetFormat)) {
    ConvertTo(options, options->outputPath, monitor);
    return;
  }
  QString partial = PartialPath(options->outputPath);
  ConvertTo(options, partial, monitor);
  // Built after the call, because ConvertTo takes the name by reference and hands it on: if it
  // changes on the way, the changed name is the one to rename or remove.
  const std::filesystem::path written(QFile::encodeName(partial).toStdString());
  std::error_code failure;
  if (!options->HasFailed() && !(monitor && monitor->IsCancelRequested())) {
    // A run that wrote nothing (the automation targets without their program) leaves the
    // name alone.
    if (!std::filesystem::exists(std::filesystem::symlink_status(written, failure))) return;
    // Both names lie in the same folder, so nothing is copied, and an earlier file of the
    // requested name is replaced only here.
    std::filesystem::rename(written, std::filesystem::path(QFile::encodeName(options->outputPath).toStdString()),
                            failure);
    if (!failure) return;
    options->error = Error(ERR_FILE_IO, kConvertName, __LINE__, failure.value(), failure.message());
  }
  // Reached after a failure, a cancel or a failed rename. Removing a file that does not exist is
  // no error, and the outcome is not recorded, so the request keeps the error it has.
  std::filesystem::remove(written, failure);
}

namespace {

// Moves every entry of `from` into `to`: files replace files of the same name, a folder goes
// into a folder of the same name entry by entry, so that nothing else in `to` changes.
void MoveEntriesInto(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& failure) {
  // The entries are listed before the first rename, because it is unspecified whether a directory
  // iterator sees changes made during its walk.
  std::vector<std::filesystem::path> entries;
  for (std::filesystem::directory_iterator it(from, failure), end; !failure && it != end; it.increment(failure))
    entries.push_back(it->path());
  for (const std::filesystem::path& source : entries) {
    if (failure) return;
    const std::filesystem::path target = to / source.filename();
    // A code of its own: a target that does not exist yet is an ordinary case and must not count
    // as a failed move.
    std::error_code probe;
    if (std::filesystem::is_directory(source, probe) && std::filesystem::is_directory(target, probe)) {
      // The source folder itself stays behind, emptied; ConvertIntoFolder removes it together with
      // the staging folder.
      MoveEntriesInto(source, target, failure);
    } else {
      // A file cannot take the place of a folder, so such a pair sets the failure and the loop
      // stops before the next entry. Entries renamed earlier stay in `to`.
      std::filesystem::rename(source, target, failure);
    }
  }
}

}  // namespace

void DocumentConverter::ConvertIntoFolder(ConversionOptions* options, ProgressMonitor* monitor) {
  const QFileInfo target(options->outputPath);
  const std::filesystem::path staged(QFile::encodeName(PartialPath(options->outputPath)).toStdString());
  std::error_code failure;
  // The fresh name carries the target's extension; as a folder it does no harm.
  if (!std::filesystem::create_directory(staged, failure) || failure) {
    // A false return without an error code means that the name already existed. That counts as a
    // failure too, and returning here keeps remove_all below away from a folder this run did not
    // make.
    options->error = Error(ERR_FILE_IO, kConvertName, __LINE__, failure.value(), failure.message());
    return;
  }
  // The target keeps its own file name inside the staging folder, so any names derived from it
  // match those wanted beside the target: /out/page.png is written as
  // /out/.page.png.00000000000000ab.part.png/page.png.
  QString inside = QFile::decodeName((staged / QFile::encodeName(target.fileName()).toStdString()).c_str());
  ConvertTo(options, inside, monitor);
  if (!options->HasFailed() && !(monitor && monitor->IsCancelRequested())) {
    MoveEntriesInto(staged, std::filesystem::path(QFile::encodeName(target.absolutePath()).toStdString()), failure);
    if (failure) options->error = Error(ERR_FILE_IO, kConvertName, __LINE__, failure.value(), failure.message());
  }
  // The clean-up runs after success, failure and cancel alike; its own code keeps a problem here
  // out of the request's record.
  std::error_code ignored;
  std::filesystem::remove_all(staged, ignored);
}

void DocumentConverter::ConvertTo(ConversionOptions* options, QString& path, ProgressMonitor* monitor) {
  BasicConversionDocument& doc = *document_;
  Error* err = &options->error;
  using Code = ConversionOptions::TargetFormat;
  const Code code = options->targetFormat;

  // The custom spreadsheet mode has handed its own table structure to the engine: the
  // document's selection would replace it.
  if (code == ConversionOptions::CustomExcelAuto) {
    doc.ConvertToMSExcelAuto(path, monitor, err);
    return;
  }
  if (code == ConversionOptions::CustomExcel2007) {
    doc.ConvertToMSExcel2007(path, monitor, err);
    return;
  }

  // ExcelAuto and Excel2007 reach the same two operations as the custom codes above; this call is
  // what sets them apart.
  doc.ApplyConversionSelection(err);
  if (options->HasFailed()) return;

  // Codes whose operation takes extra settings fetch them through RequestAs. When the request is
  // of another class, the operation is not called and the inconsistency stays in the record.
  switch (code) {
    case ConversionOptions::AutoCADDWG:
    case ConversionOptions::AutoCADDXF:
      if (const auto* acad = RequestAs<AutoCADConversionOptions>(*options, __LINE__))
        doc.ConvertToACAD(path, code, acad->colorPalette, acad->units, acad->polylineWidth, acad->insertionX,
                          acad->insertionY, acad->mergeSegments, acad->scale, monitor, err);
      break;
    case ConversionOptions::Calc:
      doc.ConvertToOOoCalc(path, monitor, err);
      break;
    case ConversionOptions::CSV:
      doc.ConvertToCSV(path, monitor, err);
      break;
    case ConversionOptions::ExcelAuto:
      doc.ConvertToMSExcelAuto(path, monitor, err);
      break;
    case ConversionOptions::Excel2007:
      doc.ConvertToMSExcel2007(path, monitor, err);
      break;
    case ConversionOptions::Html:
      doc.ConvertToHTML(path, monitor, err);
      break;
    case ConversionOptions::BMP:
      if (const auto* image = RequestAs<ImagesConversionOptions>(*options, __LINE__))
        doc.ConvertToBMP(path, monitor, image->blackAndWhite, image->createGallery, image->resolution,
                         image->height, image->width, err);
      break;
    case ConversionOptions::JPEG:
      if (const auto* image = RequestAs<JPEGConversionOptions>(*options, __LINE__))
        doc.ConvertToJPEG(path, monitor, image->blackAndWhite, image->createGallery, image->resolution,
                          image->height, image->width, image->quality, err);
      break;
    case ConversionOptions::GIF:
      if (const auto* image = RequestAs<GIFConversionOptions>(*options, __LINE__))
        doc.ConvertToGIF(path, monitor, image->multipage, image->blackAndWhite, image->createGallery,
                         image->resolution, image->height, image->width, image->animationDelay, err);
      break;
    case ConversionOptions::TIFF:
      if (const auto* image = RequestAs<TIFFConversionOptions>(*options, __LINE__))
        doc.ConvertToTIFF(path, monitor, image->multipage, image->blackAndWhite, image->createGallery,
                          image->resolution, image->height, image->width, err);
      break;
    case ConversionOptions::PNG:
      if (const auto* image = RequestAs<ImagesConversionOptions>(*options, __LINE__))
        doc.ConvertToPNG(path, monitor, image->blackAndWhite, image->createGallery, image->resolution,
                         image->height, image->width, err);
      break;
    case ConversionOptions::Impress:
      doc.ConvertToOOoImpress(path, monitor, err);
      break;
    case ConversionOptions::PowerPointAuto:
      doc.ConvertToMSPowerPointAuto(path, monitor, err);
      break;
    case ConversionOptions::PowerPoint2007:
      doc.ConvertToMSPowerPoint2007(path, monitor, err);
      break;
    case ConversionOptions::Publisher:
      if (const auto* publisher = RequestAs<PublisherConversionOptions>(*options, __LINE__))
        doc.ConvertToMSPublisherAuto(path, monitor, publisher->frameMode, err);
      break;
    case ConversionOptions::Text:
      doc.ConvertToText(path, monitor, err);
      break;
    case ConversionOptions::TextToClipboard:
      doc.ConvertToTextBuffer(path, monitor, err);
      break;
    case ConversionOptions::WordAuto:
      if (const auto* word = RequestAs<WordConversionOptions>(*options, __LINE__))
        doc.ConvertToMSWordAuto(path, monitor, word->layoutMode, err);
      break;
    case ConversionOptions::Word2007:
      if (const auto* word = RequestAs<WordConversionOptions>(*options, __LINE__))
        doc.ConvertToMSWord2007(path, monitor, word->layoutMode, err);
      break;
    case ConversionOptions::WordRTF:
      if (const auto* word = RequestAs<WordConversionOptions>(*options, __LINE__))
        doc.ConvertToMSWordRTF(path, monitor, word->layoutMode, err);
      break;
    case ConversionOptions::Writer:
      doc.ConvertToOOoWriter(path, monitor, err);
      break;
    default:
      // A code outside the table converts nothing; the selection has been applied all the same.
      break;
  }
}

AsyncDocumentConverter::AsyncDocumentConverter(DocumentConverter* dispatcher)
    : QThread(dispatcher), dispatcher_(dispatcher), monitor_(new ProgressMonitor(1, this)) {
  // The monitor and this object belong to the thread that made them. What the monitor emits from
  // the worker is therefore queued to that thread and passed on from there.
  connect(monitor_, &ProgressMonitor::Started, this, &AsyncDocumentConverter::ConversionStarted);
  connect(monitor_, &ProgressMonitor::Progress, this, &AsyncDocumentConverter::Progress);
  connect(monitor_, &ProgressMonitor::MessageChanged, this, &AsyncDocumentConverter::MessageChanged);
  // Not QThread's own finished signal, which differs only in the case of its first letter: this
  // one passes on the monitor's.
  connect(monitor_, &ProgressMonitor::Finished, this, &AsyncDocumentConverter::Finished);
}

AsyncDocumentConverter::~AsyncDocumentConverter() {
  // Destroying a running QThread ends the process; the engine stops at its next poll.
  if (isRunning()) {
    // The monitor is a child object, deleted by the QObject base after this body, so the worker
    // can go on using it until the wait returns.
    monitor_->Cancel();
    wait();
  }
}

BasicConversionDocument* AsyncDocumentConverter::GetDocument() const {
  return dispatcher_ ? dispatcher_->GetDocument() : nullptr;
}

void AsyncDocumentConverter::Start(ConversionOptions* options) {
  if (!options) return;
  // A run ends by returning from run() just after its result signal; a receiver that starts the
  // next request at once may find that last step still under way, and QThread::start would then
  // do nothing.
  wait();
  // Set only after the wait, when no run is reading the pointer. The reset has to wait as well, or
  // it could clear a cancel meant for the previous run.
  request_ = options;
  monitor_->Reset();
  start(QThread::InheritPriority);
}

// Does not wait for the run to end. A cancel made between two runs has no effect on the next one,
// as Start resets the monitor.
void AsyncDocumentConverter::Cancel() {
  if (monitor_) monitor_->Cancel();
}

void AsyncDocumentConverter::run() {
  ConversionOptions* request = request_;
  dispatcher_->Convert(request, monitor_);
  // The engine ends a cancelled conversion with its "aborted" error, which the document records:
  // the cancel flag is asked first so that such a run counts as cancelled.
  if (monitor_->IsCancelled()) {
    emit ConversionCancelled(request);
  } else if (request->HasFailed()) {
    // Logged before the signal: the receiver may delete the request, so nothing here touches it
    // after the emit.
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::AsyncDocumentConverter::run")) << request->error;
    emit ConversionError(request);
  } else {
    emit ConversionFinished(request);
  }
}

}  // namespace Velmora::Kax
