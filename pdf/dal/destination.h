#pragma once
// A place in a document that a bookmark or a go-to action jumps to: an explicit destination
// (a page and a view with its coordinates) or a named one (a name or a byte string standing
// for an entry of the document's named destinations). A named destination read from a
// document looks its name up there (nameddestinations.h) whenever its page or view is asked
// for, and keeps only the name: it is written back as the name it was read as. Destinations
// read from a document copy what they need from the typed destination; the application
// makes new ones from a page number, and the destination turns itself back into the typed
// object that is stored.
//
// Page numbers: GetPageNo counts from 1. A destination read from a file whose array names
// its page by an integer takes that integer as counted from 0 (as every reader does), and a
// null page as page 1; it keeps the integer as read and writes it back unchanged. One whose
// array refers to a page dictionary has GetPageNo 0 and GetPage set instead.
#include <cstdint>
#include <limits>
#include <memory>

#include "pdf/core/core.h"
#include "pdf/dal/page.h"
#include "pdf/memory.h"
#include "pdf/string.h"
#include "pdf/typed/bytestring.h"
#include "pdf/typed/name.h"
#include "pdf/typed/navigation/destination.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::DAL {

class Destination : public Memory::MemCountable {
 public:
  // The unset value of a coordinate.
  static constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();

  // Read from a typed explicit destination of the document of `core`. ERR_WRONG_PARAM for
  // an empty destination, then for an empty core.
  Destination(CorePtr core, const Sarn::SwapablePtr<Sarn::Destination>& destination);
  // Named destinations; ERR_WRONG_PARAM for an empty pointer. `core` is the document the
  // name is looked up in; without one (a name in another file) the page and view are not
  // known.
  explicit Destination(const Sarn::SwapablePtr<Sarn::Name>& name, CorePtr core = nullptr);
  explicit Destination(const Sarn::SwapablePtr<Sarn::ByteString>& name, CorePtr core = nullptr);
  // The whole page `pageNo` (from 1), as Fit or FitB. ERR_WRONG_PARAM for 0.
  Destination(std::int32_t pageNo, bool fitB);
  virtual ~Destination() = default;

  bool IsNamed() const { return named_ != 0; }
  // The page and view members below answer for a named destination from the explicit
  // destination its name stands for (LookUpNamedDestination's errors: ERR_OBJECT_NOT_FOUND
  // for a name the document does not hold, with the name in the error's text). A named
  // destination without a core: GetPage and GetPageNo are ERR_OBJ_NOT_SUPPORTED_OPERATION,
  // the view members give the unset view.
  //
  // A new page handle over the page the destination refers to by reference; empty when it
  // names its page by number.
  PageHandle GetPage() const;
  // The page number counted from 1, 0 for a destination that refers to its page by
  // reference.
  std::int32_t GetPageNo() const;
  // The name given as a PDF name; empty for one given as a string.
  // ERR_OBJ_NOT_SUPPORTED_OPERATION for an explicit destination.
  String GetName() const;
  std::int32_t GetView() const { return Target().view_; }
  double GetLeft() const { return Target().left_; }
  double GetRight() const { return Target().right_; }
  double GetTop() const { return Target().top_; }
  double GetBottom() const { return Target().bottom_; }
  double GetZoom() const { return Target().zoom_; }

  // New direct typed objects. A destination made from a page number is written with the
  // page as an integer counted from 0 (the form of a remote go-to); code that stores a
  // destination inside the document uses MakeLocalSarnObjectD instead.
  // ERR_OBJ_NOT_SUPPORTED_OPERATION for the wrong form.
  virtual Sarn::SwapablePtr<Sarn::Destination> MakeSarnObjectD() const;
  virtual Sarn::SwapablePtr<Sarn::Name> MakeSarnObjectN() const;
  virtual Sarn::SwapablePtr<Sarn::ByteString> MakeSarnObjectS() const;

  // MakeSarnObjectD for a destination stored in the document of `core`: one made from a
  // page number refers to that page by reference (ERR_WRONG_PARAM when the page tree has
  // no such page or `core` is empty). One read from a file keeps its form.
  Sarn::SwapablePtr<Sarn::Destination> MakeLocalSarnObjectD(const CorePtr& core) const;

 private:
  // This destination when explicit (or named without a core), else the explicit destination
  // its name stands for, looked up now.
  const Destination& Target() const;

  CorePtr core_;
  std::int32_t named_ = 0;
  PagePtr page_;
  std::int32_t pageNo_ = 0;
  std::int32_t view_ = 0;
  double left_ = kUnset;
  double right_ = 0;
  double top_ = kUnset;
  double bottom_ = 0;
  double zoom_ = 0;
  String name_;
  String stringName_;
  // The page as the array names it when there is no page reference: the integer as read
  // (or pageNo - 1 for one made from a page number), or null.
  std::int64_t rawPageNumber_ = 0;
  bool rawPageIsNull_ = false;
  // Made from a page number by the application.
  bool fromPageNo_ = false;
  // The explicit destination last looked up for a named one.
  mutable std::shared_ptr<Destination> resolved_;
  mutable Sarn::SwapablePtr<Sarn::Destination> resolvedFrom_;
  mutable std::uint64_t resolvedStamp_ = 0;
};

using DestinationPtr = std::shared_ptr<Destination>;

}  // namespace Velmora::Mosk::DAL
