#pragma once
// The progress panel of one opening, shown in its placeholder tab. It follows the opening as a
// listener of the dispatcher and uses only its progress; the tab reads the file path back when
// the user cancels.
#include <QString>

#include "Kax/Conversion/progressdialog.h"
#include "Kax/documentfactory.h"

namespace Velmora::Kax {

class ListeningProgressDialog : public ProgressDialog, public AbstractDocumentFactoryListener {
  Q_OBJECT

 public:
  // `embedded` keeps it a widget inside its parent rather than a window of its own.
  explicit ListeningProgressDialog(bool embedded, QWidget* parent = nullptr);

  void SetFilePath(const QString& path) { filePath_ = path; }
  QString GetFilePath() const { return filePath_; }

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

 private:
  QString filePath_;
};

}  // namespace Velmora::Kax
