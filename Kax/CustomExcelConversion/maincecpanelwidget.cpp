/*
 * Builds a tool panel in code: a scroll area holding a column of group boxes, with the image
 * buttons made last and dealt out to empty row containers prepared earlier. Small helpers give the
 * widgets their names, size limits and margins, so the constructor reads as a list from top to
 * bottom. Nothing here connects a signal; after construction the form's own work is to show the
 * page range label. The order of the constructor matters at its end, where the contents go into
 * the scroll area and a final sweep sets an attribute on the finished widget tree.
 */
#include "Kax/CustomExcelConversion/maincecpanelwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>
#include <QVector>

#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/pixmapbutton.h"
#include "Kax/filesystem.h"

namespace Velmora::Kax {

namespace {

// Equal to Qt's QWIDGETSIZE_MAX, so a maximum of this size means no limit. The calls below pass it
// as a width, despite its name.
constexpr int kPanelMaxHeight = 16777215;

// The object name is a lookup key for code outside the form, so changing one here breaks whoever
// searches for it. A null parent is allowed, but then the caller must hand the widget to an owner
// later.
template <class Widget>
Widget* PanelWidget(QWidget* parent, const char* name, QSizePolicy policy, QSize minimum, QSize maximum) {
  auto* widget = new Widget(parent);
  widget->setObjectName(QLatin1String(name));
  widget->setSizePolicy(policy);
  widget->setMinimumSize(minimum);
  widget->setMaximumSize(maximum);
  return widget;
}

QSizePolicy PanelPolicy(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical) {
  return QSizePolicy(horizontal, vertical);
}

// The width is a hint, not a minimum: an Expanding spacer takes spare room and can also shrink
// below it. The item has no owner until a layout receives it through addItem.
QSpacerItem* PanelSpacer(int width = 40) {
  return new QSpacerItem(width, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// A group's vertical layout with the margins 4, default, 4, default.
QVBoxLayout* PanelGroupLayout(QWidget* group, const char* name);

// A titled group box of the form, laid out by `layoutName`, added to `contents`.
QVBoxLayout* PanelGroup(QVBoxLayout* contents, const char* name, QSizePolicy policy, QSize minimum,
                        QSize maximum, const QString& title, const char* layoutName, QGroupBox** made) {
  // The parent comes from the layout, so `contents` must already be installed on a widget.
  // Otherwise parentWidget() is null and the group would start without a parent.
  auto* group = PanelWidget<QGroupBox>(contents->parentWidget(), name, policy, minimum, maximum);
  group->setTitle(title);
  contents->addWidget(group);
  *made = group;
  return PanelGroupLayout(group, layoutName);
}

// The layout is constructed on the group before its margins are read, because a layout without a
// parent has no style margins to report. Top and bottom then stay as the platform style sets them,
// while left and right become 4.
QVBoxLayout* PanelGroupLayout(QWidget* group, const char* name) {
  auto* layout = new QVBoxLayout(group);
  layout->setObjectName(QLatin1String(name));
  const QMargins margins = layout->contentsMargins();
  layout->setContentsMargins(4, margins.top(), 4, margins.bottom());
  return layout;
}

// The row has no parent yet; the addLayout call that places it also gives it its owner. Controls
// put into it are created with the group as their explicit parent.
QHBoxLayout* PanelRow(const char* name) {
  auto* row = new QHBoxLayout;
  row->setObjectName(QLatin1String(name));
  return row;
}

// A control without focus, of a fixed text.
template <class Widget>
Widget* PanelControl(QWidget* parent, const char* name, const QString& text) {
  auto* widget = new Widget(text, parent);
  widget->setObjectName(QLatin1String(name));
  // Clicking the control leaves the keyboard focus where it was, so working in the panel doesn't
  // take key input from another widget.
  widget->setFocusPolicy(Qt::NoFocus);
  return widget;
}

// A push button of a fixed size at the left of its own row, the row added to `layout`.
QPushButton* PanelButtonLine(QVBoxLayout* layout, QWidget* parent, const char* rowName, const char* name,
                             const QString& text, QSizePolicy::Policy vertical, QSize size) {
  QHBoxLayout* row = PanelRow(rowName);
  auto* button = PanelControl<QPushButton>(parent, name, text);
  button->setSizePolicy(QSizePolicy::Fixed, vertical);
  button->setFixedSize(size);
  row->addWidget(button);
  row->addItem(PanelSpacer());
  layout->addLayout(row);
  return button;
}

// A button container: 30 pixels high.
QWidget* PanelButtonRow(QWidget* parent, const char* name, QSizePolicy policy) {
  return PanelWidget<QWidget>(parent, name, policy, QSize(0, 30), QSize(kPanelMaxHeight, 30));
}

// Gives a path and doesn't check that the image exists.
QString PanelImage(const char* file) {
  return GetResDirPath(false) + QStringLiteral("/Images/ToolBox/CustomExcelConversion/") +
         QLatin1String(file);
}

}  // namespace

MainCECPanelWidget::MainCECPanelWidget(QWidget* parent) : QDialog(parent) {
  if (objectName().isEmpty()) setObjectName(QStringLiteral("Velmora__Kax__MainCECPanelWidget"));
  setWindowTitle(tr("Dialog"));
  resize(260, 648);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  setMinimumSize(260, 60);
  setMaximumSize(266, 1667);
  auto* outer = new QVBoxLayout(this);
  outer->setObjectName(QStringLiteral("verticalLayout_8"));
  outer->setSpacing(0);
  outer->setSizeConstraint(QLayout::SetMinimumSize);
  // The gap to the right of the scroll area follows the platform style; the other sides are flush.
  outer->setContentsMargins(0, 0, style()->pixelMetric(QStyle::PM_LayoutRightMargin), 0);
  auto* scroll = PanelWidget<QScrollArea>(this, "m_customExcelScrollArea",
                                          PanelPolicy(QSizePolicy::Fixed, QSizePolicy::Minimum),
                                          QSize(248, 0), QSize(248, 628));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFrameShadow(QFrame::Plain);
  // The scroll area resizes its contents itself, so the geometry given to the contents below is
  // just a starting value, and the size limits are what hold.
  scroll->setWidgetResizable(true);
  // Created without a parent; the scroll area becomes its owner at setWidget further down.
  scrollAreaWidgetContents = PanelWidget<QWidget>(nullptr, "scrollAreaWidgetContents",
                                                  PanelPolicy(QSizePolicy::Preferred, QSizePolicy::Minimum),
                                                  QSize(0, 0), QSize(kPanelMaxHeight, 628));
  scrollAreaWidgetContents->setGeometry(0, 0, 247, 607);
  auto* contents = new QVBoxLayout(scrollAreaWidgetContents);
  contents->setObjectName(QStringLiteral("verticalLayout_7"));
  contents->setSpacing(0);
  // Of the scroll area's 248 pixels these margins leave 237 when no vertical scroll bar shows,
  // enough for the groups, which are at most 220 wide.
  contents->setContentsMargins(2, 0, 9, 0);
  QWidget* area = scrollAreaWidgetContents;

  // Page range.
  QGroupBox* rangeGroup = nullptr;
  QVBoxLayout* rangeLayout =
      PanelGroup(contents, "m_pageRangeGroupBox", PanelPolicy(QSizePolicy::Preferred, QSizePolicy::Minimum),
                 QSize(220, 84), QSize(220, 110), tr("Page range"), "verticalLayout_3", &rangeGroup);
  QHBoxLayout* rangeRow = PanelRow("horizontalLayout_10");
  auto* rangeStatic = PanelWidget<QLabel>(rangeGroup, "m_pageRangeStaticLabel",
                                          PanelPolicy(QSizePolicy::Preferred, QSizePolicy::Minimum),
                                          QSize(0, 16), QSize(kPanelMaxHeight, 16));
  rangeStatic->setText(tr("Current page range:"));
  rangeRow->addWidget(rangeStatic);
  m_pageRangeLabel = PanelWidget<QLabel>(rangeGroup, "m_pageRangeLabel",
                                         PanelPolicy(QSizePolicy::Preferred, QSizePolicy::Minimum),
                                         QSize(0, 16), QSize(111, 16));
  rangeRow->addWidget(m_pageRangeLabel);
  rangeRow->addItem(PanelSpacer());
  rangeLayout->addLayout(rangeRow);
  // A default QSizePolicy is Fixed in both directions, so this container keeps to the width its
  // buttons ask for, unlike the other button rows, which are Preferred across.
  QWidget* rangeButtons = PanelWidget<QWidget>(rangeGroup, "m_pageRangeButtonWidget", QSizePolicy(),
                                               QSize(0, 30), QSize(kPanelMaxHeight, 30));
  rangeLayout->addWidget(rangeButtons);

  // Tables.
  QGroupBox* tablesGroup = nullptr;
  QVBoxLayout* tablesLayout =
      PanelGroup(contents, "m_tablesGroupBox", PanelPolicy(QSizePolicy::Fixed, QSizePolicy::Minimum),
                 QSize(0, 100), QSize(220, 111), tr("Tables"), "verticalLayout_4", &tablesGroup);
  const QSizePolicy rowPolicy = PanelPolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // These containers stay empty until the image buttons are made at the end of the constructor.
  // The top row takes Add and Delete, the bottom row Replot.
  QWidget* tableTop = PanelButtonRow(tablesGroup, "m_tableButtonTopWidget", rowPolicy);
  QWidget* tableBottom = PanelButtonRow(tablesGroup, "m_tableButtonBottomWidget", rowPolicy);
  tablesLayout->addWidget(tableTop);
  tablesLayout->addWidget(tableBottom);

  // Columns.
  QGroupBox* columnGroup = nullptr;
  QVBoxLayout* columnLayout =
      PanelGroup(contents, "m_columnGroupBox", PanelPolicy(QSizePolicy::Minimum, QSizePolicy::Minimum),
                 QSize(220, 124), QSize(220, 124), tr("Columns"), "verticalLayout", &columnGroup);
  QWidget* columnButtons = PanelButtonRow(columnGroup, "m_ColumnEditButtonWidget", rowPolicy);
  columnLayout->addWidget(columnButtons);
  // Its entries are filled in further down, once the form is complete.
  m_columnSplitComboBox = PanelWidget<QComboBox>(columnGroup, "m_columnSplitComboBox",
                                                 PanelPolicy(QSizePolicy::Expanding, QSizePolicy::Fixed),
                                                 QSize(180, 22), QSize(180, 22));
  columnLayout->addWidget(m_columnSplitComboBox);
  m_columnTypesPushButton = PanelButtonLine(columnLayout, columnGroup, "horizontalLayout", "m_columnTypesPushButton",
                                            tr("Column Types..."), QSizePolicy::Fixed, QSize(100, 25));

  // Rows.
  QGroupBox* rowGroup = nullptr;
  QVBoxLayout* rowLayout =
      PanelGroup(contents, "m_RowGroupBox", PanelPolicy(QSizePolicy::Fixed, QSizePolicy::Minimum),
                 QSize(220, 124), QSize(220, 124), tr("Rows"), "verticalLayout_2", &rowGroup);
  QHBoxLayout* rowChecks = PanelRow("horizontalLayout_2");
  m_showRowsCheckBox = PanelControl<QCheckBox>(rowGroup, "m_showRowsCheckBox", tr("Show Rows"));
  m_manualRowEditCheckBox =
      PanelControl<QCheckBox>(rowGroup, "m_manualRowEditCheckBox", tr("Manual Row Editing"));
  rowChecks->addWidget(m_showRowsCheckBox);
  rowChecks->addWidget(m_manualRowEditCheckBox);
  rowChecks->addItem(PanelSpacer());
  rowLayout->addLayout(rowChecks);
  m_RowSettingsPushButton = PanelButtonLine(rowLayout, rowGroup, "horizontalLayout_3", "m_RowSettingsPushButton",
                                            tr("Row Settings..."), QSizePolicy::Fixed, QSize(100, 25));
  // Added after the settings button, so the line tools sit at the bottom of this group, whereas
  // the column group has them at the top.
  QWidget* rowButtons = PanelButtonRow(rowGroup, "m_rowEditButtonWidget", rowPolicy);
  rowLayout->addWidget(rowButtons);

  // Header and footer.
  QGroupBox* headerGroup = nullptr;
  QVBoxLayout* headerLayout =
      PanelGroup(contents, "m_headerGroupBox", PanelPolicy(QSizePolicy::Fixed, QSizePolicy::Minimum),
                 QSize(220, 100), QSize(220, 110), tr("Header and Footer"), "verticalLayout_6", &headerGroup);
  QWidget* headerButtons = PanelButtonRow(headerGroup, "m_headerFooterButtonWidget", rowPolicy);
  headerLayout->addWidget(headerButtons);
  QHBoxLayout* headerRow = PanelRow("horizontalLayout_5");
  headerRow->setContentsMargins(0, 0, 0, 0);
  m_headerFooterOptionsPushButton = PanelControl<QPushButton>(headerGroup, "m_headerFooterOptionsPushButton",
                                                              tr("Header/Footer Options..."));
  m_headerFooterOptionsPushButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
  m_headerFooterOptionsPushButton->setFixedSize(140, 25);
  headerRow->addWidget(m_headerFooterOptionsPushButton);
  headerRow->addItem(PanelSpacer());
  headerLayout->addLayout(headerRow);

  // Preview and conversion.
  QWidget* bottom = PanelWidget<QWidget>(
      area, "widget", PanelPolicy(QSizePolicy::Fixed, QSizePolicy::Minimum), QSize(220, 73), QSize(220, 73));
  // A plain widget without frame or title, but laid out by the same helper as the groups, so its
  // side margins of 4 match theirs.
  QVBoxLayout* bottomLayout = PanelGroupLayout(bottom, "verticalLayout_5");
  QHBoxLayout* previewRow = PanelRow("horizontalLayout_4");
  m_showPreviewCheckBox = PanelControl<QCheckBox>(bottom, "m_showPreviewCheckBox", tr("Show Preview"));
  m_showPreviewCheckBox->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
  m_showPreviewCheckBox->setMinimumSize(0, 17);
  m_showPreviewCheckBox->setMaximumHeight(17);
  m_limitPreviewToCurrentPage =
      PanelControl<QCheckBox>(bottom, "m_limitPreviewToCurrentPage", tr("Only current page"));
  m_limitPreviewToCurrentPage->setMinimumSize(0, 17);
  m_limitPreviewToCurrentPage->setMaximumHeight(17);
  previewRow->addWidget(m_showPreviewCheckBox);
  previewRow->addWidget(m_limitPreviewToCurrentPage);
  // The smaller hint leaves more of the row to the two captions, which share 220 - 4 - 4 = 212
  // pixels.
  previewRow->addItem(PanelSpacer(17));
  bottomLayout->addLayout(previewRow);
  QHBoxLayout* convertRow = PanelRow("horizontalLayout_8");
  m_convertPushButton = PanelControl<QPushButton>(bottom, "m_convertPushButton", tr("Convert"));
  m_cancelPushButton = PanelControl<QPushButton>(bottom, "m_cancelPushButton", tr("Cancel"));
  // Two buttons of 90 use 180 of the 212 pixels. The spacer between them shrinks below its hint of
  // 40 to fit the rest and pushes the buttons to opposite edges.
  for (QPushButton* button : {m_convertPushButton, m_cancelPushButton}) {
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    button->setFixedSize(90, 25);
  }
  convertRow->addWidget(m_convertPushButton);
  convertRow->addItem(PanelSpacer());
  convertRow->addWidget(m_cancelPushButton);
  bottomLayout->addLayout(convertRow);
  contents->addWidget(bottom);

  // Comes after the contents have their layout and children: QScrollArea expects the layout to be
  // in place before setWidget, and a layout added later would leave the contents invisible.
  scroll->setWidget(scrollAreaWidgetContents);
  outer->addWidget(scroll, 1);
  // The scroll area stops growing at 628 pixels. In a taller panel this spacer takes the remaining
  // height, so the form stays at the top.
  outer->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

  m_columnSplitComboBox->clear();
  // The position is the combo index, from 0 for "Never Split" to 4 for the three-space rule.
  // Inserting or reordering entries changes what a stored or compared index means.
  m_columnSplitComboBox->addItems({tr("Never Split"), tr("Always Split"), tr("Split Only Between Words"),
                                   tr("Split if 2 spaces between words"),
                                   tr("Split if 3 spaces between words")});

  ActionManager* actions = ActionManager::Instance();
  // For tools with no shared action: code outside the form has to react to the button itself.
  const auto plain = [this](const char* name, const QString& caption, const char* image) {
    auto* button = new PixmapButton(PanelImage(image), caption, nullptr, this);
    button->setObjectName(QLatin1String(name));
    return button;
  };
  // For tools that exist as an action in the ActionManager: the button is handed the action found
  // under `id`.
  const auto bound = [this, actions](const char* name, const QString& caption, const char* image, int id) {
    auto* button = new ActionPixmapButton(actions->GetAction(id), PanelImage(image), caption, this);
    button->setObjectName(QLatin1String(name));
    return button;
  };
  m_extendPageRangeButton = plain("m_extendPageRangeButton", tr("Extend..."), "excel-page-extend.png");
  m_excludeFromRangeButton = plain("m_excludeFromRangeButton", tr("Exclude"), "excel-page-exclude.png");
  m_addNewTableButton = bound("m_addNewTableButton", tr("Add"), "excel-table-add.png", 84);
  m_deleteTableButton = bound("m_deleteTableButton", tr("Delete"), "excel-table-delete.png", 85);
  m_replotTableButton = plain("m_replotTableButton", tr("Replot"), "excel-table-automatic.png");
  // The ids don't follow the order of the buttons: Add Columns is 87 and Add Rows 86, while the
  // two erase tools are 89 and 88. Check the id when copying one of these lines.
  m_addColumnLineButton = bound("m_addColumnLineButton", tr("Add Columns"), "excel-column-add.png", 87);
  m_deleteColumnLineButton =
      bound("m_deleteColumnLineButton", tr("Erase Column Line"), "excel-column-delete.png", 89);
  m_addRowLineButton = bound("m_addRowLineButton", tr("Add Rows"), "excel-row-add.png", 86);
  m_deleteRowLineButton = bound("m_deleteRowLineButton", tr("Erase Row Line"), "excel-row-delete.png", 88);
  m_headerButton = bound("m_headerButton", tr("Edit header"), "excel-edit-header.png", 96);
  m_footerButton = bound("m_footerButton", tr("Edit footer"), "excel-edit-footer.png", 97);
  // Pairs each container with its buttons from left to right. A new image button needs an entry
  // here, or no layout will place it.
  const std::pair<QWidget*, QVector<QWidget*>> rows[] = {
      {rangeButtons, {m_extendPageRangeButton, m_excludeFromRangeButton}},
      {tableTop, {m_addNewTableButton, m_deleteTableButton}},
      {tableBottom, {m_replotTableButton}},
      {columnButtons, {m_addColumnLineButton, m_deleteColumnLineButton}},
      {rowButtons, {m_addRowLineButton, m_deleteRowLineButton}},
      {headerButtons, {m_headerButton, m_footerButton}}};
  for (const auto& [container, buttons] : rows) {
    // A layout constructed on the container takes over the widgets added to it, so each button
    // becomes a child of its row and moves, hides and scrolls with it.
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // AlignLeft keeps a button at its own width at the left of its cell instead of stretching it
    // across.
    for (QWidget* button : buttons) layout->addWidget(button, 0, Qt::AlignLeft);
  }
  // Must stay last: findChildren sees the widgets that exist now, including the contents reached
  // through the scroll area, and a widget added later would miss the attribute. It makes layouts
  // align the widgets' real rectangles instead of the style's adjusted ones, so the fixed pixel
  // sizes above come out as written.
  for (QWidget* widget : findChildren<QWidget*>()) widget->setAttribute(Qt::WA_LayoutUsesWidgetRect);
}

void MainCECPanelWidget::SetPageRangeInfo(const CEC::PageRange& range, const QColor& color) {
  // The comparison covers all channels, so it matches transparent black. Another colour with alpha
  // 0, such as a transparent red, takes the other branch and is shown at alpha 191.
  if (color == QColor(Qt::transparent)) {
    m_pageRangeLabel->setStyleSheet(
        QStringLiteral("QLabel {border-radius: 5px;}QLabel {background: transparent;}QLabel {color: black}"));
  } else {
    QColor shown = color;
    // Replaces whatever alpha the caller's colour had; 191 of 255 is about three quarters opaque.
    shown.setAlpha(191);
    m_pageRangeLabel->setStyleSheet(
        QStringLiteral(
            "QLabel {border-radius: 5px;}QLabel {background: rgba(%1, %2, %3, %4)}QLabel {color: white}")
            .arg(shown.red())
            .arg(shown.green())
            .arg(shown.blue())
            .arg(shown.alpha()));
  }
  // arg() fills the lowest-numbered marker left, so `first` goes to %2 and `last` to %3 although
  // there is no %1. A range of 3 to 7 reads " 3 - 7 ".
  m_pageRangeLabel->setText(QStringLiteral(" %2 - %3 ").arg(range.first).arg(range.last));
}

}  // namespace Velmora::Kax
