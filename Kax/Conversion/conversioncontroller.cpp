#include "Kax/Conversion/conversioncontroller.h"

#include <QPointer>
#include <atomic>
#include <functional>
#include <string>

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Widgets/kaxmessagebox.h"
#include "Kax/actionmanager.h"
#include "Kax/conversions.h"
#include "Kax/error.h"
#include "Kax/errortexts.h"
#include "Kax/maintabwidget.h"
#include "Kax/messageslogger.h"
#include "engine/base/error.h"
#include "engine/document/document.h"

namespace Velmora::Kax {

namespace {

constexpr const char* kExtensionName = "Velmora::Kax::ConversionController::GetFileFormatExtension";

// Set once an automation query has said that Office is not installed; never cleared in a run.
std::atomic<bool> officeMissing{false};
// The tab widget of the process's controller, the parent of the "Office missing" message.
QPointer<QWidget> officeMessageParent;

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

const FormatRow* FindFormat(int format) {
  if (format < 0 || format >= static_cast<int>(std::size(kFormats))) return nullptr;
  return &kFormats[format];
}

// An automation query of the engine, with the package format's extension as the answer when
// it fails.
QString AskAutomationExtension(const std::function<std::u16string()>& query, const char* packageExtension,
                               const char* foreignLogText) {
  const QString fallback = QString::fromLatin1(packageExtension);
  if (officeMissing.load()) return fallback;
  try {
    return QStringFromWString(query());
  } catch (const Tolk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kExtensionName)) << error;
    if (error.GetCode() == Tolk::ERR_MS_OFFICE_MISSING) {
      officeMissing.store(true);
      KaxInfoMessageDialog::ShowInfo(ConversionController::tr("Missing MS Office installation on this PC"),
                                     officeMessageParent.data());
    } else {
      KaxErrorMessageDialog::ShowError(error, nullptr);
    }
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kExtensionName)) << foreignLogText;
    KaxErrorMessageDialog::ShowError(Error(ERR_UNKNOWN, kExtensionName, __LINE__), nullptr);
  }
  return fallback;
}

}  // namespace

ConversionController::ConversionController(MainTabWidget* tabWidget, ModeManager* modeManager,
                                           QObject* parent)
    : QObject(parent), tabWidget_(tabWidget), modeManager_(modeManager) {
  officeMessageParent = tabWidget;
  for (int id : {71, 72, 73, 76})
    connect(ActionManager::Instance()->GetAction(id), &QAction::triggered, this,
            &ConversionController::OnConversionRequested);
}

void ConversionController::OnConversionRequested() {
  KaxMessageBox::ShowInformation(tabWidget_ ? tabWidget_->window() : nullptr,
                                 tr("Converting from the main window is not available in this version."));
}

QString ConversionController::GetFileFormatName(int format) {
  const FormatRow* row = FindFormat(format);
  if (!row || !*row->name) return {};
  return tr(row->name);
}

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

void ConversionController::ClearOfficeMissingForTesting() { officeMissing.store(false); }

}  // namespace Velmora::Kax
