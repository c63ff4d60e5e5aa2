#pragma once
// The CMaps of one document's fonts, made once and cached: ToUnicode maps by stream, encoding
// CMaps by predefined name or by embedded stream, CID-to-Unicode maps by collection.
//
// Streams reach the factory through CMapStreamSource, which gives a stream's identity, its
// decoded CMap text and its UseCMap entry; the typed font streams supply one
// (TypedToUnicodeStream, TypedCMapStream: the identity is the typed object behind the
// handle), and so can an untyped stream (UntypedCMapStream). The forms taking typed handles
// wrap them and run the same code as the others. UseCMap chains of streams are followed with
// a visited set and at most Limits::kMaxCMapChainDepth streams; a repeat or a longer chain is
// ERR_PDF_RESOURCE_DAMAGED.
//
// One CMaps object is used by one thread at a time; the maps it hands out are read-only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "pdf/cos/object.h"
#include "pdf/fonts/cidtounicodecmap.h"
#include "pdf/fonts/encodingcmap.h"
#include "pdf/fonts/tounicodecmap.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {
class Dictionary_Font;
class Stream_CMap;
class Stream_Font_ToUnicode;
}  // namespace Velmora::Mosk::Sarn

namespace Velmora::Mosk::DAL::Helpers {

class CMapStreamSource;
using CMapStreamPtr = std::shared_ptr<CMapStreamSource>;

// One CMap stream (a ToUnicode stream or an embedded encoding CMap) as the factory sees it.
class CMapStreamSource {
 public:
  virtual ~CMapStreamSource();
  // The same PDF object gives the same identity, however often it is handed over.
  virtual const void* GetIdentity() const = 0;
  // The decoded CMap text.
  virtual const Mosk::String& GetData() = 0;
  // UseCMap as a name; empty when it is not one.
  virtual Mosk::String GetUseCMapName() = 0;
  // UseCMap as a stream; null when it is not one.
  virtual CMapStreamPtr GetUseCMapStream() = 0;
  // Loads `cmap` from the stream's text; by default from GetData.
  virtual void LoadInto(ToUnicodeCMap& cmap);
  virtual void LoadInto(EncodingCMap& cmap);
};

// A font's ToUnicode stream of the typed layer. Its UseCMap is a stream or nothing.
class TypedToUnicodeStream final : public CMapStreamSource {
 public:
  // An empty handle is ERR_WRONG_PARAM.
  explicit TypedToUnicodeStream(Sarn::SwapablePtr<Sarn::Stream_Font_ToUnicode> stream);

  const void* GetIdentity() const override { return stream_.GetRep(); }
  // The typed stream's data; valid until typed objects are next loaded or swapped.
  const Mosk::String& GetData() override;
  Mosk::String GetUseCMapName() override { return Mosk::String(); }
  CMapStreamPtr GetUseCMapStream() override;
  void LoadInto(ToUnicodeCMap& cmap) override;
  const Sarn::SwapablePtr<Sarn::Stream_Font_ToUnicode>& GetHandle() const { return stream_; }

 private:
  Sarn::SwapablePtr<Sarn::Stream_Font_ToUnicode> stream_;
};

// An embedded encoding CMap of the typed layer. Its UseCMap is a name, a stream or nothing.
class TypedCMapStream final : public CMapStreamSource {
 public:
  // An empty handle is ERR_WRONG_PARAM.
  explicit TypedCMapStream(Sarn::SwapablePtr<Sarn::Stream_CMap> stream);

  const void* GetIdentity() const override { return stream_.GetRep(); }
  // The typed stream's data; valid until typed objects are next loaded or swapped.
  const Mosk::String& GetData() override;
  Mosk::String GetUseCMapName() override;
  CMapStreamPtr GetUseCMapStream() override;
  void LoadInto(EncodingCMap& cmap) override;
  const Sarn::SwapablePtr<Sarn::Stream_CMap>& GetHandle() const { return stream_; }

 private:
  Sarn::SwapablePtr<Sarn::Stream_CMap> stream_;
};

// A CMap stream read without the typed layer: the decoded bytes, the stream dictionary and a
// function that turns its UseCMap value (a reference or a stream) into the stream it names
// (null when there is none). The identity is the object given.
class UntypedCMapStream final : public CMapStreamSource {
 public:
  using Resolver = std::function<CMapStreamPtr(const COS::ObjectPtr& useCMap)>;
  UntypedCMapStream(COS::ObjectPtr object, Mosk::String decodedData, Resolver resolver);

  const void* GetIdentity() const override { return object_.get(); }
  const Mosk::String& GetData() override { return data_; }
  Mosk::String GetUseCMapName() override;
  CMapStreamPtr GetUseCMapStream() override;

 private:
  COS::ObjectPtr UseCMap() const;

  COS::ObjectPtr object_;
  Mosk::String data_;
  Resolver resolver_;
};

// What the CID-to-Unicode choice reads of a Type 0 font: the descendant font's
// CIDSystemInfo and its font descriptor's Lang.
struct CIDFontCollection {
  bool hasSystemInfo = false;
  Mosk::String registry;
  Mosk::String ordering;
  bool hasLang = false;
  Mosk::String lang;
};

class CMaps {
 public:
  // The ToUnicode map of one stream. Null stream: ERR_WRONG_PARAM.
  std::shared_ptr<ToUnicodeCMap> CreateToUnicodeCMap(const CMapStreamPtr& stream);
  // The ToUnicode map chain of a font whose ToUnicode entry is `toUnicode` (null: none, and
  // an empty result). A damaged map anywhere in the chain gives an empty result too.
  std::shared_ptr<ToUnicodeCMap> CreateToUnicodeCMaps(const CMapStreamPtr& toUnicode);
  // The predefined encoding CMap `name`. Empty name: ERR_WRONG_PARAM.
  std::shared_ptr<EncodingCMap> CreateEncodingCMap(std::string_view name);
  // The encoding CMap of an embedded stream. Null stream: ERR_WRONG_PARAM.
  std::shared_ptr<EncodingCMap> CreateEncodingCMap(const CMapStreamPtr& stream);
  // The encoding CMap chain of a Type 0 font whose Encoding is the name `encodingName`
  // (when not empty) or the stream `encodingStream`; neither: ERR_PDF_RESOURCE_DAMAGED.
  std::shared_ptr<EncodingCMap> CreateEncodingCMaps(std::string_view encodingName, const CMapStreamPtr& encodingStream);
  // The predefined map of a collection. Empty registry or ordering: ERR_WRONG_PARAM.
  std::shared_ptr<CIDToUnicodeCMap> CreateCIDToUnicodeCMap(std::string_view registry, std::string_view ordering);
  // The CID-to-Unicode map of a Type 0 font: its collection's, else its language's, else
  // its encoding CMap's; empty when none has a map. No CIDSystemInfo, or an empty Registry
  // or Ordering: ERR_PDF_SYNTAX. Null `encoding`: ERR_WRONG_PARAM.
  std::shared_ptr<CIDToUnicodeCMap> CreateCIDToUnicodeCMaps(const CIDFontCollection& font,
                                                            const std::shared_ptr<EncodingCMap>& encoding);

  // The same over the typed layer. Streams are cached by the typed object behind the
  // handle: the same object gives the same map, an equal but distinct one a map of its own.
  // Empty handles are ERR_WRONG_PARAM.
  std::shared_ptr<ToUnicodeCMap> CreateToUnicodeCMap(
      const Sarn::SwapablePtr<Sarn::Stream_Font_ToUnicode>& stream);
  std::shared_ptr<EncodingCMap> CreateEncodingCMap(const Sarn::SwapablePtr<Sarn::Stream_CMap>& stream);
  // The font's ToUnicode chain; empty without a ToUnicode entry or when a map of the chain
  // is damaged.
  std::shared_ptr<ToUnicodeCMap> CreateToUnicodeCMaps(const Sarn::SwapablePtr<Sarn::Dictionary_Font>& font);
  // The encoding chain of a Type 0 font from its Encoding name or stream. Another kind of
  // font: ERR_WRONG_PARAM; neither name nor stream: ERR_PDF_RESOURCE_DAMAGED.
  std::shared_ptr<EncodingCMap> CreateEncodingCMaps(const Sarn::SwapablePtr<Sarn::Dictionary_Font>& font);
  // The CID-to-Unicode map of a Type 0 font from its first descendant's CIDSystemInfo and
  // its descriptor's Lang. Another kind of font: ERR_WRONG_PARAM; no descendant:
  // ERR_PDF_SYNTAX, as a descendant without CIDSystemInfo.
  std::shared_ptr<CIDToUnicodeCMap> CreateCIDToUnicodeCMaps(
      const Sarn::SwapablePtr<Sarn::Dictionary_Font>& font, const std::shared_ptr<EncodingCMap>& encoding);

 private:
  struct StreamEntry {
    CMapStreamPtr stream;  // keeps the identity alive
    std::shared_ptr<BasicCMap> cmap;
  };
  struct NameEntry {
    Mosk::String name;
    std::shared_ptr<EncodingCMap> cmap;
  };
  struct CollectionEntry {
    Mosk::String registry;
    Mosk::String ordering;
    std::shared_ptr<CIDToUnicodeCMap> cmap;
  };

  CMapVector<StreamEntry> toUnicode_;
  CMapVector<CollectionEntry> cidToUnicode_;
  CMapVector<StreamEntry> encodingStreams_;
  CMapVector<NameEntry> encodingNames_;
};

}  // namespace Velmora::Mosk::DAL::Helpers
