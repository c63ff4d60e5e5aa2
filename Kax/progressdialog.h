#pragma once
// The progress panel shown on a document view's overlay while a job runs on it: a message, a
// bar and a cancel button. Printing makes it with the kind 1, the search with 0.
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Velmora::Kax {

class ProgressDialog : public QWidget {
  Q_OBJECT

 public:
  ProgressDialog(int kind, QWidget* parent = nullptr);

  int GetKind() const { return kind_; }
  int GetValue() const;
  QString GetMessage() const;
  QPushButton* GetCancelButton() const { return cancelButton_; }

 public slots:
  // The bar's range and value, and the message.
  void Initialize(int start, int end, int value, QString message);
  void SetProgress(int value);
  void SetMessage(QString message);
  // Closes the panel; the overlay it is shown on lets it go.
  void accept();

 signals:
  void CancelRequested();

 private:
  int kind_;
  QLabel* message_;
  QProgressBar* bar_;
  QPushButton* cancelButton_;
};

}  // namespace Velmora::Kax
