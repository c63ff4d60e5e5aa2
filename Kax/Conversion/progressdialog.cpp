/*
 * Builds the panel and then drives it from two sides: callers set values and messages, and a
 * repeating timer animates the dots. A new value goes to the bar, whose valueChanged signal
 * carries it on to the percentage label. A message is kept without its trailing dots, and each
 * tick rebuilds the shown text from that copy. Cancelling only changes the panel and emits a
 * signal, so ending the job is up to whoever is connected.
 */
#include "Kax/Conversion/progressdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "Kax/Conversion/progressbar.h"
#include "Kax/Widgets/pixmapbutton.h"
#include "Kax/filesystem.h"

namespace Velmora::Kax {

namespace {

constexpr int kMostDots = 5;

// "Opening..." becomes "Opening"; a text of nothing but dots becomes empty.
QString WithoutTrailingDots(QString message) {
  while (message.endsWith(QLatin1Char('.'))) message.chop(1);
  return message;
}

}  // namespace

ProgressDialog::ProgressDialog(int kind, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags),
      messageLabel_(new QLabel(this)),
      bar_(new ProgressBar(this)),
      cancelButton_(new QPushButton(tr("Cancel"), this)),
      closeButton_(new PixmapButton(GetResDirPath(false) + QStringLiteral("/Images/MainTabWidget/close.png"),
                                    nullptr, this)),
      percentLabel_(new ProgressBarLabel(this)),
      kind_(kind) {
  setObjectName(QStringLiteral("ProgressDialog"));
  dotTimer_.setInterval(kDotIntervalMs);
  dotTimer_.setSingleShot(false);

  cancelButton_->setFixedSize(60, 26);
  cancelButton_->setObjectName(QStringLiteral("ProgressDialog_m_cancel"));
  closeButton_->setObjectName(QStringLiteral("ProgressDialog_m_close"));
  messageLabel_->setObjectName(QStringLiteral("ProgressDialog_m_messageLabel"));
  messageLabel_->setStyleSheet(QStringLiteral("QLabel {color: white}"));
  percentLabel_->setObjectName(QStringLiteral("ProgressDialog_m_progressLabel"));
  percentLabel_->setMinimumWidth(35);
  bar_->setFixedSize(300, 10);
  bar_->setAlignment(Qt::AlignCenter);
  bar_->setStyleSheet(
      QStringLiteral("QProgressBar {border: 1px solid gray}QProgressBar {color: black}"
                     "QProgressBar::chunk {background-color: rgb(0, 164, 212)}"));
  // Layouts then place these by their full widget rectangle rather than the adjusted one some
  // styles report, so the spacings below hold as written.
  for (QWidget* widget : {static_cast<QWidget*>(cancelButton_), static_cast<QWidget*>(closeButton_),
                          static_cast<QWidget*>(messageLabel_), static_cast<QWidget*>(percentLabel_),
                          static_cast<QWidget*>(bar_)})
    widget->setAttribute(Qt::WA_LayoutUsesWidgetRect);

  auto* column = new QVBoxLayout;
  column->setAlignment(Qt::AlignTop);
  column->setSpacing(0);
  column->setContentsMargins(0, 0, 0, 0);
  column->addSpacing(2);
  column->addStretch();
  column->addWidget(bar_);
  column->addSpacing(5);
  column->addWidget(messageLabel_);

  auto* closeRow = new QHBoxLayout;
  closeRow->addStretch();
  closeRow->addWidget(closeButton_);

  auto* mainRow = new QHBoxLayout;
  mainRow->addSpacing(15);
  mainRow->addWidget(cancelButton_);
  mainRow->addSpacing(30);
  mainRow->addLayout(column);
  mainRow->addSpacing(15);
  mainRow->addWidget(percentLabel_);
  mainRow->addSpacing(35);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->setSpacing(0);
  // Both rows were made without a parent; adding them here hands their ownership to the panel's
  // layout.
  layout->addLayout(closeRow);
  layout->addLayout(mainRow);
  layout->addSpacing(5);

  connect(bar_, &QProgressBar::valueChanged, percentLabel_, &ProgressBarLabel::SetValue);
  connect(cancelButton_, &QPushButton::clicked, this, &ProgressDialog::OnCancelButtonClicked);
  connect(closeButton_, &QPushButton::clicked, this, &ProgressDialog::OnCancelButtonClicked);
  connect(&dotTimer_, &QTimer::timeout, this, &ProgressDialog::OnTextDotTimer);
  dotTimer_.start();
}

int ProgressDialog::GetValue() const { return bar_->value(); }

QString ProgressDialog::GetMessage() const { return messageLabel_->text(); }

void ProgressDialog::Initialize(int minimum, int maximum, int value, QString message) {
  // The range must come first: QProgressBar ignores a value outside its range, so with 0 to 10
  // still set a start value of 40 would be dropped.
  bar_->setRange(minimum, maximum);
  bar_->setValue(value);
  SetMessage(message);
  // The bar emits nothing when it already holds the value, so the label gets its range and value
  // directly as well.
  percentLabel_->SetRange(minimum, maximum);
  percentLabel_->SetInitialValue(value);
}

void ProgressDialog::SetProgress(int value) { bar_->setValue(value); }

void ProgressDialog::SetFinished() {
  cancelButton_->setEnabled(false);
  bar_->setValue(bar_->maximum());
}

// The text stays as given until the next tick replaces it with the stripped copy plus the running
// dot count. That count is not restarted here, so the dots may jump at that tick.
void ProgressDialog::SetMessage(QString message) {
  messageLabel_->setText(message);
  message_ = WithoutTrailingDots(std::move(message));
}

void ProgressDialog::OnCancelButtonClicked() {
  // Both buttons are disabled below, so this runs once.
  SetMessage(tr("Cancelling..."));
  cancelButton_->setEnabled(false);
  closeButton_->setEnabled(false);
  // Emitted last, so a directly connected slot already finds the message changed and both buttons
  // disabled.
  emit CancelClicked();
}

void ProgressDialog::OnTextDotTimer() {
  ++dotCount_;
  // After five dots the count reaches 6 and wraps to 0, so a full cycle takes six ticks, 1.5
  // seconds at 250 ms.
  if (dotCount_ < 0 || dotCount_ > kMostDots) dotCount_ = 0;
  messageLabel_->setText(message_ + QString(dotCount_, QLatin1Char('.')));
}

void ProgressDialog::accept() {
  hide();
  // Deletion waits for the event loop, so the panel still exists while the current handler
  // returns.
  deleteLater();
}

void ProgressDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(rect(), 5, 5);
  painter.fillPath(path, QColor(178, 178, 178, 200));
}

}  // namespace Velmora::Kax
