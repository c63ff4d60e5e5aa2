#pragma once
// The entries of a dictionary or stream that its typed class does not model. They are
// kept, in their original order, and written back after the class's own keys, so that
// editing and saving a document never silently drops keys the library does not know.
// Most objects keep nothing: the two lists are made when the first entry is kept, so that
// an object without any takes one pointer for them.
#include <memory>
#include <string_view>

#include "pdf/cos/dictionary.h"

namespace Velmora::Mosk::Sarn {

struct KeyTable;

class UnmodelledKeys {
 public:
  UnmodelledKeys() noexcept;
  // Copies hold lists of their own (the values shared, as COS::Dictionary copies them).
  UnmodelledKeys(const UnmodelledKeys& other);
  UnmodelledKeys& operator=(const UnmodelledKeys& other);
  UnmodelledKeys(UnmodelledKeys&& other) noexcept;
  UnmodelledKeys& operator=(UnmodelledKeys&& other) noexcept;
  ~UnmodelledKeys();

  // Keeps a deep copy of every entry of `from` whose key `table` does not list. For a
  // stream the keys its encoding owns (Length, Filter, DecodeParms, DL, F, FFilter,
  // FDecodeParms) are never kept: the file layer writes them from the data.
  void Collect(const COS::Dictionary& from, const KeyTable& table, bool isStream);
  // Appends a deep copy of every kept entry whose key `to` does not hold yet.
  void AppendTo(COS::Dictionary& to) const;

  const COS::Dictionary& GetEntries() const noexcept;
  COS::Dictionary& GetEntries();
  bool IsEmpty() const noexcept;

  static bool IsStreamEncodingKey(std::string_view key);

  // Values of modelled keys that none of the key's members took, kept as read and
  // written back at the key's place while its members write nothing (see keytable.h).
  // DropCarried forgets one, so that clearing the members removes the key.
  void Carry(std::string_view key, const COS::ObjectPtr& value);
  void DropCarried(std::string_view key);
  const COS::Dictionary& GetCarried() const noexcept;

 private:
  struct Kept;
  // The lists, made on first use.
  Kept& Make();

  std::unique_ptr<Kept> kept_;
};

}  // namespace Velmora::Mosk::Sarn
