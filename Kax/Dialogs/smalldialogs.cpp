#include "Kax/Dialogs/smalldialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "Kax/Widgets/footertoolbar.h"
#include "Kax/version.h"

namespace Velmora::Kax {

namespace {

QDialogButtonBox* SmallDialogButtons(QDialog* dialog, QDialogButtonBox::StandardButtons buttons) {
  auto* box = new QDialogButtonBox(buttons, dialog);
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

}  // namespace

QString GoToPageDialog::PageCountText() {
  // Looked up once, at the first use.
  static const QString text = tr("of %1");
  return text;
}

GoToPageDialog::GoToPageDialog(QWidget* parent)
    : QDialog(parent), pageField_(new QLineEdit(this)), countLabel_(new QLabel(this)) {
  setObjectName(QStringLiteral("GoToPageDialog"));
  setWindowTitle(tr("Go To Page"));
  countLabel_->setObjectName(QStringLiteral("GoToPageDialog_m_pageCountLabel"));
  pageField_->setObjectName(QStringLiteral("GoToPageDialog_m_pageNoLineEdit"));
  pageField_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), this));
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(tr("Page:"), this));
  row->addWidget(pageField_);
  row->addWidget(countLabel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(SmallDialogButtons(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
}

void GoToPageDialog::SetCurrentPageNo(quint32 pageNumber) {
  pageField_->setText(QString::number(pageNumber));
  pageField_->selectAll();
}

void GoToPageDialog::SetPageCount(quint32 count) { countLabel_->setText(PageCountText().arg(count)); }

quint32 GoToPageDialog::GetPageNo() const {
  bool ok = false;
  const quint32 number = pageField_->text().toUInt(&ok, 10);
  return ok ? number : 0;
}

ZoomToDialog::ZoomToDialog(QWidget* parent) : QDialog(parent), zoomBox_(new ZoomComboBox(this)) {
  setObjectName(QStringLiteral("ZoomToDialog"));
  setWindowTitle(tr("Zoom To"));
  // Return closes the dialog; the footer's box applies the text afterwards.
  zoomBox_->SetReturnPressedEnabled(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Zoom:"), this));
  layout->addWidget(zoomBox_);
  layout->addWidget(SmallDialogButtons(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
}

void ZoomToDialog::SetZoomText(const QString& text) { zoomBox_->setEditText(text); }

QString ZoomToDialog::GetZoomText() const { return zoomBox_->currentText(); }

SelectPageRangeDialog::SelectPageRangeDialog(QWidget* parent)
    : QDialog(parent), rangeField_(new QLineEdit(this)) {
  setObjectName(QStringLiteral("SelectPageRangeDialog"));
  setWindowTitle(QDialog::tr("Select Page Range"));
  rangeField_->setObjectName(QStringLiteral("SelectPageRangeDialog_m_rangeLineEdit"));
  rangeField_->setFixedHeight(23);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QDialog::tr("Range:"), this));
  row->addSpacing(20);
  row->addWidget(rangeField_);
  auto* input = new QVBoxLayout;
  input->addLayout(row);
  input->addWidget(new QLabel(QDialog::tr("Example: 4-9, 11, 14-19"), this));
  input->addSpacing(15);
  auto* buttons = new QHBoxLayout;
  buttons->addSpacing(120);
  buttons->addWidget(SmallDialogButtons(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(input);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString SelectPageRangeDialog::GetRange() const { return rangeField_->text(); }

HelpAboutDialog::HelpAboutDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("HelpAboutDialog"));
  setWindowTitle(tr("About %1").arg(QString::fromLatin1(kApplicationName)));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(tr("<b>%1</b><br>Version %2.%3.%4<br>%5")
                              .arg(QString::fromLatin1(kApplicationName))
                              .arg(kVersionMajor)
                              .arg(kVersionMinor)
                              .arg(kVersionBuild)
                              .arg(QString::fromLatin1(kOrganizationName)),
                          this);
  text->setObjectName(QStringLiteral("HelpAboutDialog_m_textLabel"));
  layout->addWidget(text);
  layout->addWidget(SmallDialogButtons(this, QDialogButtonBox::Close));
}

QuickStartTipsDialog::QuickStartTipsDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("QuickStartTipsDialog"));
  setWindowTitle(tr("Quick Start Tips"));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(tr("1. Open a PDF or text file with File, Open.\n"
                             "2. Select the parts of the page to convert, or keep the whole page.\n"
                             "3. Choose the format to convert to."),
                          this);
  text->setObjectName(QStringLiteral("QuickStartTipsDialog_m_textLabel"));
  layout->addWidget(text);
  layout->addWidget(SmallDialogButtons(this, QDialogButtonBox::Close));
}

}  // namespace Velmora::Kax
