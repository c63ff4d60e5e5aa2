/*
 * Shows and sets the page and zoom of the current document view. On a change of tab the toolbar
 * lets its page field, zoom box and count label replace their connections to the old view, then
 * fills them from the new one. A zoom chosen in the box goes out in one signal, as an int for a
 * fitting request or a double for a plain zoom, both to the view and to the toolbar, which
 * switches the zoom actions at the limits. Zooms that the view reports are only displayed or
 * stored, so they do not return to it as requests.
 */
#include "Kax/Widgets/footertoolbar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "Kax/Views/maindocview.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/pixmapbutton.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/filesystem.h"

namespace Velmora::Kax {

namespace {

struct FooterPreset {
  const char* text;
  double zoom;
};

// Sorted from largest to smallest, and a preset's position here is also its index in the box (0 to
// 12). FindPreset, FirstPresetBelow and ZoomStep rely on both, so a new preset must go in at its
// sorted place.
constexpr FooterPreset kFooterPresets[] = {
    {"400%", 4.0}, {"300%", 3.0},    {"200%", 2.0},      {"150%", 1.5}, {"125%", 1.25},
    {"100%", 1.0}, {"75%", 0.75},    {"66.67%", 0.6667}, {"50%", 0.5},  {"33.33%", 0.3333},
    {"25%", 0.25}, {"12.5%", 0.125}, {"5%", 0.05},
};
constexpr int kFooterPresetCount = int(std::size(kFooterPresets));
constexpr double kFooterMaxZoom = 4.0;
constexpr double kFooterMinZoom = 0.05;
// Fitting requests the view takes through ZoomRequested.
constexpr int kFooterActualSize = 14;
// These numbers are request codes, not box indices: "Fit Page" is sent as 15 but sits at index 14.
constexpr int kFooterFitPage = 15;
constexpr int kFooterFitWidth = 16;

Action* FooterAction(int id) { return ActionManager::Instance()->GetAction(id); }

// Dividing a typed percentage by 100 can miss the table's value by a rounding error, so an exact
// comparison could fail to find the preset.
bool FooterSameZoom(double a, double b) { return std::fabs(a - b) < 1e-9; }

// A zoom's text: its percentage with at most two decimals.
QString FooterCutDecimals(QString text) {
  // Keeps the point and two digits by cutting, not rounding: "66.679" becomes "66.67". A shorter
  // text such as "12.5" stays as it is.
  const int point = text.indexOf(QLatin1Char('.'));
  if (point >= 0) text.truncate(point + 3);
  return text;
}

}  // namespace

PageNoLineEdit::PageNoLineEdit(QWidget* parent) : QLineEdit(parent) {
  setObjectName(QStringLiteral("PageNoLineEdit"));
  setValidator(new QIntValidator(0, 2147483647, this));
  setFixedWidth(56);
  connect(this, &QLineEdit::returnPressed, this, &PageNoLineEdit::OnReturnPressed);
}

void PageNoLineEdit::ClearValue() { setText(QString()); }

void PageNoLineEdit::SetPageNo(quint32 pageNumber) { setText(QString::number(pageNumber)); }

// Text that is no quint32, such as an empty field or 4294967296, is sent as page 0. SetPageNo only
// sets the text, which does not emit returnPressed, so a page reported by the view does not come
// back as a request.
void PageNoLineEdit::OnReturnPressed() {
  bool ok = false;
  const quint32 number = text().toUInt(&ok, 10);
  emit PageNoChanged(ok ? number : 0);
}

void PageNoLineEdit::SwapDocument(MainDocView*, MainDocView* current) {
  // Both old connections go even when no view follows. Disconnecting a handle that is already dead
  // has no effect, so the first swap needs no special case.
  disconnect(toView_);
  disconnect(fromView_);
  if (!current) return;
  // The typed page is shown at once, not after its first drawing.
  toView_ = connect(this, &PageNoLineEdit::PageNoChanged, current,
                    [current](quint32 page) { current->GoToPage(page, true); });
  fromView_ = connect(current, &BasicDocView::CurrentPageNoChanged, this, &PageNoLineEdit::SetPageNo);
}

PageCountLabel::PageCountLabel(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("PageCountLabel"));
}

void PageCountLabel::SwapDocument(MainDocView*, MainDocView* current) {
  disconnect(fromDocument_);
  if (!current) return;
  // The cast gives null for a null document or one of another type; the label then follows no
  // signal and shows just the count that FooterToolBar::OnCurrentTabChanged sets.
  if (auto* document = qobject_cast<PdfDocument*>(current->GetReadOnlyDocument()))
    fromDocument_ = connect(document, &PdfDocument::PageCountChanged, this, qOverload<int>(&QLabel::setNum));
}

// Translated once and kept. The box recognises its fitting entries by comparing their text with
// this one, so entry and comparison have to come from the same string.
QString ZoomComboBox::FitWidthText() {
  static const QString text = tr("Fit Width");
  return text;
}

QString ZoomComboBox::FitPageText() {
  static const QString text = tr("Fit Page");
  return text;
}

QString ZoomComboBox::ActualSizeText() {
  static const QString text = tr("Actual Size");
  return text;
}

ZoomComboBox::ZoomComboBox(QWidget* parent) : QComboBox(parent) {
  setObjectName(QStringLiteral("ZoomComboBox"));
  for (const FooterPreset& preset : kFooterPresets)
    addItem(QLatin1String(preset.text), QVariant(preset.zoom));
  // These entries get no zoom data, which is how HasZoomData tells them from presets; they take
  // the indices 13, 14 and 15 after the presets.
  addItems({ActualSizeText(), FitPageText(), FitWidthText()});
  setEditable(true);
  setCompleter(nullptr);
  // A typed zoom must not become an entry, as that would break the match between preset positions
  // and indices.
  setInsertPolicy(QComboBox::NoInsert);
  // Chosen before currentIndexChanged is connected, so building the box requests no zoom.
  setCurrentIndex(FindPreset(1.0));
  returnPressed_ = connect(lineEdit(), &QLineEdit::returnPressed, this, &ZoomComboBox::OnReturnPressed);
  lineEdit()->installEventFilter(this);
  connect(this, &QComboBox::currentIndexChanged, this, &ZoomComboBox::OnIndexChanged);
  // Only a trigger selects the entry. The setChecked calls in OnIndexChanged and
  // OnCurrentTabChanged do not emit triggered, so they cannot loop back here.
  connect(FooterAction(38), &QAction::triggered, this, &ZoomComboBox::FitWidth);
  connect(FooterAction(37), &QAction::triggered, this, &ZoomComboBox::FitPage);
  connect(FooterAction(36), &QAction::triggered, this, &ZoomComboBox::ActualSize);
}

// Reads the shown text, not the stored zoom, and rounds it: "66.67%" gives 67. A text that is no
// positive number, such as "Fit Width", gives 0.
int ZoomComboBox::GetZoomPercent() const {
  QString text = currentText().trimmed();
  if (text.endsWith(QLatin1Char('%'))) text.chop(1);
  bool ok = false;
  const double percent = text.trimmed().toDouble(&ok);
  return ok && percent > 0 ? int(std::lround(percent)) : 0;
}

void ZoomComboBox::SetReturnPressedEnabled(bool enabled) {
  // Disconnecting first keeps a single connection when the method is called twice with true;
  // otherwise one Enter would be handled twice.
  disconnect(returnPressed_);
  if (enabled)
    returnPressed_ = connect(lineEdit(), &QLineEdit::returnPressed, this, &ZoomComboBox::OnReturnPressed);
}

void ZoomComboBox::SwapDocument(MainDocView*, MainDocView* current) {
  disconnect(toView_);
  disconnect(fromView_);
  disconnect(takenFromView_);
  if (!current) return;
  // The view's fitting zoom comes back through SetFittingZoom, which emits a different signal from
  // the one connected here. The 3 passed for a taken zoom is none of the fitting modes 0 to 2, so
  // it is shown as a preset or a custom percentage.
  toView_ = connect(this, &ZoomComboBox::ZoomRequested, current, &BasicDocView::SetZoom);
  fromView_ = connect(current, &BasicDocView::FittingZoomChanged, this, &ZoomComboBox::SetFittingZoom);
  // A zoom the view took itself is shown without being asked of the view again.
  takenFromView_ =
      connect(current, &BasicDocView::ZoomTaken, this, [this](qreal zoom) { OnCurrentTabChanged(3, zoom); });
}

int ZoomComboBox::FindPreset(double zoom) const {
  for (int i = 0; i < kFooterPresetCount; ++i)
    if (FooterSameZoom(itemData(i).toDouble(), zoom)) return i;
  return -1;
}

// As the presets descend, the first smaller one is also the nearest: 0.9 gives index 6 (75%). A
// zoom equal to a preset gives the one after it, and 5% or less gives -1.
int ZoomComboBox::FirstPresetBelow(double zoom) const {
  for (int i = 0; i < kFooterPresetCount; ++i)
    if (itemData(i).toDouble() < zoom && !FooterSameZoom(itemData(i).toDouble(), zoom)) return i;
  return -1;
}

bool ZoomComboBox::HasZoomData(int index) const { return index >= 0 && itemData(index).isValid(); }

void ZoomComboBox::SelectPreset(int index) {
  // This also stops steps past the ends: zooming in from 400% asks for index -1 and zooming out
  // from 5% for index 13, "Actual Size", and neither has zoom data.
  if (!HasZoomData(index)) return;
  // A changed index reaches OnIndexChanged through currentIndexChanged, so calling it here as well
  // would request the zoom twice.
  if (index != currentIndex()) {
    setCurrentIndex(index);
    return;
  }
  // The preset is selected already but another zoom was shown over it: show it and ask again.
  setEditText(itemText(index));
  OnIndexChanged();
}

void ZoomComboBox::SelectByText(const QString& text) {
  const int index = findText(text, Qt::MatchFixedString);  // whole text, letter case ignored
  if (index < 0) return;
  if (index != currentIndex())
    setCurrentIndex(index);
  else
    setEditText(itemText(index));
}

void ZoomComboBox::FitWidth() { SelectByText(FitWidthText()); }
void ZoomComboBox::FitPage() { SelectByText(FitPageText()); }
void ZoomComboBox::ActualSize() { SelectByText(ActualSizeText()); }

// Turns the selected entry into a zoom request and records in zoomKind_ where ZoomStep has to
// start from. Fitting entries need the zoom the view reports back, while "Actual Size" counts as a
// preset because ZoomStep treats it as 100%.
void ZoomComboBox::OnIndexChanged() {
  const int index = currentIndex();
  if (index >= 0 && itemText(index) == FitWidthText()) {
    zoomKind_ = FittingZoom;
    FooterAction(38)->setChecked(true);
    emit ZoomRequested(QVariant(kFooterFitWidth));
  } else if (index >= 0 && itemText(index) == FitPageText()) {
    zoomKind_ = FittingZoom;
    FooterAction(37)->setChecked(true);
    emit ZoomRequested(QVariant(kFooterFitPage));
  } else if (index >= 0 && itemText(index) == ActualSizeText()) {
    zoomKind_ = PresetZoom;
    emit ZoomRequested(QVariant(kFooterActualSize));
    FooterAction(36)->setChecked(true);
  } else if (HasZoomData(index)) {
    zoomKind_ = PresetZoom;
    emit ZoomRequested(QVariant(itemData(index).toDouble()));
    for (int id : {38, 37, 36}) FooterAction(id)->setChecked(false);
  }
}

// Stored as the starting point of ZoomStep while a fitting entry is active, and passed on so that
// the toolbar can update the zoom actions.
void ZoomComboBox::SetFittingZoom(qreal zoom) {
  fittingZoom_ = zoom;
  emit FittingZoomChanged(zoom);
}

// Fitting mode 0 shows "Fit Width", 1 "Fit Page" and 2 "Actual Size"; with any other mode the zoom
// itself decides between a preset and a custom text.
void ZoomComboBox::OnCurrentTabChanged(int fittingMode, qreal zoom) {
  // The view has this zoom already: the entry is shown without asking the view for it again.
  {
    // With signals blocked OnIndexChanged does not run, so each branch sets zoomKind_ itself. The
    // block has to end before SetFittingZoom below, whose signal the toolbar needs.
    const QSignalBlocker quiet(this);
    if (fittingMode == 0 || fittingMode == 1) {
      SelectByText(fittingMode == 0 ? FitWidthText() : FitPageText());
      zoomKind_ = FittingZoom;
    } else if (fittingMode == 2) {
      SelectByText(ActualSizeText());
      zoomKind_ = PresetZoom;
    } else if (const int preset = FindPreset(zoom); preset >= 0) {
      setCurrentIndex(preset);
      setEditText(itemText(preset));
      zoomKind_ = PresetZoom;
    } else {
      // The exact zoom is kept and only its text is cut: 0.333333 does not match the preset
      // 0.3333, so it is stored whole and shown as "33.33%".
      zoomKind_ = CustomZoom;
      customZoom_ = zoom;
      setEditText(FooterCutDecimals(QString::number(zoom * 100, 'g', 6)) + QLatin1Char('%'));
    }
  }
  // The fit entries of the View menu show the view's fitting.
  const int checkedFit = fittingMode == 0 ? 38 : fittingMode == 1 ? 37 : fittingMode == 2 ? 36 : 0;
  for (int id : {38, 37, 36}) FooterAction(id)->setChecked(id == checkedFit);
  if (fittingMode == 0 || fittingMode == 1) SetFittingZoom(zoom);
}

// Accepts a comma or a point and an optional percent sign: "66,67%" becomes 0.6667 and selects
// that preset. Text that is neither a number nor a fitting name, including an empty line, falls
// back to "Actual Size".
void ZoomComboBox::OnReturnPressed() {
  const QString typed = currentText();
  QString text = typed;
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  if (text.endsWith(QLatin1Char('%'))) text.chop(1);
  text = FooterCutDecimals(text);
  bool ok = false;
  double zoom = text.toDouble(&ok);
  if (!ok) {
    if (typed.compare(FitPageText(), Qt::CaseInsensitive) == 0)
      FitPage();
    else if (typed.compare(FitWidthText(), Qt::CaseInsensitive) == 0)
      FitWidth();
    else
      ActualSize();
    return;
  }
  // A value beyond the limits lands on an end preset, so "1000" selects "400%". The custom case
  // below therefore only sees zooms inside the range, and the typed text can be shown unchanged.
  zoom = std::clamp(zoom / 100, kFooterMinZoom, kFooterMaxZoom);
  if (const int preset = FindPreset(zoom); preset >= 0) {
    SelectPreset(preset);
    return;
  }
  zoomKind_ = CustomZoom;
  customZoom_ = zoom;
  setEditText(text + QLatin1Char('%'));
  emit ZoomRequested(QVariant(zoom));
}

// Larger zooms have smaller indices, so zooming in moves one index down: from "Actual Size", taken
// as 100% at index 5, it goes to index 4, "125%".
void ZoomComboBox::ZoomStep(bool in) {
  const int actualSize = findText(ActualSizeText());
  const int hundred = FindPreset(1.0);
  if (zoomKind_ == PresetZoom) {
    const int index = currentIndex() == actualSize ? hundred : currentIndex();
    if (HasZoomData(index)) SelectPreset(in ? index - 1 : index + 1);
    return;
  }
  // A zoom between presets, or beyond them: the next preset in the direction, and at the ends
  // the end preset ("400%" in, "5%" out).
  const double zoom = zoomKind_ == CustomZoom ? customZoom_ : fittingZoom_;
  // For a zoom of 0.9 this is index 6: zooming in selects index 5 (100%) and zooming out index 6
  // itself (75%).
  const int below = FirstPresetBelow(zoom);
  if (in)
    SelectPreset(below < 0 ? kFooterPresetCount - 1 : std::max(below - 1, 0));
  else
    SelectPreset(below < 0 ? kFooterPresetCount - 1 : below);
}

void ZoomComboBox::ZoomIn() { ZoomStep(true); }
void ZoomComboBox::ZoomOut() { ZoomStep(false); }

// Replaces the combo box's own wheel handling, which would walk through the fitting entries too.
// Each event is one zoom step, however far the wheel turned.
void ZoomComboBox::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta > 0)
    ZoomIn();
  else if (delta < 0)
    ZoomOut();
  event->accept();
}

bool ZoomComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Remembers whether the line itself got Enter, for when the same key climbs to keyPressEvent.
    // Any other key clears the mark, and the line still handles the event.
    keyFromLine_ = key == Qt::Key_Return || key == Qt::Key_Enter;
  }
  return QComboBox::eventFilter(watched, event);
}

void ZoomComboBox::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    // Swallowed because the combo box would change its entry on these keys and so request another
    // zoom.
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      event->accept();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The box holds the keyboard focus for its line: the key goes on to the line (straight to
      // its handler, so that the key the line leaves unaccepted does not travel back up here),
      // except a key the line got itself and has handled already.
      if (!std::exchange(keyFromLine_, false)) static_cast<QObject*>(lineEdit())->event(event);
      event->accept();
      return;
    default:
      QComboBox::keyPressEvent(event);
  }
}

FooterToolBar::FooterToolBar(QWidget* parent) : HorizontalToolBar(parent) {
  setFixedHeight(34);
  layout_->setSpacing(0);
  layout_->setContentsMargins(5, 0, 5, 0);
  setObjectName(QStringLiteral("FooterToolBar"));

  const auto button = [this](int id, const char* image) {
    return new ActionPixmapButton(
        FooterAction(id),
        GetResDirPath(false) + QStringLiteral("/Images/FooterToolBar/") + QLatin1String(image), this);
  };
  socialButtons_[0] = button(60, "twitter.png");
  socialButtons_[1] = button(61, "facebook.png");
  navigationButtons_[0] = button(24, "first.png");
  navigationButtons_[1] = button(25, "previous.png");
  navigationButtons_[2] = button(26, "next.png");
  navigationButtons_[3] = button(27, "last.png");
  rotateButton_ = button(39, "rotate.png");
  rotateButton_->setObjectName(QStringLiteral("FooterToolBar_m_rotateButton"));
  zoomInButton_ = button(33, "zoomplus.png");
  zoomOutButton_ = button(34, "zoomminus.png");
  pageField_ = new PageNoLineEdit(this);
  zoomBox_ = new ZoomComboBox(this);
  separatorLabel_ = new QLabel(QStringLiteral("/"), this);
  countLabel_ = new PageCountLabel(this);
  countLabel_->setObjectName(QStringLiteral("FooterToolBar_m_pageCountLabel"));
  // White on the dark band.
  for (QLabel* label : {separatorLabel_, static_cast<QLabel*>(countLabel_)})
    label->setStyleSheet(QStringLiteral("color: white"));

  // Replaces the field's integer validator, which holds back returnPressed for an empty text. This
  // pattern accepts one, so Enter in an empty field sends page 0.
  pageField_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), pageField_));
  pageField_->setAlignment(Qt::AlignRight);
  for (QWidget* widget : GetActionButtons()) widget->setFocusPolicy(Qt::NoFocus);
  separatorLabel_->setFocusPolicy(Qt::NoFocus);
  countLabel_->setFocusPolicy(Qt::NoFocus);
  // Both fields take the focus by a click but not by Tab.
  pageField_->setFocusPolicy(Qt::ClickFocus);
  zoomBox_->setFocusPolicy(Qt::ClickFocus);
  countLabel_->setFixedWidth(37);
  // Disabled directly, as SetControlsEnabled changes nothing when its flag already has the wanted
  // value.
  pageField_->setEnabled(false);
  zoomBox_->setEnabled(false);

  const auto separatorImage = [this] {
    auto* label = new QLabel(this);
    label->setPixmap(QPixmap(GetResDirPath(false) + QStringLiteral("/Images/FooterToolBar/separator.png")));
    return label;
  };
  const auto add = [this](QWidget* widget) { AddWidget(widget, 0, Qt::AlignCenter); };
  add(socialButtons_[1]);
  AddSpacing(5);
  add(socialButtons_[0]);
  AddSpacing(5);
  add(navigationButtons_[0]);
  add(navigationButtons_[1]);
  add(pageField_);
  AddSpacing(6);
  add(separatorLabel_);
  AddSpacing(6);
  add(countLabel_);
  add(navigationButtons_[2]);
  add(navigationButtons_[3]);
  AddSpacing(13);
  add(separatorImage());
  AddSpacing(15);
  add(rotateButton_);
  AddSpacing(9);
  add(separatorImage());
  AddSpacing(11);
  add(zoomInButton_);
  add(zoomOutButton_);
  AddSpacing(13);
  add(zoomBox_);
  AddStretch(1);

  connect(zoomBox_, &ZoomComboBox::ZoomRequested, this,
          qOverload<QVariant>(&FooterToolBar::OnZoomComboBoxZoomChanged));
  connect(zoomBox_, &ZoomComboBox::FittingZoomChanged, this,
          qOverload<double>(&FooterToolBar::OnZoomComboBoxZoomChanged));
  SetControlsEnabled(false);
}

QList<ActionPixmapButton*> FooterToolBar::GetActionButtons() const {
  return {socialButtons_[0],     socialButtons_[1],     navigationButtons_[0],
          navigationButtons_[1], navigationButtons_[2], navigationButtons_[3],
          rotateButton_,         zoomInButton_,         zoomOutButton_};
}

void FooterToolBar::BindRotateButton(QAction* action) { rotateButton_->SetAction(action); }

void FooterToolBar::SetControlsEnabled(bool enabled) {
  // Switching between two open documents stops here, which leaves actions 33 and 34 as the zoom
  // limits last set them.
  if (enabled == controlsEnabled_) return;
  controlsEnabled_ = enabled;
  // SetEnabled gives way to the mode rules, so action 39 stays off in the editing mode even when
  // this asks for it.
  for (int id : {24, 25, 26, 27, 39, 33, 34}) FooterAction(id)->SetEnabled(enabled);
  pageField_->setEnabled(enabled);
  zoomBox_->setEnabled(enabled);
}

void FooterToolBar::SwapDocument(MainDocView* previous, MainDocView* current) {
  zoomBox_->SwapDocument(previous, current);
  pageField_->SwapDocument(previous, current);
  countLabel_->SwapDocument(previous, current);
  if (!current) {
    SetControlsEnabled(false);
    return;
  }
  // Has to come before the values are filled in: a fitting zoom at a limit switches action 33 or
  // 34 off, and enabling the controls afterwards could switch it on again.
  SetControlsEnabled(true);
  OnCurrentTabChanged(current->GetFittingMode(), current->GetZoom(), current->GetCurrentPageNo(),
                      int(current->GetPageCount()));
}

void FooterToolBar::OnCurrentTabChanged(int fittingMode, qreal zoom, quint32 currentPageNo, int pageCount) {
  pageField_->SetPageNo(currentPageNo);
  zoomBox_->OnCurrentTabChanged(fittingMode, zoom);
  countLabel_->setNum(pageCount);
}

void FooterToolBar::OnZoomComboBoxZoomChanged(QVariant zoom) {
  // Fitting requests carry an int and are skipped, since their real zoom is known only once the
  // view reports it through the other overload.
  if (zoom.typeId() == QMetaType::Double) OnZoomComboBoxZoomChanged(zoom.toDouble());
}

void FooterToolBar::OnZoomComboBoxZoomChanged(double zoom) {
  // Exact comparison works for zooms chosen in the box: the end presets hold the same values as
  // these limits, and clamping a typed zoom yields the limit itself.
  if (zoom == kFooterMinZoom) {
    FooterAction(34)->SetEnabled(false);
    FooterAction(33)->SetEnabled(true);
  } else {
    FooterAction(33)->SetEnabled(zoom != kFooterMaxZoom);
    FooterAction(34)->SetEnabled(true);
  }
}

void FooterToolBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // The colours run across the current width, so the gradient is rebuilt at each paint.
  QLinearGradient gradient(0, 0, width(), 0);
  gradient.setColorAt(0, GradientLeft());
  gradient.setColorAt(1, GradientRight());
  painter.fillRect(rect(), gradient);
}

}  // namespace Velmora::Kax
