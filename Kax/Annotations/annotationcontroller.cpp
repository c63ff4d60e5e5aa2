/*
 * Turns a page's annotation models into scene items and turns what the user does to them into
 * undoable commands. LoadPageAnnotations fills items_ in batches, ConnectViewItem ties an item's
 * signals to the handlers here and to the controllers of the single types, and the handlers hand a
 * closure to PushChange or PushPageChange. A command makes the page's items anew, so code that
 * goes on after a push finds its item again by AnnotationInfo. Replaced items leave items_ and
 * selection_ first and are deleted in portions through retiring_. editing_ decides whether clicks
 * select and whether pages carry tools.
 */
#include "Kax/Annotations/annotationcontroller.h"

#include <QDeadlineTimer>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Kax/Annotations/Caret/caretannotation.h"
#include "Kax/Annotations/FileAttachment/fileattachmentannotation.h"
#include "Kax/Annotations/FileAttachment/fileattachmentannotationviewitem.h"
#include "Kax/Annotations/FreeText/freetextannotation.h"
#include "Kax/Annotations/FreeText/freetextannotationedititem.h"
#include "Kax/Annotations/FreeText/freetextannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Circle/circleannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Circle/circleannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Ink/inkannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Ink/inkannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Line/lineannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Line/lineannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Polygon/polygonannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Polygon/polygonannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Polyline/polylineannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Polyline/polylineannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Square/squareannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Square/squareannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Stamp/stampannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Stamp/stampannotationviewitem.h"
#include "Kax/Annotations/Link/linkannotation.h"
#include "Kax/Annotations/Link/linkannotationviewitem.h"
#include "Kax/Annotations/Movie/movieannotation.h"
#include "Kax/Annotations/Movie/movieannotationviewitem.h"
#include "Kax/Annotations/PopUp/popupannotation.h"
#include "Kax/Annotations/PopUp/popupannotationviewitem.h"
#include "Kax/Annotations/Screen/screenannotation.h"
#include "Kax/Annotations/Screen/screenannotationviewitem.h"
#include "Kax/Annotations/Sound/soundannotation.h"
#include "Kax/Annotations/Sound/soundannotationviewitem.h"
#include "Kax/Annotations/StickyNote/stickynoteannotation.h"
#include "Kax/Annotations/StickyNote/stickynoteannotationviewitem.h"
#include "Kax/Annotations/annotationcommands.h"
#include "Kax/Annotations/annotationcontenteditorwidget.h"
#include "Kax/Annotations/annotationcreationdata.h"
#include "Kax/Annotations/annotationcreationtools.h"
#include "Kax/Annotations/annotationgroup.h"
#include "Kax/Annotations/annotationreplaywidget.h"
#include "Kax/Annotations/annotationselecttool.h"
#include "Kax/Annotations/annotationthreadwalk.h"
#include "Kax/Annotations/annotationtypecontrollers.h"
#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/Annotations/highlightannotation.h"
#include "Kax/Annotations/markupannotationviewitem.h"
#include "Kax/Annotations/squigglyannotation.h"
#include "Kax/Annotations/strikeoutannotation.h"
#include "Kax/Annotations/underlineannotation.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Views/pageitemmousehandler.h"
#include "Kax/Widgets/kaxmessagebox.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/errortexts.h"
#include "Kax/messageslogger.h"
#include "Kax/undostack.h"
#include "pdf/dal/markupannotation.h"
#include "pdf/dal/popup.h"
#include "pdf/error.h"

namespace Velmora::Kax {

namespace {

// The size of a pop-up note made for an annotation without one, and its gap to the annotation.
constexpr double kPopUpWidth = 180;
constexpr double kPopUpHeight = 120;
constexpr double kPopUpGap = 4;
// The retired items and models handed to deleteLater in one turn of the event loop.
constexpr qsizetype kRetiredPerTurn = 4096;
// The items a page gets at once when it is loaded; a more crowded page gets the others in
// turns of the event loop, each making items for this many milliseconds.
constexpr qsizetype kItemsAtOnce = 1000;
constexpr qint64 kItemsTurnMs = 40;

// A new item of class `Item` for a model of class `Model`.
template <class Item, class Model>
AnnotationViewItem* ControllerItem(Annotation* model, MainDocViewPageItem* pageItem, QGraphicsItem* parent) {
  // A model whose class does not fit its reported type gives null instead of an item, so callers
  // have to be ready for null.
  auto* typed = qobject_cast<Model*>(model);
  return typed ? new Item(typed, pageItem, parent) : nullptr;
}

}  // namespace

// Builds the two-line text shown when a command was refused: a fixed first line, then a reason
// chosen from the error's code at position 0. Codes that mean the same to a user share a reason; a
// code not listed gets the general one.
QString RefusedAnnotationEditText(const Error& error) {
  QString reason;
  switch (error.GetCode(0)) {
    case ERR_OBJECT_NOT_FOUND:
      reason = QObject::tr("The annotation is no longer in the document.");
      break;
    case ERR_NOT_ENOUGH_MEMORY:
    case ERR_NOT_ENOUGH_RESOURCES:
      reason = QObject::tr("There is not enough memory.");
      break;
    case ERR_WRONG_FORMAT:
    case ERR_PDF_SYNTAX:
    case ERR_PDF_OBJECT_DAMAGED:
    case ERR_PDF_STREAM_CORRUPTED:
    case ERR_PDF_STRUCTURE:
      reason = QObject::tr("The way the file stores this annotation cannot be changed by the program.");
      break;
    case ERR_OBJ_NOT_SUPPORTED_OPERATION:
      reason = QObject::tr("This kind of annotation does not take this change.");
      break;
    case ERR_WRONG_PARAM:
    case ERR_OUT_OF_RANGE:
      reason = QObject::tr("The new values are outside what the annotation can hold.");
      break;
    default:
      reason = QObject::tr("The file refused the change.");
      break;
  }
  return QObject::tr("The annotation could not be changed, and it was left as it was.") + QLatin1Char('\n') +
         reason;
}

// Expects at least one locked annotation. With 3 locked of 3 asked the text says that these are
// locked; with 1 of 3 it says that one stayed and the others were deleted; with 2 of 3 the number
// is filled in. Only the mixed texts speak of deletion as done, so they fit a call made after the
// others were removed.
QString LockedAnnotationsText(int locked, int asked) {
  if (locked == asked)
    return asked == 1 ? QObject::tr("This annotation is locked: it cannot be deleted, moved or resized.")
                      : QObject::tr("These annotations are locked: they cannot be deleted, moved or resized.");
  return locked == 1
             ? QObject::tr("One of the selected annotations is locked and was not deleted; the others were.")
             : QObject::tr("%1 of the selected annotations are locked and were not deleted; the others were.")
                   .arg(locked);
}

AnnotationController::AnnotationController(MainDocView* view)
    : QObject(view),
      view_(view),
      caret_(new CaretAnnotationController(this)),
      circle_(new CircleAnnotationController(this)),
      ink_(new InkAnnotationController(this)),
      line_(new LineAnnotationController(this)),
      polygon_(new PolygonAnnotationController(this)),
      polyLine_(new PolyLineAnnotationController(this)),
      square_(new SquareAnnotationController(this)),
      highlight_(new HighlightAnnotationController(this)),
      strikeOut_(new StrikeOutAnnotationController(this)),
      underline_(new UnderlineAnnotationController(this)),
      stickyNote_(new StickyNoteAnnotationController(this)),
      fileAttachment_(new FileAttachmentAnnotationController(this)),
      sound_(new SoundAnnotationController(this)),
      freeText_(new FreeTextAnnotationController(this)),
      link_(new LinkAnnotationController(this)),
      stamp_(new StampAnnotationController(this)),
      squiggly_(new SquigglyAnnotationController(this)),
      screen_(new ScreenAnnotationController(this)) {
  // A controller without a view is allowed; the methods that need one test view_ first. The filter
  // sits on the viewport because that is the widget of a QGraphicsView that receives the mouse
  // events.
  if (view_) {
    if (QGraphicsView* graphics = view_->GetGraphicsView()) graphics->viewport()->installEventFilter(this);
    connect(view_, &MainDocView::DocumentInteractionModeChanged, this,
            [this](MainDocView*, DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
              DeleteAnnotActionMode(mode, subMode);
            });
    // The signal reports later changes of mode only, so the mode the document is in already is
    // applied here once.
    if (BasicConversionDocument* document = view_->GetDocument())
      DeleteAnnotActionMode(document->GetDocumentInteractionMode(),
                            document->GetDocumentInteractionSubMode());
  }
}

AnnotationController::~AnnotationController() = default;

bool AnnotationController::IsPageLoaded(int pageNo) const { return loadedPages_.value(pageNo, false); }

void AnnotationController::LoadPageAnnotations(int pageNo) { LoadPageAnnotations(pageNo, {}, {}); }

// Starts the items of a page from fresh models. `selected` and `open` name annotations to select
// again and whose notes to open again; they are given as infos because the former items and models
// are being replaced. What an earlier load left unmade is dropped first, so two loads never feed
// the same page.
void AnnotationController::LoadPageAnnotations(int pageNo, const QVector<AnnotationInfo>& selected,
                                               const QVector<AnnotationInfo>& open) {
  DropPendingItems(pageNo);
  MainDocViewPageItem* pageItem = view_ ? view_->GetPageItem(static_cast<quint32>(pageNo)) : nullptr;
  auto* page = pageItem ? qobject_cast<PdfPage*>(pageItem->GetPage()) : nullptr;
  // The page counts as loaded from here on, even while part of its items still waits in pending_
  // and even when it has no PdfPage.
  loadedPages_[pageNo] = true;
  if (!page) return;
  PendingItems& pending = pending_[pageNo];
  pending.models = page->GetAnnotations();
  pending.selected = selected;
  pending.open = open;
  // A page with 2500 annotations gets 1000 items now and the other 1500 in timed turns. The flag
  // keeps one timer for all waiting pages instead of one for each.
  if (!MakePendingItems(pageNo, kItemsAtOnce, -1) && !pendingScheduled_) {
    pendingScheduled_ = true;
    QTimer::singleShot(0, this, &AnnotationController::MakePendingTurn);
  }
}

// Makes up to `count` further items of the page and returns true when nothing is left to make,
// which includes a page without an entry. `deadline` is a time of QDeadlineTimer's clock in
// milliseconds; a negative one means no limit. The items are made first, then set to the editing
// mode, and last selected or opened, since opening a note can add items and alter the lists.
bool AnnotationController::MakePendingItems(int pageNo, qsizetype count, qint64 deadline) {
  const auto found = pending_.find(pageNo);
  if (found == pending_.end()) return true;
  MainDocViewPageItem* pageItem = view_ ? view_->GetPageItem(static_cast<quint32>(pageNo)) : nullptr;
  // Without a page item there is no place for the items, so the waiting models are given up rather
  // than kept for another turn.
  if (!pageItem) {
    DropPendingItems(pageNo);
    return true;
  }
  PendingItems& pending = found.value();
  // New items are appended to items_, so those from this index on are the ones made by this call.
  const qsizetype firstNew = items_.size();
  // The smaller of the two numbers is taken before adding. Callers pass the largest qsizetype for
  // "all of them", and adding that to `next` directly would overflow.
  const qsizetype end = pending.next + std::min(count, pending.models->size() - pending.next);
  const bool firstBatch = pending.next == 0;
  // CreateViewItem leaves out its redraw of the whole page while this is set.
  makingPageItems_ = true;
  while (pending.next < end) {
    Annotation* model = pending.models->at(pending.next++);
    ConnectNewItem(CreateViewItem(model, pageItem), model);
    // The clock is read after an item is made, so a call makes at least one item even with the
    // deadline already past, and a waiting page always gets further.
    if (deadline >= 0 && QDeadlineTimer::current().deadline() >= deadline) break;
  }
  makingPageItems_ = false;
  // Each new item asks for its own area to be drawn; the whole page is drawn again after the
  // first ones and after the last ones, not on every turn in between.
  if (firstBatch || pending.next >= pending.models->size()) pageItem->update(QRectF());
  // The new items and the group members made with them.
  const QVector<AnnotationViewItem*> made = items_.mid(firstNew);
  for (AnnotationViewItem* item : made) ApplyEditing(item);
  if (!pending.selected.isEmpty() || !pending.open.isEmpty()) {
    for (AnnotationViewItem* item : made) {
      // A pop-up note is neither selected nor opened by its own info; it is opened through the
      // annotation it belongs to.
      if (qobject_cast<PopUpAnnotationViewItem*>(item)) continue;
      const AnnotationInfo info = item->GetAnnotation()->GetAnnotationInfo();
      // The pop-up note made below may change the list: the page's entry is looked up again.
      const auto again = pending_.find(pageNo);
      if (again == pending_.end()) break;
      if (again->selected.contains(info)) Select(item, true);
      if (again->open.contains(info)) ShowPopUpNote(item, false);
    }
  }
  const auto left = pending_.find(pageNo);
  if (left == pending_.end()) return true;
  if (left->next < left->models->size()) return false;
  pending_.erase(left);
  return true;
}

// A null item is accepted, so the result of CreateViewItem can be passed on without a check.
void AnnotationController::ConnectNewItem(AnnotationViewItem* item, Annotation* model) {
  if (!item) return;
  if (model->GetType() == AnnotationLink) {
    // A link's requests come only after it met the pointer or a key, or was selected: its
    // connections are made then (a crowded page holds tens of thousands of links).
    item->SetConnectOnUse([controller = QPointer<AnnotationController>(this)](AnnotationViewItem* used) {
      if (controller) controller->ConnectViewItem(used);
    });
  } else {
    ConnectViewItem(item);
  }
}

// One timed turn for all waiting pages. The flag is cleared first so that the end of this turn, or
// a load that happens meanwhile, can schedule the next one.
void AnnotationController::MakePendingTurn() {
  pendingScheduled_ = false;
  const qint64 deadline = QDeadlineTimer::current().deadline() + kItemsTurnMs;
  // The pages in order; each takes what the turn has left.
  const QList<int> pages = pending_.keys();
  for (int pageNo : pages) {
    if (QDeadlineTimer::current().deadline() >= deadline) break;
    MakePendingItems(pageNo, std::numeric_limits<qsizetype>::max(), deadline);
  }
  if (!pending_.isEmpty() && !pendingScheduled_) {
    pendingScheduled_ = true;
    QTimer::singleShot(0, this, &AnnotationController::MakePendingTurn);
  }
}

// Makes the rest of the page's items at once, without a time limit. Callers use it before they
// search items_ for an annotation that may still be waiting, for example one just added at the end
// of its page.
void AnnotationController::FinishPendingItems(int pageNo) {
  MakePendingItems(pageNo, std::numeric_limits<qsizetype>::max(), -1);
}

// Gives up the items not yet made. Models before `next` already belong to items and are left
// alone; with 1000 made of 2500, the models at 1000 to 2499 are considered. Of those, the ones
// whose QObject parent is their page are queued for deletion.
void AnnotationController::DropPendingItems(int pageNo) {
  const auto found = pending_.find(pageNo);
  if (found == pending_.end()) return;
  // The entry is copied before it is erased, since the erase destroys what `found` refers to.
  const PendingItems pending = found.value();
  pending_.erase(found);
  for (qsizetype i = pending.next; i < pending.models->size(); ++i) {
    Annotation* model = pending.models->at(i);
    if (model && model->parent() == model->GetPage()) retiring_.append(model);
  }
  RetireSome();
}

// Picks the item class by the model's type and makes the item, nothing more: it is not put in
// items_ and not connected. Types without an item class give null. ConnectTypeSignals casts by the
// same type, so a type added here has to keep the two switches in agreement.
AnnotationViewItem* AnnotationController::BuildViewItem(Annotation* model, MainDocViewPageItem* pageItem,
                                                        QGraphicsItem* parent) {
  switch (model->GetType()) {
    case AnnotationStickyNote:
      return ControllerItem<StickyNoteAnnotationViewItem, StickyNoteAnnotation>(model, pageItem, parent);
    case AnnotationLink:
      return ControllerItem<LinkAnnotationViewItem, LinkAnnotation>(model, pageItem, parent);
    case AnnotationFreeText:
      return ControllerItem<FreeTextAnnotationViewItem, FreeTextAnnotation>(model, pageItem, parent);
    case AnnotationLine:
      return ControllerItem<LineAnnotationViewItem, LineAnnotation>(model, pageItem, parent);
    case AnnotationSquare:
      return ControllerItem<SquareAnnotationViewItem, SquareAnnotation>(model, pageItem, parent);
    case AnnotationCircle:
      return ControllerItem<CircleAnnotationViewItem, CircleAnnotation>(model, pageItem, parent);
    case AnnotationPolygon:
      return ControllerItem<PolygonAnnotationViewItem, PolygonAnnotation>(model, pageItem, parent);
    case AnnotationPolyLine:
      return ControllerItem<PolyLineAnnotationViewItem, PolyLineAnnotation>(model, pageItem, parent);
    case AnnotationHighlight:
      return ControllerItem<HighlightAnnotationViewItem, HighlightAnnotation>(model, pageItem, parent);
    case AnnotationUnderline:
      return ControllerItem<UnderlineAnnotationViewItem, UnderlineAnnotation>(model, pageItem, parent);
    case AnnotationSquiggly:
      return ControllerItem<SquigglyAnnotationViewItem, SquigglyAnnotation>(model, pageItem, parent);
    case AnnotationStrikeOut:
      return ControllerItem<StrikeOutAnnotationViewItem, StrikeOutAnnotation>(model, pageItem, parent);
    case AnnotationStamp:
      return ControllerItem<StampAnnotationViewItem, StampAnnotation>(model, pageItem, parent);
    case AnnotationCaret:
      return ControllerItem<CaretAnnotationViewItem, CaretAnnotation>(model, pageItem, parent);
    case AnnotationInk:
      return ControllerItem<InkAnnotationViewItem, InkAnnotation>(model, pageItem, parent);
    case AnnotationPopUp:
      return ControllerItem<PopUpAnnotationViewItem, PopUpAnnotation>(model, pageItem, parent);
    case AnnotationFileAttachment:
      return ControllerItem<FileAttachmentAnnotationViewItem, FileAttachmentAnnotation>(model, pageItem,
                                                                                        parent);
    case AnnotationSound:
      return ControllerItem<SoundAnnotationViewItem, SoundAnnotation>(model, pageItem, parent);
    case AnnotationMovie:
      return ControllerItem<MovieAnnotationViewItem, MovieAnnotation>(model, pageItem, parent);
    case AnnotationScreen:
      return ControllerItem<ScreenAnnotationViewItem, ScreenAnnotation>(model, pageItem, parent);
    default:
      return nullptr;
  }
}

// The usual form: the item is remembered in items_ and the members of its group get items as well.
AnnotationViewItem* AnnotationController::CreateViewItem(Annotation* model, MainDocViewPageItem* pageItem) {
  return CreateViewItem(model, pageItem, true);
}

// With `members` false only the one item is made, and the caller has to pass it to Remember
// itself. A null result means that the model got no item; the model is not deleted here, so the
// caller keeps that duty. The returned item is the one for `model`; items of group members are
// found through items_ alone.
AnnotationViewItem* AnnotationController::CreateViewItem(Annotation* model, MainDocViewPageItem* pageItem,
                                                         bool members) {
  if (!pageItem || !model) return nullptr;
  QGraphicsItem* parent = pageItem->GetLayerItem(MainDocViewPageItem::AnnotationLayer);
  AnnotationViewItem* item = BuildViewItem(model, pageItem, parent);
  if (item && members) {
    Remember(item);
    // The members of the group get items too, and so do their own members, depth first in
    // the order the page lists them; a member is visited once, within the thread limits.
    struct GroupLevel {
      Annotation* model;
      int depth;
    };
    AnnotationThreadWalk walk("Velmora::Kax::AnnotationController::CreateViewItem");
    walk.Enter(model, 0);
    std::vector<GroupLevel> pending{{model, 0}};
    while (!pending.empty()) {
      const GroupLevel level = pending.back();
      pending.pop_back();
      // The first level is the model whose item exists already; only its members have to be looked
      // up.
      if (level.model != model) {
        AnnotationViewItem* memberItem = BuildViewItem(level.model, pageItem, parent);
        if (!memberItem) continue;
        Remember(memberItem);
      }
      const QVector<MarkupAnnotation*> members =
          RelatedAnnotationsOrNone(level.model, true, "Velmora::Kax::AnnotationController::CreateViewItem");
      std::vector<GroupLevel> next;
      for (MarkupAnnotation* member : members) {
        if (walk.Enter(member, level.depth + 1)) {
          next.push_back({member, level.depth + 1});
        } else {
          // The walk refused this member, so no item will hold its model and it is deleted here.
          delete member;
        }
      }
      // The list is a stack, so the members go on in reverse. With members A and B, where A has a
      // member A1, B is pushed before A; A is popped and pushes A1, and the items come out as A,
      // A1, B.
      for (auto it = next.rbegin(); it != next.rend(); ++it) pending.push_back(*it);
    }
  }
  // While a page's items are made in a row the page is brought up to date once, at the end.
  if (!makingPageItems_) pageItem->update(QRectF());
  return item;
}

// Enters the item in items_, the list that searches, selection and reloading work on. An item
// outside it would be shown but never found or retired.
void AnnotationController::Remember(AnnotationViewItem* item) {
  items_.append(item);
  // The scene deletes items with their page item; a deleted item must not stay in the list.
  // A page item deletes its items first to last, so the item is found at the list's front.
  connect(item, &QObject::destroyed, this, [this, item] { items_.removeOne(item); });
}

// Makes the connections shared by the item types, then those of its own type. It does not look for
// connections made earlier, and a second call for an item would make its requests arrive twice, so
// it must run once for each item.
void AnnotationController::ConnectViewItem(AnnotationViewItem* item) {
  if (!item) return;
  connect(item, &AnnotationViewItem::Clicked, this, &AnnotationController::ProcessItemClickEvent);
  connect(item, &AnnotationViewItem::DoubleClicked, this, &AnnotationController::ProcessItemDoubleClicked);
  connect(item, &AnnotationViewItem::KeyPresssed, this, &AnnotationController::ProcessItemKeyEvent);
  connect(item, &AnnotationViewItem::ItemMoved, this, &AnnotationController::ProcessItemMoveRequest);
  connect(item, &AnnotationViewItem::SaveContent, this, &AnnotationController::ProcessContentChangeRequest);
  connect(item, &AnnotationViewItem::BoundingRectChanged, this,
          &AnnotationController::ProcessBoundingRectSizeChangeRequest);
  connect(item, &AnnotationViewItem::ShowPopUp, this, &AnnotationController::ShowPopUp);
  connect(item, &AnnotationViewItem::DeleteRequested, this, &AnnotationController::ProcessItemDeleteRequest);
  connect(item, &AnnotationViewItem::OpenAllPopup, this, &AnnotationController::ProcessOpenAllPopup);
  connect(item, &AnnotationViewItem::MinimizeAllPopup, this, &AnnotationController::ProcessMinimizeAllPopup);
  connect(item, &AnnotationViewItem::StateChanged, this, &AnnotationController::ProcessSetStateRequest);
  // The cast is null for items that are not markup items; these cannot be answered with a reply.
  if (auto* markup = qobject_cast<MarkupAnnotationViewItem*>(item))
    connect(markup, &MarkupAnnotationViewItem::AddReplayRequested, this,
            qOverload<MarkupAnnotationViewItem*>(&AnnotationController::ProcessAddReplayRequest));
  ConnectTypeSignals(item, item->GetAnnotation()->GetType());
}

// Connects what a single type reports to that type's controller. The static casts rely on
// BuildViewItem having chosen the item class from the same type value. A movie item has no case
// and keeps the common connections alone.
void AnnotationController::ConnectTypeSignals(AnnotationViewItem* item, int type) {
  switch (type) {
    case AnnotationStickyNote:
      connect(static_cast<StickyNoteAnnotationViewItem*>(item),
              &StickyNoteAnnotationViewItem::InDialogPropertiesChanged, stickyNote_,
              &StickyNoteAnnotationController::ProcessInDialogPropertiesChangeRequest);
      break;
    case AnnotationLink:
      connect(static_cast<LinkAnnotationViewItem*>(item), &LinkAnnotationViewItem::InDialogPropertiesChanged,
              link_, &LinkAnnotationController::ProcessInDialogPropertiesChangeRequest);
      break;
    case AnnotationFreeText: {
      auto* freeText = static_cast<FreeTextAnnotationViewItem*>(item);
      connect(freeText, &FreeTextAnnotationViewItem::InDialogPropertiesChanged, freeText_,
              &FreeTextAnnotationController::ProcessInDialogPropertiesChangeRequest);
      connect(freeText, &FreeTextAnnotationViewItem::EditRectChanged, freeText_,
              &FreeTextAnnotationController::ProcessEditAreaRectChangeRequest);
      connect(freeText, &FreeTextAnnotationViewItem::CalloutPositionChanged, freeText_,
              &FreeTextAnnotationController::ProcessCalloutPositionsChangeRequest);
      connect(freeText, &FreeTextAnnotationViewItem::ContentTextChanged, freeText_,
              &FreeTextAnnotationController::ProcessContentTextChanged);
      // The QPointer covers a box that is deleted before its edit area reports: the call is then
      // skipped.
      connect(freeText->GetEditArea(), &FreeTextAnnotationEditAreaItem::LeftWithoutWords, this,
              [this, box = QPointer<FreeTextAnnotationViewItem>(freeText)] {
                if (box) DropWordlessBox(box.data());
              });
      break;
    }
    case AnnotationLine: {
      auto* line = static_cast<LineAnnotationViewItem*>(item);
      connect(line, &LineAnnotationViewItem::InDialogPropertiesChanged, line_,
              &LineAnnotationController::ProcessInDialogPropertiesChangeRequest);
      connect(line, &LineAnnotationViewItem::LineCoordindatesChanged, line_,
              &LineAnnotationController::ProcessLineCoordinatesChangeRequest);
      break;
    }
    case AnnotationSquare:
      connect(static_cast<SquareAnnotationViewItem*>(item),
              &SquareAnnotationViewItem::InDialogPropertiesChanged, square_,
              &SquareAnnotationController::ProcessInDialogPropertiesChangeRequest);
      break;
    case AnnotationCircle:
      connect(static_cast<CircleAnnotationViewItem*>(item),
              &CircleAnnotationViewItem::InDialogPropertiesChanged, circle_,
              &CircleAnnotationController::ProcessInDialogPropertiesChangeRequest);
      break;
    case AnnotationPolygon: {
      auto* polygon = static_cast<PolygonAnnotationViewItem*>(item);
      connect(polygon, &PolygonAnnotationViewItem::InDialogPropertiesChanged, polygon_,
              &PolygonAnnotationController::ProcessInDialogPropertiesChangeRequest);
      connect(polygon, &PolygonAnnotationViewItem::PolygonPointsCoordindateChanged, polygon_,
              &PolygonAnnotationController::ProcessPolygonPointsChangeRequest);
      break;
    }
    case AnnotationPolyLine: {
      auto* polyLine = static_cast<PolyLineAnnotationViewItem*>(item);
      connect(polyLine, &PolyLineAnnotationViewItem::InDialogPropertiesChanged, polyLine_,
              &PolyLineAnnotationController::ProcessInDialogPropertiesChangeRequest);
      connect(polyLine, &PolyLineAnnotationViewItem::PolyLineCoordindatesChanged, polyLine_,
              &PolyLineAnnotationController::ProcessPolyLinePointsChangeRequest);
      break;
    }
    case AnnotationHighlight:
      connect(static_cast<HighlightAnnotationViewItem*>(item),
              &HighlightAnnotationViewItem::InDialogPropertiesChanged, highlight_,
              &HighlightAnnotationController::ProcessInDialogPropertiesChangeRequest);
      break;
    case AnnotationUnderline:
      connect(static_cast<UnderlineAnnotationViewItem*>(item),
              &UnderlineAnnotationViewItem::InDialogPropertiesChanged, underline_,
              &UnderlineAnnotationController::ProcessInDialogPropertiesChangeRequest);
      break;
    case AnnotationSquiggly:
      connect(static_cast<SquigglyAnnotationViewItem*>(item),
              &SquigglyAnnotationViewItem::InDialogPropertiesChanged, squiggly_,
              &SquigglyAnnotationController::ProcessInDialogPropertiesChangeRequest);
      break;
    case AnnotationStrikeOut:
      connect(static_cast<StrikeOutAnnotationViewItem*>(item),
              &StrikeOutAnnotationViewItem::InDialogPropertiesChanged, strikeOut_,
              &StrikeOutAnnotationController::ProcessInDialogPropertiesChangeRequest);
      break;
    case AnnotationStamp: {
      auto* stamp = static_cast<StampAnnotationViewItem*>(item);
      connect(stamp, &StampAnnotationViewItem::ItemRotated, stamp_,
              &StampAnnotationController::ProcessStampItemRotateRequest);
      connect(stamp, &StampAnnotationViewItem::InDialogPropertiesChanged, stamp_,
              &StampAnnotationController::ProcessInDialogPropertiesChangeRequest);
      break;
    }
    case AnnotationCaret:
      connect(static_cast<CaretAnnotationViewItem*>(item),
              &CaretAnnotationViewItem::InDialogPropertiesChanged, caret_,
              &CaretAnnotationController::ProcessInDialogPropertiesChangeRequest);
      break;
    case AnnotationInk: {
      auto* ink = static_cast<InkAnnotationViewItem*>(item);
      connect(ink, &InkAnnotationViewItem::InDialogPropertiesChanged, ink_,
              &InkAnnotationController::ProcessInDialogPropertiesChangeRequest);
      connect(ink, &InkAnnotationViewItem::BorderRectScaled, ink_,
              &InkAnnotationController::ProcessBorderRectScaledRequest);
      break;
    }
    case AnnotationPopUp: {
      // ShowPopUp is one of the common connections already.
      auto* popUp = static_cast<PopUpAnnotationViewItem*>(item);
      connect(popUp, &PopUpAnnotationViewItem::ClosePopUp, this, &AnnotationController::ClosePopUp);
      connect(
          popUp, &PopUpAnnotationViewItem::RequestAddReplay, this,
          qOverload<PopUpAnnotationViewItem*, Annotation*>(&AnnotationController::ProcessAddReplayRequest));
      connect(popUp,
              qOverload<AnnotationViewItem*, AnnotationReplayWidget*>(&PopUpAnnotationViewItem::DeleteReplay),
              this,
              qOverload<AnnotationViewItem*, AnnotationReplayWidget*>(
                  &AnnotationController::ProcessDeleteReplayRequest));
      connect(popUp,
              qOverload<AnnotationViewItem*, AnnotationReplayWidget*, AnnotationReplayWidget*>(
                  &PopUpAnnotationViewItem::DeleteReplay),
              this,
              qOverload<AnnotationViewItem*, AnnotationReplayWidget*, AnnotationReplayWidget*>(
                  &AnnotationController::ProcessDeleteReplayRequest));
      break;
    }
    case AnnotationFileAttachment:
      connect(static_cast<FileAttachmentAnnotationViewItem*>(item),
              &FileAttachmentAnnotationViewItem::InDialogPropertiesChanged, fileAttachment_,
              &FileAttachmentAnnotationController::ProcessInDialogPropertiesChangeRequest);
      break;
    case AnnotationSound:
      connect(static_cast<SoundAnnotationViewItem*>(item),
              &SoundAnnotationViewItem::InDialogPropertiesChanged, sound_,
              &SoundAnnotationController::ProcessInDialogPropertiesChangeRequest);
      break;
    case AnnotationScreen:
      connect(static_cast<ScreenAnnotationViewItem*>(item),
              &ScreenAnnotationViewItem::InDialogPropertiesChanged, screen_,
              &ScreenAnnotationController::ProcessInDialogPropertiesChangeRequest);
      break;
    default:
      break;
  }
}

// Finds the model for an info among the items and the replies below them. A model held by an item
// stays the item's; a reply's model was made for this search, and *callerOwns is then true and the
// caller deletes it. Items are taken in list order, each with its replies before the next item, so
// a match late in the list costs a walk through the threads before it.
Annotation* AnnotationController::FindAnnotation(const AnnotationInfo& info, bool* callerOwns) {
  if (callerOwns) *callerOwns = false;
  for (AnnotationViewItem* item : items_) {
    Annotation* model = item->GetAnnotation();
    if (model->GetAnnotationInfo() == info) return model;
    if (Annotation* reply = FindReply(model, info)) {
      if (callerOwns) *callerOwns = true;
      return reply;
    }
  }
  return nullptr;
}

// Returns a reply model that the caller has to delete, or null. The model given is the start of
// the search and is not compared itself.
Annotation* AnnotationController::FindReply(Annotation* model, const AnnotationInfo& info) {
  if (!model) return nullptr;
  // Depth first in the order of the replies, each reply looked at before the replies to it;
  // every reply model but the one found is deleted on the way.
  struct ReplyLevel {
    Annotation* model;
    int depth;
  };
  AnnotationThreadWalk walk("Velmora::Kax::AnnotationController::FindReply");
  walk.Enter(model, 0);
  // Every reply model made is recorded here, including those the walk refuses, so that one loop at
  // the end can free them. QPointer is needed because deleting one model may delete others that
  // are its children.
  std::vector<QPointer<Annotation>> made;
  std::vector<ReplyLevel> pending;
  auto pushReplies = [&](Annotation* parent, int depth) {
    const QVector<MarkupAnnotation*> replies =
        RelatedAnnotationsOrNone(parent, false, "Velmora::Kax::AnnotationController::FindReply");
    // Pushed last to first, so that the first reply is the next one popped.
    for (auto it = replies.rbegin(); it != replies.rend(); ++it) {
      made.emplace_back(*it);
      pending.push_back({*it, depth + 1});
    }
  };
  pushReplies(model, 0);
  Annotation* found = nullptr;
  while (!pending.empty() && !found) {
    const ReplyLevel level = pending.back();
    pending.pop_back();
    if (!walk.Enter(level.model, level.depth)) continue;
    if (level.model->GetAnnotationInfo() == info) {
      found = level.model;
    } else {
      pushReplies(level.model, level.depth);
    }
  }
  for (const QPointer<Annotation>& reply : made)
    if (reply && reply.data() != found) delete reply.data();
  return found;
}

// Outside annotation editing the choice is only stored; DeleteAnnotActionMode installs the tool
// when editing starts.
void AnnotationController::SetTool(ANNOTATION_TOOL tool) {
  // A tool that draws nothing selects.
  tool_ = AnnotationCreationDefaults(tool).type == AnnotationBase ? AnnotationToolDefault : tool;
  if (editing_) InstallTool();
}

void AnnotationController::InstallTool() {
  if (!view_) return;
  // The items made later get the tool as they are made (PreparePageItem).
  for (quint32 n = 1; n <= view_->GetPageCount(); ++n)
    InstallToolOn(static_cast<MainDocViewPageItem*>(view_->GetMadePageItem(n)));
}

void AnnotationController::PreparePageItem(MainDocViewPageItem* pageItem) {
  if (editing_) InstallToolOn(pageItem);
}

// Replaces the page's tool only when it differs from the chosen one, so choosing the same tool
// again leaves the present object and whatever it is doing untouched. A creation tool is compared
// by its tool value too, as one class stands for several tools.
void AnnotationController::InstallToolOn(MainDocViewPageItem* pageItem) {
  AnnotationPageItemMouseHandler* handler = pageItem ? pageItem->GetAnnotationMouseHandler() : nullptr;
  if (!handler) return;
  QGraphicsObject* current = handler->GetTool() ? handler->GetTool()->toGraphicsObject() : nullptr;
  if (tool_ == AnnotationToolDefault) {
    if (!qobject_cast<AnnotationSelectTool*>(current)) handler->SetTool(new AnnotationSelectTool(this, pageItem));
    return;
  }
  auto* creation = qobject_cast<AnnotationCreationTool*>(current);
  if (!creation || creation->GetTool() != tool_) handler->SetTool(AnnotationCreationTool::Make(tool_, this, pageItem));
}

void AnnotationController::RemoveTools() {
  if (!view_) return;
  for (quint32 n = 1; n <= view_->GetPageCount(); ++n) {
    auto* pageItem = static_cast<MainDocViewPageItem*>(view_->GetMadePageItem(n));
    AnnotationPageItemMouseHandler* handler = pageItem ? pageItem->GetAnnotationMouseHandler() : nullptr;
    if (handler && handler->GetTool()) handler->SetTool(nullptr);
  }
}

// Brings an item in line with the mode. Leaving editing also ends its edit state, but entering
// editing does not select anything.
void AnnotationController::ApplyEditing(AnnotationViewItem* item) {
  item->SetEditable(editing_);
  if (!editing_) item->SetEditState(false);
}

// Skips items deleted meanwhile and hidden ones, such as a closed note, so a command on the
// selection touches what the user can see. selection_ itself is not cleaned by this.
QVector<AnnotationViewItem*> AnnotationController::GetSelection() const {
  QVector<AnnotationViewItem*> selected;
  for (const QPointer<AnnotationViewItem>& item : selection_)
    if (item && item->isVisible()) selected.append(item.data());
  return selected;
}

// The item must not be null. Without `add` the former selection ends first. The item also takes
// the keyboard focus, so that Delete and Escape reach it.
void AnnotationController::Select(AnnotationViewItem* item, bool add) {
  if (!add) ClearSelection();
  if (!selection_.contains(item)) selection_.append(item);
  item->SetEditState(true);
  item->setFocus(Qt::MouseFocusReason);
}

void AnnotationController::Unselect(AnnotationViewItem* item) {
  selection_.removeAll(item);
  if (item) item->SetEditState(false);
}

void AnnotationController::DeleteSelectedAnnotations() { DeleteItems(GetSelection()); }

// The list is emptied before the items change their state, so code that runs in answer to the
// change already sees an empty selection.
void AnnotationController::ClearSelection() {
  const QVector<QPointer<AnnotationViewItem>> selected = selection_;
  selection_.clear();
  for (const QPointer<AnnotationViewItem>& item : selected)
    if (item) item->SetEditState(false);
}

// A plain click leaves the clicked item as the whole selection. With Ctrl held, a selected item is
// taken out and any other is added to what is selected.
void AnnotationController::ProcessItemClickEvent(AnnotationViewItem* item, QGraphicsSceneMouseEvent* event) {
  if (!editing_ || !item) return;
  const bool control = event && (event->modifiers() & Qt::ControlModifier);
  if (control && selection_.contains(item))
    Unselect(item);
  else
    Select(item, control);
}

// Delete and Escape act on the whole selection and are accepted, which marks them as handled.
// Other keys are left as they came.
void AnnotationController::ProcessGroupKeyEvents(QKeyEvent* event) {
  if (!editing_ || !event) return;
  if (event->key() == Qt::Key_Delete) {
    DeleteSelectedAnnotations();
    event->accept();
  } else if (event->key() == Qt::Key_Escape) {
    ClearSelection();
    event->accept();
  }
}

void AnnotationController::ProcessItemKeyEvent(AnnotationViewItem* item, QKeyEvent* event) {
  if (!editing_ || !item || !event) return;
  // A key for an item outside the selection makes it the selection, so that Delete removes the
  // item that has the focus and not others chosen before.
  if (!selection_.contains(item)) Select(item, false);
  ProcessGroupKeyEvents(event);
}

void AnnotationController::RemoveItemFromSelection(AnnotationViewItem* item) { Unselect(item); }

// Replaces the items and models of a page with new ones. Infos of the selected and the open
// annotations are taken while the old items still exist and are given to the new load. Pointers to
// the page's items that a caller holds are of no use afterwards, since the items are hidden and
// wait for their deletion.
void AnnotationController::ReloadPage(int pageNo) {
  // The page's items and the others, in one pass: a crowded page has tens of thousands.
  QVector<AnnotationViewItem*> retired;
  for (AnnotationViewItem* item : std::as_const(items_)) {
    MainDocViewPageItem* pageItem = item->GetPageItem();
    if (pageItem && static_cast<int>(pageItem->GetPageNo()) == pageNo) retired.append(item);
  }
  // The annotations whose pop-up notes are open: they are open again after the reload.
  QVector<AnnotationInfo> openInfos;
  for (AnnotationViewItem* item : std::as_const(retired)) {
    auto* popUp = qobject_cast<PopUpAnnotation*>(item->GetAnnotation());
    if (!popUp || !item->isVisible()) continue;
    // The parent's model is made for this call and belongs to it; the unique_ptr deletes it once
    // the info is copied.
    std::unique_ptr<Annotation> parent(popUp->GetParentAnnotation());
    if (parent) openInfos.append(parent->GetAnnotationInfo());
  }
  const QVector<AnnotationInfo> selectedInfos = RetireItems(retired);
  LoadPageAnnotations(pageNo, selectedInfos, openInfos);
}

// Tries the cheap way, which replaces just the changed links, and makes the whole page anew when
// that way refuses. `changed` holds the numbers of the changed objects.
void AnnotationController::ReloadPage(int pageNo, const std::vector<std::int64_t>& changed) {
  if (!ReloadChangedLinks(pageNo, changed)) ReloadPage(pageNo);
}

// Takes items out of items_ and selection_ at once and leaves their deletion to RetireSome.
// Returns the infos of those that were selected, so that the caller can select their successors.
QVector<AnnotationInfo> AnnotationController::RetireItems(const QVector<AnnotationViewItem*>& retired) {
  if (retired.isEmpty()) return {};
  // A set keeps the two removals linear; searching the vector for every item would take a crowded
  // page quadratic time.
  const QSet<AnnotationViewItem*> leaving(retired.cbegin(), retired.cend());
  // The selected ones are selected again: looked up from the selection, which holds a few.
  QVector<AnnotationInfo> selectedInfos;
  const auto isLeaving = [&leaving](const QPointer<AnnotationViewItem>& item) {
    return item && leaving.contains(item.data());
  };
  for (const QPointer<AnnotationViewItem>& item : std::as_const(selection_))
    if (isLeaving(item)) selectedInfos.append(item->GetAnnotation()->GetAnnotationInfo());
  selection_.removeIf(isLeaving);
  items_.removeIf([&leaving](AnnotationViewItem* item) { return leaving.contains(item); });
  // Room for two entries an item: the item and possibly its model.
  retiring_.reserve(retiring_.size() + 2 * retired.size());
  for (AnnotationViewItem* item : retired) {
    // Out of the list already: its deletion has nothing to take out.
    disconnect(item, &QObject::destroyed, this, nullptr);
    // An item may be the sender of the request being handled: it goes on a later turn.
    item->hide();
    item->setEnabled(false);
    retiring_.append(item);
    Annotation* model = item->GetAnnotation();
    // A model goes with its item only when the page is its QObject parent; one with another parent
    // is left to that owner.
    if (model && model->parent() == model->GetPage()) retiring_.append(model);
  }
  RetireSome();
  return selectedInfos;
}

namespace {

// The number of the object of an item's annotation; 0 when it has none of its own.
std::int64_t ItemObjectNumber(AnnotationViewItem* item) {
  // A direct dictionary has no object number, and a missing model or library annotation has none
  // to give either; the result is 0 in each case, which ReloadChangedLinks takes as impossible to
  // identify.
  Annotation* model = item ? item->GetAnnotation() : nullptr;
  const std::shared_ptr<Mosk::DAL::Annotation>& annotation = model ? model->GetLibraryAnnotation() : nullptr;
  if (!annotation) return 0;
  const auto& dictionary = annotation->GetDictionary();
  return dictionary.IsNotNull() && dictionary.IsIndirect() ? dictionary.GetObjNum() : 0;
}

}  // namespace

// Replaces just the links among the changed objects and keeps the page's other items. The tests
// all come before the first change to the items, so false means that nothing was touched and a
// full reload can follow. A shown link that is no longer listed is retired without a successor, a
// listed one not yet shown gets an item, and one that is both is replaced.
bool AnnotationController::ReloadChangedLinks(int pageNo, const std::vector<std::int64_t>& changed) {
  // While items are still being made, the list does not cover the page and cannot be compared with
  // it.
  if (pending_.contains(pageNo) || !IsPageLoaded(pageNo)) return false;
  MainDocViewPageItem* pageItem = view_ ? view_->GetPageItem(static_cast<quint32>(pageNo)) : nullptr;
  auto* page = pageItem ? qobject_cast<PdfPage*>(pageItem->GetPage()) : nullptr;
  if (!page) return false;
  PdfPage::AnnotationNumbers numbers;
  if (!page->GetAnnotationNumbers(&numbers)) return false;
  const std::unordered_set<std::int64_t> touched(changed.cbegin(), changed.cend());
  // The page's items by their annotation's object.
  std::unordered_map<std::int64_t, AnnotationViewItem*> shown;
  bool onlyLinks = true;
  for (AnnotationViewItem* item : std::as_const(items_)) {
    MainDocViewPageItem* itemPage = item->GetPageItem();
    if (!itemPage || static_cast<int>(itemPage->GetPageNo()) != pageNo) continue;
    const std::int64_t number = ItemObjectNumber(item);
    // An item that cannot be told apart from another cannot be kept apart either.
    if (number == 0 || !shown.emplace(number, item).second) return false;
    if (item->GetAnnotation()->GetType() != AnnotationLink) onlyLinks = false;
  }
  const std::unordered_set<std::int64_t> listed(numbers.entries.cbegin(), numbers.entries.cend());
  // Whatever changed must be the page, its Annots, a link shown or an entry of Annots (found
  // out below when its model is made): an appearance, an action or a pop-up changed on its
  // own may be part of what another item shows.
  QVector<AnnotationViewItem*> retired;
  for (std::int64_t number : touched) {
    if (number == numbers.page || (numbers.annots != 0 && number == numbers.annots)) continue;
    const auto found = shown.find(number);
    if (found != shown.end()) {
      if (found->second->GetAnnotation()->GetType() != AnnotationLink) return false;
      retired.append(found->second);
    } else if (!listed.contains(number)) {
      return false;
    }
  }
  // The touched entries of Annots get new models, in the page's order; each must be a link.
  std::vector<std::unique_ptr<Annotation>> made;
  std::vector<std::size_t> madeAt;
  std::unordered_set<std::int64_t> seen;
  for (std::size_t i = 0; i < numbers.entries.size(); ++i) {
    const std::int64_t number = numbers.entries[i];
    // Entries without a number, untouched ones and repeats are passed over, so one object listed
    // twice gets one new item.
    if (number == 0 || !touched.contains(number) || !seen.insert(number).second) continue;
    std::unique_ptr<Annotation> model(page->CreateAnnotationModelFor(number));
    if (!model || model->GetType() != AnnotationLink) return false;
    made.push_back(std::move(model));
    madeAt.push_back(i);
  }
  const QVector<AnnotationInfo> selectedInfos = RetireItems(retired);
  const QSet<AnnotationViewItem*> leaving(retired.cbegin(), retired.cend());
  for (std::size_t m = 0; m < made.size(); ++m) {
    Annotation* model = made[m].release();
    // When the page shows links alone, the search for group members is left out.
    AnnotationViewItem* item = CreateViewItem(model, pageItem, !onlyLinks);
    if (!item) {
      // Without an item nothing holds the released model, so it is queued for deletion like a
      // replaced one.
      retiring_.append(model);
      continue;
    }
    // Made without its members, the item is not in the list yet: a link that is the page's
    // last entry would otherwise be shown but never found, and its next change or undo would
    // put a second item over it.
    if (onlyLinks) Remember(item);
    ConnectNewItem(item, model);
    // In the page's stacking and in the list, it goes before the next entry's item.
    for (std::size_t i = madeAt[m] + 1; i < numbers.entries.size(); ++i) {
      const auto next = shown.find(numbers.entries[i]);
      if (next == shown.end() || leaving.contains(next->second)) continue;
      item->stackBefore(next->second);
      // Taken out first, so that the index looked up next is right for the list without it.
      items_.removeOne(item);
      items_.insert(items_.indexOf(next->second), item);
      break;
    }
    ApplyEditing(item);
    if (!selectedInfos.isEmpty() && selectedInfos.contains(model->GetAnnotationInfo())) Select(item, true);
  }
  RetireSome();
  pageItem->update(QRectF());
  return true;
}

// Hands the front of the queue to deleteLater and schedules itself while something is left. 10000
// entries go as 4096, 4096 and 1808, which keeps the event loop responding in between. Objects
// deleted by someone else are null in the queue and are skipped; the flag keeps a second timer
// from being started.
void AnnotationController::RetireSome() {
  const qsizetype count = std::min(retiring_.size(), kRetiredPerTurn);
  for (qsizetype i = 0; i < count; ++i)
    if (QObject* object = retiring_[i].data()) object->deleteLater();
  retiring_.remove(0, count);
  if (retiring_.isEmpty() || retireScheduled_) return;
  retireScheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    retireScheduled_ = false;
    RetireSome();
  });
}

// Pushes a change to the page the item is on. A pushed command makes that page's items anew and a
// refused one reloads them too, so callers must not go on with `item` after the call.
bool AnnotationController::PushChange(AnnotationViewItem* item, std::function<void()> apply) {
  return PushPageChange(item ? item->GetPageItem() : nullptr, std::move(apply));
}

// The way by which the handlers here change the document: `apply` is wrapped in a command and goes
// to the document's undo stack. Returns false when there is no PDF document or page item, in which
// case `apply` is not run, and when the command was not pushed.
bool AnnotationController::PushPageChange(MainDocViewPageItem* pageItem, std::function<void()> apply) {
  auto* document = view_ ? qobject_cast<PdfDocument*>(view_->GetDocument()) : nullptr;
  if (!document || !pageItem) return false;
  const int pageNo = static_cast<int>(pageItem->GetPageNo());
  std::optional<Mosk::Error> failure;
  const bool pushed =
      document->PushUndoCommand(new AnnotationCommand(document, this, pageNo, std::move(apply), &failure));
  if (!pushed) {
    // What the items showed of the refused change goes.
    ReloadPage(pageNo);
    // Without a recorded library error the refusal stays silent here: the page is reloaded, but no
    // message is shown.
    if (failure) {
      // The library's record goes to the log; the user reads what could not be done.
      LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::AnnotationController::PushPageChange"))
          << *failure;
      if (view_) KaxMessageBox::ShowError(view_, RefusedAnnotationEditText(Error(*failure)));
    }
  }
  return pushed;
}

// For moves and resizes. The item has already been drawn at its new place when the request comes,
// so for a locked annotation the page is reloaded to bring the old place back. No message is
// shown.
bool AnnotationController::PushGeometryChange(AnnotationViewItem* item, std::function<void()> apply) {
  if (!item) return false;
  if (item->IsLocked()) {
    if (MainDocViewPageItem* pageItem = item->GetPageItem()) ReloadPage(static_cast<int>(pageItem->GetPageNo()));
    return false;
  }
  return PushChange(item, std::move(apply));
}

// For changes made in a properties dialog. It differs from PushGeometryChange in telling the user
// why a locked annotation stays as it was, since the dialog had let the values be entered.
bool AnnotationController::PushPropertiesChange(AnnotationViewItem* item, std::function<void()> apply) {
  if (!item) return false;
  if (item->IsLocked()) {
    // What the dialog showed while it was open goes with the page's items made again.
    if (MainDocViewPageItem* pageItem = item->GetPageItem()) ReloadPage(static_cast<int>(pageItem->GetPageNo()));
    if (view_)
      KaxInfoMessageDialog::ShowInfo(
          tr("The annotation is locked: its properties cannot be changed, nor can it be moved or deleted."), view_);
    return false;
  }
  return PushChange(item, std::move(apply));
}

void AnnotationController::ProcessItemMoveRequest(AnnotationViewItem* item, QPointF offset) {
  if (!item) return;
  // A press and release without movement must not leave an empty command on the undo stack.
  if (offset == QPointF(0, 0)) return;
  Annotation* model = item->GetAnnotation();
  // The annotations grouped with it move along, in the same command.
  PushGeometryChange(item, [model, offset] { MoveAnnotationGroup(model, offset); });
}

void AnnotationController::ProcessGroupMoveRequest(AnnotationGroupItem*, QPointF) {}

// Each entry pairs the old text with the new one. Unchanged pairs are dropped, and when none is
// left no command is made. The rest are written in one command, so a note and its replies are
// undone together.
void AnnotationController::ProcessContentChangeRequest(
    AnnotationViewItem* item, QMap<AnnotationInfo, QPair<QString, QString>> changes) {
  if (!item) return;
  for (auto it = changes.begin(); it != changes.end();) {
    if (it.value().first == it.value().second)
      it = changes.erase(it);
    else
      ++it;
  }
  if (changes.isEmpty()) return;
  PushChange(item, [this, changes] {
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
      bool owned = false;
      // Models are looked up by info when the command runs, since replies have no item here that
      // holds their model. A model made for the lookup is deleted once its text is written.
      Annotation* model = FindAnnotation(it.key(), &owned);
      if (!model) continue;
      model->SetAnnotationContent(it.value().second);
      if (owned) delete model;
    }
  });
}

void AnnotationController::ProcessBoundingRectSizeChangeRequest(AnnotationViewItem* item, QRectF oldRect,
                                                                QRectF newRect) {
  // The old rectangle serves this comparison only; the command writes the new one.
  if (!item || oldRect == newRect) return;
  Annotation* model = item->GetAnnotation();
  // Shapes are drawn anew over their new rectangle when the command ends; every other
  // appearance (a stamp's picture, an icon) is kept, and readers scale it onto the rectangle.
  bool keepAppearance = true;
  switch (model->GetType()) {
    case AnnotationSquare:
    case AnnotationCircle:
    case AnnotationLine:
    case AnnotationPolygon:
    case AnnotationPolyLine:
    case AnnotationInk:
      keepAppearance = false;
      break;
    default:
      break;
  }
  PushGeometryChange(
      item, [model, newRect, keepAppearance] { model->SetBoundingRect(newRect, false, keepAppearance); });
}

void AnnotationController::ProcessAddReplayRequest(MarkupAnnotationViewItem* item) {
  if (item) AddReply(item, item->GetAnnotation());
}

void AnnotationController::ProcessAddReplayRequest(PopUpAnnotationViewItem* item, Annotation* model) {
  AddReply(item, model);
}

// `item` gives the page for the command, while `repliedTo` may be a reply further down in the
// thread. The target is held in a QPointer because the command may run when that model is already
// gone; it then does nothing.
void AnnotationController::AddReply(AnnotationViewItem* item, Annotation* repliedTo) {
  auto* page = repliedTo ? qobject_cast<PdfPage*>(repliedTo->GetPage()) : nullptr;
  if (!item || !page) return;
  QPointer<Annotation> target(repliedTo);
  // An unset variable gives an empty title.
  const QString title = qEnvironmentVariable("USER");
  PushChange(item, [page, target, title] {
    if (!target) return;
    MarkupAnnotation* reply = page->AddStickyNote(target, title);
    if (!reply) return;
    // The reply's model lives as long as the model it answers.
    reply->setParent(target);
    // An open editor listens to this signal and adds the reply's widget to its thread.
    emit target->ReplayAdded(reply);
  });
}

// Deletes the reply that the widget shows. Its model and page are fetched before the push, because
// the widget belongs to a note that the command's reload replaces.
void AnnotationController::ProcessDeleteReplayRequest(AnnotationViewItem* item,
                                                      AnnotationReplayWidget* widget) {
  Annotation* reply = widget ? widget->GetAnnotation() : nullptr;
  auto* page = reply ? qobject_cast<PdfPage*>(reply->GetPage()) : nullptr;
  if (!item || !page) return;
  QPointer<Annotation> target(reply);
  PushChange(item, [page, target] {
    if (target) page->RemoveAnnotation(target);
  });
}

// The parent widget is not needed: the child's own model says which annotation to remove.
void AnnotationController::ProcessDeleteReplayRequest(AnnotationViewItem* item, AnnotationReplayWidget*,
                                                      AnnotationReplayWidget* child) {
  ProcessDeleteReplayRequest(item, child);
}
// Adds the annotation described by a creation tool and gets it ready for use. The data is copied
// so that the closure does not depend on the caller's object. The model made in the command lives
// only as long as the closure runs; its info is carried out through `made`, by which the new item
// is found after the reload.
void AnnotationController::ProcessAddAnnotationRequest(AnnotationCreationData* data, MainDocViewPageItem* pageItem) {
  auto* page = pageItem ? qobject_cast<PdfPage*>(pageItem->GetPage()) : nullptr;
  if (!editing_ || !data || !page || data->type == AnnotationBase) return;
  const AnnotationCreationData creation = *data;
  auto made = std::make_shared<AnnotationInfo>();
  const bool pushed = PushPageChange(pageItem, [page, creation, made] {
    std::unique_ptr<Annotation> model(page->AddAnnotation(creation.type));
    if (!model)
      throw Mosk::Error(Mosk::ERR_WRONG_PARAM, "Velmora::Kax::AnnotationController::ProcessAddAnnotationRequest",
                        __LINE__, creation.type, "no model for the annotation type");
    WriteAnnotationCreation(creation, model.get());
    *made = model->GetAnnotationInfo();
  });
  if (!pushed) return;
  // The stack position of this creation is kept for DropWordlessBox, which compares it with the
  // stack later.
  if (auto* document = qobject_cast<PdfDocument*>(view_->GetDocument()))
    createdAt_ = document->GetUndoStack()->GetIndex();
  // The new annotation comes last on its page: its item is made now.
  FinishPendingItems(static_cast<int>(pageItem->GetPageNo()));
  SelectCreated(*made);
}

// Returns the edit area of the free text box being typed in, or null when there is none.
FreeTextAnnotationEditAreaItem* AnnotationController::TypedBox() const {
  for (AnnotationViewItem* item : std::as_const(items_))
    if (auto* freeText = qobject_cast<FreeTextAnnotationViewItem*>(item))
      if (freeText->GetEditArea()->GetTextEdit()->IsEditing()) return freeText->GetEditArea();
  return nullptr;
}

// Typing means either a free text box in editing or a visible note whose embedded editor has the
// keyboard focus.
bool AnnotationController::IsTyping() const {
  if (TypedBox()) return true;
  for (AnnotationViewItem* item : std::as_const(items_)) {
    auto* popUp = qobject_cast<PopUpAnnotationViewItem*>(item);
    if (popUp && popUp->isVisible() && popUp->GetProxy() && popUp->GetProxy()->hasFocus()) return true;
  }
  return false;
}

bool AnnotationController::eventFilter(QObject* watched, QEvent* event) {
  // The scene takes the focus from the box before the press reaches a tool: the state is read
  // here, while the press is still on its way.
  if (event->type() == QEvent::MouseButtonPress) pressEndsTyping_ = editing_ && IsTyping();
  return QObject::eventFilter(watched, event);
}

// Called when a text box is left without words. A box just created disappears together with its
// creation command; an older one is deleted by a command of its own, which can be undone.
void AnnotationController::DropWordlessBox(FreeTextAnnotationViewItem* item) {
  auto* document = view_ ? qobject_cast<PdfDocument*>(view_->GetDocument()) : nullptr;
  if (!document) return;
  Unselect(item);
  UndoStack* stack = document->GetUndoStack();
  // No command touched the box's page since it was made (each reloads the page, and the item
  // would be another one): when the creation is still the last command it is taken back.
  if (createdAt_ >= 0 && stack->GetIndex() == createdAt_ && stack->GetCount() == createdAt_ + 1) {
    createdAt_ = -1;
    stack->Withdraw();
    return;
  }
  DeleteItems({item});
}

// Saves text that is still being typed: first the open text box, then the visible notes whose text
// differs from their annotation's content.
void AnnotationController::CommitTyping() {
  // Each commit pushes a command that makes the page's items anew: one at a time, each found
  // among the items as they are then.
  if (FreeTextAnnotationEditAreaItem* area = TypedBox()) area->EmitTextChanged();
  // The search starts over after each save because the items may have been replaced. The bound
  // ends the loop when a save is refused and the same note would be found again and again; up to
  // 64 notes are saved in one call.
  for (int guard = 0; guard < 64; ++guard) {
    PopUpAnnotationViewItem* changed = nullptr;
    for (AnnotationViewItem* item : std::as_const(items_)) {
      auto* popUp = qobject_cast<PopUpAnnotationViewItem*>(item);
      AnnotationContentEditorWidget* editor = popUp && popUp->isVisible() ? popUp->GetEditor() : nullptr;
      if (editor && editor->GetAnnotation() &&
          editor->GetContentText() != editor->GetAnnotation()->GetAnnotationContent()) {
        changed = popUp;
        break;
      }
    }
    if (!changed) break;
    changed->SaveContentData();
  }
}

// Selects the item of a new annotation and leads the user on to its text: a sticky note opens its
// pop-up, creating one if needed, and a free text box starts editing. Pop-up items are passed over
// so that the annotation itself is chosen. Nothing happens when no item has the info.
void AnnotationController::SelectCreated(const AnnotationInfo& info) {
  for (AnnotationViewItem* item : std::as_const(items_)) {
    if (qobject_cast<PopUpAnnotationViewItem*>(item) || item->GetAnnotation()->GetAnnotationInfo() != info)
      continue;
    Select(item, false);
    if (info.type == AnnotationStickyNote) {
      ShowPopUp(item);
    } else if (auto* freeText = qobject_cast<FreeTextAnnotationViewItem*>(item)) {
      freeText->GetEditArea()->StartEditingNewBox();
    }
    return;
  }
}
// A double click opens the note of a markup annotation, and other items ignore it. ShowPopUp may
// push a command to create the note, so the item is not used after it.
void AnnotationController::ProcessItemDoubleClicked(AnnotationViewItem* item, QGraphicsSceneMouseEvent*) {
  if (!item) return;
  // Free text, sound and movie items act on double clicks themselves.
  switch (item->GetAnnotation()->GetType()) {
    case AnnotationFreeText:
    case AnnotationSound:
    case AnnotationMovie:
      return;
    default:
      break;
  }
  if (qobject_cast<MarkupAnnotationViewItem*>(item)) ShowPopUp(item);
}

void AnnotationController::ProcessItemDeleteRequest(AnnotationViewItem* item) {
  if (item) DeleteItems({item});
}

// Deletes what is not locked in one command, so that one undo brings it back. The message about
// locked ones comes last, when its statement about the others applies: of 3 items with 1 locked, 2
// are removed and the text names the one that stayed.
void AnnotationController::DeleteItems(const QVector<AnnotationViewItem*>& items) {
  if (items.isEmpty()) return;
  // Locked annotations stay, selected; the others go.
  QVector<AnnotationViewItem*> deleted;
  for (AnnotationViewItem* item : items)
    if (!item->IsLocked()) deleted.append(item);
  const int locked = int(items.size() - deleted.size());
  if (!deleted.isEmpty()) {
    QVector<Annotation*> models;
    for (AnnotationViewItem* item : std::as_const(deleted)) {
      // Taken out of the selection before the push, or the reload would note them as annotations
      // to select again.
      Unselect(item);
      models.append(item->GetAnnotation());
    }
    PushChange(deleted.first(), [models] {
      for (Annotation* model : models)
        if (auto* page = qobject_cast<PdfPage*>(model->GetPage())) page->RemoveAnnotation(model);
    });
  }
  if (locked > 0 && view_) KaxMessageBox::ShowInformation(view_, LockedAnnotationsText(locked, int(items.size())));
}

// sender() is valid only inside a slot that a signal has called directly, so this belongs in slots
// connected to items. Called otherwise it gives null, and the methods that take the page then do
// nothing.
MainDocViewPageItem* AnnotationController::SenderPage() const {
  auto* item = qobject_cast<AnnotationViewItem*>(sender());
  return item ? item->GetPageItem() : nullptr;
}

void AnnotationController::ProcessOpenAllPopup() { OpenAllPopUps(SenderPage()); }

void AnnotationController::ProcessMinimizeAllPopup() { MinimizeAllPopUps(SenderPage()); }

void AnnotationController::OpenAllPopUps(MainDocViewPageItem* pageItem) {
  if (!pageItem) return;
  // Annotations whose items are still waiting would otherwise keep their notes closed.
  FinishPendingItems(static_cast<int>(pageItem->GetPageNo()));
  // Only the notes the file has are opened: none is made, so nothing is pushed.
  const QVector<AnnotationViewItem*> items = items_;
  for (AnnotationViewItem* item : items)
    if (item->GetPageItem() == pageItem && item->isVisible() && !qobject_cast<PopUpAnnotationViewItem*>(item))
      ShowPopUpNote(item, false);
}

// Closing only hides the items and leaves items_ as it is, so the list can be walked directly
// here.
void AnnotationController::MinimizeAllPopUps(MainDocViewPageItem* pageItem) {
  if (!pageItem) return;
  for (AnnotationViewItem* item : std::as_const(items_))
    if (item->GetPageItem() == pageItem && qobject_cast<PopUpAnnotationViewItem*>(item)) ClosePopUp(item);
}

void AnnotationController::ProcessSetStateRequest(AnnotationViewItem* item, StickyNoteState state) {
  if (!item) return;
  // While a state is being set, the item's status menu follows the model and reports its
  // entries again: those reports are not the user's.
  if (stateBeingSet_) return;
  Annotation* model = item->GetAnnotation();
  // The status menu also reports the entry it unchecks: the current state is no change.
  if (model->GetAnnotationState() == state) return;
  // Clears the flag whenever the method is left, by an exception as well; a flag left set would
  // block every later change of state.
  struct StateBeingSet {
    bool* flag;
    ~StateBeingSet() { *flag = false; }
  } setting{&stateBeingSet_};
  stateBeingSet_ = true;
  // SetAnnotationState returns a model that is not needed here, so it is deleted right away.
  PushChange(item, [model, state] { delete model->SetAnnotationState(state); });
}

void AnnotationController::ShowPopUp(AnnotationViewItem* item) { ShowPopUpNote(item, true); }

// Shows the note of an annotation, looking it up in the library each time. `create` decides about
// an annotation without one: true makes a note, which is a change to the document, and false
// leaves it alone, as reloading a page and opening all notes need. Annotations that are not markup
// have no note and are ignored.
void AnnotationController::ShowPopUpNote(AnnotationViewItem* item, bool create) {
  if (!item) return;
  if (qobject_cast<PopUpAnnotationViewItem*>(item)) {
    item->show();
    return;
  }
  auto markup =
      std::dynamic_pointer_cast<Mosk::DAL::MarkupAnnotation>(item->GetAnnotation()->GetLibraryAnnotation());
  IPage* page = item->GetAnnotation()->GetPage();
  if (!markup || !page) return;
  std::shared_ptr<Mosk::DAL::Popup> popup;
  try {
    // The document is locked only for reading the note; the guard ends with the block, before any
    // item is made.
    LockableGuard guard(page->GetDocument());
    popup = markup->GetPopup();
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::AnnotationController::ShowPopUp")) << error;
    return;
  }
  // An annotation without a pop-up note gets one, in a command, and the reloaded item shows it.
  if (!popup) {
    if (create) CreatePopUp(item, markup);
    return;
  }
  // This model is either taken over by a new item or deleted below, when the note has an item
  // already or cannot get one. The comparison goes by library identity because two models of one
  // note are different objects.
  auto* model = new PopUpAnnotation(popup, page);
  // The pop-up item is made once; later requests show it again.
  for (AnnotationViewItem* existing : std::as_const(items_)) {
    if (qobject_cast<PopUpAnnotationViewItem*>(existing) &&
        existing->GetAnnotation()->GetLibraryIdentity() == model->GetLibraryIdentity()) {
      delete model;
      existing->show();
      return;
    }
  }
  AnnotationViewItem* popUpItem = CreateViewItem(model, item->GetPageItem());
  if (!popUpItem) {
    delete model;
    return;
  }
  // Connected at once, since this item does not pass through MakePendingItems, which would have
  // done it. The same holds for the editing mode.
  ConnectViewItem(popUpItem);
  ApplyEditing(popUpItem);
  popUpItem->show();
}

// Creates a note beside the annotation in an undoable command and then opens it.
void AnnotationController::CreatePopUp(AnnotationViewItem* item,
                                       const std::shared_ptr<Mosk::DAL::MarkupAnnotation>& markup) {
  MainDocViewPageItem* pageItem = item->GetPageItem();
  IPage* page = item->GetAnnotation()->GetPage();
  if (!pageItem || !page) return;
  // Beside the annotation's right edge, moved back inside the page where it would leave it.
  const QRectF rect = item->GetAnnotation()->GetBoundingRect();
  // The page in the model's coordinates, scaled as the item's border is to the model's rectangle.
  const QRectF shown = item->mapRectToItem(pageItem, item->GetBorderRect());
  // Without an extent there is no scale to derive, and the divisions below need a width and a
  // height other than zero.
  if (shown.width() <= 0 || shown.height() <= 0) return;
  const qreal scaleX = rect.width() / shown.width();
  const qreal scaleY = rect.height() / shown.height();
  const QRectF pageBox = pageItem->boundingRect();
  // A rectangle at x 500, 50 wide, shown at 1000 and 100 wide gives a scale of 0.5. A page item
  // from 0 to 1200 then starts at 500 + (0 - 1000) * 0.5 = 0 and is 600 wide in the model's
  // coordinates.
  const QRectF pageRect(rect.left() + (pageBox.left() - shown.left()) * scaleX,
                        rect.top() + (pageBox.top() - shown.top()) * scaleY, pageBox.width() * scaleX,
                        pageBox.height() * scaleY);
  // In that example the note would start at 554 and end at 734, beyond 600, so it is moved to
  // start at 420. The left and top edges are tested last and win: on a page smaller than the note
  // its top left corner stays inside.
  QRectF box(rect.right() + kPopUpGap, rect.top(), kPopUpWidth, kPopUpHeight);
  if (box.right() > pageRect.right()) box.moveRight(pageRect.right());
  if (box.bottom() > pageRect.bottom()) box.moveBottom(pageRect.bottom());
  if (box.left() < pageRect.left()) box.moveLeft(pageRect.left());
  if (box.top() < pageRect.top()) box.moveTop(pageRect.top());
  // Taken before the push, as the item is replaced by it and can be recognised only by its info
  // afterwards.
  const AnnotationInfo info = item->GetAnnotation()->GetAnnotationInfo();
  const bool pushed = PushChange(item, [markup, page, box] {
    std::shared_ptr<Mosk::DAL::Popup> popup;
    {
      LockableGuard guard(page->GetDocument());
      popup = markup->CreatePopup();
    }
    PopUpAnnotation model(popup, page);
    // The model is a local variable, so it must have no parent that would delete it as a child.
    model.setParent(nullptr);
    model.SetBoundingRect(box);
  });
  if (!pushed) return;
  FinishPendingItems(static_cast<int>(pageItem->GetPageNo()));
  for (AnnotationViewItem* reloaded : std::as_const(items_))
    if (reloaded->GetAnnotation()->GetAnnotationInfo() == info &&
        !qobject_cast<PopUpAnnotationViewItem*>(reloaded)) {
      ShowPopUp(reloaded);
      return;
    }
}

// The item is hidden and kept, so ShowPopUpNote finds it and shows it again instead of making
// another.
void AnnotationController::ClosePopUp(AnnotationViewItem* item) {
  if (item) item->hide();
}

// Applies the document's mode to the controller; it deletes nothing. Editing is on only when the
// PDF editing mode and the annotations submode come together. On leaving, the selection is
// cleared, the items lose their edit state and the tools are taken off the pages; on entering, the
// tool chosen last is installed.
void AnnotationController::DeleteAnnotActionMode(DocumentInteractionMode mode,
                                                 DocumentInteractionSubMode subMode) {
  editing_ = mode == DocumentModePdfEditing && subMode == DocumentSubModeAnnotations;
  if (!editing_) ClearSelection();
  for (AnnotationViewItem* item : std::as_const(items_)) ApplyEditing(item);
  if (editing_)
    InstallTool();
  else
    RemoveTools();
}

void AnnotationController::SetDeleteActionEnabled(bool) {}

}  // namespace Velmora::Kax
