#pragma once
// The form inside the custom spreadsheet panel: a fixed-width column of group boxes with the
// mode's controls (page range, tables, columns, rows, header and footer, preview and
// conversion) and the image buttons of the tools. It only builds its controls and shows the
// current page range; the panel reaches the widgets by their object names and reacts to them.
#include <QColor>
#include <QDialog>

#include "Kax/Wrappers/cectypes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace Velmora::Kax {

class ActionPixmapButton;
class PixmapButton;

class MainCECPanelWidget : public QDialog {
  Q_OBJECT

 public:
  explicit MainCECPanelWidget(QWidget* parent = nullptr);

  // Shows " first - last " on the range label: white on the colour at alpha 191, or black on
  // nothing for a transparent colour.
  void SetPageRangeInfo(const CEC::PageRange& range, const QColor& color);

  PixmapButton* m_extendPageRangeButton;
  PixmapButton* m_excludeFromRangeButton;
  ActionPixmapButton* m_addNewTableButton;
  ActionPixmapButton* m_deleteTableButton;
  PixmapButton* m_replotTableButton;
  ActionPixmapButton* m_addColumnLineButton;
  ActionPixmapButton* m_deleteColumnLineButton;
  ActionPixmapButton* m_addRowLineButton;
  ActionPixmapButton* m_deleteRowLineButton;
  ActionPixmapButton* m_headerButton;
  ActionPixmapButton* m_footerButton;

  // The controls of the tree the panel works with.
  QLabel* m_pageRangeLabel;
  QComboBox* m_columnSplitComboBox;
  QPushButton* m_columnTypesPushButton;
  QCheckBox* m_showRowsCheckBox;
  QCheckBox* m_manualRowEditCheckBox;
  QPushButton* m_RowSettingsPushButton;
  QPushButton* m_headerFooterOptionsPushButton;
  QCheckBox* m_showPreviewCheckBox;
  QCheckBox* m_limitPreviewToCurrentPage;
  QPushButton* m_convertPushButton;
  QPushButton* m_cancelPushButton;
  QWidget* scrollAreaWidgetContents;
};

}  // namespace Velmora::Kax
