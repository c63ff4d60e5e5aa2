// Stream filter chains: decoding a whole /Filter chain, and choosing and applying one
// filter when a stream is encoded.
#include <cstdint>
#include <string>

#include "pdf/cos/classify.h"
#include "pdf/cos/document.h"
#include "pdf/cos/filters/ascii85.h"
#include "pdf/cos/filters/asciihex.h"
#include "pdf/cos/filters/ccittfax.h"
#include "pdf/cos/filters/dct.h"
#include "pdf/cos/filters/docptr.h"
#include "pdf/cos/filters/flate.h"
#include "pdf/cos/filters/jbig2.h"
#include "pdf/cos/filters/jpx.h"
#include "pdf/cos/filters/lzw.h"
#include "pdf/cos/filters/predictor.h"
#include "pdf/cos/filters/runlength.h"
#include "pdf/cos/security/securityhandler.h"
#include "pdf/error.h"
#include "pdf/limits.h"

namespace Velmora::Mosk::COS {

namespace {

// Turns the encoded data of a stream into plain data and back, keeping /Filter and /DecodeParms in
// step with the bytes. Decoding runs the chain from its first filter to its last and drops those
// entries once every filter has succeeded. Encoding chooses a filter from the kind of stream, the
// PDF version and the encoding settings, then passes it to an internal step that encodes the data
// and adds one filter to the chain. An image whose samples carry opacity is first split into
// colour and a separate soft mask, unless it goes to JPEG 2000. Re-encoding can be avoided by
// taking back the file's own encoded bytes, which must happen while the stream still has no
// /Filter.
const char* const kDecode = "Velmora::Mosk::COS::Document::DecodeIndirectObject";
const char* const kEncode = "Velmora::Mosk::COS::Document::EncodeIndirectObject";
const char* const kEncodeInternal = "Velmora::Mosk::COS::Document::EncodeIndirectObjectInternal";

// A shared pointer that does not own `object`, for filter interfaces that take one.
ObjectPtr Borrowed(Object& object) { return ObjectPtr(ObjectPtr(), &object); }

// The filter chain of a stream as a list: a name alone, an array's elements, nothing for
// any other kind.
ObjectList ToList(const ObjectPtr& value) {
  // Serves both /Filter and /DecodeParms, which is why a lone dictionary also counts as a list of
  // one. A lone parameter dictionary therefore pairs with a one-element filter array: both lists
  // have length 1.
  ObjectList list;
  if (!value) return list;
  if (value->IsArray()) {
    for (const ObjectPtr& element : value->GetArray()) list.push_back(element);
  } else if (value->IsName() || value->IsDictionary()) {
    list.push_back(value);
  }
  return list;
}

// Bytes of one row of `width` pixels of `components` samples of `bits` each.
std::uint64_t RowBytes(std::uint64_t width, std::uint64_t components, int bits) {
  // Adding 7 before dividing rounds up to a whole byte, as each row starts on a byte boundary. Ten
  // pixels of 3 one-bit samples are 30 bits: (30 + 7) / 8 = 4 bytes.
  return (width * components * static_cast<std::uint64_t>(bits) + 7) / 8;
}

// Packed samples, most significant bit first, read or written one at a time.
std::uint32_t GetSample(const std::uint8_t* row, std::uint64_t index, int bits) {
  if (bits == 8) return row[index];
  if (bits == 16) return (std::uint32_t{row[2 * index]} << 8) | row[2 * index + 1];
  // Samples of 1, 2 or 4 bits never cross a byte, so one shift and a mask are enough. For 2 bits
  // and index 5, bit is 10: byte 1 is shifted right by 8 - 2 - 2 = 4 and masked with 3.
  const std::uint64_t bit = index * static_cast<std::uint64_t>(bits);
  return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// The inverse of GetSample. Below 8 bits it ORs into the byte to keep the neighbouring samples, so
// the row must start out zeroed, each sample may be written only once, and value must fit in the
// given bits.
void PutSample(std::uint8_t* row, std::uint64_t index, int bits, std::uint32_t value) {
  if (bits == 8) {
    row[index] = static_cast<std::uint8_t>(value);
  } else if (bits == 16) {
    row[2 * index] = static_cast<std::uint8_t>(value >> 8);
    row[2 * index + 1] = static_cast<std::uint8_t>(value);
  } else {
    const std::uint64_t bit = index * static_cast<std::uint64_t>(bits);
    row[bit / 8] |= static_cast<std::uint8_t>(value << (8 - bits - bit % 8));
  }
}

// The entry `key` of `entries`, a reference followed; null when absent or unreadable.
ObjectPtr ResolvedEntry(Document& document, const Dictionary& entries, std::string_view key) {
  // Follows a single reference. A read error is turned into an absent entry, because the callers
  // examine images whose entries may be damaged and take absence as "cannot tell" rather than as a
  // failure.
  ObjectPtr found = entries.Get(key);
  if (found && found->IsReference()) {
    try {
      found = document.ReadIndirectObjectOrDefault(found->GetObjectNumber(), found->GetGeneration());
    } catch (const Error&) {
      found.reset();
    }
  }
  return found;
}

// The entry `key` as an integer; -1 when it is no number.
std::int64_t ResolvedInteger(Document& document, const Dictionary& entries, std::string_view key) {
  const ObjectPtr found = ResolvedEntry(document, entries, key);
  // The -1 covers absent, unreadable and non-numeric entries alike. The callers accept only
  // positive values or a fixed list of them, so -1 fails their tests without a separate check.
  return found && found->IsNumber() ? found->ToInt() : -1;
}

// The colour components of an image's ColorSpace entry: 1, 3 or 4 for a device family, an ICC
// profile's /N (1 to 4), 1 for an indexed space when `indexed` is set; 0 for anything else.
std::uint32_t ColourSpaceComponents(Document& document, const Dictionary& entries, bool indexed) {
  ObjectPtr space = ResolvedEntry(document, entries, "ColorSpace");
  ObjectPtr profile;
  // In an array such as [/ICCBased 5 0 R] the second element is the profile and the first the
  // family name. The profile has to be picked up before space is overwritten with the first
  // element.
  if (space && space->IsArray() && !space->GetArray().IsEmpty()) {
    if (space->GetArray().GetCount() >= 2) profile = space->GetArray().Get(1);
    space = space->GetArray().Get(0);
  }
  if (!space || !space->IsName()) return 0;
  const String name = space->GetName();
  // An indexed image stores one palette index per pixel, so it counts as one component when only
  // the size of the data matters. The opacity split passes false, which makes an indexed space
  // come out as 0 and be refused.
  if (IsGray(name) || (indexed && (name == "Indexed" || name == "I"))) return 1;
  if (IsRGB(name)) return 3;
  if (IsCMYK(name)) return 4;
  if (name != "ICCBased" || !profile || !profile->IsReference()) return 0;
  // The count is taken from /N of the profile stream. A profile that cannot be read, is no stream
  // or has /N outside 1 to 4 ends in 0, the same answer as an unknown space.
  try {
    const ObjectPtr icc = document.ReadIndirectObjectOrDefault(profile->GetObjectNumber(), profile->GetGeneration());
    const ObjectPtr n = icc && icc->IsStream() ? icc->GetDictionary().Get("N") : nullptr;
    if (n && n->IsNumber() && n->ToInt() >= 1 && n->ToInt() <= 4) return static_cast<std::uint32_t>(n->ToInt());
  } catch (const Error&) {
  }
  return 0;
}

// The size the decoded samples of image `stream` come to (whole-byte rows of Width samples
// of its colour space's components, Height of them), or 0 when its entries do not say it
// plainly. Only a guide for the output's first allocation: the data decides.
std::uint64_t ExpectedImageSize(Document& document, const Object& stream) {
  const Dictionary& entries = stream.GetDictionary();
  const auto value = [&](std::string_view key) { return ResolvedEntry(document, entries, key); };
  const auto integer = [&](std::string_view key) { return ResolvedInteger(document, entries, key); };
  const ObjectPtr subtype = value("Subtype");
  // Each doubtful entry ends in 0, which tells the decoder that no size is expected. Nothing here
  // throws for a damaged image, since a wrong or missing guess must not stop the decoding.
  if (!subtype || !subtype->IsName("Image")) return 0;
  const std::int64_t width = integer("Width"), height = integer("Height");
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return 0;
  const ObjectPtr mask = value("ImageMask");
  std::int64_t bits = integer("BitsPerComponent");
  std::uint64_t components = 0;
  // An image mask is one component of one bit whatever its other entries say, so neither
  // BitsPerComponent nor ColorSpace is needed for it.
  if (mask && mask->IsBoolean() && mask->ToBoolean()) {
    components = 1;
    bits = 1;
  } else {
    components = ColourSpaceComponents(document, entries, true);
    if (components == 0) return 0;
  }
  if (components == 0 || (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)) return 0;
  // Past the output limit the filter fails anyway; the product cannot overflow.
  const std::uint64_t rowBytes =
      RowBytes(static_cast<std::uint64_t>(width), components, static_cast<int>(bits));
  const auto rows = static_cast<std::uint64_t>(height);
  // Dividing the limit by rows, which is at least 1 here, keeps the product from being formed when
  // it would pass the limit. An RGB image of 100 by 50 at 8 bits has rows of 300 bytes and gives
  // 15000.
  return rowBytes > Limits::kMaxDecodedStreamSize / rows ? Limits::kMaxDecodedStreamSize : rowBytes * rows;
}

// Whether two values read alike: kinds and texts equal, numbers by value, arrays and
// dictionaries element by element (to a bounded depth).
bool SameValue(const Object& a, const Object& b, int depth) {
  // Values nested past the limit count as different. That is the cautious answer: KeepFileEncoding
  // then gives up the file's encoding instead of recursing further.
  if (depth > Limits::kMaxNestingDepth) return false;
  // Numbers are compared before the kinds, so an integer 1 and a real 1.0 are equal although their
  // kinds differ. If a text cannot be converted to a double, the texts themselves decide.
  if (a.IsNumber() && b.IsNumber()) {
    try {
      return a.ToDouble() == b.ToDouble();
    } catch (const Error&) {
      return a.GetText() == b.GetText();
    }
  }
  if (a.GetKind() != b.GetKind()) return false;
  // References are equal when they point to the same object; the objects behind them are not read,
  // which also keeps cyclic structures from being followed.
  if (a.IsReference()) return a.GetObjectNumber() == b.GetObjectNumber() && a.GetGeneration() == b.GetGeneration();
  if (a.IsArray()) {
    const Array& x = a.GetArray();
    const Array& y = b.GetArray();
    if (x.GetCount() != y.GetCount()) return false;
    for (std::uint32_t i = 0; i < x.GetCount(); ++i)
      if (!SameValue(*x.Get(i), *y.Get(i), depth + 1)) return false;
    return true;
  }
  if (a.IsDictionary()) {
    const Dictionary& x = a.GetDictionary();
    const Dictionary& y = b.GetDictionary();
    // With equal counts, finding each key of x in y is enough; no second pass from y to x is
    // needed. The order of the keys plays no part.
    if (x.GetCount() != y.GetCount()) return false;
    for (const Dictionary::Entry& entry : x) {
      const ObjectPtr other = y.Get(entry.GetKey());
      if (!other || !SameValue(*entry.GetValue(), *other, depth + 1)) return false;
    }
    return true;
  }
  if (a.IsStream()) return false;
  return a.GetText() == b.GetText();
}

// Keys of a stream's dictionary that describe its encoding rather than its content.
bool IsEncodingEntry(std::string_view key) {
  // These keys are left out of the comparison in KeepFileEncoding, since they may differ between a
  // decoded stream and its encoded form without any change of content.
  return key == "Length" || key == "Filter" || key == "DecodeParms" || key == "DecodeParams" || key == "DL" ||
         key == "F" || key == "FFilter" || key == "FDecodeParms";
}

}  // namespace

// Replaces a decoded stream by the encoded form the file already holds under the same number,
// provided both have the same content. The proof is made by decoding a copy of the held data and
// comparing bytes and entries. True means stream now carries the file's data and filter chain; on
// false it is unchanged and still has to be encoded.
bool Document::KeepFileEncoding(std::uint64_t number, std::uint16_t generation, Object& stream) {
  if (!stream.IsStream()) return false;
  Dictionary& entries = stream.GetDictionary();
  if (entries.Contains("Filter") || !HasIndirectObject(number, generation)) return false;
  ObjectPtr held;
  try {
    held = ReadIndirectObjectOrDefault(static_cast<std::int64_t>(number), generation);
  } catch (const Error& error) {
    // Running out of memory is passed on, while any other read error only means that there is no
    // encoding to take over.
    if (error.GetCode() == ERR_NOT_ENOUGH_MEMORY) throw;
    return false;
  }
  if (!held || !held->IsStream()) return false;
  const Dictionary& heldEntries = held->GetDictionary();
  // A stream whose data lives in another file (/F) is not taken over.
  if (!heldEntries.Contains("Filter") || heldEntries.Contains("F")) return false;

  // The caller's entries that the file's dictionary also has, and the file's chain.
  const auto fill = [&](Dictionary& out) {
    // Values come from the caller, so changes to entries such as /Width survive; only the filter
    // chain is taken from the file. Entries the caller has dropped are not brought back.
    for (const Dictionary::Entry& entry : entries) {
      if (!IsEncodingEntry(entry.GetKey()) && heldEntries.Contains(entry.GetKey()))
        out.Set(entry.GetKey(), entry.GetValue());
    }
    for (const char* key : {"Filter", "DecodeParms", "DecodeParams"}) {
      if (ObjectPtr value = heldEntries.Get(key)) out.Set(key, value);
    }
  };
  // Decoding works on a new stream because it replaces the data and removes the chain. The held
  // object must keep its encoded bytes, which are needed again below.
  ObjectPtr decoded = Object::NewStream(held->GetStreamData());
  fill(decoded->GetDictionary());
  try {
    if (!DecodeIndirectObject(*decoded)) return false;
  } catch (const Error& error) {
    if (error.GetCode() == ERR_NOT_ENOUGH_MEMORY) throw;
    return false;
  }
  if (decoded->GetStreamData() != stream.GetStreamData()) return false;
  // Entries of the caller that the file's dictionary lacks would be lost in the kept form. They
  // are acceptable only if decoding itself put the same value into the trial dictionary, since
  // decoding the kept form will then produce them again. Any other extra entry is real content and
  // rules the file's encoding out.
  for (const Dictionary::Entry& entry : entries) {
    if (IsEncodingEntry(entry.GetKey()) || heldEntries.Contains(entry.GetKey())) continue;
    const ObjectPtr added = decoded->GetDictionary().Get(entry.GetKey());
    if (!added || !SameValue(*added, *entry.GetValue(), 0)) return false;
  }

  // Built afresh, as the trial stream has lost its chain by now. fill reads the caller's entries,
  // so it has to run before they are overwritten by the assignment below.
  ObjectPtr kept = Object::NewStream(held->GetStreamData());
  fill(kept->GetDictionary());
  entries = kept->GetDictionary();
  stream.SetStreamData(kept->TakeStreamData());
  return true;
}

// Applies the whole chain and leaves plain data without filter entries. False means there was
// nothing to do, as the data is empty or has no /Filter, and the stream is untouched. A chain that
// cannot be decoded throws.
bool Document::DecodeIndirectObject(Object& stream) {
  if (!stream.IsStream()) throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, kDecode, __LINE__);
  if (stream.GetStreamData().empty()) return false;
  Dictionary& entries = stream.GetDictionary();
  ObjectPtr filterValue = entries.Get("Filter");
  if (!filterValue) return false;
  if (filterValue->IsReference()) filterValue = ReadIndirectObject(*filterValue);
  // A value that is neither a name nor an array gives an empty chain. The loop then does nothing,
  // and the data stays as it is.
  const ObjectList filters = ToList(filterValue->IsName() || filterValue->IsArray() ? filterValue : nullptr);

  ObjectPtr paramValue = entries.Get("DecodeParms");
  if (!paramValue) paramValue = entries.Get("DecodeParams");
  if (paramValue && paramValue->IsReference()) {
    paramValue = ReadIndirectObjectOrDefault(paramValue->GetObjectNumber(), paramValue->GetGeneration());
  }
  ObjectList params;
  if (!paramValue || paramValue->IsNull()) {
    // Without parameters each filter gets a null of its own, so that params[i] exists for each
    // filters[i]. For [/ASCII85Decode /FlateDecode] that makes two nulls.
    params.assign(filters.size(), Object::NewNull());
  } else {
    params = ToList(paramValue);
  }
  // Parameters belong to filters by position, so lists of different length leave no way to tell
  // which filter a dictionary is meant for.
  if (params.size() != filters.size()) {
    throw Error(ERR_PDF_SYNTAX, kDecode, __LINE__, 0, "/Filter and /DecodeParms differ in length");
  }

  const Filter::DocPtr document(this);
  // Gives the image filters access to the stream's dictionary. The pointer keeps nothing alive, so
  // it must not be held beyond this call.
  const ObjectPtr self = Borrowed(stream);
  // Short filter names, as inline images use them, are accepted only in lenient mode.
  const bool abbreviations = !strict_;
  String data = stream.GetStreamData();
  try {
    // The first filter of the array is the outermost layer, put on last when the data was encoded,
    // so it is undone first. Each filter works in place on what the previous one left in data.
    for (std::size_t i = 0; i < filters.size(); ++i) {
      ObjectPtr filter = filters[i];
      if (filter->IsReference()) filter = ReadIndirectObject(*filter);
      if (!filter->IsName()) throw Error(ERR_PDF_SYNTAX, kDecode, __LINE__, 0, "a filter that is not a name");
      ObjectPtr param = params[i];
      if (param->IsReference())
        param = ReadIndirectObjectOrDefault(param->GetObjectNumber(), param->GetGeneration());
      // Filters see missing parameters as an empty pointer, whether the entry was absent, a null,
      // or a reference that led to null.
      if (param->IsNull()) param.reset();

      const std::string_view name = filter->GetName();
      if (IsASCIIHexDecode(name, abbreviations)) {
        Filter::ASCIIHexDecode(data);
      } else if (IsASCII85Decode(name, abbreviations)) {
        Filter::ASCII85Decode(data);
      } else if (IsLZWDecode(name, abbreviations)) {
        Filter::LZWDecode(data, document, param);
        // A predictor is applied before compression when encoding, so it is undone after
        // decompression. The same order holds for Flate below.
        Filter::PredictorDecode(data, document, param);
      } else if (IsFlateDecode(name, abbreviations)) {
        if (strict_ && format_.version < 2) throw Error(ERR_PDF_OBJECT_DAMAGED, kDecode, __LINE__);
        // The last filter of an image without a predictor gives its samples, whose size is
        // known: the output is built once at that size rather than grown and copied.
        const bool samples =
            i + 1 == filters.size() && Filter::ReadIntParameterIfNumber(document, param, "Predictor", 1) == 1;
        // Only the last filter yields samples, and a predictor would add bytes to each row, so in
        // the other cases 0 is passed as "size unknown".
        Filter::FlateDecodeExpecting(data, samples ? ExpectedImageSize(*this, stream) : 0);
        Filter::PredictorDecode(data, document, param);
      } else if (IsRunLengthDecode(name, abbreviations)) {
        Filter::RunLengthDecode(data);
      } else if (IsCCITTFaxDecode(name, abbreviations)) {
        Filter::CCITTFaxDecode(data, self, document, param);
      } else if (name == "JBIG2Decode") {
        if (strict_ && format_.version < 4) throw Error(ERR_PDF_OBJECT_DAMAGED, kDecode, __LINE__);
        // The shared segments of JBIG2 lie in a stream of their own, which may be encoded too. The
        // callback lets the filter have it decoded by this same method.
        Filter::JBIG2Decode(data, document, param,
                            [this](const ObjectPtr& globals) { DecodeIndirectObject(*globals); });
      } else if (IsDCTDecode(name, abbreviations)) {
        Filter::DCTDecode(data, self, document, param);
      } else if (name == "JPXDecode") {
        if (strict_ && format_.version < 5) throw Error(ERR_PDF_OBJECT_DAMAGED, kDecode, __LINE__);
        Filter::JPXDecode(document, self, data);
      } else if (IsCrypt(name)) {
        // With crypt method 4, deciphering takes a leading Crypt filter out of the chain, because
        // choosing the cipher belongs to that step. There is nothing this loop could decode for
        // one that it still meets.
        throw Error(ERR_INCONSISTENCY, kDecode, __LINE__, 0, "a Crypt filter left in the chain");
      } else {
        throw Error(ERR_PDF_SYNTAX, kDecode, __LINE__, 0,
                    "unknown filter /" + ToStdString(filter->GetName()));
      }
    }
  } catch (...) {
    // The stream receives the bytes as far as the chain got, while its filter entries stay, since
    // they are removed only after full success. The error then goes on to the caller.
    stream.SetStreamData(std::move(data));
    throw;
  }
  stream.SetStreamData(std::move(data));
  // Both spellings of the parameter entry go along with the chain. Left behind, they would
  // describe filters that no longer apply and upset a later encoding.
  entries.Remove("Filter");
  entries.Remove("DecodeParms");
  entries.Remove("DecodeParams");
  return true;
}

// Tells whether the samples hold opacity interleaved after the colour, and returns the number of
// colour components if so. Anything unclear gives 0, so a nonzero result guarantees usable Width,
// Height and BitsPerComponent and data of exactly the right size. MoveOpacityToSoftMask relies on
// that. A stream with /Filter is refused because its bytes are not samples.
std::uint32_t Document::ColourComponentsWithOpacity(const Object& stream) {
  if (!stream.IsStream()) return 0;
  const Dictionary& entries = stream.GetDictionary();
  if (entries.Contains("Filter") || entries.Contains("SMask")) return 0;
  const auto value = [&](std::string_view key) { return ResolvedEntry(*this, entries, key); };
  const auto integer = [&](std::string_view key) { return ResolvedInteger(*this, entries, key); };
  const std::int64_t smaskInData = integer("SMaskInData");
  if (smaskInData != 1 && smaskInData != 2) return 0;
  const ObjectPtr subtype = value("Subtype");
  if (!subtype || !subtype->IsName("Image")) return 0;
  const ObjectPtr mask = value("ImageMask");
  if (mask && mask->IsBoolean() && mask->ToBoolean()) return 0;
  const std::int64_t width = integer("Width"), height = integer("Height"), bits = integer("BitsPerComponent");
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return 0;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return 0;

  // The colour components: of a family name, or the /N of an ICC profile.
  // A two-component ICC profile is no colour space this conversion knows.
  std::uint32_t components = ColourSpaceComponents(*this, entries, false);
  if (components == 2) components = 0;
  if (components == 0) return 0;
  // The data must be exactly the rows of colour and opacity (divided, not multiplied, so that
  // no product of file values overflows).
  const std::uint64_t rowBytes =
      RowBytes(static_cast<std::uint64_t>(width), components + 1, static_cast<int>(bits));
  const std::uint64_t size = stream.GetStreamData().size();
  // For an RGB image 10 pixels wide at 8 bits a row is 10 * 4 = 40 bytes, so a height of 5 needs
  // exactly 200 bytes. With 150 bytes, as for colour alone, the remainder of 30 shows that there
  // is no opacity. rowBytes is never 0, as width is positive.
  if (size % rowBytes != 0 || size / rowBytes != static_cast<std::uint64_t>(height)) return 0;
  return components;
}

// Splits interleaved samples into a colour image and a grey soft mask written as its own object.
// Call it only with the nonzero result of ColourComponentsWithOpacity for the same, unchanged
// image: the entries and the data size are not checked again here.
void Document::MoveOpacityToSoftMask(Object& image, std::uint32_t colourComponents) {
  Dictionary& entries = image.GetDictionary();
  const auto integer = [&](std::string_view key) {
    ObjectPtr found = entries.Get(key);
    if (found->IsReference())
      found = ReadIndirectObjectOrDefault(found->GetObjectNumber(), found->GetGeneration());
    return found->ToInt();
  };
  const auto width = static_cast<std::uint64_t>(integer("Width"));
  const auto height = static_cast<std::uint64_t>(integer("Height"));
  const auto bits = static_cast<int>(integer("BitsPerComponent"));
  const std::int64_t smaskInData = integer("SMaskInData");

  // This is a reference to the image's own bytes, not a copy, so the image's data must not be
  // replaced until the loop has finished.
  const String& data = image.GetStreamData();
  const std::uint64_t inRow = RowBytes(width, colourComponents + 1, bits);
  const std::uint64_t colourRow = RowBytes(width, colourComponents, bits);
  const std::uint64_t opacityRow = RowBytes(width, 1, bits);
  // The zero fill is required by PutSample, which ORs narrow samples into place. Neither size can
  // overflow, as each output row is no longer than the input row, and input row times height
  // equals the size of the data.
  String colour(static_cast<std::size_t>(colourRow * height), '\0');
  String opacity(static_cast<std::size_t>(opacityRow * height), '\0');
  for (std::uint64_t y = 0; y < height; ++y) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(data.data()) + y * inRow;
    auto* colourOut = reinterpret_cast<std::uint8_t*>(colour.data()) + y * colourRow;
    auto* opacityOut = reinterpret_cast<std::uint8_t*>(opacity.data()) + y * opacityRow;
    // Restarts with each row because rows are padded to whole bytes. In an RGB row, pixel 2 has
    // colour samples 8, 9 and 10 and opacity sample 11; they go to colour samples 6, 7 and 8 and
    // to opacity sample 2.
    std::uint64_t index = 0;
    for (std::uint64_t x = 0; x < width; ++x) {
      for (std::uint32_t c = 0; c < colourComponents; ++c) {
        PutSample(colourOut, x * colourComponents + c, bits, GetSample(in, index++, bits));
      }
      PutSample(opacityOut, x, bits, GetSample(in, index++, bits));
    }
  }

  // The soft mask: a grey image of the same size, with the matte colour the image's colour
  // was blended with. Premultiplied opacity (SMaskInData 2) means blended with black.
  ObjectPtr mask = Object::NewStream(std::move(opacity));
  Dictionary& maskEntries = mask->GetDictionary();
  maskEntries.Set("Type", Object::NewName("XObject"));
  maskEntries.Set("Subtype", Object::NewName("Image"));
  maskEntries.Set("Width", Object::NewInteger(static_cast<std::int64_t>(width)));
  maskEntries.Set("Height", Object::NewInteger(static_cast<std::int64_t>(height)));
  maskEntries.Set("ColorSpace", Object::NewName("DeviceGray"));
  maskEntries.Set("BitsPerComponent", Object::NewInteger(bits));
  // An existing /Matte moves to the mask and is taken off the image further down, as it is an
  // entry of soft masks.
  if (ObjectPtr matte = entries.Get("Matte")) {
    maskEntries.Set("Matte", matte);
  } else if (smaskInData == 2) {
    ObjectPtr black = Object::NewArray();
    for (std::uint32_t c = 0; c < colourComponents; ++c) black->GetArray().PushBack(Object::NewInteger(0));
    maskEntries.Set("Matte", black);
  }
  // This call goes back into the method that started the split, but only one level deep: the mask
  // has no SMaskInData, so it is not split itself.
  EncodeIndirectObject(*mask);

  std::uint64_t number = 0;
  std::uint16_t generation = 0;
  // The number must be known before the image can refer to the mask. The mask is encoded by then,
  // so it is written in its final form.
  CRTGetFreeEntry(number, generation, options_.reuseFreeNumbers, false);
  WriteIndirectObject(number, generation, *mask);
  entries.Remove("Matte");
  // With SMaskInData gone and SMask set, ColourComponentsWithOpacity answers 0 from now on, so the
  // image cannot be split a second time.
  entries.Remove("SMaskInData");
  entries.Set("SMask", Object::NewReference(static_cast<std::int64_t>(number), generation));
  // Ends the life of the bytes that data refers to, so this has to come after the last use of it.
  image.SetStreamData(std::move(colour));
}

// Chooses and applies the filters for a stream that is about to be saved. Empty data and a stream
// that already has /Filter are left alone and give false, so data that is already encoded is not
// compressed again.
bool Document::EncodeIndirectObject(Object& stream) {
  if (!stream.IsStream()) throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, kEncode, __LINE__);
  if (stream.GetStreamData().empty()) return false;
  Dictionary& entries = stream.GetDictionary();
  if (entries.Contains("Filter")) return false;
  // Determined before anything is changed, since the split replaces the data this test measures.
  // The error handler below needs the answer too.
  const std::uint32_t opacityColour = ColourComponentsWithOpacity(stream);

  // An unreadable reference gives an empty name, so the stream is treated as an ordinary one
  // instead of stopping the save.
  const auto readName = [&](std::string_view key) -> String {
    ObjectPtr value = entries.Get(key);
    if (value && value->IsReference()) {
      try {
        value = ReadIndirectObjectOrDefault(value->GetObjectNumber(), value->GetGeneration());
      } catch (const Error&) {
        value.reset();
      }
    }
    return value && value->IsName() ? value->GetName() : String();
  };
  // An image parameter under its full key or its inline-image abbreviation.
  const auto param = [&](std::string_view key, std::string_view abbreviation) {
    ObjectPtr value = entries.Get(key);
    if (!value) value = entries.Get(abbreviation);
    if (value && value->IsReference())
      value = ReadIndirectObjectOrDefault(value->GetObjectNumber(), value->GetGeneration());
    return value;
  };
  const auto damaged = [](int line, const char* what) {
    return Error(ERR_PDF_OBJECT_DAMAGED, kEncode, line, 0, what);
  };
  const std::int32_t version = format_.version;
  // Codes are positions in kNames of EncodeIndirectObjectInternal: 3 is FlateDecode, which needs
  // PDF 1.2, and 2 is LZWDecode for older files.
  const auto generalCode = [&] { return version >= 2 ? 3 : 2; };

  bool applied = false;
  // Both entries are required here, while the opacity test looks at Subtype alone. An image
  // without /Type therefore takes the other branch, which also has to split off opacity.
  if (readName("Type") == "XObject" && readName("Subtype") == "Image") {
    try {
      const auto dimension = [&](std::string_view key, std::string_view abbreviation) {
        const ObjectPtr value = param(key, abbreviation);
        if (!value || !value->IsNumber()) throw damaged(__LINE__, "image width or height missing");
        const std::int64_t n = value->ToInt();
        if (n < 0 || n > INT32_MAX) throw damaged(__LINE__, "image width or height out of range");
        return static_cast<std::int32_t>(n);
      };
      const std::int32_t width = dimension("Width", "W");
      const std::int32_t height = dimension("Height", "H");
      bool mask = false;
      if (const ObjectPtr value = param("ImageMask", "IM")) {
        if (!value->IsBoolean()) throw damaged(__LINE__, "/ImageMask is not a boolean");
        mask = value->ToBoolean();
      }
      std::int64_t bits = 1;
      if (!mask) {
        const ObjectPtr value = param("BitsPerComponent", "BPC");
        if (!value || !value->IsNumber()) throw damaged(__LINE__, "/BitsPerComponent missing");
        bits = value->ToInt();
        if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)
          throw damaged(__LINE__, "bad /BitsPerComponent");
        if (bits == 16 && version < 5) throw Error(ERR_PDF_UNSUPPORTED_FEATURE, kEncode, __LINE__);
      }
      String colorSpace;
      if (ObjectPtr value = param("ColorSpace", "CS")) {
        // For an array the family name in front decides, such as ICCBased in [/ICCBased 5 0 R].
        // The name may itself be given by reference.
        if (value->IsArray()) {
          if (value->GetArray().IsEmpty()) throw damaged(__LINE__, "empty colour space array");
          value = value->GetArray().Get(0);
          if (value->IsReference())
            value = ReadIndirectObjectOrDefault(value->GetObjectNumber(), value->GetGeneration());
        }
        if (!value->IsName()) throw damaged(__LINE__, "colour space is not a name");
        colorSpace = value->GetName();
      } else if (!mask) {
        throw damaged(__LINE__, "/ColorSpace missing");
      }
      // A mask has no colour space of its own. Lenient mode drops a grey one, which says nothing
      // new, and goes on with "G" so that the mask is recognised as bilevel below; any other
      // colour space is an error.
      if (mask && !colorSpace.empty()) {
        if (strict_) throw damaged(__LINE__, "an image mask with a colour space");
        if (colorSpace != "DeviceGray" && colorSpace != "G") throw damaged(__LINE__, "an image mask in colour");
        entries.Remove("ColorSpace");
        entries.Remove("CS");
        colorSpace = "G";
      }
      if (!colorSpace.empty() && !IsColorSpaceName(colorSpace)) throw damaged(__LINE__, "unknown colour space");

      const EncodingSettings& settings = encoding_;
      // -1 means that no image filter is applied. It remains when bilevel images are to be skipped
      // or when the compression mode is neither 0 nor 1.
      int code = -1;
      if (bits == 1 && (colorSpace == "DeviceGray" || colorSpace == "G")) {
        // There is no JBIG2 encoder: bilevel images take CCITT Group 4 at every version.
        if (!settings.skipBilevelImages) code = 5;
      } else if (settings.imageCompressionMode == 0) {
        code = generalCode();
      } else if (settings.imageCompressionMode == 1) {
        const bool family = IsGray(colorSpace) || IsRGB(colorSpace) || IsCMYK(colorSpace);
        // An 8-bit RGB image takes JPEG 2000 (8) from PDF 1.5 on. With ASCII85 wanted or an older
        // version it takes DCT (7). A 4-bit image in that case falls to the general filter, as DCT
        // is chosen only for 8 bits.
        if (version >= 5 && !settings.ascii85 && (bits == 4 || bits == 8 || bits == 16) && family) {
          code = 8;
        } else if (bits == 8 && family) {
          code = 7;
        } else {
          code = generalCode();
        }
      }
      // Only JPEG 2000 keeps the opacity with the colour.
      const bool opacityInside = opacityColour != 0 && code == 8;
      // The split must come before encoding, because the other encoders are given only the colour
      // space and would find one sample too many per pixel.
      if (opacityColour != 0 && !opacityInside) MoveOpacityToSoftMask(stream, opacityColour);
      if (code >= 0) {
        applied = EncodeIndirectObjectInternal(static_cast<std::uint8_t>(bits), height, stream, code, true,
                                               width, colorSpace, opacityInside);
      }
    } catch (const Error& error) {
      // In lenient mode an image the image encoders cannot take (a damaged dictionary, data
      // that does not match its size, 16 bits before PDF 1.5) is saved like any other
      // stream, rather than making the whole save fail. Samples that carry opacity are not
      // plain stream data: those keep the error.
      if (strict_ || opacityColour != 0 || error.GetCode() == ERR_NOT_ENOUGH_MEMORY) throw;
      applied = EncodeIndirectObjectInternal(0, 0, stream, generalCode(), false, 0, {});
    }
  } else {
    // The split is made even if other streams are to be skipped, so opacity ends up in a soft mask
    // whether or not the data is compressed.
    if (opacityColour != 0) MoveOpacityToSoftMask(stream, opacityColour);
    if (!encoding_.skipOtherStreams)
      applied = EncodeIndirectObjectInternal(0, 0, stream, generalCode(), false, 0, {});
  }
  // ASCII85 is applied after compression, so it becomes the outer layer and is the first filter a
  // reader undoes.
  if (encoding_.ascii85) {
    const bool armoured = EncodeIndirectObjectInternal(0, 0, stream, 1, false, 0, {});
    applied = applied && armoured;
  }
  return applied;
}

// Encodes the data with one filter and records that filter in the chain. Repeated calls stack
// further layers on top of it. Sizes and colour space matter only to the image filters, so other
// callers pass zeros and an empty name. Empty data gives false and leaves the dictionary alone.
bool Document::EncodeIndirectObjectInternal(std::uint8_t bitsPerComponent, std::int32_t height,
                                            Object& stream, std::int32_t filterCode, bool image,
                                            std::int32_t width, std::string_view colorSpace,
                                            bool withOpacity) {
  if (!stream.IsStream()) throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, kEncodeInternal, __LINE__);
  if (stream.GetStreamData().empty()) return false;
  const std::int32_t version = format_.version;
  const auto require = [](bool condition, int line) {
    if (!condition) throw Error(ERR_INCONSISTENCY, kEncodeInternal, line);
  };
  static constexpr const char* kNames[] = {"ASCIIHexDecode",  "ASCII85Decode",  "LZWDecode",   "FlateDecode",
                                           "RunLengthDecode", "CCITTFaxDecode", "JBIG2Decode", "DCTDecode",
                                           "JPXDecode",       "Crypt"};
  // The code indexes kNames below, so the range check must stay in line with the length of that
  // table.
  if (filterCode < 0 || filterCode > 9) throw Error(ERR_WRONG_PARAM, kEncodeInternal, __LINE__);

  // The encoders work on a copy, so one that throws leaves the stream as it was. The lenient
  // fallback in EncodeIndirectObject depends on this when it tries again with a general filter.
  String data = stream.GetStreamData();
  ObjectPtr param;
  const auto w = static_cast<std::uint32_t>(width < 0 ? 0 : width);
  const auto h = static_cast<std::uint32_t>(height < 0 ? 0 : height);
  switch (filterCode) {
    case 0:
      Filter::ASCIIHexEncode(data);
      break;
    case 1:
      Filter::ASCII85Encode(data);
      break;
    case 2:
      Filter::LZWEncode(data);
      break;
    case 3:
      require(version >= 2, __LINE__);
      Filter::FlateEncode(data);
      break;
    case 4:
      Filter::RunLengthEncode(data);
      break;
    case 5:
      require(image, __LINE__);
      Filter::CCITTFaxEncode(bitsPerComponent, data, param, w, h);
      break;
    case 6:
      require(version >= 4, __LINE__);
      require(image, __LINE__);
      Filter::JBIG2Encode(bitsPerComponent, w, h, data);
      break;
    case 7:
      require(image, __LINE__);
      Filter::DCTEncode(colorSpace, data, w, h, bitsPerComponent, static_cast<int>(encoding_.imageQuality));
      break;
    case 8:
      require(version >= 5, __LINE__);
      require(image, __LINE__);
      Filter::JPXEncode(bitsPerComponent, data, w, h, colorSpace, static_cast<int>(encoding_.imageQuality),
                        withOpacity);
      break;
    // Code 9 leaves the bytes alone and only adds a Crypt filter named Identity. When the object
    // is enciphered later, StreamFilterForWriting finds that name at the head of the chain and
    // ApplyFilter keeps the data in the clear.
    case 9:
      require(version >= 5, __LINE__);
      require(securityHandler_ != nullptr, __LINE__);
      require(cryptMethod_ == 4, __LINE__);
      param = Object::NewDictionary();
      param->GetDictionary().Set("Name", Object::NewName("Identity"));
      break;
  }
  stream.SetStreamData(std::move(data));

  const ObjectPtr name = Object::NewName(kNames[filterCode]);
  // A filter without parameters still gets a null entry, so that both lists keep the same length.
  if (!param) param = Object::NewNull();
  if (!param->IsDictionary() && !param->IsNull()) throw Error(ERR_INCONSISTENCY, kEncodeInternal, __LINE__);

  Dictionary& entries = stream.GetDictionary();
  const ObjectPtr filter = entries.Get("Filter");
  const ObjectPtr params = entries.Get("DecodeParms");
  if (!filter) {
    entries.Set("Filter", name);
    entries.Set("DecodeParms", param);
  } else if (filter->IsName()) {
    if (params && !params->IsNull() && !params->IsDictionary()) {
      throw Error(ERR_PDF_OBJECT_DAMAGED, kEncodeInternal, __LINE__);
    }
    // A single name has to become an array to hold two filters. Adding ASCII85Decode to
    // FlateDecode gives [ASCII85Decode FlateDecode], with the old parameters, or a null, in second
    // place.
    ObjectPtr filters = Object::NewArray();
    filters->GetArray().PushBack(name);
    filters->GetArray().PushBack(filter);
    ObjectPtr paramList = Object::NewArray();
    paramList->GetArray().PushBack(param);
    paramList->GetArray().PushBack(params ? params : Object::NewNull());
    entries.Set("Filter", filters);
    entries.Set("DecodeParms", paramList);
  } else if (filter->IsArray()) {
    const std::uint32_t count = filter->GetArray().GetCount();
    // Lists that already differ in length are refused, since adding one element to each would keep
    // them out of step.
    if (params && (!params->IsArray() || params->GetArray().GetCount() != count)) {
      throw Error(ERR_PDF_OBJECT_DAMAGED, kEncodeInternal, __LINE__);
    }
    ObjectPtr paramList = params;
    if (!paramList) {
      paramList = Object::NewArray();
      // The existing filters get nulls first; the new filter's parameter is added afterwards
      // together with its name. With two filters the list grows from two nulls to three entries.
      for (std::uint32_t i = 0; i < count; ++i) paramList->GetArray().PushBack(Object::NewNull());
      entries.Set("DecodeParms", paramList);
    }
    // Name and parameter go in as a pair, because DecodeIndirectObject matches them by position
    // and rejects lists of different length.
    filter->GetArray().Insert(name);
    paramList->GetArray().Insert(param);
  } else {
    throw Error(ERR_PDF_OBJECT_DAMAGED, kEncodeInternal, __LINE__);
  }
  return true;
}

}  // namespace Velmora::Mosk::COS
