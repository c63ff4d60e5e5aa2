#pragma once
// The frameless progress panel of a running batch: the current file's bar (0 to 1000 per file,
// the preparatory phases first and the conversion filling the rest) and the batch bar (one
// step per converted file), with "Cancel" and a close button that both ask to stop.
#include <QDialog>
#include <QString>
#include <QTimer>

class QLabel;
class QPushButton;

namespace Velmora::Kax {

class PixmapButton;
class ProgressBar;
class ProgressBarLabel;

class BatchProgressDialog : public QDialog {
  Q_OBJECT

 public:
  explicit BatchProgressDialog(QWidget* parent = nullptr);

  // Before a batch of `fileCount` files: the document bar at 0, the batch bar and its label
  // over 0..fileCount at 0.
  void Prepare(int fileCount);

  int GetDocumentValue() const;
  int GetBatchValue() const;
  int GetBatchMaximum() const;
  QString GetMessageText() const;
  QString GetTitleText() const;

 public slots:
  void OnDocumentConversionStarted(int minimum, int maximum, int value, QString message, int operationKind,
                                   int messageId);
  void OnDocumentConversionFinished();
  void SetDocumentProgress(int value);
  // The label keeps "Converting": a file's own messages are not shown.
  void SetMessage(QString message);
  void OnTextDotsTimer();

 signals:
  void Cancelled();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ProgressBar* batchBar_;
  ProgressBar* documentBar_;
  ProgressBarLabel* documentPercentLabel_;
  ProgressBarLabel* batchPercentLabel_;
  QPushButton* cancelButton_;
  PixmapButton* closeButton_;
  QLabel* messageLabel_;
  QLabel* titleLabel_;
  float base_ = 0;
  float scale_ = 1;
  int messageId_ = 0;
  QTimer dotTimer_;
  QString message_;
  int dotCount_ = 0;
};

}  // namespace Velmora::Kax
