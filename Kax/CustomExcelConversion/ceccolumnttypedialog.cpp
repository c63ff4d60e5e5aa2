/*
 * Shows a chain of choices in which each one fills the next: page range, table, column, type. The
 * handlers are wired to the lists' current-row signals, so selecting a first row in code runs the
 * rest of the chain just as a click does. A chosen type is emitted and then written to the list
 * entry and to the dialog's own copy of the items. That copy is what the lists are rebuilt from,
 * so it has to stay in step with what was emitted.
 */
#include "Kax/CustomExcelConversion/ceccolumnttypedialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QSplitter>
#include <QVBoxLayout>

#include "Kax/CustomExcelConversion/cectablelistwidgetitem.h"
#include "Kax/CustomExcelConversion/headerfooterdialog.h"

namespace Velmora::Kax {

namespace {

QString ColumnEntryText(int lineIndex, int type) {
  static const char* const names[] = {"Default format", "Text format", "Skip column"};
  const QString name = type >= 0 && type <= 2 ? QLatin1String(names[type]) : QString();
  return QStringLiteral("Column %1 - %2").arg(lineIndex).arg(name);
}

// One pane of the splitter: a label above its list.
QListWidget* ColumnTypePane(QSplitter* splitter, const char* pane, const char* layoutName,
                            const char* labelName, const QString& text, const char* listName) {
  auto* widget = new QWidget(splitter);
  widget->setObjectName(QLatin1String(pane));
  auto* layout = new QVBoxLayout(widget);
  layout->setObjectName(QLatin1String(layoutName));
  layout->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(text, widget);
  label->setObjectName(QLatin1String(labelName));
  label->setAttribute(Qt::WA_LayoutUsesWidgetRect);
  layout->addWidget(label);
  auto* list = new QListWidget(widget);
  list->setObjectName(QLatin1String(listName));
  list->setAttribute(Qt::WA_LayoutUsesWidgetRect);
  layout->addWidget(list);
  splitter->addWidget(widget);
  // Only the tables pane gets a minimum label size; the helper tells the panes apart by the
  // label's object name.
  if (QLatin1String(labelName) == QLatin1String("m_tableLabel")) label->setMinimumSize(211, 13);
  return list;
}

}  // namespace

CECColumntTypeDialog::CECColumntTypeDialog(QWidget* parent) : QDialog(parent) {
  if (objectName().isEmpty()) setObjectName(QStringLiteral("Velmora__Kax__CECColumntTypeDialog"));
  resize(667, 435);
  setWindowTitle(tr("Column types"));
  auto* layout = new QVBoxLayout(this);
  layout->setObjectName(QStringLiteral("verticalLayout"));
  auto* rangeRow = new QHBoxLayout;
  rangeRow->setObjectName(QStringLiteral("m_pageRangeHLayuot"));
  rangeRow->setSpacing(0);
  auto* rangeLabel = new QLabel(tr("Page range:"), this);
  rangeLabel->setObjectName(QStringLiteral("m_pageRangeStaticLabel"));
  rangeLabel->setFixedSize(59, 13);
  rangeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  rangeLabel->setAttribute(Qt::WA_LayoutUsesWidgetRect);
  rangeRow->addWidget(rangeLabel);
  m_pageRangeComboBox = new QComboBox(this);
  m_pageRangeComboBox->setObjectName(QStringLiteral("m_pageRangeComboBox"));
  m_pageRangeComboBox->setFixedSize(120, 20);
  m_pageRangeComboBox->setAttribute(Qt::WA_LayoutUsesWidgetRect);
  rangeRow->addWidget(m_pageRangeComboBox);
  rangeRow->addItem(new QSpacerItem(448, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  layout->addLayout(rangeRow);
  m_tableColumnTypeSpliter = new QSplitter(Qt::Horizontal, this);
  m_tableColumnTypeSpliter->setObjectName(QStringLiteral("m_tableColumnTypeSpliter"));
  m_tableListWidget = ColumnTypePane(m_tableColumnTypeSpliter, "layoutWidget", "m_tableVLayuot",
                                     "m_tableLabel", tr("Tables:"), "m_tableListWidget");
  m_columnListWidget = ColumnTypePane(m_tableColumnTypeSpliter, "layoutWidget1", "m_columnVLayuot",
                                      "m_columnLabel", tr("Columns:"), "m_columnListWidget");
  m_typeListWidget = ColumnTypePane(m_tableColumnTypeSpliter, "layoutWidget2", "m_typeVLayout", "m_typeLabel",
                                    tr("Type:"), "m_typeListWidget");
  layout->addWidget(m_tableColumnTypeSpliter);
  layout->addItem(new QSpacerItem(20, 19, QSizePolicy::Minimum, QSizePolicy::Fixed));
  auto* bottom = new QHBoxLayout;
  bottom->setObjectName(QStringLiteral("horizontalLayout"));
  bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  m_closeDialogButton = new QPushButton(tr("Close"), this);
  m_closeDialogButton->setObjectName(QStringLiteral("m_closeDialogButton"));
  m_closeDialogButton->setFixedSize(75, 30);
  m_closeDialogButton->setAttribute(Qt::WA_LayoutUsesWidgetRect);
  bottom->addWidget(m_closeDialogButton);
  layout->addLayout(bottom);

  connect(m_closeDialogButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_pageRangeComboBox, &QComboBox::currentIndexChanged, this,
          &CECColumntTypeDialog::PageRangeChanged);
  connect(m_tableListWidget, &QListWidget::currentRowChanged, this, &CECColumntTypeDialog::TableItemChanged);
  connect(m_columnListWidget, &QListWidget::currentRowChanged, this,
          &CECColumntTypeDialog::ColumnItemChanged);
  // The signal and the slot share one name, so the overload has to be picked by its single int
  // argument.
  connect(m_typeListWidget, &QListWidget::currentRowChanged, this,
          qOverload<int>(&CECColumntTypeDialog::ColumnTypeChanged));
}

void CECColumntTypeDialog::AddPageRange(const CEC::PageRangeDialogItem& item) {
  // The item is stored before its choice is added: a combo box makes the first entry it receives
  // current, which can run PageRangeChanged at once, and that reads the stored items.
  pageRanges_.append(item);
  AddCECPageRangeChoice(m_pageRangeComboBox, item.firstPage, item.lastPage);
}

void CECColumntTypeDialog::SetCurrentPageRange(const CEC::PageRange& range) {
  SelectCECPageRangeChoice(m_pageRangeComboBox, range);
}

void CECColumntTypeDialog::PageRangeChanged(int index) {
  quint32 first = 0;
  quint32 last = 0;
  // An index that gives no page range leaves the lists as they are.
  if (!ReadCECPageRangeChoice(m_pageRangeComboBox, index, first, last)) return;
  m_tableListWidget->clear();
  for (const CEC::TableDialogItem* table : CECTablesOfPages(pageRanges_, first, last))
    m_tableListWidget->addItem(new CECTableListWidgetItem(table->name, table->pageNumber, table->tableId));
  if (m_tableListWidget->count() > 0) {
    m_tableListWidget->setCurrentRow(0);
    // Called directly as well, so that the columns are filled whether or not selecting the row
    // raised a signal. A second run only rebuilds the same list.
    TableItemChanged(m_tableListWidget->currentRow());
  }
}

void CECColumntTypeDialog::TableItemChanged(int index) {
  // Clearing a list can report row -1 as its current row; the range test drops it here and in the
  // two handlers below.
  if (index < 0 || index >= m_tableListWidget->count()) return;
  m_columnListWidget->clear();
  const auto* item = static_cast<CECTableListWidgetItem*>(m_tableListWidget->item(index));
  // The list entry carries only the page number and the table id. The columns are looked up in the
  // stored items, so they show types changed earlier in this dialog.
  const CEC::TableDialogItem* table = FindCECTableItem(pageRanges_, item->GetPageNo(), item->GetSectionNo());
  if (!table) return;
  for (const CEC::ColumnDialogItem& column : table->columns) {
    m_columnListWidget->addItem(
        new CECColumnListWidgetItem(ColumnEntryText(column.lineIndex, column.columnType), column.lineIndex,
                                    column.columnType, column.edge));
  }
  if (m_columnListWidget->count() > 0) m_columnListWidget->setCurrentRow(0);
}

void CECColumntTypeDialog::ColumnItemChanged(int index) {
  if (index < 0 || index >= m_columnListWidget->count()) return;
  const auto* column = static_cast<CECColumnListWidgetItem*>(m_columnListWidget->item(index));
  m_typeListWidget->clear();
  m_typeListWidget->addItem(new CECColumnTypeListWidgetItem(tr("Default"), CEC::ColumnDefault));
  m_typeListWidget->addItem(new CECColumnTypeListWidgetItem(tr("Text"), CEC::ColumnText));
  // An edge column is not offered the skip type, so its list has two rows instead of three.
  if (!column->IsEdge())
    m_typeListWidget->addItem(new CECColumnTypeListWidgetItem(tr("Skip"), CEC::ColumnSkip));
  const int type = column->GetColumnType();
  // The type value is used directly as the row number, so the entries above must stay in the order
  // of their values. A type of 2 on an edge column finds only two rows and selects none. Selecting
  // a row runs ColumnTypeChanged, so receivers are also sent the present type when a column is
  // merely opened.
  if (type >= 0 && type < m_typeListWidget->count()) m_typeListWidget->setCurrentRow(type);
}

void CECColumntTypeDialog::ColumnTypeChanged(int index) {
  if (index < 0 || index >= m_typeListWidget->count()) return;
  auto* table = static_cast<CECTableListWidgetItem*>(m_tableListWidget->currentItem());
  auto* column = static_cast<CECColumnListWidgetItem*>(m_columnListWidget->currentItem());
  // Both lists need a current entry, since the table gives the page and section and the column
  // gives the line index for the signal.
  if (!table || !column) return;
  const int type = static_cast<CECColumnTypeListWidgetItem*>(m_typeListWidget->item(index))->GetColumnType();
  // This is the five-argument signal, not a call back into this slot.
  emit ColumnTypeChanged(table->GetPageNo(), table->GetSectionNo(), quint64(column->GetColumnLineIndex()),
                         CEC::ColumnType(type), false);
  column->SetColumnType(type);
  if (CEC::TableDialogItem* entry =
          FindCECTableItem(pageRanges_, table->GetPageNo(), table->GetSectionNo())) {
    for (CEC::ColumnDialogItem& columnEntry : entry->columns) {
      // Columns are matched by line index, not by list position. Without this write the old type
      // would return as soon as the table is selected again.
      if (columnEntry.lineIndex == column->GetColumnLineIndex()) columnEntry.columnType = type;
    }
  }
  column->setText(ColumnEntryText(column->GetColumnLineIndex(), type));
}

void CECColumntTypeDialog::paintEvent(QPaintEvent*) { PaintCECDialogBackground(this, 53); }

}  // namespace Velmora::Kax
