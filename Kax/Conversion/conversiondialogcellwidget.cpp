/*
 * Builds the choice cells in which a user picks how a spreadsheet or Publisher conversion is to
 * run. Each static builder supplies only translated texts, an image name and the kind of button;
 * all of them go through one helper, which constructs the cell and then fills it with SetContents.
 * The constructor sets up just the outer layout and the background, so the label and button
 * getters return null until SetContents has run. Clicks are not handled here: a caller reaches the
 * button through GetButton.
 */
#include "Kax/Conversion/conversiondialogcellwidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Kax/filesystem.h"

namespace Velmora::Kax {

namespace {

// A new cell with the picture `icon` of the conversion dialogs' image folder (none when the
// file is missing) and the given contents.
ConversionDialogCellWidget* NewChoiceCell(QWidget* parent, const char* icon, const QString& title,
                                          const QString& description, const QString& buttonText,
                                          const QString& subtitle, bool conversionButton) {
  // The texts arrive translated because this free function has no tr() of its own; the builders
  // call it, which keeps the strings in the class's translation context.
  auto* cell = new ConversionDialogCellWidget(parent);
  cell->SetContents(
      QPixmap(GetResDirPath(false) + QStringLiteral("/Images/ConvertDialogs/") + QLatin1String(icon)), title,
      description, buttonText, subtitle, conversionButton);
  return cell;
}

}  // namespace

ConversionDialogCellWidget::ConversionDialogCellWidget(QWidget* parent)
    : QFrame(parent), cellLayout_(new QVBoxLayout(this)) {
  // A QFrame type selector also matches subclasses, and QLabel is one, so this background rule
  // reaches the labels added later too.
  setStyleSheet(QStringLiteral("QFrame { background-image: url(") + GetResDirPath(false) +
                QStringLiteral("/Images/OptionsDialog/conversion-patch.png) }"));
}

// Meant to run once per cell: a call makes new widgets and appends them to the layout without
// removing earlier ones. The cell is their parent and deletes them.
void ConversionDialogCellWidget::SetContents(const QPixmap& icon, const QString& title,
                                             const QString& description, const QString& buttonText,
                                             const QString& subtitle, bool conversionButton) {
  iconLabel_ = new QLabel(this);
  iconLabel_->setPixmap(icon);
  titleLabel_ = new QLabel(title, this);
  titleLabel_->setStyleSheet(QStringLiteral("QLabel { font-size: 21px }"));
  // Made even for a null subtitle, so that GetSubtitleLabel returns a label, though a hidden one.
  subtitleLabel_ = new QLabel(subtitle, this);
  subtitleLabel_->setStyleSheet(QStringLiteral("QLabel { font-size: 14px }"));
  descriptionLabel_ = new QLabel(description, this);
  descriptionLabel_->setWordWrap(true);
  // Keeps the cell's own QFrame background rule from painting the picture again behind this text.
  descriptionLabel_->setStyleSheet(
      QStringLiteral("QLabel { background: transparent }QLabel { font-size: 13px }"));
  descriptionLabel_->setAttribute(Qt::WA_LayoutUsesWidgetRect);

  auto* head = new QHBoxLayout();
  head->addWidget(iconLabel_, 0, Qt::AlignLeft);
  head->addSpacing(5);
  if (subtitle.isNull()) {
    // Outside every layout the label would still be drawn in the corner.
    subtitleLabel_->hide();
    head->addWidget(titleLabel_);
  } else {
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    // Bottom and top alignment pull the two labels together: beside a taller icon the spare height
    // goes above and below the pair, and the gap stays 1 pixel.
    titles->addWidget(titleLabel_, 0, Qt::AlignBottom);
    titles->addSpacing(1);
    titles->addWidget(subtitleLabel_, 0, Qt::AlignTop);
    head->addLayout(titles);
  }
  // Takes up the spare width, so the icon and titles stay at the left.
  head->addStretch();

  button_ = new QPushButton(buttonText, this);
  button_->setFixedSize(120, 27);
  button_->setAttribute(Qt::WA_LayoutUsesWidgetRect);
  button_->setObjectName(conversionButton ? QStringLiteral("cellConversionButton")
                                          : QStringLiteral("cellButton"));

  cellLayout_->addLayout(head);
  cellLayout_->addWidget(descriptionLabel_, 0, Qt::AlignLeft);
  // In a cell taller than its contents the spare height goes here, which holds the button at the
  // bottom edge.
  cellLayout_->addStretch();
  cellLayout_->addWidget(button_, 0, Qt::AlignLeft);
}

// The ampersand makes V the button's mnemonic; the custom Excel cell uses D, so the two do not
// collide.
ConversionDialogCellWidget* ConversionDialogCellWidget::CreateExcelAutomaticCell(QWidget* parent) {
  return NewChoiceCell(
      parent, "conv-icons-xls-auto.png", tr("Automatic"),
      tr("Generates Excel ouput based on the table structure of the\nselected table from the "
         "original document."),
      tr("Con&vert"), QString(), true);
}

ConversionDialogCellWidget* ConversionDialogCellWidget::CreateExcelCustomCell(QWidget* parent) {
  return NewChoiceCell(
      parent, "conv-icons-xls-custom.png", tr("Custom"),
      tr("Enables users to specify the column structure within a table prior to conversion."), tr("&Define"),
      QString(), false);
}

// The subtitle is not null, so SetContents stacks it under the title.
ConversionDialogCellWidget* ConversionDialogCellWidget::CreatePublisherStandardCell(QWidget* parent) {
  return NewChoiceCell(parent, "conv-icons-pub-standard.png", tr("Standard"),
                       tr("All content placed in one frame, with certan content placed as separate frames."),
                       tr("Con&vert"), tr("(Recommended)"), true);
}

ConversionDialogCellWidget* ConversionDialogCellWidget::CreatePublisherCustomCell(QWidget* parent) {
  return NewChoiceCell(parent, "conv-icons-pub-custom.png", tr("Custom"),
                       tr("Enable users to specify various options prior to conversion."), tr("Define"),
                       QString(), false);
}

ConversionDialogCellWidget* ConversionDialogCellWidget::CreatePublisherFramePerParagraphCell(
    QWidget* parent) {
  return NewChoiceCell(
      parent, "conv-icons-pub-paragraph.png", tr("Frame per\nParagraph"),
      tr("Every paragraph found on the page is placed in a frame of its own - this keeps the "
         "text of each paragraph together"),
      tr("Con&vert"), QStringLiteral(""), true);
}

ConversionDialogCellWidget* ConversionDialogCellWidget::CreatePublisherFramePerTokenCell(QWidget* parent) {
  return NewChoiceCell(
      parent, "conv-icons-pub-token.png", tr("Frame per\nToken"),
      tr("A \"Token\" is the smallest recognized grouping on the page - this will provide the "
         "maximum number of frames available"),
      tr("Convert"), QStringLiteral(""), true);
}

}  // namespace Velmora::Kax
