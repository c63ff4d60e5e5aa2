#include "pdf/cos/filters/runlength.h"

#include "pdf/cos/filters/filter.h"
#include "pdf/error.h"

namespace Velmora::Mosk::COS::Filter {

namespace {

constexpr const char* kRunlengthDecodeName = "Velmora::Mosk::COS::Filter::RunLengthDecode";
constexpr const char* kRunlengthEncodeName = "Velmora::Mosk::COS::Filter::RunLengthEncode";
constexpr std::uint8_t kRunlengthEndOfData = 128;

// The bytes the runs decode to, up to the end-of-data mark or the first run cut short: the
// output is sized once before it is written, and a stream that decodes past the output limit
// fails before a byte of it is written (a few hundred bytes of runs can ask for gigabytes).
std::uint64_t RunLengthDecodedSize(const std::uint8_t* input, std::uint64_t length) {
  std::uint64_t size = 0;
  std::uint64_t i = 0;
  while (i < length) {
    const std::uint8_t l = input[i++];
    if (l == kRunlengthEndOfData) break;
    if (l < kRunlengthEndOfData) {
      const std::uint64_t count = std::uint64_t{l} + 1;
      if (length - i < count) break;
      size += count;
      i += count;
    } else {
      if (i == length) break;
      ++i;
      size += 257 - std::uint64_t{l};
    }
  }
  return size;
}

}  // namespace

namespace Codec {

void RunLengthDecode(const std::uint8_t* input, std::uint64_t length, OutputBuffer& out) {
  // Fails as the writing below would at the run that passes the limit: the runs before a cut
  // decode in full, so one past the limit comes before the cut.
  out.Reserve(RunLengthDecodedSize(input, length));
  std::uint64_t i = 0;
  while (i < length) {
    const std::uint8_t l = input[i++];
    if (l == kRunlengthEndOfData) return;
    if (l < kRunlengthEndOfData) {
      const std::uint64_t count = std::uint64_t{l} + 1;
      if (length - i < count) throw Error(ERR_PDF_STREAM_CORRUPTED, kRunlengthDecodeName, __LINE__);
      out.Append(input + i, count);
      i += count;
    } else {
      if (i == length) throw Error(ERR_PDF_STREAM_CORRUPTED, kRunlengthDecodeName, __LINE__);
      out.Fill(input[i++], 257 - std::uint64_t{l});
    }
  }
}

void RunLengthEncode(const std::uint8_t* input, std::uint64_t length, OutputBuffer& out) {
  std::uint64_t i = 0;
  while (i < length) {
    std::uint64_t run = 1;
    while (run < 128 && i + run < length && input[i + run] == input[i]) ++run;
    if (run >= 2) {
      out.Reserve(2);
      out.Put(static_cast<std::uint8_t>(257 - run));
      out.Put(input[i]);
      i += run;
      continue;
    }
    // A literal runs until a byte repeats its predecessor; that predecessor stays in the
    // literal and the repeat opens the next step.
    std::uint64_t literal = 1;
    while (literal < 128 && i + literal < length && input[i + literal] != input[i + literal - 1]) {
      ++literal;
    }
    out.Reserve(literal + 1);
    out.Put(static_cast<std::uint8_t>(literal - 1));
    out.Append(input + i, literal);
    i += literal;
  }
  out.Put(kRunlengthEndOfData);
}

}  // namespace Codec

void RunLengthDecode(String& data) { RunFilter(kRunlengthDecodeName, data, 0, &Codec::RunLengthDecode); }

void RunLengthEncode(String& data) { RunFilter(kRunlengthEncodeName, data, 0, &Codec::RunLengthEncode); }

}  // namespace Velmora::Mosk::COS::Filter
