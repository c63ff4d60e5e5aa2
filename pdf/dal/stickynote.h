#pragma once
// The handle of a text annotation (a sticky note): the markup base plus its icon name and
// the review or marking state it carries when it serves as another annotation's state
// reply.
#include <cstdint>

#include "pdf/dal/markupannotation.h"

namespace Velmora::Mosk::DAL {

class StickyNote : public MarkupAnnotation {
 public:
  enum State : std::int32_t {
    STATE_NONE = 0,
    STATE_MARKED = 1,
    STATE_UNMARKED = 2,
    STATE_ACCEPTED = 3,
    STATE_REJECTED = 4,
    STATE_CANCELLED = 5,
    STATE_COMPLETED = 6,
  };
  enum StateModel : std::int32_t { MODEL_MARKED = 0, MODEL_REVIEW = 1 };

  StickyNote(AnnotationDictPtr annotation, PagePtr page, CorePtr core);
  ~StickyNote() override;

  // Name; "Note" when absent.
  Mosk::String GetIconName();
  // Stores `name` as Name; an empty name or one with a NUL byte is ERR_WRONG_PARAM. Removes
  // AP and sets M.
  void SetIconName(const Mosk::String& name);
  // The code of State, compared exactly with the seven names; ERR_NOT_INITIALIZED without
  // State, ERR_PDF_SYNTAX for another name.
  std::int32_t GetState();
  // Codes 0 to 6 and models 0 and 1 only (else ERR_WRONG_PARAM); each call sets M, also
  // when the entry already holds the name.
  void SetState(std::int32_t state);
  void SetStateModel(std::int32_t model);
};

}  // namespace Velmora::Mosk::DAL
