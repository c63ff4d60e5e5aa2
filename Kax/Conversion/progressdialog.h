#pragma once
// The progress panel of a long job (opening, converting, searching, printing), shown on a
// document view's overlay: a message whose trailing dots animate, a thin bar with a percentage
// label, a Cancel button and a close button. Either button cancels: the message becomes
// "Cancelling...", both buttons are disabled and CancelClicked() is emitted once.
#include <QString>
#include <QTimer>
#include <QWidget>

#include "Kax/Conversion/progressbar.h"
#include "Kax/Widgets/progressbarlabel.h"

class QLabel;
class QPushButton;

namespace Velmora::Kax {

class PixmapButton;

class ProgressDialog : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDotIntervalMs = 250;

  // Printing makes it with the kind 1, the search with 0; nothing depends on it.
  ProgressDialog(int kind, QWidget* parent = nullptr, Qt::WindowFlags flags = {});

  int GetKind() const { return kind_; }
  int GetValue() const;
  // The text the message label shows.
  QString GetMessage() const;
  ProgressBar* GetProgressBar() const { return bar_; }
  QPushButton* GetCancelButton() const { return cancelButton_; }
  PixmapButton* GetCloseButton() const { return closeButton_; }
  ProgressBarLabel* GetPercentLabel() const { return percentLabel_; }
  QTimer* GetDotTimer() { return &dotTimer_; }

 public slots:
  // The bar's range and value, and the message.
  void Initialize(int minimum, int maximum, int value, QString message);
  void SetProgress(int value);
  // Cancel can no longer be pressed; the bar shows its maximum.
  void SetFinished();
  // Shown at once; the dots after it then animate.
  void SetMessage(QString message);
  void OnCancelButtonClicked();
  void OnTextDotTimer();
  // Closes the panel; the overlay it is shown on lets it go.
  void accept();

 signals:
  void CancelClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* messageLabel_;
  ProgressBar* bar_;
  QPushButton* cancelButton_;
  PixmapButton* closeButton_;
  ProgressBarLabel* percentLabel_;
  int kind_;
  QTimer dotTimer_;
  QString message_;  // without its trailing dots
  int dotCount_ = 0;
};

}  // namespace Velmora::Kax
