#pragma once
// The right dock of the custom spreadsheet conversion, shown while the current document is in
// that sub-mode. It hosts the mode's form, follows the current view, its current page and the
// interaction mode, keeps the form in step with the page's settings, and turns the user's input
// into requests to the view's editor controller, triggers of registered actions and the mode's
// dialogs. It keeps no structure of its own: every value is read from the document when needed.
#include <QVector>
#include <functional>
#include <utility>

#include "Kax/Widgets/dockwidget.h"
#include "Kax/Widgets/documentswap.h"
#include "Kax/Wrappers/cectypes.h"

class QPushButton;
class QStackedWidget;

namespace Velmora::Kax {

class BasicConversionPage;
class CECDocController;
class MainCECPanelWidget;
class MainDocView;

class CECPanel : public DockWidget, public DocumentSwap {
  Q_OBJECT

 public:
  // `previewShown`: whether the window shows the table preview as the panel is made.
  CECPanel(ModeManager* manager, QWidget* parent = nullptr, bool previewShown = false);

  void SwapDocument(MainDocView* previous, MainDocView* current) override;
  void OnModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) override;

  MainCECPanelWidget* GetForm() const { return form_; }
  int GetLastSplitMode() const { return lastSplitMode_; }
  QPushButton* GetLoadTemplateButton() const { return loadTemplateButton_; }
  QPushButton* GetSaveTemplateButton() const { return saveTemplateButton_; }

  // The tables of every page range of the current document, range by range; empty without a
  // view.
  QVector<CEC::PageRangeDialogItem> BuildPageRangeItems();
  // Shows the range of page `pageNumber` and its colour, and which of Extend and Exclude apply.
  void UpdatePageRangeInfo(quint32 pageNumber);
  // Follows the current page's skipped state, split mode and custom row lines, and whether any
  // range can be converted.
  void UpdatePageState();

 signals:
  void SplitModeChanged(Velmora::Kax::CEC::SplitMode mode);
  // The template buttons below the form; the window loads and saves templates.
  void LoadTemplateRequested();
  void SaveTemplateRequested();

 public slots:
  void EmitSplitModeChanged(int index);
  void ExcludeCurrentPageFromRange();
  void HeaderVisibilityChanged(bool visible);
  void FooterVisibilityChanged(bool visible);
  void HorizontaLinesToggleChanged(bool on);
  void ManualRowEditChanged(bool on);
  void OnCurrentPageChanged(quint32 pageNumber);
  void OnPageRangeChanged();
  void ShowPreviewToggled(bool show);
  void OnShowPreviewActionTriggered();
  void OnHidePreviewActionTriggered();
  void ShowColumnTypeDialog();
  void ShowHorizontalLineCalcSettingsDialog();
  void ShowHeaderFooterDialog();
  void ShowExtendPageRangeDialog();
  void CancelCustomExcel();
  void ShowStackPanel();
  void HideStackPanel();
  void SetCurrentStackIndex(int index);
  void OnExcelPanelActionToggled(bool on);
  void ButtonToggled(bool on);

 private:
  bool InCustomMode() const;
  BasicConversionPage* Page(quint32 pageNumber) const;
  BasicConversionPage* CurrentPage() const;
  CECDocController* Controller() const;
  void SetRowActionsEnabled(bool enabled);
  void SetShowRowsQuietly(bool checked);
  void SetShowPreviewQuietly(bool checked);
  void ReconnectManualRowEdit();
  void ReconnectSplitCombo();
  void SetFixedPanelWidth();

  MainCECPanelWidget* form_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  MainDocView* view_ = nullptr;
  int lastSplitMode_ = 0;
  // The form's width once set up; the panel keeps it whatever the form's layout asks later.
  int formWidth_ = 0;
  QPushButton* loadTemplateButton_ = nullptr;
  QPushButton* saveTemplateButton_ = nullptr;
};

// The first page of the range after the one starting at `page`: past the range's last page, and
// at least one page further, so that a page answering a range that does not hold it (or the
// empty range {0, 0}) cannot stall or restart a walk over the ranges.
quint32 NextCECRangeStart(quint32 page, const CEC::PageRange& range);
// Walks the page ranges from page 1: whether a range's first page is not skipped. `pageState`
// answers, for a page number, whether that page is skipped and its range.
bool HasConvertibleCECRange(quint32 pageCount,
                            const std::function<std::pair<bool, CEC::PageRange>(quint32)>& pageState);

}  // namespace Velmora::Kax
