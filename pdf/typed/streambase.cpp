/*
 * Converts between a stream object and typed data. The constructor takes only the bytes, so a
 * derived class reads the dictionary afterwards, for example through ReadTable; WriteTable builds
 * a new stream from the bytes, the modelled entries and the unmodelled ones.
 */
#include "pdf/typed/streambase.h"

#include "pdf/error.h"
#include "pdf/typed/keytable.h"

namespace Velmora::Mosk::Sarn {

StreamBase::StreamBase(ObjectStore*, const COS::ObjectPtr& value) : CommonProperties(kSwapEarly, value) {
  // Checked before the data is touched, since only a stream has stream data.
  if (!value->IsStream())
    throw Error(ERR_PDF_SYNTAX, "Velmora::Mosk::Sarn::StreamBase::StreamBase", __LINE__);
  // A value read only to build this object gives its data up; any other is copied.
  if (Memory::SwapablePtrBase::IsDisposableValue(value.get()))
    Data = value->TakeStreamData();
  else
    Data = value->GetStreamData();
}

bool StreamBase::Accepts(ObjectStore*, const COS::ObjectPtr& value) { return value && value->IsStream(); }

bool StreamBase::AcceptsTable(ObjectStore* document, const COS::ObjectPtr& value, const KeyTable& table) {
  return value && value->IsStream() && AcceptsKeyTable(document, value, table);
}

COS::ObjectPtr StreamBase::NewStreamValue() const { return COS::Object::NewStream(Data); }

void StreamBase::ReadTable(ObjectStore* document, const COS::ObjectPtr& value, const KeyTable& table) {
  ReadKeyTable(document, value, table, this, &unmodelled_);
  // The table names the keys that have members, so Collect keeps just the others.
  unmodelled_.Collect(value->GetDictionary(), table, true);
}

COS::ObjectPtr StreamBase::WriteTable(const KeyTable& table) const {
  COS::ObjectPtr out = NewStreamValue();
  WriteKeyTable(table, this, out->GetDictionary(), &unmodelled_);
  unmodelled_.AppendTo(out->GetDictionary());
  return out;
}

}  // namespace Velmora::Mosk::Sarn
