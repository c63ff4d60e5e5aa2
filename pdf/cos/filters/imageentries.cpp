/*
 * Reads the size, bit depth and mask flag of an image dictionary and throws the caller's error
 * code at the first entry that breaks a rule. Width and height come first, then the bits, then the
 * mask, so with several faults this order decides which code is reported. The pixel count is a
 * separate check that callers make themselves.
 */
#include "pdf/cos/filters/imageentries.h"

#include <limits>
#include <string>

#include "pdf/error.h"
#include "pdf/limits.h"

namespace Velmora::Mosk::COS::Filter {

namespace {

ObjectPtr Lookup(const Dictionary& dict, const DocPtr& document, std::string_view full,
                 std::string_view abbr) {
  return document.Resolve(dict.GetAny(full, abbr));
}

std::uint32_t ReadSize(const char* function, const Dictionary& dict, const DocPtr& document,
                       std::string_view full, std::string_view abbr, const ImageEntryRules& rules) {
  const ObjectPtr value = Lookup(dict, document, full, abbr);
  if (!value) throw Error(rules.missingSize, function, __LINE__);
  if (!value->IsNumber()) throw Error(rules.wrongKind, function, __LINE__);
  const std::int64_t size = value->ToInt();
  // The comparison is made in 64 bits before the cast: 4294967295 passes, while 4294967296 fails
  // instead of wrapping to 0.
  if (size <= 0 || size > std::numeric_limits<std::uint32_t>::max()) {
    throw Error(rules.badSize, function, __LINE__);
  }
  return static_cast<std::uint32_t>(size);
}

}  // namespace

ImageEntries ReadImageEntries(const char* function, const ObjectPtr& image, const DocPtr& document,
                              const ImageEntryRules& rules) {
  if (!image || !(image->IsStream() || image->IsDictionary()))
    throw Error(ERR_WRONG_PARAM, function, __LINE__);
  const Dictionary& dict = image->GetDictionary();
  ImageEntries entries;
  entries.width = ReadSize(function, dict, document, "Width", "W", rules);
  entries.height = ReadSize(function, dict, document, "Height", "H", rules);

  bool haveBits = false;
  if (rules.acceptedBits != 0) {
    if (const ObjectPtr bits = Lookup(dict, document, "BitsPerComponent", "BPC")) {
      if (!bits->IsNumber()) throw Error(rules.wrongKind, function, __LINE__);
      if (bits->ToInt() != rules.acceptedBits) throw Error(rules.badBits, function, __LINE__);
      entries.bits = rules.acceptedBits;
      haveBits = true;
    }
  }
  // A true mask replaces the depth read above: with 8 accepted and present, `bits` still ends as
  // 1. A depth other than the accepted one has already thrown by then, mask or not.
  if (const ObjectPtr mask = Lookup(dict, document, "ImageMask", "IM")) {
    if (!mask->IsBoolean()) throw Error(rules.wrongKind, function, __LINE__);
    entries.imageMask = mask->ToBoolean();
    if (entries.imageMask) {
      entries.bits = 1;
      haveBits = true;
    }
  }
  // A mask entry that is false does not stand in for a missing depth.
  if (rules.acceptedBits != 0 && !haveBits) throw Error(rules.noBits, function, __LINE__);
  return entries;
}

void CheckPixelCount(const char* function, std::uint64_t width, std::uint64_t height) {
  // Dividing the limit avoids overflow in width x height. Were the limit 100, a width of 30 would
  // allow 100 / 30 = 3 rows, and a fourth (120 pixels) would fail. A width of 0 passes without
  // dividing.
  if (width != 0 && height > Limits::kMaxPixels / width) {
    throw Error(ERR_NOT_ENOUGH_RESOURCES, function, __LINE__, 0,
                "image of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels exceeds Limits::kMaxPixels (" + std::to_string(Limits::kMaxPixels) + ")");
  }
}

}  // namespace Velmora::Mosk::COS::Filter
