#pragma once
// Shows an error record of the application or of one of the three libraries in its several-line
// text form, with a button that copies that text to the clipboard. Given a summary, the dialog
// shows the summary instead, and the record stays behind the button.
#include <QString>

#include "Kax/Widgets/kaxmessagedialog.h"

class QPushButton;

namespace Velmora::Mosk {
class Error;
}
namespace Velmora::Fenn {
class Error;
}
namespace Velmora::Tolk {
class Error;
}

namespace Velmora::Kax {

class Error;

class KaxErrorMessageDialog : public KaxMessageDialog {
  Q_OBJECT

 public:
  KaxErrorMessageDialog(const Error& error, QWidget* parent);
  KaxErrorMessageDialog(const Mosk::Error& error, QWidget* parent);
  KaxErrorMessageDialog(const Tolk::Error& error, QWidget* parent);
  KaxErrorMessageDialog(const Fenn::Error& error, QWidget* parent);
  ~KaxErrorMessageDialog() override;

  // Modal over `parent`; return when the user closed the dialog.
  static void ShowError(const Error& error, QWidget* parent);
  static void ShowError(const Mosk::Error& error, QWidget* parent);
  static void ShowError(const Tolk::Error& error, QWidget* parent);
  static void ShowError(const Fenn::Error& error, QWidget* parent);
  // The summary shown, the record (in its several-line form) copied.
  static void ShowError(const QString& summary, const QString& record, QWidget* parent);

  // The record, as copied to the clipboard.
  QString GetErrorText() const { return errorText_; }
  // What the dialog shows: the summary, else the record.
  QString GetShownText() const { return shownText_; }
  QPushButton* GetClipboardButton() const { return clipboardButton_; }

 public slots:
  void CopyErrorToClipboard();

 private:
  KaxErrorMessageDialog(QString shownText, QString errorText, QWidget* parent);

  QString errorText_;
  QString shownText_;
  QPushButton* clipboardButton_;
};

}  // namespace Velmora::Kax
