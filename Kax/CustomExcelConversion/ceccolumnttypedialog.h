#pragma once
// The "Column types" dialog: the column types of every table of every page range, chosen page
// range by page range. Every choice leaves at once as ColumnTypeChanged; the dialog keeps its
// own copy of the items so that its lists show the new types. Close keeps what was chosen.
#include <QDialog>
#include <QVector>

#include "Kax/Wrappers/cectypes.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;

namespace Velmora::Kax {

class CECColumntTypeDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CECColumntTypeDialog(QWidget* parent = nullptr);

  void AddPageRange(const CEC::PageRangeDialogItem& item);
  void SetCurrentPageRange(const CEC::PageRange& range);
  const QVector<CEC::PageRangeDialogItem>& GetPageRangeItems() const { return pageRanges_; }

 signals:
  void ColumnTypeChanged(quint32 pageNo, quint64 sectionNo, quint64 columnNo,
                         Velmora::Kax::CEC::ColumnType columnType, bool enableCSVUpdate);

 public slots:
  void PageRangeChanged(int index);
  void TableItemChanged(int index);
  void ColumnItemChanged(int index);
  void ColumnTypeChanged(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QComboBox* m_pageRangeComboBox;
  QSplitter* m_tableColumnTypeSpliter;
  QListWidget* m_tableListWidget;
  QListWidget* m_columnListWidget;
  QListWidget* m_typeListWidget;
  QPushButton* m_closeDialogButton;
  QVector<CEC::PageRangeDialogItem> pageRanges_;
};

}  // namespace Velmora::Kax
