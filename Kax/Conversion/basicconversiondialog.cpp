/*
 * Asks the user to choose between two conversion variants, and paints the dark-footed look that
 * other dialogs share. A builder makes the empty frame and gives it two cells; AddCells() enters
 * each cell's button with its value in optionMap_. A click on such a button looks the value up,
 * stores it and accepts the dialog, so the caller reads the choice only after that. Cancel and
 * Help store nothing.
 */
#include "Kax/Conversion/basicconversiondialog.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "Kax/Conversion/conversiondialogcellwidget.h"
#include "Kax/Widgets/kaxmessagebox.h"
#include "Kax/Widgets/pixmapbutton.h"
#include "Kax/error.h"
#include "Kax/errortexts.h"
#include "Kax/filesystem.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

namespace {

constexpr int kChoiceCellWidth = 226;
constexpr int kChoiceCellHeight = 206;

}  // namespace

// Call it from the dialog's own paintEvent(), where Qt lets a painter open on a widget. `from` and
// `to` are in dialog coordinates, not relative to the band; beyond them the end colours go on.
// With a height of 400 and a footer of 58 the body fills rows 0 to 341 and the band 342 to 399.
void PaintFlatConversionDialog(QWidget* dialog, int footerHeight, const QPointF& from, const QPointF& to) {
  QPainter painter(dialog);
  painter.setRenderHint(QPainter::Antialiasing);
  const int w = dialog->width();
  const int h = dialog->height();
  painter.fillRect(QRect(0, 0, w, h - footerHeight), QColor(223, 223, 223));
  QLinearGradient band(from, to);
  band.setColorAt(0, QColor(10, 10, 10));
  band.setColorAt(1, QColor(62, 63, 63));
  painter.fillRect(QRect(0, h - footerHeight, w, footerHeight), band);
}

BasicConversionDialog::BasicConversionDialog(QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint),
      footerPixmap_(GetResDirPath(false) +
                    QStringLiteral("/Images/OptionsDialog/dialog_background_footer.png")),
      helpButton_(new PixmapButton(
          GetResDirPath(false) + QStringLiteral("/Images/ConvertDialogs/help_icon.png"), nullptr, this)),
      cellsRow_(new QHBoxLayout()),
      buttonRow_(new QHBoxLayout()),
      mainLayout_(new QVBoxLayout(this)) {
  // The button takes the shape of its picture.
  helpButton_->SetMaskPixmap(helpButton_->GetNormalPixmap());
  helpButton_->setAttribute(Qt::WA_LayoutUsesWidgetRect);

  auto* cancel = new QPushButton(tr("&Cancel"), this);
  cancel->setAttribute(Qt::WA_LayoutUsesWidgetRect);
  cancel->setFixedSize(90, 32);
  cancel->setObjectName(QStringLiteral("cancelConversionButton"));

  cellsRow_->setContentsMargins(7, 7, 7, 7);
  buttonRow_->addWidget(helpButton_);
  buttonRow_->addStretch(1);
  buttonRow_->addWidget(cancel);
  buttonRow_->addSpacing(4);
  mainLayout_->setContentsMargins(10, 10, 10, 10);
  // Both rows are made without a parent; adding them here ties them to the dialog, so that widgets
  // put into cellsRow_ later become its children.
  mainLayout_->addLayout(cellsRow_);
  mainLayout_->addSpacing(20);
  mainLayout_->addLayout(buttonRow_);
  mainLayout_->setSizeConstraint(QLayout::SetFixedSize);

  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(helpButton_, &QPushButton::clicked, this, &BasicConversionDialog::OnHelpButtonClicked);
}

// The button is the key, so it has one value; adding it twice would replace the value but connect
// the slot twice.
void BasicConversionDialog::AddOption(QPushButton* button, int value) {
  optionMap_.insert(button, value);
  connect(button, &QPushButton::clicked, this, &BasicConversionDialog::OnOptionButtonClicked);
}

void BasicConversionDialog::AddCells(ConversionDialogCellWidget* first, int firstValue,
                                     ConversionDialogCellWidget* second, int secondValue) {
  // Null until here, so the plain frame has no button to focus.
  focusButton_ = first->GetButton();
  first->setFixedSize(kChoiceCellWidth, kChoiceCellHeight);
  // The cells come without a parent; addWidget() makes them children of the dialog, which then
  // deletes them.
  cellsRow_->addWidget(first);
  cellsRow_->addSpacing(7);
  auto* separator = new QLabel(this);
  separator->setPixmap(
      QPixmap(GetResDirPath(false) + QStringLiteral("/Images/OptionsDialog/conv-separator.png")));
  cellsRow_->addWidget(separator);
  cellsRow_->addSpacing(7);
  AddOption(first->GetButton(), firstValue);
  second->setFixedSize(kChoiceCellWidth, kChoiceCellHeight);
  cellsRow_->addWidget(second);
  AddOption(second->GetButton(), secondValue);
}

BasicConversionDialog* BasicConversionDialog::CreateExcelDialog(QWidget* parent) {
  auto* dialog = new BasicConversionDialog(parent);
  dialog->AddCells(ConversionDialogCellWidget::CreateExcelAutomaticCell(nullptr), 0,
                   ConversionDialogCellWidget::CreateExcelCustomCell(nullptr), 1);
  return dialog;
}

BasicConversionDialog* BasicConversionDialog::CreatePublisherDialog(QWidget* parent) {
  auto* dialog = new BasicConversionDialog(parent);
  // The two Publisher dialogs use 8 to 11 without overlap, so the value alone tells which choice
  // was made.
  dialog->AddCells(ConversionDialogCellWidget::CreatePublisherStandardCell(nullptr), 8,
                   ConversionDialogCellWidget::CreatePublisherCustomCell(nullptr), 9);
  return dialog;
}

BasicConversionDialog* BasicConversionDialog::CreatePublisherFramesDialog(QWidget* parent) {
  auto* dialog = new BasicConversionDialog(parent);
  dialog->AddCells(ConversionDialogCellWidget::CreatePublisherFramePerParagraphCell(nullptr), 10,
                   ConversionDialogCellWidget::CreatePublisherFramePerTokenCell(nullptr), 11);
  return dialog;
}

void BasicConversionDialog::OnOptionButtonClicked() {
  // In a direct call there is no sender; the cast then gives null, which is no key, and nothing
  // happens.
  const auto found = optionMap_.constFind(qobject_cast<QPushButton*>(sender()));
  if (found == optionMap_.constEnd()) return;
  // Stored before accept(), which can let a connected slot run that reads it.
  selectedOption_ = found.value();
  accept();
}

void BasicConversionDialog::OnHelpButtonClicked() {
  // A data root that cannot be found is logged here: nothing may leave a slot by throwing.
  try {
    // The path is added without a slash, so the data directory must end with one; the resource
    // paths above bring their own.
    const QString page = GetDataDirPath(true) + QStringLiteral("Help/wyqpro/help_frame.htm");
    if (QFileInfo::exists(page)) {
      QDesktopServices::openUrl(QUrl::fromLocalFile(page));
      return;
    }
    KaxMessageBox::ShowInformation(this, tr("The help file %1 is not installed.").arg(page));
  } catch (const Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::BasicConversionDialog::OnHelpButtonClicked"))
        << ErrorToText(error, true);
  }
}

void BasicConversionDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int w = width();
  const int h = height();
  // The picture is only measured, not drawn: its height sets the footer's. If it fails to load,
  // the height is 0 and the body fills the dialog.
  const int f = footerPixmap_.height();
  QLinearGradient body(QPointF(0, 0), QPointF(0, h - f));
  body.setColorAt(0, QColor(204, 204, 204));
  body.setColorAt(1, QColor(223, 223, 223));
  painter.fillRect(QRect(0, 0, w, h - f), body);
  // The band runs past the bottom edge; the widget's clip cuts it.
  QLinearGradient band(QPointF(0, h - f), QPointF(w, h));
  band.setColorAt(0, QColor(10, 10, 10));
  band.setColorAt(1, QColor(63, 63, 63));
  painter.fillRect(QRect(0, h - f, w, h), band);
}

}  // namespace Velmora::Kax
