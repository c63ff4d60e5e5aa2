#include "Kax/Annotations/annotationcontroller.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <vector>

#include "Kax/Annotations/Caret/caretannotation.h"
#include "Kax/Annotations/FileAttachment/fileattachmentannotation.h"
#include "Kax/Annotations/FileAttachment/fileattachmentannotationviewitem.h"
#include "Kax/Annotations/FreeText/freetextannotation.h"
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
#include "Kax/Annotations/annotationreplaywidget.h"
#include "Kax/Annotations/annotationthreadwalk.h"
#include "Kax/Annotations/annotationtypecontrollers.h"
#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/Annotations/highlightannotation.h"
#include "Kax/Annotations/markupannotationviewitem.h"
#include "Kax/Annotations/squigglyannotation.h"
#include "Kax/Annotations/strikeoutannotation.h"
#include "Kax/Annotations/underlineannotation.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/maindocview.h"
#include "Kax/maindocviewpageitem.h"
#include "Kax/messageslogger.h"
#include "pdf/error.h"

namespace Velmora::Kax {

namespace {

// A new item of class `Item` for a model of class `Model`.
template <class Item, class Model>
AnnotationViewItem* ControllerItem(Annotation* model, MainDocViewPageItem* pageItem, QGraphicsItem* parent) {
  auto* typed = qobject_cast<Model*>(model);
  return typed ? new Item(typed, pageItem, parent) : nullptr;
}

}  // namespace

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
      screen_(new ScreenAnnotationController(this)) {}

AnnotationController::~AnnotationController() = default;

bool AnnotationController::IsPageLoaded(int pageNo) const { return loadedPages_.value(pageNo, false); }

void AnnotationController::LoadPageAnnotations(int pageNo) {
  MainDocViewPageItem* pageItem = view_ ? view_->GetPageItem(static_cast<quint32>(pageNo)) : nullptr;
  auto* page = pageItem ? qobject_cast<PdfPage*>(pageItem->GetPage()) : nullptr;
  if (page) {
    const auto models = page->GetAnnotations();
    for (Annotation* model : *models)
      if (AnnotationViewItem* item = CreateViewItem(model, pageItem)) ConnectViewItem(item);
  }
  loadedPages_[pageNo] = true;
}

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

AnnotationViewItem* AnnotationController::CreateViewItem(Annotation* model, MainDocViewPageItem* pageItem) {
  if (!pageItem || !model) return nullptr;
  QGraphicsItem* parent = pageItem->GetLayerItem(MainDocViewPageItem::AnnotationLayer);
  AnnotationViewItem* item = BuildViewItem(model, pageItem, parent);
  if (item) {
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
          delete member;
        }
      }
      for (auto it = next.rbegin(); it != next.rend(); ++it) pending.push_back(*it);
    }
  }
  pageItem->update(QRectF());
  return item;
}

void AnnotationController::Remember(AnnotationViewItem* item) {
  items_.append(item);
  // The scene deletes items with their page item; a deleted item must not stay in the list.
  connect(item, &QObject::destroyed, this, [this, item] { items_.removeAll(item); });
}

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
  if (auto* markup = qobject_cast<MarkupAnnotationViewItem*>(item))
    connect(markup, &MarkupAnnotationViewItem::AddReplayRequested, this,
            qOverload<MarkupAnnotationViewItem*>(&AnnotationController::ProcessAddReplayRequest));
  ConnectTypeSignals(item, item->GetAnnotation()->GetType());
}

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
    case AnnotationStamp:
      connect(static_cast<StampAnnotationViewItem*>(item), &StampAnnotationViewItem::ItemRotated, stamp_,
              &StampAnnotationController::ProcessStampItemRotateRequest);
      break;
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
  std::vector<QPointer<Annotation>> made;
  std::vector<ReplyLevel> pending;
  auto pushReplies = [&](Annotation* parent, int depth) {
    const QVector<MarkupAnnotation*> replies =
        RelatedAnnotationsOrNone(parent, false, "Velmora::Kax::AnnotationController::FindReply");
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

void AnnotationController::SetTool(ANNOTATION_TOOL) {}
void AnnotationController::DeleteSelectedAnnotations() {}
void AnnotationController::ClearSelection() {}
void AnnotationController::ProcessItemClickEvent(AnnotationViewItem*, QGraphicsSceneMouseEvent*) {}
void AnnotationController::ProcessGroupKeyEvents(QKeyEvent*) {}
void AnnotationController::ProcessItemKeyEvent(AnnotationViewItem*, QKeyEvent*) {}
void AnnotationController::RemoveItemFromSelection(AnnotationViewItem*) {}
void AnnotationController::ProcessItemMoveRequest(AnnotationViewItem*, QPointF) {}
void AnnotationController::ProcessGroupMoveRequest(AnnotationGroupItem*, QPointF) {}
void AnnotationController::ProcessContentChangeRequest(AnnotationViewItem*,
                                                       QMap<AnnotationInfo, QPair<QString, QString>>) {}
void AnnotationController::ProcessBoundingRectSizeChangeRequest(AnnotationViewItem*, QRectF, QRectF) {}
void AnnotationController::ProcessAddReplayRequest(MarkupAnnotationViewItem*) {}
void AnnotationController::ProcessAddReplayRequest(PopUpAnnotationViewItem*, Annotation*) {}
void AnnotationController::ProcessDeleteReplayRequest(AnnotationViewItem*, AnnotationReplayWidget*) {}
void AnnotationController::ProcessDeleteReplayRequest(AnnotationViewItem*, AnnotationReplayWidget*,
                                                      AnnotationReplayWidget*) {}
void AnnotationController::ProcessAddAnnotationRequest(AnnotationCreationData*, MainDocViewPageItem*) {}
void AnnotationController::ProcessItemDoubleClicked(AnnotationViewItem*, QGraphicsSceneMouseEvent*) {}
void AnnotationController::ProcessItemDeleteRequest(AnnotationViewItem*) {}
void AnnotationController::ProcessOpenAllPopup() {}
void AnnotationController::ProcessMinimizeAllPopup() {}
void AnnotationController::ProcessSetStateRequest(AnnotationViewItem*, StickyNoteState) {}
void AnnotationController::ShowPopUp(AnnotationViewItem*) {}
void AnnotationController::ClosePopUp(AnnotationViewItem*) {}
void AnnotationController::DeleteAnnotActionMode(DocumentInteractionMode, DocumentInteractionSubMode) {}
void AnnotationController::SetDeleteActionEnabled(bool) {}

}  // namespace Velmora::Kax
