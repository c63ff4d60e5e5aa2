/*
 * Lets the user widen a page range but not narrow it: the first page can only go down from its
 * present value and the last only up. The spin boxes enforce these limits themselves, so accepting
 * the dialog needs no further check.
 */
#include "Kax/copycecstructuredialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace Velmora::Kax {

namespace {

// Page numbers beyond the spin box's int range stop at its maximum.
int CopyStructurePageValue(quint32 page) { return static_cast<int>(std::min<quint32>(page, INT_MAX)); }

}  // namespace

CopyCECStructureDialog::CopyCECStructureDialog(quint32 rangeFirst, quint32 rangeLast, quint32 sourcePage,
                                               quint32 lowestPage, quint32 pageCount, QWidget* parent)
    : QDialog(parent), sourcePage_(sourcePage), fromBox_(new QSpinBox(this)), toBox_(new QSpinBox(this)) {
  setWindowTitle(tr("Extend page range"));
  setModal(true);
  fromBox_->setObjectName(QStringLiteral("m_fromSpinBox"));
  // With range 4 to 6, lowest page 1 and 10 pages, this box takes 1 to 4 and the other 6 to 10.
  // The limits come before the value because a spin box clamps to its current range, which by
  // default ends at 99.
  fromBox_->setRange(CopyStructurePageValue(lowestPage), CopyStructurePageValue(rangeFirst));
  fromBox_->setValue(CopyStructurePageValue(rangeFirst));
  toBox_->setObjectName(QStringLiteral("m_toSpinBox"));
  toBox_->setRange(CopyStructurePageValue(rangeLast), CopyStructurePageValue(pageCount));
  toBox_->setValue(CopyStructurePageValue(rangeLast));

  auto* form = new QFormLayout;
  form->addRow(new QLabel(tr("Page Range:"), this));
  form->addRow(tr("From :"), fromBox_);
  form->addRow(tr("To:"), toBox_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // The size hint comes from the layout, so this must follow the last added widget.
  setFixedSize(sizeHint());
}

quint32 CopyCECStructureDialog::GetFromPage() const { return static_cast<quint32>(fromBox_->value()); }

quint32 CopyCECStructureDialog::GetToPage() const { return static_cast<quint32>(toBox_->value()); }

}  // namespace Velmora::Kax
