#pragma once
// The "Row settings" dialog: for each table of each page range, how its row lines are found
// (the standard rule, the document's own horizontal lines, or a key column) and by how many
// points they are all shifted up. It edits copies of the items; after OK the caller reads them
// back with GetPageRangeItems and applies them.
#include <QDialog>
#include <QVector>

#include "Kax/Wrappers/cectypes.h"

class QButtonGroup;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QListWidget;
class QRadioButton;

namespace Velmora::Kax {

class CECHorizontalLinesDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CECHorizontalLinesDialog(QWidget* parent = nullptr);

  void AddPageRange(const CEC::PageRangeDialogItem& item);
  void SetCurrentPageRange(const CEC::PageRange& range);
  QVector<CEC::PageRangeDialogItem> GetPageRangeItems() const { return pageRanges_; }

 public slots:
  void PageRangeChanged(int index);
  void TableItemChanged(int index);
  void ColumnItemChanged(int index);
  void RuleButtonChanged();
  void ShiftValueChanged(double value);
  void OnKeyColumnRadioButtonToggled(bool toggle);
  void OKButtonClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void AddTableListItem(const CEC::TableDialogItem& table);
  // The entry of the table list's current item, or null.
  CEC::TableDialogItem* CurrentTable();

  QComboBox* m_pageRangeComboBox;
  QListWidget* m_tableListWidget;
  QRadioButton* m_standardRadioButton;
  QRadioButton* m_documentRadioButton;
  QRadioButton* m_selectKeyColumnRadioButton;
  QListWidget* m_columnListWidget;
  QDoubleSpinBox* m_shiftDoubleSpinBox;
  QDialogButtonBox* m_buttonBox;
  QButtonGroup* m_ruleButtonGroup;
  QVector<CEC::PageRangeDialogItem> pageRanges_;
};

}  // namespace Velmora::Kax
