/*
 * Builds the row settings dialog and keeps its widgets in step with pageRanges_, the dialog's own
 * copy of the settings. Choosing a page range fills the table list, and choosing a table loads its
 * rule, key column and shift into the widgets. Changes to those widgets are written straight into
 * the current table's entry, so OK has nothing left to collect. Loading a table fires the same
 * signals as a user's edit, so the slots must tolerate being called while a table is loading.
 */
#include "Kax/CustomExcelConversion/cechorizontallinesdialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "Kax/CustomExcelConversion/cectablelistwidgetitem.h"
#include "Kax/CustomExcelConversion/headerfooterdialog.h"

namespace Velmora::Kax {

namespace {

// The parent owns the label. The object name is set from code, so lookups and style sheets can
// address it.
QLabel* RowSettingsLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

// Takes up spare width and so pushes its neighbours to one side. The layout it is added to becomes
// its owner.
QSpacerItem* RowSettingsSpacer() {
  return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// Created without a parent; it is owned once addLayout puts it into another layout.
QHBoxLayout* RowSettingsRow(const char* name) {
  auto* row = new QHBoxLayout;
  row->setObjectName(QLatin1String(name));
  return row;
}

}  // namespace

CECHorizontalLinesDialog::CECHorizontalLinesDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Velmora__Kax__CECHorizontalLinesDialog"));
  resize(612, 456);
  setWindowTitle(tr("Row settings"));
  auto* outer = new QVBoxLayout(this);
  outer->setObjectName(QStringLiteral("verticalLayout_3"));
  QHBoxLayout* columns = RowSettingsRow("horizontalLayout_8");
  auto* left = new QVBoxLayout;
  left->setObjectName(QStringLiteral("verticalLayout"));
  QHBoxLayout* rangeRow = RowSettingsRow("horizontalLayout_6");
  rangeRow->addWidget(RowSettingsLabel(this, "label_4", tr("Page range:")));
  m_pageRangeComboBox = new QComboBox(this);
  m_pageRangeComboBox->setObjectName(QStringLiteral("m_pageRangeComboBox"));
  // Equal minimum and maximum sizes fix the combo box at 69 by 20, whatever its texts need.
  m_pageRangeComboBox->setMinimumSize(69, 20);
  m_pageRangeComboBox->setMaximumSize(69, 20);
  m_pageRangeComboBox->setBaseSize(69, 20);
  rangeRow->addWidget(m_pageRangeComboBox);
  rangeRow->addItem(RowSettingsSpacer());
  left->addLayout(rangeRow);
  left->addWidget(RowSettingsLabel(this, "label_3", tr("Tables:")));
  m_tableListWidget = new QListWidget(this);
  m_tableListWidget->setObjectName(QStringLiteral("m_tableListWidget"));
  left->addWidget(m_tableListWidget);
  columns->addLayout(left);

  auto* right = new QVBoxLayout;
  right->setObjectName(QStringLiteral("verticalLayout_2"));
  right->addItem(new QSpacerItem(20, 18, QSizePolicy::Minimum, QSizePolicy::Fixed));
  m_standardRadioButton = new QRadioButton(tr("Standard"), this);
  m_standardRadioButton->setObjectName(QStringLiteral("m_standardRadioButton"));
  m_standardRadioButton->setMaximumSize(82, 21);
  // Checked before the signals are connected, so this default is not written to any table.
  m_standardRadioButton->setChecked(true);
  m_documentRadioButton = new QRadioButton(tr("Use document horizontal lines"), this);
  m_documentRadioButton->setObjectName(QStringLiteral("m_documentRadioButton"));
  m_documentRadioButton->setMinimumSize(171, 21);
  m_selectKeyColumnRadioButton = new QRadioButton(tr("Key column:"), this);
  m_selectKeyColumnRadioButton->setObjectName(QStringLiteral("m_selectKeyColumnRadioButton"));
  m_selectKeyColumnRadioButton->setMinimumSize(181, 21);
  const std::pair<const char*, QRadioButton*> ruleRows[] = {
      {"horizontalLayout_4", m_standardRadioButton},
      {"horizontalLayout_3", m_documentRadioButton},
      {"horizontalLayout_2", m_selectKeyColumnRadioButton}};
  for (const auto& [name, button] : ruleRows) {
    QHBoxLayout* row = RowSettingsRow(name);
    row->addWidget(button);
    row->addItem(RowSettingsSpacer());
    right->addLayout(row);
  }
  QHBoxLayout* columnRow = RowSettingsRow("horizontalLayout_5");
  columnRow->addItem(new QSpacerItem(18, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
  m_columnListWidget = new QListWidget(this);
  m_columnListWidget->setObjectName(QStringLiteral("m_columnListWidget"));
  // Matches the standard rule checked above; RuleButtonChanged enables the list when the key
  // column rule is chosen.
  m_columnListWidget->setEnabled(false);
  columnRow->addWidget(m_columnListWidget);
  right->addLayout(columnRow);
  QHBoxLayout* shiftRow = RowSettingsRow("horizontalLayout");
  shiftRow->addItem(RowSettingsSpacer());
  QLabel* shiftLabel = RowSettingsLabel(this, "label", tr("Shift all horizontal lines up by"));
  shiftLabel->setMinimumSize(145, 21);
  shiftLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  shiftRow->addWidget(shiftLabel);
  m_shiftDoubleSpinBox = new QDoubleSpinBox(this);
  m_shiftDoubleSpinBox->setObjectName(QStringLiteral("m_shiftDoubleSpinBox"));
  m_shiftDoubleSpinBox->setMinimumSize(61, 22);
  shiftRow->addWidget(m_shiftDoubleSpinBox);
  QLabel* pointsLabel = RowSettingsLabel(this, "label_2", tr("points up"));
  pointsLabel->setMinimumSize(50, 21);
  shiftRow->addWidget(pointsLabel);
  right->addLayout(shiftRow);
  columns->addLayout(right);
  outer->addLayout(columns);
  outer->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
  QHBoxLayout* buttonRow = RowSettingsRow("horizontalLayout_7");
  buttonRow->addItem(new QSpacerItem(378, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_buttonBox->setObjectName(QStringLiteral("m_buttonBox"));
  m_buttonBox->setOrientation(Qt::Horizontal);
  buttonRow->addWidget(m_buttonBox);
  outer->addLayout(buttonRow);
  // The group gives TableItemChanged one place to ask for the checked button and to lift
  // exclusivity when no rule is to be shown.
  m_ruleButtonGroup = new QButtonGroup(this);
  m_ruleButtonGroup->setObjectName(QStringLiteral("m_ruleButtonGroup"));
  m_ruleButtonGroup->setExclusive(true);
  m_ruleButtonGroup->addButton(m_standardRadioButton);
  m_ruleButtonGroup->addButton(m_documentRadioButton);
  m_ruleButtonGroup->addButton(m_selectKeyColumnRadioButton);
  // Cancel is wired to reject, but the box's accepted signal is left unconnected: OK goes through
  // OKButtonClicked, which may keep the dialog open.
  connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

  for (QWidget* widget : std::initializer_list<QWidget*>{
           m_buttonBox, m_columnListWidget, m_documentRadioButton, m_selectKeyColumnRadioButton,
           m_standardRadioButton, m_pageRangeComboBox, m_shiftDoubleSpinBox, m_tableListWidget})
    widget->setAttribute(Qt::WA_LayoutUsesWidgetRect);
  // The range also limits values set from code, so a stored shift of 150 would show as 100. The
  // box stays disabled until there is a table to receive the value.
  m_shiftDoubleSpinBox->setRange(-100, 100);
  m_shiftDoubleSpinBox->setEnabled(false);
  connect(m_buttonBox->button(QDialogButtonBox::Ok), &QPushButton::clicked, this,
          &CECHorizontalLinesDialog::OKButtonClicked);
  connect(m_pageRangeComboBox, &QComboBox::currentIndexChanged, this,
          &CECHorizontalLinesDialog::PageRangeChanged);
  connect(m_tableListWidget, &QListWidget::currentRowChanged, this,
          &CECHorizontalLinesDialog::TableItemChanged);
  // A change of rule toggles two buttons, so RuleButtonChanged runs once for the button that goes
  // off and once for the one that comes on.
  for (QRadioButton* button : {m_selectKeyColumnRadioButton, m_documentRadioButton, m_standardRadioButton})
    connect(button, &QRadioButton::toggled, this, &CECHorizontalLinesDialog::RuleButtonChanged);
  connect(m_shiftDoubleSpinBox, &QDoubleSpinBox::valueChanged, this,
          &CECHorizontalLinesDialog::ShiftValueChanged);
  connect(m_columnListWidget, &QListWidget::currentRowChanged, this,
          &CECHorizontalLinesDialog::ColumnItemChanged);
  // Connected after RuleButtonChanged and therefore run after it: the mode is stored and the list
  // enabled before a default key column is picked.
  connect(m_selectKeyColumnRadioButton, &QRadioButton::toggled, this,
          &CECHorizontalLinesDialog::OnKeyColumnRadioButtonToggled);
}

// The item is stored before its choice is added, because the first entry of an empty combo box
// becomes current and can lead to PageRangeChanged, which reads pageRanges_.
void CECHorizontalLinesDialog::AddPageRange(const CEC::PageRangeDialogItem& item) {
  pageRanges_.append(item);
  AddCECPageRangeChoice(m_pageRangeComboBox, item.firstPage, item.lastPage);
}

void CECHorizontalLinesDialog::SetCurrentPageRange(const CEC::PageRange& range) {
  SelectCECPageRangeChoice(m_pageRangeComboBox, range);
}

// The entry is looked up anew on each call rather than kept, since appending to pageRanges_ can
// move its elements. The cast relies on AddTableListItem putting only CECTableListWidgetItem
// objects into the list.
CEC::TableDialogItem* CECHorizontalLinesDialog::CurrentTable() {
  const auto* item = static_cast<CECTableListWidgetItem*>(m_tableListWidget->currentItem());
  return item ? FindCECTableItem(pageRanges_, item->GetPageNo(), item->GetSectionNo()) : nullptr;
}

void CECHorizontalLinesDialog::PageRangeChanged(int index) {
  quint32 first = 0;
  quint32 last = 0;
  if (!ReadCECPageRangeChoice(m_pageRangeComboBox, index, first, last)) return;
  // Clearing the list reports row -1, which TableItemChanged ignores.
  m_tableListWidget->clear();
  for (const CEC::TableDialogItem* table : CECTablesOfPages(pageRanges_, first, last))
    AddTableListItem(*table);
  if (m_tableListWidget->count() > 0) {
    m_tableListWidget->setCurrentRow(0);
    // The direct call is needed because AddTableListItem has already made row 0 current, so
    // setCurrentRow(0) emits nothing more.
    TableItemChanged(m_tableListWidget->currentRow());
  }
}

// The first table added becomes current, which loads it through TableItemChanged. For later ones
// the current table is still the first, so the shift shown stays that of the selected table and
// not of the one being added.
void CECHorizontalLinesDialog::AddTableListItem(const CEC::TableDialogItem& table) {
  m_tableListWidget->addItem(new CECTableListWidgetItem(table.name, table.pageNumber, table.tableId));
  if (m_tableListWidget->count() == 1) m_tableListWidget->setCurrentRow(0);
  if (const CEC::TableDialogItem* current = CurrentTable()) {
    if (!m_shiftDoubleSpinBox->isEnabled()) m_shiftDoubleSpinBox->setEnabled(true);
    m_shiftDoubleSpinBox->setValue(current->shift);
  }
}

void CECHorizontalLinesDialog::TableItemChanged(int index) {
  if (index < 0 || index >= m_tableListWidget->count()) return;
  // Has to come before the rule is set. With the list empty, OnKeyColumnRadioButtonToggled finds
  // no row to select and so cannot overwrite the stored key column. The row -1 that clearing may
  // report is dropped by ColumnItemChanged.
  m_columnListWidget->clear();
  const auto* item = static_cast<CECTableListWidgetItem*>(m_tableListWidget->item(index));
  CEC::TableDialogItem* table = FindCECTableItem(pageRanges_, item->GetPageNo(), item->GetSectionNo());
  if (!table) return;
  // The array order is the numbering of rowCalculationMode: 0 standard, 1 document lines, 2 key
  // column. RuleButtonChanged writes the same numbers, so the two must change together.
  QRadioButton* const rules[] = {m_standardRadioButton, m_documentRadioButton, m_selectKeyColumnRadioButton};
  if (table->rowCalculationMode >= 0 && table->rowCalculationMode <= 2) {
    // If this toggles the button, RuleButtonChanged writes the same mode back to the same table,
    // which changes nothing.
    rules[table->rowCalculationMode]->setChecked(true);
  } else if (QAbstractButton* checked = m_ruleButtonGroup->checkedButton()) {
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // for the moment. With a mode of 3, for example, no button stays checked, and OKButtonClicked
    // refuses until the user picks one.
    m_ruleButtonGroup->setExclusive(false);
    checked->setChecked(false);
    m_ruleButtonGroup->setExclusive(true);
  }
  // The key column is read before the column list fills, since selecting a row stores it.
  const qint64 keyColumn = table->keyColumn;
  for (const CEC::ColumnDialogItem& column : table->columns) {
    m_columnListWidget->addItem(new CECColumnListWidgetItem(
        QStringLiteral("Column %1").arg(column.lineIndex), column.lineIndex, column.columnType, column.edge));
    // The key column is matched by line index and not by row: with columns of line indexes 2, 4
    // and 5, a key column of 4 selects row 1. If none matches, no row is selected.
    if (column.lineIndex == keyColumn) m_columnListWidget->setCurrentRow(m_columnListWidget->count() - 1);
  }
  if (!m_shiftDoubleSpinBox->isEnabled()) m_shiftDoubleSpinBox->setEnabled(true);
  m_shiftDoubleSpinBox->setValue(table->shift);
}

void CECHorizontalLinesDialog::ColumnItemChanged(int index) {
  if (index < 0 || index >= m_columnListWidget->count()) return;
  CEC::TableDialogItem* table = CurrentTable();
  if (!table) return;
  // Stores the line index carried by the list item, since the row number says nothing about which
  // line it is.
  table->keyColumn =
      static_cast<CECColumnListWidgetItem*>(m_columnListWidget->item(index))->GetColumnLineIndex();
}

void CECHorizontalLinesDialog::RuleButtonChanged() {
  CEC::TableDialogItem* table = CurrentTable();
  auto* button = qobject_cast<QRadioButton*>(sender());
  // sender() is null when the slot is called directly, and then nothing is stored. The button that
  // was just switched off is ignored too, or the old rule would be written back.
  if (!table || !button || !button->isChecked()) return;
  if (button == m_standardRadioButton) {
    m_columnListWidget->setEnabled(false);
    table->rowCalculationMode = 0;
  } else if (button == m_documentRadioButton) {
    m_columnListWidget->setEnabled(false);
    table->rowCalculationMode = 1;
  } else if (button == m_selectKeyColumnRadioButton) {
    m_columnListWidget->setEnabled(true);
    table->rowCalculationMode = 2;
  }
}

void CECHorizontalLinesDialog::ShiftValueChanged(double value) {
  // Also runs when TableItemChanged shows another table's shift; by then that table is current, so
  // it receives its own value.
  if (CEC::TableDialogItem* table = CurrentTable()) table->shift = value;
}

void CECHorizontalLinesDialog::OnKeyColumnRadioButtonToggled(bool toggle) {
  // Gives the key column rule a column to work with: selecting the first row stores it through
  // ColumnItemChanged. A row already selected is kept.
  if (toggle && !m_columnListWidget->currentItem() && m_columnListWidget->count() > 0)
    m_columnListWidget->setCurrentRow(0);
}

void CECHorizontalLinesDialog::OKButtonClicked() {
  // Looks only at the buttons, which show the current table's rule. The settings are already in
  // pageRanges_, so accepting just closes the dialog.
  if (m_selectKeyColumnRadioButton->isChecked() || m_documentRadioButton->isChecked() ||
      m_standardRadioButton->isChecked()) {
    accept();
    return;
  }
  QMessageBox::warning(this, tr("Warrning!"), tr("You must select a type of calculation."), QMessageBox::Ok);
}

void CECHorizontalLinesDialog::paintEvent(QPaintEvent*) { PaintCECDialogBackground(this, 55); }

}  // namespace Velmora::Kax
