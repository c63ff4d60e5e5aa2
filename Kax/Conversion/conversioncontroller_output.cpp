// The output-path step of the conversion controller: the save dialog filtered to the target,
// the names of the files a conversion writes and the question before any of them is replaced.
// The old files are left alone here: the conversion replaces them only once it has succeeded.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "Kax/Conversion/conversioncontroller.h"
#include "Kax/Conversion/conversioncontrollerkit.h"
#include "Kax/Conversion/conversionoptions.h"
#include "Kax/Options/filechoosers.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Widgets/kaxmessagebox.h"
#include "Kax/Widgets/kaxquestionmessagedialog.h"
#include "Kax/Widgets/maintabwidget.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/Wrappers/ireadonlydoc.h"

namespace Velmora::Kax {

namespace {

// The longest path the Office automation of spreadsheets takes.
constexpr int kMaxExcelAutoPathLength = 218;
// How many existing files the replace question names before "...".
constexpr int kListedExistingFiles = 10;

bool IsPictureCode(int code) {
  return code == ConversionOptions::BMP || code == ConversionOptions::JPEG || code == ConversionOptions::PNG ||
         code == ConversionOptions::GIF || code == ConversionOptions::TIFF;
}

bool IsDrawingCode(int code) { return code == ConversionOptions::AutoCADDWG || code == ConversionOptions::AutoCADDXF; }

QString ReplaceQuestion(const QStringList& existing) {
  if (existing.size() == 1)
    return QFileInfo(existing.first()).fileName() + ConversionController::tr(" already exists.") + QLatin1Char('\n') +
           ConversionController::tr("Do you want to replace it?");
  QString text = ConversionController::tr("Folowing files already exists. Do you want to replace them?") +
                 QLatin1Char('\n');
  for (int i = 0; i < existing.size() && i < kListedExistingFiles; ++i)
    text += QFileInfo(existing[i]).fileName() + QLatin1Char('\n');
  if (existing.size() > kListedExistingFiles) text += QStringLiteral("...");
  return text;
}

}  // namespace

QString ConversionController::PadPageNumber(unsigned number, unsigned reference) {
  if (number == 0 || reference == 0) return {};
  return QString::number(number).rightJustified(QString::number(reference).size(), QLatin1Char('0'));
}

QString ConversionController::WithExtension(const QString& path, const QString& extension) {
  const QFileInfo info(path);
  if (info.suffix().compare(extension, Qt::CaseInsensitive) == 0) return path;
  return info.absoluteFilePath() + QLatin1Char('.') + extension;
}

bool ConversionController::WritesPerPageFiles(int code, int pageCount, bool multipage) {
  if (IsPictureCode(code))
    return !((code == ConversionOptions::GIF || code == ConversionOptions::TIFF) && multipage);
  return IsDrawingCode(code) && pageCount > 1;
}

QStringList ConversionController::OutputFiles(int code, const QString& path, int pageCount,
                                              const QList<int>& selectedPages, bool multipage, bool gallery) {
  if (!WritesPerPageFiles(code, pageCount, multipage)) return {path};
  // The writers name their files from the folder and the complete base name of the path, with
  // the target's extension.
  const QFileInfo info(path);
  const QDir folder = info.absoluteDir();
  const QString base = info.completeBaseName();
  const QString suffix = QLatin1Char('.') + info.suffix();
  QStringList files;
  for (int page : selectedPages) {
    const QString number = IsDrawingCode(code) ? QString::number(page)
                                               : PadPageNumber(static_cast<unsigned>(page),
                                                               static_cast<unsigned>(pageCount));
    files << folder.filePath(base + QLatin1Char('_') + number + suffix);
  }
  if (gallery && IsPictureCode(code)) files << folder.filePath(base + QStringLiteral(".htm"));
  return files;
}

QList<int> ConversionController::GetSelectedPages() const {
  QList<int> pages;
  MainDocView* view = tabWidget_ ? tabWidget_->GetCurrentDocView() : nullptr;
  IReadOnlyDoc* document = view ? view->GetReadOnlyDocument() : nullptr;
  if (!document) return pages;
  const int count = document->GetPageCount();
  for (int number = 1; number <= count; ++number) {
    auto* page = dynamic_cast<BasicConversionPage*>(document->GetPage(static_cast<quint32>(number)));
    if (!page) continue;
    const QList<QRectF>* areas = page->GetConversionAreas();
    if (page->IsWholePageSelected() || (areas && !areas->isEmpty())) pages << number;
  }
  return pages;
}

bool ConversionController::AskOutputPath(ConversionOptions* options) {
  const int code = options->targetFormat;
  const QString extension = GetFileFormatExtension(code);
  const QString filter = GetFileFormatName(code) + QStringLiteral(" (*.") + extension + QLatin1Char(')');
  const QString defaultName = QFileInfo(GetCurrentDocumentPath()).completeBaseName() + QLatin1Char('.') + extension;
  MainDocView* view = tabWidget_ ? tabWidget_->GetCurrentDocView() : nullptr;
  const int pageCount = view ? view->GetReadOnlyDocument()->GetPageCount() : 0;
  const bool multipage = IsMultipage(*options);
  const auto* images = dynamic_cast<const ImagesConversionOptions*>(options);
  const bool gallery = images && images->createGallery;
  const bool perPage = WritesPerPageFiles(code, pageCount, multipage);

  options->outputPath.clear();
  for (;;) {
    const QString chosen =
        ChooseSaveFile(tabWidget_, defaultName, filter, nullptr,
                       QCoreApplication::translate("QObject", "Save As"), QString(), perPage);
    options->outputPath = chosen;
    if (chosen.isEmpty()) return false;
    if (code == ConversionOptions::ExcelAuto &&
        (chosen.contains(QLatin1Char('[')) || chosen.contains(QLatin1Char(']')) ||
         chosen.size() > kMaxExcelAutoPathLength)) {
      KaxInfoMessageDialog::ShowInfo(
          tr("The file name cannot contain any of the following characters: [ or ]\n"
             "The file/path name cannot contain more than 218 characters"),
          nullptr);
      options->outputPath.clear();
      continue;
    }
    // The file names are those the conversion writes: the path as the start step completes it.
    options->outputPath = WithExtension(chosen, extension);
    const QStringList files = OutputFiles(code, options->outputPath, pageCount, GetSelectedPages(), multipage, gallery);
    // The save dialog asked about the chosen file only: a completed name or per-page names are
    // asked about here.
    if (perPage || options->outputPath != chosen) {
      QStringList existing;
      for (const QString& file : files)
        if (QFileInfo::exists(file)) existing << file;
      if (!existing.isEmpty() && KaxQuestionMessageDialog::Ask(ReplaceQuestion(existing),
                                                               KaxQuestionMessageDialog::ButtonsYesNo,
                                                               nullptr) != KaxQuestionMessageDialog::AnswerYes)
        continue;
    }
    // The files already there stay until the conversion has written their replacements in
    // full (the worker writes beside them and renames); only a folder in the way of one of
    // them is refused now, as nothing can be renamed over it.
    QString blocked;
    for (const QString& file : files) {
      if (QFileInfo(file).isDir()) {
        blocked = file;
        break;
      }
    }
    if (blocked.isEmpty()) return true;
    KAX_CONVERSION_LOG("AskOutputPath") << "Can't access file: " << blocked;
    KaxMessageBox::Critical(tr("Can't access file: ") + blocked, QMessageBox::Ok, QMessageBox::Ok, nullptr);
  }
}

}  // namespace Velmora::Kax
