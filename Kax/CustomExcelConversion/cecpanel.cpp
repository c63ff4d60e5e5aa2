/*
 * Builds the docked form for custom spreadsheet conversion and keeps its controls in step with the
 * current page of the shown document. User input leaves by two ways: some controls trigger shared
 * actions by number, while the split mode and the dialogs go to the view's CECDocController or to
 * the page. State comes back through SwapDocument, OnModeChanged and the page and range slots,
 * which end in UpdatePageRangeInfo and UpdatePageState. view_ is the shared starting point of the
 * lookups and may be null, so SwapDocument has to supply a view first. Check boxes that mirror
 * document settings are set with their signal disconnected, so that showing a state does not
 * trigger it again.
 */
#include "Kax/CustomExcelConversion/cecpanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "Kax/CustomExcelConversion/ceccolumnttypedialog.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/CustomExcelConversion/cechorizontallinesdialog.h"
#include "Kax/CustomExcelConversion/cecpagecontroller.h"
#include "Kax/CustomExcelConversion/copycecstructuredialog.h"
#include "Kax/CustomExcelConversion/headerfooterdialog.h"
#include "Kax/CustomExcelConversion/maincecpanelwidget.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/pixmapbutton.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/error.h"

namespace Velmora::Kax {

namespace {

// The result is used unchecked throughout the panel, so the ids have to be registered with
// ActionManager before a panel is built.
Action* PanelAction(int id) { return ActionManager::Instance()->GetAction(id); }

// Works on a copy of the widget's palette and sets it back. Without autoFillBackground a plain
// child widget would not paint the Window colour.
void PanelFill(QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setBrush(QPalette::All, QPalette::Window, QColor(223, 223, 223));
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

}  // namespace

// Gives the first page after a range, and at least page + 1, so loops over ranges always move on.
// Page 3 in range 3-7 gives 8; page 5 with an empty range 0-0 gives 6.
quint32 NextCECRangeStart(quint32 page, const CEC::PageRange& range) {
  return std::max(page, range.last) + 1;
}

// Sets the starting state of the form first and connects the signals last, so none of the initial
// setChecked calls reaches a slot or triggers an action. The connections that depend on a document
// are made in SwapDocument.
CECPanel::CECPanel(ModeManager* manager, QWidget* parent, bool previewShown) : DockWidget(manager, parent) {
  setObjectName(QStringLiteral("CECPanel"));
  setWindowTitle(tr("Custom Excel Conversion"));
  QWidget* oldTitle = titleBarWidget();
  // An empty widget takes the place of the dock's usual title bar. The widget it replaces, if
  // there was one, is released with deleteLater.
  setTitleBarWidget(new QWidget);
  if (oldTitle) oldTitle->deleteLater();

  stack_ = new QStackedWidget(this);
  stack_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  stack_->setVisible(true);
  auto* stackLayout = new QHBoxLayout;
  stackLayout->setContentsMargins(0, 0, 0, 0);
  stackLayout->addWidget(stack_);
  auto* area = new QWidget(this);
  PanelFill(area);
  area->setLayout(stackLayout);
  setWidget(area);

  form_ = new MainCECPanelWidget(this);
  // Read once here and used as both minimum and maximum width from now on, which keeps the panel
  // from being resized sideways.
  formWidth_ = form_->width();
  if (previewShown) form_->m_showPreviewCheckBox->setChecked(true);
  form_->m_manualRowEditCheckBox->setChecked(false);
  form_->m_manualRowEditCheckBox->setEnabled(false);
  form_->m_showRowsCheckBox->setChecked(false);
  // The box was just cleared, so the row actions start disabled.
  SetRowActionsEnabled(form_->m_showRowsCheckBox->isChecked());

  auto* page = new QWidget;
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->addWidget(form_);
  // The template commands of the main window, below the form.
  auto* templates = new QHBoxLayout;
  loadTemplateButton_ = new QPushButton(tr("Load Template..."), page);
  loadTemplateButton_->setObjectName(QStringLiteral("m_loadTemplatePushButton"));
  saveTemplateButton_ = new QPushButton(tr("Save Template..."), page);
  saveTemplateButton_->setObjectName(QStringLiteral("m_saveTemplatePushButton"));
  templates->addWidget(loadTemplateButton_);
  templates->addWidget(saveTemplateButton_);
  templates->addStretch();
  pageLayout->addLayout(templates);
  stack_->addWidget(page);
  stack_->setMinimumWidth(formWidth_);
  stack_->setMaximumWidth(formWidth_);
  SetFixedPanelWidth();
  PanelFill(form_->scrollAreaWidgetContents);

  connect(form_->m_convertPushButton, &QPushButton::clicked, PanelAction(95), &QAction::trigger);
  connect(form_->m_replotTableButton, &QPushButton::clicked, PanelAction(92), &QAction::trigger);
  connect(form_->m_cancelPushButton, &QPushButton::clicked, this, &CECPanel::CancelCustomExcel);
  connect(form_->m_columnSplitComboBox, &QComboBox::activated, this, &CECPanel::EmitSplitModeChanged);
  connect(form_->m_showRowsCheckBox, &QCheckBox::toggled, this, &CECPanel::HorizontaLinesToggleChanged);
  connect(form_->m_manualRowEditCheckBox, &QCheckBox::toggled, this, &CECPanel::ManualRowEditChanged);
  connect(form_->m_showPreviewCheckBox, &QCheckBox::toggled, this, &CECPanel::ShowPreviewToggled);
  connect(form_->m_RowSettingsPushButton, &QPushButton::clicked, this,
          &CECPanel::ShowHorizontalLineCalcSettingsDialog);
  connect(form_->m_columnTypesPushButton, &QPushButton::clicked, this, &CECPanel::ShowColumnTypeDialog);
  connect(form_->m_excludeFromRangeButton, &QPushButton::clicked, this,
          &CECPanel::ExcludeCurrentPageFromRange);
  connect(form_->m_extendPageRangeButton, &QPushButton::clicked, this, &CECPanel::ShowExtendPageRangeDialog);
  connect(form_->m_headerFooterOptionsPushButton, &QPushButton::clicked, this,
          &CECPanel::ShowHeaderFooterDialog);
  // The preview actions can also be triggered from outside the panel. Listening to them keeps the
  // box in step in that case too.
  connect(PanelAction(105), &QAction::triggered, this, &CECPanel::OnHidePreviewActionTriggered);
  connect(PanelAction(106), &QAction::triggered, this, &CECPanel::OnShowPreviewActionTriggered);
  // The template buttons only pass their click on as signals of the panel; loading and saving are
  // left to whoever connects to them.
  connect(loadTemplateButton_, &QPushButton::clicked, this, &CECPanel::LoadTemplateRequested);
  connect(saveTemplateButton_, &QPushButton::clicked, this, &CECPanel::SaveTemplateRequested);
}

void CECPanel::SetFixedPanelWidth() {
  setMaximumWidth(formWidth_);
  setMinimumWidth(formWidth_);
}

// False without a view or a document, so a caller that got true may use view_ and its document
// unchecked.
bool CECPanel::InCustomMode() const {
  BasicConversionDocument* document = view_ ? view_->GetDocument() : nullptr;
  return document && document->IsInCustomSpreadsheetMode();
}

// The cast gives null both for a missing page and for a page of another kind, so one null check
// covers both.
BasicConversionPage* CECPanel::Page(quint32 pageNumber) const {
  BasicConversionDocument* document = view_ ? view_->GetDocument() : nullptr;
  return document ? qobject_cast<BasicConversionPage*>(document->GetPage(pageNumber)) : nullptr;
}

BasicConversionPage* CECPanel::CurrentPage() const {
  return view_ ? Page(view_->GetCurrentPageNo()) : nullptr;
}

CECDocController* CECPanel::Controller() const { return view_ ? view_->GetCECDocController() : nullptr; }

// These three actions are switched together. The slots enable them only when rows are shown and
// manual row editing is on.
void CECPanel::SetRowActionsEnabled(bool enabled) {
  for (int id : {86, 88, 91}) PanelAction(id)->SetEnabled(enabled);
}

// Shows a state that already holds in the document. With the slot connected, a changed box would
// trigger action 99 or 100 and run the command again. The row actions are not updated here either,
// as that is also done in the slot.
void CECPanel::SetShowRowsQuietly(bool checked) {
  QCheckBox* box = form_->m_showRowsCheckBox;
  disconnect(box, &QCheckBox::toggled, this, &CECPanel::HorizontaLinesToggleChanged);
  box->setChecked(checked);
  connect(box, &QCheckBox::toggled, this, &CECPanel::HorizontaLinesToggleChanged);
}

// Breaks the circle between the box and actions 105 and 106: the box triggers an action, and the
// action's slot sets the box. If action 106 came from elsewhere while the box was off, a connected
// box would trigger 106 a second time.
void CECPanel::SetShowPreviewQuietly(bool checked) {
  QCheckBox* box = form_->m_showPreviewCheckBox;
  disconnect(box, &QCheckBox::toggled, this, &CECPanel::ShowPreviewToggled);
  box->setChecked(checked);
  connect(box, &QCheckBox::toggled, this, &CECPanel::ShowPreviewToggled);
}

// Disconnecting first leaves exactly one connection however often this runs. A bare connect on
// each mode change would pile them up, and one click would then run the slot several times.
void CECPanel::ReconnectManualRowEdit() {
  disconnect(form_->m_manualRowEditCheckBox, &QCheckBox::toggled, this, &CECPanel::ManualRowEditChanged);
  connect(form_->m_manualRowEditCheckBox, &QCheckBox::toggled, this, &CECPanel::ManualRowEditChanged);
}

// Same pattern as for the manual row box: one connection after any number of calls.
void CECPanel::ReconnectSplitCombo() {
  disconnect(form_->m_columnSplitComboBox, &QComboBox::activated, this, &CECPanel::EmitSplitModeChanged);
  connect(form_->m_columnSplitComboBox, &QComboBox::activated, this, &CECPanel::EmitSplitModeChanged);
}

// Moves the panel's connections from one view to another. The old ones are undone only when
// previous is the view the panel really holds, and it must still be alive for that. A null current
// leaves the panel without a view, and later requests do nothing.
void CECPanel::SwapDocument(MainDocView* previous, MainDocView* current) {
  if (previous && previous == view_) {
    disconnect(previous, &MainDocView::CurrentPageNoChanged, this, &CECPanel::OnCurrentPageChanged);
    if (BasicConversionDocument* document = previous->GetDocument()) {
      disconnect(document, &BasicConversionDocument::CECHeaderUsageChanged, this,
                 &CECPanel::HeaderVisibilityChanged);
      disconnect(document, &BasicConversionDocument::CECFooterUsageChanged, this,
                 &CECPanel::FooterVisibilityChanged);
    }
    if (CECDocController* controller = previous->GetCECDocController()) {
      disconnect(this, &CECPanel::SplitModeChanged, controller, &CECDocController::SetSplitMode);
      disconnect(controller, &CECDocController::PageRangesChanged, this, &CECPanel::OnPageRangeChanged);
      disconnect(form_->m_limitPreviewToCurrentPage, &QCheckBox::toggled, controller,
                 &CECDocController::OnLimitPreviewToCurrentPage);
    }
  }
  // Set before the updates at the end, since they find the document and the page through view_.
  view_ = current;
  BasicConversionDocument* document = current ? current->GetDocument() : nullptr;
  if (!document) return;
  const CustomSpreadsheetViewState* settings = document->GetCustomSpreadsheetViewState();
  connect(current, &MainDocView::CurrentPageNoChanged, this, &CECPanel::OnCurrentPageChanged);
  // The document passes on its pages' header and footer changes: one connection, not two a page.
  connect(document, &BasicConversionDocument::CECHeaderUsageChanged, this, &CECPanel::HeaderVisibilityChanged);
  connect(document, &BasicConversionDocument::CECFooterUsageChanged, this, &CECPanel::FooterVisibilityChanged);
  if (CECDocController* controller = current->GetCECDocController()) {
    connect(this, &CECPanel::SplitModeChanged, controller, &CECDocController::SetSplitMode);
    connect(controller, &CECDocController::PageRangesChanged, this, &CECPanel::OnPageRangeChanged);
    // Set before the connect, so taking over the new document's setting is not sent back to its
    // controller as a user change.
    if (settings) form_->m_limitPreviewToCurrentPage->setChecked(settings->limitPreviewToCurrentPage);
    connect(form_->m_limitPreviewToCurrentPage, &QCheckBox::toggled, controller,
            &CECDocController::OnLimitPreviewToCurrentPage);
  }
  if (settings) SetShowRowsQuietly(settings->horizontalLinesShown);
  if (document->GetDocumentInteractionMode() == DocumentModeConversion &&
      document->GetDocumentInteractionSubMode() == DocumentSubModeCustomSpreadsheet)
    ReconnectManualRowEdit();
  if (settings) SetShowPreviewQuietly(settings->previewShown);
  Error error;
  // The range and page displays make sense only in custom mode. In another mode they keep their
  // content until OnModeChanged brings the panel up to date.
  if (document->IsInCustomSpreadsheetMode(&error)) {
    if (error.IsEmpty()) ReconnectSplitCombo();
    UpdatePageRangeInfo(current->GetCurrentPageNo());
    UpdatePageState();
  }
}

// Enables the form only for the custom spreadsheet conversion mode and then fills it from the
// document and the current page. In any other mode the form is disabled but keeps its values.
void CECPanel::OnModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
  ApplyModeProperties(this, GetRules(mode, subMode));
  if (mode == DocumentModeConversion && subMode == DocumentSubModeCustomSpreadsheet) {
    form_->setEnabled(true);
    BasicConversionDocument* document = view_ ? view_->GetDocument() : nullptr;
    if (const CustomSpreadsheetViewState* settings =
            document ? document->GetCustomSpreadsheetViewState() : nullptr)
      SetShowRowsQuietly(settings->horizontalLinesShown);
    ReconnectManualRowEdit();
    ReconnectSplitCombo();
    if (view_) {
      UpdatePageRangeInfo(view_->GetCurrentPageNo());
      UpdatePageState();
    }
  } else {
    form_->setEnabled(false);
  }
  // Sent last and for each mode, so listeners find the panel already in its new state.
  emit InteractionModeChanged(mode, subMode);
}

// Shows the range of the given page and enables the range buttons to suit. Outside custom mode, or
// for a page that is not there, the display stays as it was.
void CECPanel::UpdatePageRangeInfo(quint32 pageNumber) {
  if (!InCustomMode()) return;
  BasicConversionPage* page = Page(pageNumber);
  if (!page) return;
  const CEC::PageRange range = page->GetRange();
  form_->SetPageRangeInfo(range, page->GetRangeBackgroundColor());
  const quint32 count = view_->GetDocument() ? quint32(view_->GetDocument()->GetPageCount()) : 0;
  // A range that already covers the whole document cannot grow: with 10 pages, 1-10 disables the
  // button and 1-9 leaves it enabled.
  form_->m_extendPageRangeButton->setEnabled(!(range.first == 1 && range.last == count));
  // A range of one page has nothing to exclude from; ExcludeCurrentPageFromRange makes the same
  // check.
  form_->m_excludeFromRangeButton->setEnabled(range.first != range.last);
}

// Brings the controls that depend on the current page up to date. A page whose tables are all
// skipped gets its editing controls disabled. The convert button depends on the whole document, so
// it is set even when the current page cannot be had.
void CECPanel::UpdatePageState() {
  if (!InCustomMode()) return;
  if (BasicConversionPage* page = CurrentPage()) {
    const bool skipped = page->IsSkipped();
    form_->m_replotTableButton->setEnabled(!skipped);
    const int split = int(page->GetSplitMode());
    // setCurrentIndex does not emit activated, so showing the page's mode sends nothing to the
    // controller. lastSplitMode_ follows it, so that later choices are compared with this page's
    // mode.
    form_->m_columnSplitComboBox->setCurrentIndex(split);
    lastSplitMode_ = split;
    form_->m_columnSplitComboBox->setEnabled(!skipped);
    form_->m_manualRowEditCheckBox->setChecked(!skipped && page->IsCustomHorizontalLinesEnabled());
    form_->m_manualRowEditCheckBox->setEnabled(!skipped);
  }
  const quint32 count = quint32(view_->GetDocument()->GetPageCount());
  const bool convertible =
      HasConvertibleCECRange(count, [this](quint32 n) -> std::pair<bool, CEC::PageRange> {
        // A missing page counts as skipped and as its own range, so the search passes over that
        // page alone.
        BasicConversionPage* page = Page(n);
        if (!page) return {true, CEC::PageRange{n, n}};
        return {page->IsSkipped(), page->GetRange()};
      });
  form_->m_convertPushButton->setEnabled(convertible);
}

// Steps from range to range and asks one page of each, as the pages of a range share their
// structure. With ranges 1-4 and 5-9 it asks pages 1 and 5 only. A document without pages gives
// false.
bool HasConvertibleCECRange(quint32 pageCount,
                            const std::function<std::pair<bool, CEC::PageRange>(quint32)>& pageState) {
  for (quint32 i = 1; i <= pageCount;) {
    const auto [skipped, range] = pageState(i);
    if (!skipped) return true;
    i = NextCECRangeStart(i, range);
  }
  return false;
}

// The combo box emits activated even when the user picks the entry already shown, so a repeated
// choice is dropped here. With mode 1 in use, picking 1 again sends nothing and picking 2 sends
// the signal. The index is used directly as the SplitMode value, so the entries must keep the
// order of that enumeration.
void CECPanel::EmitSplitModeChanged(int index) {
  if (index == lastSplitMode_) return;
  emit SplitModeChanged(CEC::SplitMode(index));
  lastSplitMode_ = index;
}

void CECPanel::ExcludeCurrentPageFromRange() {
  BasicConversionPage* page = CurrentPage();
  CECDocController* controller = Controller();
  if (!page || !controller) return;
  const CEC::PageRange range = page->GetRange();
  if (range.first == range.last) return;
  const quint32 p = view_->GetCurrentPageNo();
  // The page is sent as a range of one: on page 5 of range 3-7 the request is 5-5.
  controller->ExcludeFromRangeRequested(CEC::PageRange{p, p});
}

// Only clears the button when the header goes away. A header that appears does not check it.
void CECPanel::HeaderVisibilityChanged(bool visible) {
  if (!visible) form_->m_headerButton->setChecked(false);
}

void CECPanel::FooterVisibilityChanged(bool visible) {
  if (!visible) form_->m_footerButton->setChecked(false);
}

// Runs for a change of the box by the user. The row actions need both boxes, so the other one is
// looked at as well, and then the matching action of the pair is triggered.
void CECPanel::HorizontaLinesToggleChanged(bool on) {
  SetRowActionsEnabled(on && form_->m_manualRowEditCheckBox->isChecked());
  PanelAction(on ? 99 : 100)->trigger();
}

// The counterpart of the slot above: the same two conditions, seen from the other box.
void CECPanel::ManualRowEditChanged(bool on) {
  SetRowActionsEnabled(on && form_->m_showRowsCheckBox->isChecked());
  PanelAction(on ? 101 : 102)->trigger();
}

// The range is taken from the given number, while UpdatePageState asks the view for its current
// page, so the view must already report the new page when it sends this signal.
void CECPanel::OnCurrentPageChanged(quint32 pageNumber) {
  UpdatePageRangeInfo(pageNumber);
  UpdatePageState();
}

// The current page may now belong to another range or have become skipped, so both parts are
// renewed although the page number is the same.
void CECPanel::OnPageRangeChanged() {
  if (!view_) return;
  UpdatePageRangeInfo(view_->GetCurrentPageNo());
  UpdatePageState();
}

void CECPanel::ShowPreviewToggled(bool show) { PanelAction(show ? 106 : 105)->trigger(); }

void CECPanel::OnShowPreviewActionTriggered() { SetShowPreviewQuietly(true); }

void CECPanel::OnHidePreviewActionTriggered() { SetShowPreviewQuietly(false); }

// Type changes go to the controller while the dialog is still open, so closing it in any way does
// not take them back.
void CECPanel::ShowColumnTypeDialog() {
  CECDocController* controller = Controller();
  if (!view_ || !controller) return;
  auto* dialog = new CECColumntTypeDialog(this);
  const auto connection = connect(
      dialog,
      qOverload<quint32, quint64, quint64, CEC::ColumnType, bool>(&CECColumntTypeDialog::ColumnTypeChanged),
      controller,
      qOverload<quint32, quint64, quint64, CEC::ColumnType, bool>(&CECDocController::SetColumTypeRequest));
  for (const CEC::PageRangeDialogItem& item : BuildPageRangeItems()) {
    // Ranges whose sections are all skipped have no columns to set and are left out.
    if (!item.tables.isEmpty()) dialog->AddPageRange(item);
  }
  dialog->SetCurrentPageRange(view_->GetDocument()->GetPageRange(view_->GetCurrentPageNo()));
  dialog->exec();
  disconnect(connection);
  // The dialog is a child of the panel, so without the delete each opening would leave one behind
  // until the panel itself goes.
  delete dialog;
}

// Edits how row lines are calculated for the tables of all ranges. Unlike the column type dialog,
// nothing is applied until it is accepted.
void CECPanel::ShowHorizontalLineCalcSettingsDialog() {
  CECDocController* controller = Controller();
  if (!view_ || !controller) return;
  auto* dialog = new CECHorizontalLinesDialog(this);
  for (const CEC::PageRangeDialogItem& item : BuildPageRangeItems()) {
    if (!item.tables.isEmpty()) dialog->AddPageRange(item);
  }
  dialog->SetCurrentPageRange(view_->GetDocument()->GetPageRange(view_->GetCurrentPageNo()));
  const bool accepted = dialog->exec() == QDialog::Accepted;
  // Copied out before the dialog is deleted, because the items are needed afterwards.
  const QVector<CEC::PageRangeDialogItem> items = dialog->GetPageRangeItems();
  delete dialog;
  if (!accepted) return;
  BasicConversionPage* current = CurrentPage();
  // The current page decides the path for all items. With custom row lines on, the controller
  // recalculates from the items directly. Otherwise the parameters are stored on the pages first
  // and all row lines are then updated from them.
  if (current && current->IsCustomHorizontalLinesEnabled()) {
    controller->RecalculateHorizontalLines(items);
    return;
  }
  for (const CEC::PageRangeDialogItem& item : items) {
    BasicConversionPage* page = Page(item.firstPage);
    if (!page) continue;
    for (const CEC::TableDialogItem& table : item.tables) {
      // Parameters are written through the first page of the range only, so a table listed under
      // another page number is passed over.
      if (table.pageNumber != item.firstPage) continue;
      page->SetHorizontalLinesCalcParams(table.tableId, table.rowCalculationMode, quint64(table.keyColumn),
                                         int(table.shift));
    }
  }
  // Called once after all parameters are stored, so the update works with the complete set.
  controller->UpdateAllHorizontalLines();
}

// Offers the current page's header and footer settings and writes them back only when accepted.
void CECPanel::ShowHeaderFooterDialog() {
  BasicConversionPage* page = CurrentPage();
  if (!page) return;
  HeaderFooterDialog dialog(page->GetUseHeader(), page->GetUseFooter(), page->GetShowFirstHeader(),
                            page->GetShowLastFooter(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  MainDocViewPageItem* item = view_->GetPageItem(view_->GetCurrentPageNo());
  // Switching header and footer goes through the page controller, while the two keep flags go
  // straight to the page. Without a page item only the flags are stored.
  if (CECPageController* pageController = item ? item->GetCECPageController() : nullptr) {
    pageController->ShowHeader(dialog.IsHeaderEnabled());
    pageController->ShowFooter(dialog.IsFooterEnabled());
  }
  page->SetShowFirstHeader(dialog.IsKeepFirstHeader());
  page->SetShowLastFooter(dialog.IsKeepLastFooter());
}

// Copies the current page's structure to the pages chosen in the dialog. The choice starts from
// the page's present range and is offered within page 1 to the page count.
void CECPanel::ShowExtendPageRangeDialog() {
  BasicConversionPage* page = CurrentPage();
  CECDocController* controller = Controller();
  if (!page || !controller) return;
  const quint32 p = view_->GetCurrentPageNo();
  const CEC::PageRange range = page->GetRange();
  CopyCECStructureDialog dialog(range.first, range.last, p, 1, view_->GetPageCount(), nullptr);
  if (dialog.exec() != QDialog::Accepted) return;
  controller->CopyStructureToPagesRequested(p, dialog.GetFromPage(), dialog.GetToPage());
}

void CECPanel::CancelCustomExcel() {
  // Until UpdatePageState reads a page's mode again, new choices in the combo box are compared
  // with index 0.
  lastSplitMode_ = 0;
  PanelAction(94)->trigger();
}

void CECPanel::ShowStackPanel() {
  stack_->show();
  SetFixedPanelWidth();
}

// Only the stack is hidden; the dock keeps its fixed width.
void CECPanel::HideStackPanel() {
  stack_->hide();
  setMinimumWidth(formWidth_);
  setMaximumWidth(formWidth_);
}

// Acts as a switch for callers that pass the page they want. A hidden stack opens on that page,
// the page already shown closes the stack, and another page just replaces it. isHidden tells
// whether the stack itself was hidden, not whether a parent is out of sight.
void CECPanel::SetCurrentStackIndex(int index) {
  if (stack_->isHidden()) {
    stack_->setCurrentIndex(index);
    ShowStackPanel();
  } else if (index == stack_->currentIndex()) {
    HideStackPanel();
  } else {
    stack_->setCurrentIndex(index);
  }
}

void CECPanel::OnExcelPanelActionToggled(bool on) {
  if (on)
    ShowStackPanel();
  else
    HideStackPanel();
}

// Keeps at most one of the five buttons checked, and all of them may be off. The button is found
// through sender(), so the slot works only when run by a signal from one of them.
void CECPanel::ButtonToggled(bool on) {
  QAbstractButton* const buttons[] = {form_->m_addNewTableButton, form_->m_addColumnLineButton,
                                      form_->m_addRowLineButton, form_->m_headerButton,
                                      form_->m_footerButton};
  auto* source = qobject_cast<QAbstractButton*>(sender());
  if (!source || std::find(std::begin(buttons), std::end(buttons), source) == std::end(buttons)) return;
  if (source->isChecked() != on) source->setChecked(on);
  // Ends the chain as well: unchecking the others below may call this slot again for each, and
  // those calls stop here.
  if (!on) return;
  for (QAbstractButton* button : buttons) {
    if (button != source) button->setChecked(false);
  }
}

// Lists the document's ranges with their tables and columns for the dialogs. One page is read per
// range and stands for the others. Ranges without tables are still included, and the dialogs
// filter them out.
QVector<CEC::PageRangeDialogItem> CECPanel::BuildPageRangeItems() {
  QVector<CEC::PageRangeDialogItem> items;
  BasicConversionDocument* document = view_ ? view_->GetDocument() : nullptr;
  if (!document) return items;
  const quint32 count = quint32(document->GetPageCount());
  for (quint32 i = 1; i <= count;) {
    BasicConversionPage* page = Page(i);
    // A page that cannot be had ends the walk, and the ranges gathered so far are returned.
    if (!page) break;
    const CEC::PageRange range = page->GetRange();
    CEC::PageRangeDialogItem item;
    item.firstPage = range.first;
    item.lastPage = range.last;
    int tableNumber = 1;
    for (quint64 s = 0; s < page->GetNumberOfSections(); ++s) {
      // Skipped sections take no table number but keep their index. With sections 0 and 2 skipped,
      // section 1 is shown as table 1 and section 3 as table 2, so tableId and the shown number
      // must not be mixed up.
      if (page->IsSectionSkipped(s)) continue;
      CEC::TableDialogItem table;
      table.name = QStringLiteral("Table  %1").arg(tableNumber);
      table.tableId = s;
      table.pageNumber = page->GetPageNumber();
      table.rowCalculationMode = page->GetHorizontalLinesCalcMode(s);
      // Only calculation mode 2 has a key column; -1 marks that there is none in the other modes.
      table.keyColumn = table.rowCalculationMode == 2 ? qint64(page->GetHorizontalLinesCalcKeyColumn(s)) : -1;
      table.shift = double(page->GetHorizontalLinesShift(s));
      const quint64 from = page->GetFirstUsedVerticalLine(s);
      quint64 to = page->GetLastUsedVerticalLine(s);
      if (page->GetVerticalLineColumnType(s, to) != CEC::ColumnSkip) ++to;
      for (quint64 j = from; j < to; ++j) {
        // The last value marks the outer columns. In a table with a single column, that column is
        // both first and last and is marked as well.
        table.columns.append(CEC::ColumnDialogItem{int(j), int(page->GetVerticalLineColumnType(s, j)),
                                                   j == from || j + 1 == to});
      }
      item.tables.append(table);
      ++tableNumber;
    }
    items.append(item);
    i = NextCECRangeStart(i, range);
  }
  return items;
}

}  // namespace Velmora::Kax
