#pragma once
// The base of every typed stream: the stream's data bytes (decoded: the store hands
// streams over with their filters applied) and the dictionary entries its class does not
// model, apart from those the file layer writes from the data (Length, filters, DL).
#include "pdf/string.h"
#include "pdf/typed/commonproperties.h"
#include "pdf/typed/unmodelledkeys.h"

namespace Velmora::Mosk::Sarn {

struct KeyTable;

class StreamBase : public CommonProperties {
 public:
  StreamBase() noexcept : CommonProperties(kSwapEarly) {}
  // A value that is not a stream is ERR_PDF_SYNTAX; the data bytes are copied, or moved out of
  // a value read only to build this object (SwapablePtrBase::IsDisposableValue).
  StreamBase(ObjectStore* document, const COS::ObjectPtr& value);

  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);
  static bool AcceptsTable(ObjectStore* document, const COS::ObjectPtr& value, const KeyTable& table);

  const UnmodelledKeys& GetUnmodelledKeys() const noexcept { return unmodelled_; }
  UnmodelledKeys& GetUnmodelledKeys() noexcept { return unmodelled_; }

  Mosk::String Data;

 protected:
  // A new stream holding a copy of Data and an empty dictionary.
  COS::ObjectPtr NewStreamValue() const;
  void ReadTable(ObjectStore* document, const COS::ObjectPtr& value, const KeyTable& table);
  // A new stream: Data, then the entries of `table`, then the unmodelled keys.
  COS::ObjectPtr WriteTable(const KeyTable& table) const;

  UnmodelledKeys unmodelled_;
};

}  // namespace Velmora::Mosk::Sarn
