// Annotation: replies, group members and the review or marking state, which lives in a
// sticky note that replies to the annotation.
#include <utility>

#include "pdf/dal/annotation.h"
#include "pdf/dal/page.h"
#include "pdf/dal/stickynote.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"

namespace Velmora::Mosk::DAL {

AnnotationList Annotation::GetReplays() {
  Validate("Velmora::Mosk::DAL::Annotation::GetReplays");
  return GetPage()->FindReplays(shared_from_this());
}

AnnotationList Annotation::GetGroup() {
  Validate("Velmora::Mosk::DAL::Annotation::GetGroup");
  return GetPage()->FindGroup(shared_from_this());
}

namespace {

// Calls `visit` with every reply that is a sticky note with a readable State, in Annots
// order, until it returns false. Replies without State or with an unknown one are passed
// over.
template <class Visit>
void ForEachStateReply(const AnnotationList& replies, Visit visit) {
  for (const AnnotationPtr& reply : replies) {
    auto note = std::dynamic_pointer_cast<StickyNote>(reply);
    if (!note) continue;
    std::int32_t state = 0;
    try {
      state = note->GetState();
    } catch (const Error& e) {
      if (e.GetCode() == ERR_NOT_ENOUGH_MEMORY) throw;
      continue;
    }
    if (!visit(note, state)) return;
  }
}

}  // namespace

std::int32_t Annotation::GetAnnotationState() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::GetAnnotationState";
  Validate(kFunction);
  { const Sarn::Memory::AutoLockPtr pin(annotation_); }
  std::int32_t found = -1;
  ForEachStateReply(GetReplays(), [&](const std::shared_ptr<StickyNote>&, std::int32_t state) {
    found = state;
    return false;
  });
  if (found < 0) throw Error(ERR_NOT_INITIALIZED, kFunction, __LINE__, 0, "no state reply");
  return found;
}

std::shared_ptr<StickyNote> Annotation::SetAnnotationState(std::int32_t state) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Annotation::SetAnnotationState";
  Validate(kFunction);
  if (state < StickyNote::STATE_NONE || state > StickyNote::STATE_COMPLETED)
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, state);
  { const Sarn::Memory::AutoLockPtr pin(annotation_); }
  std::shared_ptr<StickyNote> reply;
  ForEachStateReply(GetReplays(), [&](const std::shared_ptr<StickyNote>& note, std::int32_t) {
    reply = note;
    return true;
  });
  if (!reply) reply = GetPage()->AddStickyNote(WString());
  reply->SetRelatedTo(shared_from_this());
  reply->SetRelationType(0);
  reply->SetState(state);
  reply->SetStateModel(state == StickyNote::STATE_MARKED || state == StickyNote::STATE_UNMARKED
                           ? StickyNote::MODEL_MARKED
                           : StickyNote::MODEL_REVIEW);
  return reply;
}

}  // namespace Velmora::Mosk::DAL
