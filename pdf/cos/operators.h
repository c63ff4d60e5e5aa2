#pragma once
// A content stream as a list of operators, each with the operands that preceded it, and the
// way back to content-stream text. Derived lists (typed operators, the page analyzer) plug
// in through OnOperatorCreated, which sees every operator as it is parsed.
//
// An inline image is one operator named "BI ID EI" with exactly two operands: the image
// dictionary (keys as they stood in the stream, abbreviated or full) and the bytes between
// "ID" and "EI". DecodeOperator and EncodeOperator move such an image between its filtered
// form and raw samples.
#include <cstdint>
#include <string_view>
#include <vector>

#include "pdf/cos/encodingsettings.h"
#include "pdf/cos/operator.h"
#include "pdf/error.h"
#include "pdf/io/inputstream.h"
#include "pdf/memory.h"

namespace Velmora::Mosk::COS {
class ReaderWriter;
}

namespace Velmora::Mosk::COS::Content {

class Operators : public Memory::MemCountable {
 public:
  using OperatorList = std::vector<Operator, Memory::Allocator<Operator>>;

  // The name of the inline-image operator.
  static constexpr std::string_view kInlineImage = "BI ID EI";

  // Filter codes of EncodeOperatorInternal.
  enum FilterCode : std::int32_t {
    kASCIIHex = 0,
    kASCII85 = 1,
    kLZW = 2,
    kFlate = 3,
    kRunLength = 4,
    kCCITTFax = 5,
    kDCT = 6,
  };

  // `version`: PDF 1.0 to 1.7 as 0 to 7.
  explicit Operators(std::int32_t version = 7) : version_(version) {}
  Operators(const Operators&) = delete;
  Operators& operator=(const Operators&) = delete;
  virtual ~Operators();

  // Called once per parsed operator, in stream order. `op` is emptied and reused by Load
  // after the call, so an override copies or moves out what it keeps. Returning false ends
  // loading at once, without an error. The base moves the operator into the list (its
  // operands are not copied again), so an override that calls it sees `op` emptied.
  virtual bool OnOperatorCreated(Operator& op);

  // Parses the whole stream from position 0 (always strictly) and hands every operator to
  // OnOperatorCreated. The list is not cleared first. Operands with no operator after them
  // at the end of the stream are dropped. On failure the operators delivered so far stay.
  virtual void Load(const IO::InputStreamPtr& stream);

  // Writes every listed operator from position 0 of the stream and cuts the stream after
  // the last one, so nothing of an older, longer content is left behind.
  virtual void Save(const IO::InputStreamPtr& stream);

  // Writes one operator at the write position of `writer`, whose stream is `stream`, and
  // returns the failure as a record (empty on success) instead of throwing it.
  Error WriteOperator(IO::InputStream& stream, ReaderWriter& writer, const Operator& op) const;

  // Checks what drawing an inline image as read needs of its dictionary: a width and a
  // height from 1 up whose product stays within Limits::kMaxPixels, and, for unfiltered
  // data of an image that is no mask, BitsPerComponent and ColorSpace. ERR_PDF_SYNTAX
  // naming what is wrong otherwise. Reading the content never needs these: an image that
  // fails here is still read whole, up to its EI.
  static void CheckInlineImage(const Dictionary& image);

  // Runs the inline image's data through its whole filter chain and removes the filter
  // entries. False, with nothing changed, for empty data or an image without a filter.
  bool DecodeOperator(Operator& op) const;

  // Chooses a filter for the raw samples of an inline image from `settings` and applies it
  // (with an ASCII85 layer on top when the settings ask for one). False for empty data, for
  // an image that already has a "Filter" entry, or when a chosen step was not applied.
  bool EncodeOperator(Operator& op, const EncodingSettings& settings) const;

  // Encodes the inline image's data with the filter of `code` and puts that filter (under
  // its abbreviated name) in front of the image's filter chain. Fax and JPEG need
  // `withImageParameters` and the image's size, bits and colour-space name.
  bool EncodeOperatorInternal(const EncodingSettings& settings, Operator& op, std::int32_t code,
                              bool withImageParameters, std::uint32_t width, std::uint32_t height,
                              std::uint8_t bitsPerComponent, std::string_view colorSpace) const;

  const OperatorList& GetOperators() const { return operators_; }
  OperatorList& GetOperators() { return operators_; }

  // Cuts `stream` after `end`, so that nothing of an older, longer content is left behind;
  // a stream of fixed size gets the bytes after `end` overwritten with spaces instead.
  static void CutTail(IO::InputStream& stream, std::int64_t end);

  bool IsStrict() const { return strict_; }
  void SetStrict(bool strict) { strict_ = strict; }
  std::int32_t GetVersion() const { return version_; }

 private:
  // Reads one inline image after its "BI" token into `op`; false when the stream ends
  // right after it.
  bool ReadInlineImage(ReaderWriter& reader, IO::InputStream& stream, Operator& op) const;

  bool strict_ = false;
  std::int32_t version_;
  OperatorList operators_;
};

}  // namespace Velmora::Mosk::COS::Content
