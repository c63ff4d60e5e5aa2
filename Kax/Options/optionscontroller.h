#pragma once
// Shows the options dialog on a working copy of the process-wide engine options and carries
// out its five buttons: OK applies the controls for the run, Cancel drops them, Restore
// Standard refills the dialog from the standard set and the shipped settings, Set as Default
// applies them and writes them as the user's default, Save To File... writes them to a file
// the user names. OptionsChanged follows every change of the process-wide options.
#include <QObject>
#include <QPointer>

#include "engine/base/options.h"

namespace Velmora::Kax {

class Error;
class ErrorHandler;
class OptionsDialog;

class OptionsController : public QObject {
  Q_OBJECT

 public:
  explicit OptionsController(QObject* parent = nullptr);
  ~OptionsController() override;

  // Null until the dialog was first shown.
  OptionsDialog* GetDialog() const;
  const Tolk::Options& GetWorkingOptions() const { return working_; }

 public slots:
  void ShowOptionsDialog();
  void OkButtonClicked();
  void CancelButtonClicked();
  void RestoreStandardButtonClicked();
  void SetAsDefaultButtonClicked();
  void SaveButtonClicked();
  void ErrorThrown(const Kax::Error& error);

 signals:
  void OptionsChanged();

 private:
  // The dialog belongs to the window that was active when it was first shown.
  QPointer<OptionsDialog> dialog_;
  Tolk::Options working_;
  bool buttonsConnected_ = false;
  ErrorHandler* errorHandler_;
};

}  // namespace Velmora::Kax
