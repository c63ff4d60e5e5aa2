/*
 * Lets the user pick entries of a list box field in a list widget laid over the page, and turns
 * the choice into a fill. The rows are read from the field with their export values, laid out at
 * the page's scale and selected as the field has it. On focus or a press the background changes to
 * an image without selection and the widget's own rows show. When the focus is lost, CommitEdit
 * compares the two selections through Fill, which requests a command or writes the field directly.
 * After a property edit the affected parts are read from the field again.
 */
#include "Kax/AcroForms/listformfielditem.h"

#include <QFocusEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "Kax/AcroForms/backgroundwidgetitem.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/formfieldsprediction.h"
#include "Kax/AcroForms/listboxacroform.h"
#include "Kax/AcroForms/listformfieldwidget.h"
#include "Kax/AcroForms/pendingfieldvalues.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"

namespace Velmora::Kax {

namespace {

// The role of a row's export value.
constexpr int kExportRole = Qt::UserRole;
// The text size of a list whose DA asks for an automatic size (0), as its saved look has it.
constexpr float kAutoTextSize = 8.0f;
// The look's margin above the first row's text, in points.
constexpr double kListTopMargin = 2.0;
// How far a row's text reaches below its baseline, in text sizes.
constexpr double kDescender = 1.0 / 6;

// Two selections compared through sorted copies are equal whatever their order, while a value that
// occurs twice still counts twice.
QStringList SortedCopy(QStringList values) {
  values.sort();
  return values;
}

}  // namespace

// The base class is initialised before the members, so it gets its copy of the pointer before
// listBox_ takes the argument by move.
ListFormFieldItem::ListFormFieldItem(bool skipContent, FormFieldsControler* controler,
                                     BackgroundWidgetItem* background,
                                     std::shared_ptr<ListBoxAcroForm> listBox, QGraphicsItem* parent)
    : EditorFormFieldItem(controler, background, listBox, parent),
      listBox_(std::move(listBox)),
      skipContent_(skipContent) {}

// Sizes the widget first, then fills it and selects, and settles the selection mode last. A field
// that may not be filled ends with NoSelection, whatever its flag says.
void ListFormFieldItem::SetUpWidget() {
  // The rows are laid out for the field's size.
  widget_->resize(GetGeometry().size().toSize());
  connect(widget_, &QListWidget::itemSelectionChanged, this, &ListFormFieldItem::SelectionChanged);
  if (!skipContent_) {
    RunReporting("Velmora::Kax::ListFormFieldItem::MakeEditor", [this] {
      ReadOptions();
      widget_->SetTextColor(listBox_->GetTextColor());
      LayOutRows(listBox_->GetTextSize());
      SelectModelSelection();
    });
  }
  if (!IsFillable()) {
    widget_->setSelectionMode(QAbstractItemView::NoSelection);
  } else {
    bool multiple = false;
    RunReporting("Velmora::Kax::ListFormFieldItem::MakeEditor",
                 [&] { multiple = listBox_->GetFlag(ListBoxAcroForm::MultiSelection); });
    if (multiple) widget_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  }
}

void ListFormFieldItem::LayOutRows(float points) {
  if (!widget_) return;
  const MainDocViewPageItem* page = GetControler() ? GetControler()->GetPageItem() : nullptr;
  const double scale = page ? page->GetScaleY() : 1.0;
  // As the library lays them out: the size (an automatic one as drawn), rows 1.2 sizes apart,
  // the first line's text 2 points below the top edge, each row centred on its line's text.
  double size = points > 0 ? points : kAutoTextSize;
  double pitch = 1.2 * size;
  // The row is taller than its text by pitch - size, and half of that lies above it. At the
  // automatic size 8 the pitch is 9.6 and the top 2 - 0.8 = 1.2 points. Above size 20 the result
  // is negative, and SetRowLayout raises it to 0.
  double top = kListTopMargin - (pitch - size) / 2;
  // A look another program drew keeps its own rows: its text size and row pitch, each row's
  // top where its highlight starts, else the row centred on its line's text.
  const Mosk::DAL::ListBox::DrawnRows drawn = listBox_->GetDrawnRows();
  if (drawn.hasRows) {
    if (drawn.fontSize > 0) size = drawn.fontSize;
    pitch = drawn.pitch > 0 ? drawn.pitch : 1.2 * size;
    // Without a highlight the row's top is worked out from the baseline: up by the part of the
    // text above it, then by half the spare height. Size 12, pitch 14.4 and a baseline at 12 give
    // 12 - 10 - 1.2 = 0.8, the same as the default layout for that size.
    top = drawn.hasHighlight ? drawn.firstBaseline - drawn.highlightAbove
                             : drawn.firstBaseline - size * (1 - kDescender) - (pitch - size) / 2;
    if (drawn.hasHighlight)
      widget_->SetHighlightColor(QColor::fromRgbF(drawn.highlight.GetRed(), drawn.highlight.GetGreen(),
                                                  drawn.highlight.GetBlue()));
  }
  // Everything up to here is in points of the page; the scale turns it into the widget's pixels.
  // The font goes in before the rows are laid out.
  widget_->SetFontPixelSize(size * scale);
  widget_->SetRowLayout(pitch * scale, top * scale, listBox_->GetTopIndex());
}

void ListFormFieldItem::ReadOptions() {
  if (!widget_) return;
  QStringList exports, texts;
  listBox_->GetOptions(exports, texts);
  const QSignalBlocker quiet(widget_);
  widget_->SetItems(texts);
  // The widget also holds the empty rows that SetItems appends, so the loop is bounded by the
  // export list as well. Those rows stay without an export value.
  for (int row = 0; row < widget_->count() && row < exports.size(); ++row)
    widget_->item(row)->setData(kExportRole, exports[row]);
}

// Values are matched to rows by export value; one that no row carries is passed over. With
// duplicate export values the first such row is taken. In a single choice field the first value
// that finds a row ends the search. The widget's signals stay blocked, so that showing the field's
// state does not look like a choice of the user.
void ListFormFieldItem::SelectModelSelection() {
  if (!widget_) return;
  const QStringList selection = listBox_->GetSelection();
  const bool multiple = listBox_->GetFlag(ListBoxAcroForm::MultiSelection);
  const QSignalBlocker quiet(widget_);
  widget_->clearSelection();
  // Clearing the selection leaves the current row in place; it is dropped separately, and NoUpdate
  // keeps that from touching the selection.
  widget_->setCurrentItem(nullptr, QItemSelectionModel::NoUpdate);
  if (multiple && IsFillable()) widget_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (const QString& value : selection) {
    for (int row = 0; row < widget_->count(); ++row) {
      QListWidgetItem* entry = widget_->item(row);
      if (entry->data(kExportRole).toString() != value) continue;
      if (multiple) {
        entry->setSelected(true);
      } else {
        widget_->setCurrentItem(entry, QItemSelectionModel::ClearAndSelect);
        return;
      }
      break;
    }
  }
}

QStringList ListFormFieldItem::GetWidgetSelection() const {
  QStringList values;
  if (!widget_) {
    // RunReporting is not const, hence the cast; the field itself is merely read.
    const_cast<ListFormFieldItem*>(this)->RunReporting("Velmora::Kax::ListFormFieldItem::GetWidgetSelection",
                                                       [&] { values = listBox_->GetSelection(); });
    return values;
  }
  for (int row = 0; row < widget_->count(); ++row) {
    const QListWidgetItem* entry = widget_->item(row);
    if (entry->isSelected()) values.append(entry->data(kExportRole).toString());
  }
  return values;
}

void ListFormFieldItem::SetMultiSelection(bool multiple) {
  if (!IsFillable() || !widget_) return;
  widget_->setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection
                                     : QAbstractItemView::SingleSelection);
}

void ListFormFieldItem::UpdateFont(qreal points) { LayOutRows(float(points)); }

void ListFormFieldItem::SetItems(const QStringList& items) {
  if (widget_) widget_->SetItems(items);
}

void ListFormFieldItem::RenderAppearance() { SetBackgroundImages(RenderModel()); }

// The mode is set on the list before TakeWidget gets it. A widget of another class skips that step
// and is handed on as it is.
void ListFormFieldItem::SetWidget(QWidget* widget) {
  auto* list = qobject_cast<ListFormFieldWidget*>(widget);
  if (list && listBox_ && IsFillable() && listBox_->GetFlag(ListBoxAcroForm::MultiSelection))
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  TakeWidget(widget);
}

// The selection is emptied just long enough to render the images. The document's pending values
// are taken before and put back on both ways out, the normal one and the throw, since an emptied
// selection left behind would look to Fill like the field's own. The images reach the background
// after the values are back.
void ListFormFieldItem::ShowEditingLook() {
  if (!IsFillable()) return;
  RunReporting("Velmora::Kax::ListFormFieldItem::ShowEditingLook", [this] {
    PdfPage* page = listBox_->GetPage();
    auto* document = page ? dynamic_cast<PdfDocument*>(page->GetDocument()) : nullptr;
    PendingFieldValues held;
    held.TakeBefore(document);
    QVector<QImage> images;
    try {
      listBox_->SetSelection({});
      images = RenderModel();
    } catch (...) {
      held.RestoreBefore(document);
      throw;
    }
    held.RestoreBefore(document);
    SetBackgroundImages(images);
  });
  if (GetBackground()) GetBackground()->ShowState(2);
  if (widget_) widget_->SetContentVisible(true);
}

void ListFormFieldItem::focusInEvent(QFocusEvent* event) {
  ShowEditingLook();
  ProxyFormFieldItem::focusInEvent(event);
}

void ListFormFieldItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  ShowEditingLook();
  ProxyFormFieldItem::mousePressEvent(event);
  // Accepting makes this item the receiver of the rest of the click and keeps the press from the
  // items below.
  event->accept();
}

// Compares before it acts, so that leaving an untouched list creates no undo step. The result
// tells CommitEdit who draws the field: true when a request went to the page controller, false
// when nothing changed or the field was written here, and then CommitEdit renders it.
bool ListFormFieldItem::Fill() {
  // Without a list widget nothing was chosen.
  if (!widget_) return false;
  const QStringList selection = GetWidgetSelection();
  if (SortedCopy(selection) == SortedCopy(listBox_->GetSelection())) return false;
  FormFieldsControler* controler = GetControler();
  if (GetFrame() && controler && controler->GetMainControler()) {
    const quint32 index = GetFrame()->GetFieldIndex();
    // The single choice request carries exactly one value. An emptied selection has none, so it
    // takes the multiple request even in a single choice field.
    if (selection.size() == 1 && !listBox_->GetFlag(ListBoxAcroForm::MultiSelection))
      controler->RequestSingleChoiceChange(index, selection.front());
    else
      controler->RequestMultiChoiceChange(index, selection);
    return true;
  }
  listBox_->SetSelection(selection);
  return false;
}

void ListFormFieldItem::CommitEdit() {
  if (!IsFillable()) return;
  RunReporting("Velmora::Kax::ListFormFieldItem::CommitEdit", [this] {
    // A command shows its own result; otherwise the editing look gives way to the field's.
    if (!Fill()) RenderAppearance();
  });
}

void ListFormFieldItem::focusOutEvent(QFocusEvent* event) {
  if (event->reason() == Qt::MouseFocusReason) {
    // A click into the list may take the focus away and hand it back at once (the scene and the
    // hosted list each take it): the editing ends only when the focus stays away.
    const QPointer<ListFormFieldItem> self(this);
    // A delay of zero runs the check once the events already waiting are handled. By then a focus
    // that was merely passed around is back, and nothing is committed.
    QTimer::singleShot(0, this, [self] {
      if (self && !self->hasFocus()) self->CommitEdit();
    });
  } else {
    CommitEdit();
  }
  // The look at rest returns at once, even when the commit above was put off to the event loop.
  if (GetBackground()) GetBackground()->ShowState(0);
  if (widget_) widget_->SetContentVisible(false);
  ProxyFormFieldItem::focusOutEvent(event);
}

// The ignored event travels on to what lies below and to the view, so the wheel scrolls the pages
// and not this list.
void ListFormFieldItem::wheelEvent(QGraphicsSceneWheelEvent* event) { event->ignore(); }

void ListFormFieldItem::GetProperties(QMap<QString, QVariant>& properties) {
  RunReporting("Velmora::Kax::ListFormFieldItem::GetProperties", [&] {
    ProxyFormFieldItem::GetProperties(properties);
    QStringList exports, texts;
    listBox_->GetOptions(exports, texts);
    properties.insert("ListBoxItems", texts);
    properties.insert("ListBoxExportedValues", exports);
    properties.insert("ListBoxSelection", listBox_->GetSelection());
    properties.insert("SortListBox", listBox_->GetFlag(ListBoxAcroForm::Sort));
    properties.insert("Multiselection", listBox_->GetFlag(ListBoxAcroForm::MultiSelection));
    properties.insert("ListBoxSpellChecking", listBox_->GetFlag(ListBoxAcroForm::DoNotSpellCheck));
    properties.insert("CommitOnListBoxSelectionChange",
                      listBox_->GetFlag(ListBoxAcroForm::CommitOnSelectionChange));
  });
}

// The keys say what changed; the new values are read from the field, not from the map. Keys dealt
// with here leave `rest`, so that the base class does not handle them a second time. `repaint` may
// come in as true or be raised by the base class, which is why the rendering waits until the end.
void ListFormFieldItem::UpdateAfterPropertiesEditing(bool& repaint, QMap<QString, QVariant>& properties) {
  QMap<QString, QVariant> rest = properties;
  RunReporting("Velmora::Kax::ListFormFieldItem::UpdateAfterPropertiesEditing", [&] {
    for (const QString& key : properties.keys()) {
      if (key == "Name") {
        SetName(listBox_->GetPartialName());
      } else if (key == "TextSize") {
        UpdateFont(listBox_->GetTextSize());
        repaint = true;
      } else if (key == "TextColor") {
        if (widget_) widget_->SetTextColor(listBox_->GetTextColor());
        repaint = true;
      } else if (key == "ListBoxItems" || key == "ListBoxExportedValues") {
        // The rows carry the export values too: either key reads the pairs again.
        ReadOptions();
        // Reading the options rebuilt the rows and with them lost the selection, so it has to be
        // set again.
        SelectModelSelection();
        repaint = true;
      } else if (key == "ListBoxSelection") {
        SelectModelSelection();
        repaint = true;
      } else if (key == "SortListBox") {
        if (widget_) widget_->SortEntries();
      } else if (key == "Multiselection") {
        SetMultiSelection(listBox_->GetFlag(ListBoxAcroForm::MultiSelection));
      } else {
        continue;
      }
      rest.remove(key);
    }
  });
  ProxyFormFieldItem::UpdateAfterPropertiesEditing(repaint, rest);
  // This key stayed in `rest`, so the base class has seen it before IsFillable is asked. A field
  // that opens up gets its mode back from the flag; one that closes takes no selection.
  if (properties.contains("ReadOnly")) {
    if (IsFillable())
      RunReporting("Velmora::Kax::ListFormFieldItem::UpdateAfterPropertiesEditing",
                   [this] { SetMultiSelection(listBox_->GetFlag(ListBoxAcroForm::MultiSelection)); });
    else if (widget_)
      widget_->setSelectionMode(QAbstractItemView::NoSelection);
  }
  if (repaint)
    RunReporting("Velmora::Kax::ListFormFieldItem::RenderAppearance", [this] { RenderAppearance(); });
}

}  // namespace Velmora::Kax
