#pragma once
// The custom spreadsheet editor of one document view: the current tool and the commands the
// registry's actions reach while the view is current. The editor's work behind the commands
// is not here yet: each command is only noted in the call log, in the order of the calls.
#include <QObject>
#include <QStringList>

#include "Kax/Wrappers/cectypes.h"

namespace Velmora::Kax {

class MainDocView;
struct ConversionOptions;

class CECDocController : public QObject {
  Q_OBJECT

 public:
  explicit CECDocController(MainDocView* view);

  // Puts the arrow cursor back on the view's pages.
  void RestoreDefaultCursor();
  CEC::Tool GetTool() const { return tool_; }
  // The names of the commands called so far, oldest first.
  const QStringList& GetCallLog() const { return calls_; }

  // Takes over the request of a custom spreadsheet conversion (code 7) and switches the
  // document into the custom spreadsheet mode. Until the editor exists the request's code is
  // noted in the call log and the request deleted.
  void ActivateCustomExcelConversion(ConversionOptions* options);

 public slots:
  void SetTool(Velmora::Kax::CEC::Tool tool);
  void ConvertToExcel();
  void RecalculateVerticalLines();
  void DeactivateCustomExcelConversion();
  void ShowHorizontalLines();
  void OnHideHorizontalLines();
  void EnableCustomHorizontaLines();
  void OnDisableCustomHorizontalLines();
  void UpdateTablePreview();
  void SetPreviewDockSettingShown();
  void SetPreviewDockSettingHidden();

 private:
  MainDocView* view_;
  CEC::Tool tool_ = CEC::NoTool;
  QStringList calls_;
};

}  // namespace Velmora::Kax
