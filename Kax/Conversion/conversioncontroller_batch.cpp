// The batch conversion of the conversion controller: the request of each file, the start of
// the batch worker with its progress panel, and the report at its end.
#include <QFileInfo>
#include <QHash>
#include <memory>

#include "Kax/Conversion/batchdialog.h"
#include "Kax/Conversion/batchprogressdialog.h"
#include "Kax/Conversion/conversioncontroller.h"
#include "Kax/Conversion/conversionoptions.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Options/tolkoptions.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/Widgets/kaxmessagebox.h"
#include "Kax/Widgets/maintabwidget.h"
#include "Kax/error.h"
#include "Kax/errortexts.h"

namespace Velmora::Kax {

namespace {

constexpr const char* kCreateOptionsName = "Velmora::Kax::ConversionController::CreateOptions";
constexpr const char* kBatchConvertName = "Velmora::Kax::ConversionController::BatchConvert";

// The caller owns the returned object. Setting 2 takes `mode2007`, while 1 and 0 share
// `modeOther`, because the same layout has different numbers in the two groups; any other setting
// gives null.
WordConversionOptions* BatchWordRequest(int wordFormat, int mode2007, int modeOther) {
  WordConversionOptions* options = nullptr;
  switch (wordFormat) {
    case 2:
      options = new Word2007ConversionOptions;
      options->layoutMode = mode2007;
      return options;
    case 1:
      options = new WordRTFConversionOptions;
      break;
    case 0:
      options = new WordAutoConversionOptions;
      break;
    default:
      return nullptr;
  }
  options->layoutMode = modeOther;
  return options;
}

}  // namespace

// Picks the request class from the conversion type and, for the spreadsheet, Word and presentation
// types, from the current format settings too. The settings are read on each call, and the caller
// owns the result.
ConversionOptions* ConversionController::CreateOptions(const QString& sourcePath, const QString& outputFolder,
                                                       int conversionType) {
  const OptionsFrontend& settings = OptionsFrontend::Instance();
  const int wordFormat = settings.GetConversionMSWordFormat();
  std::unique_ptr<ConversionOptions> options;
  switch (conversionType) {
    case 0:
      if (settings.GetConversionMSExcelFormat() != 0)
        options = std::make_unique<Excel2007ConversionOptions>();
      else
        options = std::make_unique<ExcelAutoConversionOptions>();
      break;
    case 1:
      // With Word setting 2 this type gets layoutMode 0, with setting 1 or 0 it gets layoutMode 1.
      // The next type is one higher in both groups: 1 and 2.
      options.reset(BatchWordRequest(wordFormat, 0, 1));
      break;
    case 2:
      options.reset(BatchWordRequest(wordFormat, 1, 2));
      break;
    case 3:
      // Word 2007 has no simple layout of its own.
      if (wordFormat == 2) {
        KaxErrorMessageDialog::ShowError(Error(ERR_INCONSISTENCY, kCreateOptionsName, __LINE__), tabWidget_);
        return nullptr;
      }
      // Setting 2 has already returned above, so only the last argument counts here: layoutMode 0
      // for settings 1 and 0.
      options.reset(BatchWordRequest(wordFormat, 0, 0));
      break;
    case 4:
    case 5:
    case 6: {
      auto publisher = std::make_unique<PublisherConversionOptions>();
      // The three types are consecutive, so 4, 5 and 6 become frame modes 0, 1 and 2. Renumbering
      // them breaks this subtraction.
      publisher->frameMode = conversionType - 4;
      options = std::move(publisher);
      break;
    }
    case 7:
      if (settings.GetConversionMSPowerPointFormat() != 0)
        options = std::make_unique<PowerPoint2007ConversionOptions>();
      else
        options = std::make_unique<PowerPointAutoConversionOptions>();
      break;
    case 8:
      options = std::make_unique<WriterConversionOptions>();
      break;
    case 9:
      options = std::make_unique<CalcConversionOptions>();
      break;
    case 10:
      options = std::make_unique<ImpressConversionOptions>();
      break;
    case 11:
      options = std::make_unique<TextConversionOptions>();
      break;
    default:
      return nullptr;
  }
  // Reached with null when a Word type meets a format setting other than 0, 1 or 2.
  if (!options) return nullptr;
  // Only the last suffix of the source is dropped: "report.v2.pdf" keeps "report.v2" as its base.
  // The source's folder plays no part, so files of the same name from different folders get the
  // same output path.
  options->outputPath = outputFolder + QLatin1Char('/') + QFileInfo(sourcePath).completeBaseName() +
                        QLatin1Char('.') + GetFileFormatExtension(options->targetFormat);
  return options.release();
}

void ConversionController::BatchConvert() {
  // A running batch still needs `batchLeftOut_` for its report, so nothing may be cleared or
  // started until its thread has ended.
  if (batchConverter_->isRunning()) return;
  BatchDialog dialog(tabWidget_);
  if (dialog.exec() != QDialog::Accepted) return;

  batchLeftOut_.clear();
  QList<BatchConverter::Item> items;
  // Output path -> the file that writes it: a second file with the same output is left out
  // rather than replacing the first one's.
  QHash<QString, QString> outputs;
  for (const QString& path : dialog.GetFileList()) {
    std::unique_ptr<ConversionOptions> options(CreateOptions(path, dialog.GetOutputFolder(), dialog.GetConversionType()));
    if (!options) {
      batchLeftOut_.append({path, Error(ERR_WRONG_PARAM, kBatchConvertName, __LINE__, 0,
                                        "no conversion to the chosen format is available")});
      continue;
    }
    // The absolute path is the key, so that two requests are compared by the file they write,
    // whatever form the chosen folder has.
    const QString output = QFileInfo(options->outputPath).absoluteFilePath();
    if (const auto it = outputs.constFind(output); it != outputs.constEnd()) {
      batchLeftOut_.append({path, Error(ERR_OBJECT_ALREADY_EXISTS, kBatchConvertName, __LINE__, 0,
                                        ("would replace the output of " + it.value()).toStdString())});
      continue;
    }
    // Only accepted files claim an output; with three sources of one output, the second and third
    // are both reported against the first.
    outputs.insert(output, path);
    // The request leaves its unique_ptr here, and the item carries it as a raw pointer.
    items.append({path, options.release()});
  }

  // The count excludes the files left out. The panel is prepared before the worker starts, and
  // exec() comes last because it blocks until the panel closes.
  batchProgressDialog_->Prepare(static_cast<int>(items.size()));
  batchConverter_->Start(items, TolkOptions::GetCopy());
  batchProgressDialog_->exec();
}

// Waits for the thread to end before reading its results, then joins the files left out beforehand
// with those that failed in the run, in that order.
void ConversionController::OnBatchFinished() {
  batchConverter_->wait();
  const QList<BatchConverter::Failure> failures = batchLeftOut_ + batchConverter_->GetFailures();
  // Already copied into `failures`; emptied so that these files are not reported a second time.
  batchLeftOut_.clear();
  if (failures.isEmpty() && batchConverter_->GetTolkErrors().isEmpty() && batchConverter_->GetMoskErrors().isEmpty() &&
      batchConverter_->GetFennErrors().isEmpty())
    return;
  QStringList lines;
  for (const BatchConverter::Failure& failure : failures)
    lines << failure.path + QStringLiteral(": ") + ErrorToText(failure.error, true);
  KaxMessageBox::Show(QMessageBox::Critical, KaxMessageBox::ErrorTitle(),
                      tr("There were some problems during the batch conversion"), QMessageBox::Ok, QMessageBox::Ok,
                      lines.join(QLatin1Char('\n')), tabWidget_);
}

}  // namespace Velmora::Kax
