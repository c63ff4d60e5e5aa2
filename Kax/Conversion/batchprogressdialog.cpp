/*
 * Turns the signals of a running batch into two bars and an animated caption. For each file the
 * start slot chooses a scale and a base, the progress slot maps raw values through them, and the
 * finish slot either moves the base on or completes the file. A nonzero message id marks a
 * preparatory phase, which takes a fixed share of the document bar; id 0 marks the conversion
 * itself, which takes what is left. Prepare has to run before a batch, since it sets the range
 * that the batch bar counts through.
 */
#include "Kax/Conversion/batchprogressdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "Kax/Conversion/progressbar.h"
#include "Kax/Widgets/pixmapbutton.h"
#include "Kax/Widgets/progressbarlabel.h"
#include "Kax/filesystem.h"

namespace Velmora::Kax {

namespace {

// The document bar runs over this range whatever range a phase reports, so several phases can
// share one bar.
constexpr int kBatchDocumentRange = 1000;
// Each preparatory phase takes 100 of the 1000 steps, a tenth of the bar.
constexpr float kBatchPreparatoryShare = 100;
constexpr int kBatchMostDots = 5;

void StyleBatchBar(ProgressBar* bar) {
  bar->setFixedSize(250, 10);
  bar->setAlignment(Qt::AlignCenter);
  bar->setStyleSheet(
      QStringLiteral("QProgressBar {border: 1px solid gray}QProgressBar {color: black}"
                     "QProgressBar::chunk {background-color: rgb(0, 164, 212)}"));
}

QHBoxLayout* BatchBarRow(ProgressBar* bar, ProgressBarLabel* label) {
  auto* row = new QHBoxLayout;
  row->addWidget(bar);
  row->addSpacing(20);
  row->addWidget(label);
  return row;
}

}  // namespace

BatchProgressDialog::BatchProgressDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      batchBar_(new ProgressBar(this)),
      documentBar_(new ProgressBar(this)),
      documentPercentLabel_(new ProgressBarLabel(this)),
      batchPercentLabel_(new ProgressBarLabel(this)),
      cancelButton_(new QPushButton(tr("Cancel"), this)),
      closeButton_(new PixmapButton(GetResDirPath(false) + QStringLiteral("/Images/MainTabWidget/close.png"),
                                    nullptr, this)),
      messageLabel_(new QLabel(this)),
      titleLabel_(new QLabel(this)),
      message_(tr("Converting")) {
  // Needed for the rounded corners and the half-transparent panel in paintEvent; without it the
  // window would have an opaque background.
  setAttribute(Qt::WA_TranslucentBackground);
  StyleBatchBar(documentBar_);
  StyleBatchBar(batchBar_);
  // The casts give the list one element type, since two of the labels are ProgressBarLabel
  // objects.
  for (QLabel* label : {static_cast<QLabel*>(messageLabel_), static_cast<QLabel*>(titleLabel_),
                        static_cast<QLabel*>(documentPercentLabel_), static_cast<QLabel*>(batchPercentLabel_)})
    label->setStyleSheet(QStringLiteral("QLabel {color: white}"));
  cancelButton_->setFixedSize(60, 26);
  cancelButton_->setObjectName(QStringLiteral("ProgressDialog_m_cancel"));
  closeButton_->setObjectName(QStringLiteral("ProgressDialog_m_close"));
  // message_ is declared after the labels and so is initialised after them, which is why the text
  // is set here and not where the label is created.
  messageLabel_->setText(message_);
  titleLabel_->setText(tr("Batch progress"));

  auto* column = new QVBoxLayout;
  column->setAlignment(Qt::AlignTop);
  column->setSpacing(0);
  column->addSpacing(2);
  column->addStretch();
  column->addLayout(BatchBarRow(documentBar_, documentPercentLabel_));
  column->addSpacing(7);
  column->addWidget(messageLabel_);
  column->addSpacing(12);
  column->addLayout(BatchBarRow(batchBar_, batchPercentLabel_));
  column->addSpacing(7);
  column->addWidget(titleLabel_);

  auto* closeRow = new QHBoxLayout;
  closeRow->addStretch();
  closeRow->addWidget(closeButton_);
  auto* mainRow = new QHBoxLayout;
  mainRow->addSpacing(15);
  mainRow->addWidget(cancelButton_);
  mainRow->addSpacing(30);
  mainRow->addLayout(column);
  mainRow->addSpacing(35);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(closeRow);
  layout->addLayout(mainRow);

  // The percent labels follow their bars through valueChanged, so code that moves a bar normally
  // need not touch its label.
  connect(documentBar_, &QProgressBar::valueChanged, documentPercentLabel_, &ProgressBarLabel::SetValue);
  connect(batchBar_, &QProgressBar::valueChanged, batchPercentLabel_, &ProgressBarLabel::SetValue);
  // Both buttons only announce the wish to stop; the dialog neither closes itself nor stops the
  // conversion.
  connect(cancelButton_, &QPushButton::clicked, this, &BatchProgressDialog::Cancelled);
  connect(closeButton_, &QAbstractButton::clicked, this, &BatchProgressDialog::Cancelled);
  // Four ticks a second, running from construction on, also while the panel is hidden.
  dotTimer_.setInterval(250);
  connect(&dotTimer_, &QTimer::timeout, this, &BatchProgressDialog::OnTextDotsTimer);
  dotTimer_.start();
}

void BatchProgressDialog::Prepare(int fileCount) {
  documentBar_->setValue(0);
  batchBar_->setRange(0, fileCount);
  batchBar_->setValue(0);
  batchPercentLabel_->SetRange(0, fileCount);
  // Set directly because QProgressBar signals a changed value only: a bar already at 0 would leave
  // the label as it was.
  batchPercentLabel_->SetValue(0);
}

int BatchProgressDialog::GetDocumentValue() const { return documentBar_->value(); }
int BatchProgressDialog::GetBatchValue() const { return batchBar_->value(); }
int BatchProgressDialog::GetBatchMaximum() const { return batchBar_->maximum(); }
QString BatchProgressDialog::GetMessageText() const { return messageLabel_->text(); }
QString BatchProgressDialog::GetTitleText() const { return titleLabel_->text(); }

// With one preparatory phase of range 0 to 50, the scale is 100 / 50 = 2 and a value of 25 shows
// as 50. When it finishes the base is 100, so a conversion of range 0 to 30 gets (1000 - 100) / 30
// = 30, and a value of 10 shows as 400.
void BatchProgressDialog::OnDocumentConversionStarted(int minimum, int maximum, int, QString, int, int messageId) {
  int range = maximum - minimum;
  // Guards the divisions below against an empty or reversed range.
  if (range <= 0) range = 1;
  messageId_ = messageId;
  if (messageId_ != 0) {
    scale_ = kBatchPreparatoryShare / static_cast<float>(range);
  } else {
    const float left = static_cast<float>(kBatchDocumentRange) - base_;
    // Ten preparatory phases would use up the whole bar and leave nothing to share; the scale then
    // falls back to a small positive value instead of zero or less.
    scale_ = left > 0 ? left / static_cast<float>(range) : 1.0f / static_cast<float>(range);
  }
  documentBar_->setRange(0, kBatchDocumentRange);
  documentPercentLabel_->SetRange(0, kBatchDocumentRange);
  documentBar_->setValue(static_cast<int>(base_));
  // The bar may already stand at this value and then sends no signal, so the label is set as well.
  documentPercentLabel_->SetValue(static_cast<int>(base_));
}

void BatchProgressDialog::OnDocumentConversionFinished() {
  // The end of a preparatory phase only moves the base; the file is not done, so the batch bar
  // must not advance.
  if (messageId_ != 0) {
    base_ += kBatchPreparatoryShare;
    return;
  }
  // Fills the bar even if the last reported value stopped short, then counts the file and clears
  // the base for the next one.
  documentBar_->setValue(documentBar_->maximum());
  batchBar_->setValue(batchBar_->value() + 1);
  base_ = 0;
}

void BatchProgressDialog::SetDocumentProgress(int value) {
  documentBar_->setValue(static_cast<int>(scale_ * static_cast<float>(value) + base_));
}

// Deliberately empty: it gives the converter's message signal a receiver, while the caption stays
// with OnTextDotsTimer, which rewrites it at every tick.
void BatchProgressDialog::SetMessage(QString) {}

void BatchProgressDialog::OnTextDotsTimer() {
  ++dotCount_;
  if (dotCount_ < 0 || dotCount_ > 10) dotCount_ = 0;
  // The caption cycles through 0 to 5 dots, six ticks or 1.5 seconds a round.
  if (dotCount_ > kBatchMostDots) dotCount_ = 0;
  const QString dots(dotCount_, QLatin1Char('.'));
  messageLabel_->setText(message_ + dots);
  titleLabel_->setText(tr("Batch progress") + dots);
}

void BatchProgressDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Source mode replaces the pixels, alpha included, and so clears the window. With SourceOver a
  // transparent fill would change nothing, hence the switch back before the panel is drawn.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect(), Qt::transparent);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 5, 5);
  painter.fillPath(path, QColor(178, 178, 178, 200));
}

}  // namespace Velmora::Kax
