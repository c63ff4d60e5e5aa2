#pragma once
// The progress of one opening, shown in its placeholder tab: a message, a bar and a Cancel
// button. It follows the opening as a listener of the dispatcher and uses only its progress.
#include <QString>
#include <QWidget>

#include "Kax/documentfactory.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace Velmora::Kax {

class ListeningProgressDialog : public QWidget, public AbstractDocumentFactoryListener {
  Q_OBJECT

 public:
  // `embedded` keeps it a widget inside its parent rather than a window of its own.
  explicit ListeningProgressDialog(bool embedded, QWidget* parent = nullptr);

  void SetFilePath(const QString& path) { filePath_ = path; }
  QString GetFilePath() const { return filePath_; }
  QProgressBar* GetProgressBar() const { return bar_; }
  QPushButton* GetCancelButton() const { return cancelButton_; }

  void OnDocumentOpenRequested(MainDocumentDispatcher*, DocumentFactory*) override {}
  void OnDocumentOpenCancelled(MainDocumentDispatcher*, DocumentFactory*) override {}
  void OnDocumentOpenFailed(MainDocumentDispatcher*, DocumentFactory*) override {}
  void OnDocumentSuccessfullyOpened(DocumentFactory*, IReadOnlyDoc*) override {}
  void OnFinished() override {}
  void OnMessageChanged(QString message) override;
  void OnProgress(int value) override;
  void OnStarted(int minimum, int maximum, int value, QString message) override;
  void OnUnsupportedDocumentFormat(MainDocumentDispatcher*, DocumentFactory*) override {}
  void OnWrongPasswordForDocOpen(MainDocumentDispatcher*, DocumentFactory*) override {}

 signals:
  void CancelClicked();

 private:
  QString filePath_;
  QLabel* message_;
  QProgressBar* bar_;
  QPushButton* cancelButton_;
};

}  // namespace Velmora::Kax
