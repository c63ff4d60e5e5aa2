#pragma once
// Small typed classes declared the way the library's own are, for the typed layer's tests.
#include <array>
#include <cstdint>

#include "pdf/typed/array.h"
#include "pdf/typed/containersupport.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/streambase.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn::Testing {

// A page-like dictionary: /Type /Page required. Counts its live instances.
class Dictionary_TestPage : public DictionaryBase {
  SARN_TYPED_CLASS_AS(Dictionary_TestPage, DictionaryBase,
                      "Velmora::Mosk::Sarn::Testing::Dictionary_TestPage")
 public:
  Dictionary_TestPage() { ++live; }
  Dictionary_TestPage(const Dictionary_TestPage&) = delete;
  ~Dictionary_TestPage() override { --live; }

  std::int32_t Rotate = 0;
  SwapablePtr<Rectangle> MediaBox;

  static inline int live = 0;
};

// A node-like dictionary: /Type /Pages required, with kids of either kind.
class Dictionary_TestNode : public DictionaryBase {
  SARN_TYPED_CLASS_AS(Dictionary_TestNode, DictionaryBase,
                      "Velmora::Mosk::Sarn::Testing::Dictionary_TestNode")
 public:
  Dictionary_TestNode() = default;

  std::int32_t Count = 0;
  Array<SwapablePtr<Dictionary_TestPage>> Kids;
};

inline constexpr const char* kTestModes[] = {"None", "Outlines", "Thumbs", "FullScreen"};

// One member of every kind the key tables handle.
class Dictionary_TestWide : public DictionaryBase {
  SARN_TYPED_CLASS_AS(Dictionary_TestWide, DictionaryBase,
                      "Velmora::Mosk::Sarn::Testing::Dictionary_TestWide")
 public:
  Dictionary_TestWide() = default;

  bool Flag = true;        // default true: written only when false
  std::int32_t Count = 0;  // required when strict, always written
  std::uint8_t Small = 0;
  std::int64_t Big = 0;
  double Scale = 1.0;
  Mosk::String Id;        // a PDF string
  Mosk::String BaseFont;  // a name
  WString Title;          // a text string
  std::uint8_t Mode = 0;  // an enumeration
  List<double> Widths;
  List<Mosk::String> Names;  // names
  std::array<double, 4> Box{};
  SwapablePtr<Dictionary_TestPage> Page;
  // One key, two kinds: /Dest may be a name or an array of integers.
  SwapablePtr<Name> DestName;
  SwapablePtr<Array<SwapablePtr<Integer>>> DestArray;
};

// A dictionary that holds itself directly under /Child, for nesting limits, and counts a
// /Kids array of pages.
class Dictionary_TestNest : public DictionaryBase {
  SARN_TYPED_CLASS_AS(Dictionary_TestNest, DictionaryBase, "Velmora::Mosk::Sarn::Testing::Dictionary_TestNest")
 public:
  Dictionary_TestNest() = default;

  SwapablePtr<Dictionary_TestNest> Child;
  std::int32_t Depth = 0;
};

// A name-tree-like node: /Names pairs of a string key and a page, with the pairs whose
// value is refused carried (the pattern the tree nodes follow).
class Dictionary_TestTree : public DictionaryBase {
 public:
  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::Testing::Dictionary_TestTree"; }
  Dictionary_TestTree(ObjectStore* document, const COS::ObjectPtr& value);
  COS::ObjectPtr SaveSerialize() const override;
  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);

  List<std::pair<Mosk::String, SwapablePtr<Dictionary_TestPage>>> Names;
  CarriedElements Carried;
};

// A stream class with one modelled key.
class Stream_Test : public StreamBase {
  SARN_TYPED_CLASS_AS(Stream_Test, StreamBase, "Velmora::Mosk::Sarn::Testing::Stream_Test")
 public:
  Stream_Test() = default;

  std::int32_t Width = 0;
};

}  // namespace Velmora::Mosk::Sarn::Testing
