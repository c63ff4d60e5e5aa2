/*
 * Lets the user edit a private copy of the engine options as text in a one-column table. The
 * constructor loads the standard set, lists it and the copy through TolkOptions::Save, and
 * FillRows turns the two listings into rows. Later edits reach the copy through the delegate,
 * which is given the addresses of edited_ and standard_. The caller's set is written in Accept
 * alone, so every other way out leaves it as it was.
 */
#include "Kax/Dialogs/advancedoptionsdialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "Kax/Dialogs/advancedoptionsdelegate.h"
#include "Kax/Options/tolkoptions.h"
#include "Kax/errorhandler.h"
#include "Kax/filesystem.h"

namespace Velmora::Kax {

AdvancedOptionsDialog::AdvancedOptionsDialog(Tolk::Options* options, QWidget* parent)
    : QDialog(parent), target_(options), edited_(*options), errorHandler_(new ErrorHandler(this)) {
  setObjectName(QStringLiteral("AdvancedOptionsDialog"));
  setWindowTitle(tr("Advanced Options..."));
  setWindowIcon(QIcon(GetResDirPath(false) + QStringLiteral("/Images/OptionsDialog/menuicon_word.png")));
  table_ = new QTableWidget(this);
  table_->setObjectName(QStringLiteral("AdvancedOptionsDialog_m_TableView"));

  // Without the standard set, or a listing of either set, the table stays empty: there would
  // be nothing to compare with.
  QStringList names;
  QStringList standardValues;
  QStringList values;
  QList<bool> editable;
  // Save's signature asks for this list, but bold is decided by comparing the value texts, so it
  // is not read here.
  QList<bool> isDefault;
  // The standard set has to be loaded before it is listed, and && stops at the first failure, so
  // FillRows never sees half a comparison.
  if (TolkOptions::LoadStandard(standard_, *errorHandler_) &&
      TolkOptions::Save(standard_, names, standardValues, editable, isDefault, *errorHandler_) &&
      TolkOptions::Save(edited_, names, values, editable, isDefault, *errorHandler_))
    FillRows(names, values, editable, &standardValues);

  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset,
                                  Qt::Horizontal, this);
  buttons_->setObjectName(QStringLiteral("AdvancedOptionsDialog_m_ButtonBox"));
  connect(buttons_->button(QDialogButtonBox::Ok), &QPushButton::clicked, this,
          &AdvancedOptionsDialog::Accept);
  connect(buttons_->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this,
          &AdvancedOptionsDialog::Reject);
  connect(buttons_->button(QDialogButtonBox::Reset), &QPushButton::clicked, this,
          &AdvancedOptionsDialog::Reset);

  auto* tableRow = new QHBoxLayout;
  tableRow->addStretch();
  tableRow->addWidget(table_);
  tableRow->addStretch();
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(buttons_);
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(10);
  layout->addLayout(tableRow);
  layout->addLayout(buttonRow);
}

AdvancedOptionsDialog::~AdvancedOptionsDialog() = default;

QSize AdvancedOptionsDialog::sizeHint() const { return QSize(table_->width() + 20, table_->height() + 40); }

// Qt has already filled the background from the palette by now, and the child widgets paint
// themselves.
void AdvancedOptionsDialog::paintEvent(QPaintEvent*) {}

// QDialog's own handler would call reject(). Here the event just stays accepted, which hides the
// window and leaves the result code alone.
void AdvancedOptionsDialog::closeEvent(QCloseEvent*) {}

void AdvancedOptionsDialog::SetRowEditable(QTableWidget* table, int row, bool editable) {
  QTableWidgetItem* item = table->item(row, 0);
  if (!item) return;
  // A read-only cell stays enabled and selectable, so it can still be picked although no editor
  // opens on it.
  item->setFlags(editable ? Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled
                          : Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  item->setBackground(editable ? QColor(255, 255, 255) : QColor(128, 128, 128));
}

void AdvancedOptionsDialog::SetRowBold(QTableWidget* table, int row, bool bold) {
  QTableWidgetItem* item = table->item(row, 0);
  if (!item) return;
  QFont font = item->font();
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  item->setFont(font);
}

void AdvancedOptionsDialog::FillRows(const QStringList& names, const QStringList& values,
                                     const QList<bool>& editable, const QStringList* standardValues) {
  // clear() drops the header labels along with the items, which is why both header rows are set
  // again below.
  table_->clear();
  table_->setRowCount(static_cast<int>(names.size()));
  table_->setColumnCount(1);
  table_->setMinimumWidth(450);
  table_->setColumnWidth(0, 200);
  // Every filled table edits through the delegate, also one filled by Reset after the standard
  // set failed to load: a cell edited without it would change its text and nothing else.
  if (!delegate_) {
    // The table owns the delegate. It points at the members themselves, so Reset can assign to
    // edited_ without making a new one.
    delegate_ = new AdvancedOptionsDelegate(&standard_, &edited_, table_);
    table_->setItemDelegate(delegate_);
  }
  for (int row = 0; row < names.size(); ++row) {
    table_->setItem(row, 0, new QTableWidgetItem(values.value(row)));
    // QList::value gives an empty text or false past the end, so a list shorter than names does
    // not read out of bounds. A null standardValues makes every row normal.
    SetRowBold(table_, row, standardValues && values.value(row) != standardValues->value(row));
    SetRowEditable(table_, row, editable.value(row));
  }
  table_->setVerticalHeaderLabels(names);
  table_->setHorizontalHeaderLabels({QString()});
  // At least 450 pixels, and wide enough that the option names leave the value column whole.
  const int wanted = table_->verticalHeader()->sizeHint().width() + table_->columnWidth(0) +
                     table_->verticalScrollBar()->sizeHint().width() + 2 * table_->frameWidth();
  table_->setMinimumWidth(std::max(450, wanted));
}

void AdvancedOptionsDialog::Accept() {
  *target_ = edited_;
  QDialog::accept();
}

// The result is set first because close() ends in the empty closeEvent, which sets none.
void AdvancedOptionsDialog::Reject() {
  setResult(QDialog::Rejected);
  close();
}

// The rows are listed again from the fresh copy. They equal the standard set by definition, so
// null is passed and no row turns bold.
void AdvancedOptionsDialog::Reset() {
  edited_ = standard_;
  QStringList names;
  QStringList values;
  QList<bool> editable;
  QList<bool> isDefault;
  if (TolkOptions::Save(edited_, names, values, editable, isDefault, *errorHandler_))
    FillRows(names, values, editable, nullptr);
}

}  // namespace Velmora::Kax
