/*
 * Lets the user widen a page range through two spin boxes, one for the first page and one for the
 * last. The constructor builds the widgets, then sets limits under which the range can grow but
 * not shrink. OK and Cancel only close the dialog; the caller reads the chosen pages from the
 * getters afterwards.
 */
#include "Kax/CustomExcelConversion/copycecstructuredialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "Kax/CustomExcelConversion/headerfooterdialog.h"

namespace Velmora::Kax {

namespace {

// Page numbers beyond the spin box's int range stop at its maximum.
int CopyStructurePageValue(quint32 page) { return static_cast<int>(std::min<quint32>(page, INT_MAX)); }

// The label is owned by the parent passed in, so callers only have to place it in a layout.
QLabel* CopyStructureLabel(QWidget* parent, const char* name, const QString& text, QSize minimum) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setMinimumSize(minimum);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setAttribute(Qt::WA_LayoutUsesWidgetRect);
  return label;
}

}  // namespace

CopyCECStructureDialog::CopyCECStructureDialog(quint32 rangeFirst, quint32 rangeLast, quint32 sourcePage,
                                               quint32 lowestPage, quint32 pageCount, QWidget* parent)
    : QDialog(parent), sourcePage_(sourcePage), fromBox_(new QSpinBox(this)), toBox_(new QSpinBox(this)) {
  setObjectName(QStringLiteral("Velmora__Kax__CopyCECStructureDialog"));
  resize(302, 121);
  setWindowTitle(tr("Extend page range"));
  auto* layout = new QVBoxLayout(this);
  layout->setObjectName(QStringLiteral("verticalLayout"));
  auto* rangeLabel = new QLabel(tr("Page Range:"), this);
  rangeLabel->setObjectName(QStringLiteral("m_PageRangeLabel"));
  rangeLabel->setAttribute(Qt::WA_LayoutUsesWidgetRect);
  layout->addWidget(rangeLabel);
  auto* row = new QHBoxLayout;
  // Created without a parent; the vertical layout takes it over in addLayout below.
  row->setObjectName(QStringLiteral("horizontalLayout"));
  row->addWidget(CopyStructureLabel(this, "m_fromLabel", tr("From :"), QSize(40, 20)));
  fromBox_->setObjectName(QStringLiteral("m_startPageSpinBox"));
  fromBox_->setMinimumSize(80, 20);
  fromBox_->setAttribute(Qt::WA_LayoutUsesWidgetRect);
  row->addWidget(fromBox_);
  row->addItem(new QSpacerItem(28, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  row->addWidget(CopyStructureLabel(this, "m_toLabel", tr("To:"), QSize(30, 20)));
  toBox_->setObjectName(QStringLiteral("m_endPageSpinBox"));
  toBox_->setMinimumSize(80, 20);
  toBox_->setAttribute(Qt::WA_LayoutUsesWidgetRect);
  row->addWidget(toBox_);
  layout->addLayout(row);
  layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("m_buttonBox"));
  buttons->setOrientation(Qt::Horizontal);
  buttons->setAttribute(Qt::WA_LayoutUsesWidgetRect);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // The first page can only move down from the present start, and the last page only up from the
  // present end, so the result always contains the old range. For range 4 to 6 with lowest page 2
  // and 10 pages, From allows 2 to 4 and To allows 6 to 10.
  fromBox_->setRange(CopyStructurePageValue(lowestPage), CopyStructurePageValue(rangeFirst));
  fromBox_->setValue(CopyStructurePageValue(rangeFirst));
  // The range has to be set before the value, because a spin box clamps values to its current
  // range and starts with a maximum of 99: page 120 would otherwise become 99.
  toBox_->setRange(CopyStructurePageValue(rangeLast), CopyStructurePageValue(pageCount));
  toBox_->setValue(CopyStructurePageValue(rangeLast));
  connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this,
          &CopyCECStructureDialog::OkButtonPressed);
  // Comes last, freezing the dialog at the size it has by then.
  setFixedSize(size());
}

void CopyCECStructureDialog::OkButtonPressed() { accept(); }

void CopyCECStructureDialog::paintEvent(QPaintEvent*) { PaintCECDialogBackground(this, 55); }

// The cast loses nothing: the limits come from unsigned page numbers capped at INT_MAX, so the box
// never holds a negative value.
quint32 CopyCECStructureDialog::GetFromPage() const { return static_cast<quint32>(fromBox_->value()); }

quint32 CopyCECStructureDialog::GetToPage() const { return static_cast<quint32>(toBox_->value()); }

}  // namespace Velmora::Kax
