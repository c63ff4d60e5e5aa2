/*
 * Builds the frame that the message dialogs share: nested layouts with the icon and text in one
 * row and the buttons in the row below, over a background painted by hand. A subclass adds its
 * text with AddTextLabel and its buttons to the button row, and the layout then sizes the dialog
 * to fit. The painted band and the layout share no measurement, so a change to one has to be
 * matched in the other.
 */
#include "Kax/Widgets/kaxmessagedialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "Kax/filesystem.h"

namespace Velmora::Kax {

namespace {

// Used by the painting alone; the layout does not reserve this height for the buttons.
constexpr int kFooterHeight = 55;
constexpr int kMinimumLineBreaks = 3;

}  // namespace

KaxMessageDialog::KaxMessageDialog(QWidget* parent)
    : QDialog(parent),
      iconLabel_(new QLabel(this)),
      okButton_(new QPushButton(tr("OK"), this)),
      contentRow_(new QHBoxLayout),
      iconColumn_(new QVBoxLayout),
      buttonRow_(new QHBoxLayout),
      mainLayout_(new QVBoxLayout) {
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  okButton_->setFixedSize(80, 32);
  okButton_->setObjectName(QStringLiteral("m_okButton"));

  iconColumn_->addWidget(iconLabel_);
  // The stretch keeps the icon at the top when the text beside it is taller.
  iconColumn_->addStretch();
  contentRow_->addLayout(iconColumn_);
  contentRow_->addSpacing(20);
  buttonRow_->addStretch();
  buttonRow_->addWidget(okButton_);
  mainLayout_->addLayout(contentRow_);
  mainLayout_->addSpacing(20);
  mainLayout_->addLayout(buttonRow_);
  // The dialog follows the layout's size hint, so the user cannot resize it and buttons or labels
  // added later still enlarge it.
  mainLayout_->setSizeConstraint(QLayout::SetFixedSize);
  setLayout(mainLayout_);

  // A subclass that gives OK a result of its own has to disconnect this first.
  connect(okButton_, &QPushButton::clicked, this, &QDialog::close);
}

QString KaxMessageDialog::WithMinimumHeight(const QString& text) {
  const int breaks = static_cast<int>(text.count(QLatin1Char('\n')));
  // A text without a break gets three, one with a single break gets two more, and one with two or
  // more stays as it is.
  if (breaks >= 2) return text;
  // The count is of the breaks added, so that a text with one ends up with three.
  return text + QString(kMinimumLineBreaks - breaks, QLatin1Char('\n'));
}

void KaxMessageDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(QRect(0, 0, width(), height() - kFooterHeight), QColor(223, 223, 223));
  QLinearGradient band(QPointF(0, height()), QPointF(width(), height()));
  band.setColorAt(0, QColor(10, 10, 10));
  band.setColorAt(1, QColor(62, 63, 63));
  painter.fillRect(QRect(0, height() - kFooterHeight, width(), kFooterHeight), band);
}

void KaxMessageDialog::SetIcon(const QString& relativePath) {
  iconLabel_->setPixmap(QPixmap(GetResDirPath(false) + relativePath));
}

QLabel* KaxMessageDialog::AddTextLabel(const QString& text, const QString& objectName, int stretch) {
  auto* label = new QLabel(text, this);
  label->setWordWrap(true);
  label->setMaximumWidth(1000);
  label->setObjectName(objectName);
  contentRow_->addWidget(label, stretch);
  return label;
}

}  // namespace Velmora::Kax
