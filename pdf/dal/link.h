#pragma once
// The handle of a link annotation: its action, its highlighting mode and the width and
// style of its border (BS when present, else Border).
//
// Nothing here runs the action: GetAction hands out the action object, and the caller
// decides whether to follow it (see action.h).
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/dal/action.h"
#include "pdf/dal/annotation.h"
#include "pdf/dal/destination.h"

namespace Velmora::Mosk::DAL {

class Link : public Annotation {
 public:
  Link(AnnotationDictPtr annotation, PagePtr page, CorePtr core)
      : Annotation(std::move(annotation), std::move(page), std::move(core)) {}
  ~Link() override = default;

  // The action of A as Action::Create makes it (a plain Action of type kOther for the kinds
  // without class); empty without A, also when the link has a Dest.
  ActionPtr GetAction();
  // Dest: the explicit destination, or the name (looked up in this document when asked for
  // its page); empty without Dest.
  DestinationPtr GetDestination();
  // H: 0 none, 1 invert (also when absent), 2 outline, 3 push.
  std::int32_t GetHighlightMode();
  // QuadPoints as stored, eight numbers a quadrilateral (a trailing part of fewer dropped);
  // empty without them: the Rect is then the link's area.
  std::vector<double> GetQuadPoints();
  // Stores H (0 to 3, else ERR_WRONG_PARAM) and sets M; the appearance stays.
  void SetHighlightMode(std::int32_t mode);
  // Makes A the dictionary of `action` (made an indirect object when it is direct) and
  // removes Dest; an empty pointer removes A. Sets M; the appearance stays.
  void SetAction(const ActionPtr& action);
  // S of BS (0 solid ... 4 underline); ERR_NOT_INITIALIZED without BS.
  std::int32_t GetBorderStyle();
  // Stores S of BS (0 to 4, else ERR_WRONG_PARAM; a new BS when absent); removes AP and
  // sets M.
  void SetBorderStyle(std::int32_t style);
  // W of BS when present, else the Border width.
  double GetBorderLineWidth() override;
  // Removes AP, sets M and stores `width` as W of BS when present, else as the Border
  // width. A negative width is ERR_WRONG_PARAM and changes nothing.
  void SetBorderLineWidth(double width) override;
  // For a dashed BS its D (else the Border's dashes, else 3 on 3 off, D's default); else the
  // Border's dashes, as the base's.
  RealList GetBorderDashPattern() override;
  // As the base's, except that the solid pattern (no entries, or 1 0) removes the Border's
  // dashes and sets M instead of changing nothing.
  void SetBorderDashPattern(const RealList& dashes) override;
};

}  // namespace Velmora::Mosk::DAL
