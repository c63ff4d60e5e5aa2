#include "pdf/cos/filters/jbig2.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
extern "C" {
#include <jbig2.h>
}

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pdf/cos/filters/ascii85.h"
#include "pdf/cos/filters/asciihex.h"
#include "pdf/cos/filters/filter.h"
#include "pdf/cos/filters/flate.h"
#include "pdf/cos/filters/imageentries.h"
#include "pdf/cos/filters/lzw.h"
#include "pdf/cos/filters/predictor.h"
#include "pdf/cos/filters/runlength.h"
#include "pdf/error.h"
#include "pdf/limits.h"
#include "pdf/memory.h"

namespace Velmora::Mosk::COS::Filter {

namespace {

constexpr const char* kJbig2DecodeName = "Velmora::Mosk::COS::Filter::JBIG2Decode";
constexpr const char* kJbig2EncodeName = "Velmora::Mosk::COS::Filter::JBIG2Encode";

// The codec's working memory for one page: the page bitmap at the pixel limit, symbol and
// pattern dictionaries of the same order, and room for its tables.
constexpr std::uint64_t kMaxCodecMemory = 4 * (Limits::kMaxPixels / 8) + (std::uint64_t{64} << 20);

// Set while a globals stream is being decoded on this thread.
thread_local bool decodingGlobals = false;

// Bytes each allocation costs on top of its size in the work budget, so that a flood of tiny
// allocations counts too.
constexpr std::uint64_t kAllocationCost = 64;

// What precedes each block handed to the codec: its size and its neighbours in the list of
// live blocks, so that everything can be freed when a decode is abandoned half-way.
struct BlockHeader {
  std::size_t size;
  BlockHeader* previous;
  BlockHeader* next;
};

constexpr std::size_t kHeader = (sizeof(BlockHeader) + alignof(std::max_align_t) - 1) /
                                alignof(std::max_align_t) * alignof(std::max_align_t);

// jbig2dec's allocation callbacks over the counting allocator, with a cap on the live total
// and a budget for everything allocated during one decode. The codec fills what it allocates
// (symbol bitmaps, region images), so the budget bounds its time as well.
struct CodecAllocator {
  Jbig2Allocator base;
  std::uint64_t live = 0;
  std::uint64_t spent = 0;
  std::uint64_t budget = 0;
  bool refused = false;
  bool overBudget = false;
  BlockHeader* blocks = nullptr;

  // Frees every block the codec still holds; its contexts must not be used afterwards.
  void ReleaseAll() {
    while (blocks != nullptr) {
      BlockHeader* block = blocks;
      blocks = block->next;
      live -= block->size;
      Memory::Free(block);
    }
  }
};

// Charges `grown` bytes against the work budget; false when it is spent.
bool Charge(CodecAllocator* a, std::uint64_t grown) {
  const std::uint64_t left = a->budget - std::min(a->spent, a->budget);
  if (left < kAllocationCost || grown > left - kAllocationCost) {
    a->overBudget = true;
    return false;
  }
  a->spent += grown + kAllocationCost;
  return true;
}

void* AllocateBlock(CodecAllocator* a, std::size_t size) {
  if (size > kMaxCodecMemory - a->live) {
    a->refused = true;
    return nullptr;
  }
  auto* block = static_cast<BlockHeader*>(Memory::Allocate(size + kHeader, false));
  if (block == nullptr) {
    a->refused = true;
    return nullptr;
  }
  block->size = size;
  block->previous = nullptr;
  block->next = a->blocks;
  if (a->blocks != nullptr) a->blocks->previous = block;
  a->blocks = block;
  a->live += size;
  return reinterpret_cast<unsigned char*>(block) + kHeader;
}

BlockHeader* HeaderOf(void* p) {
  return reinterpret_cast<BlockHeader*>(static_cast<unsigned char*>(p) - kHeader);
}

void* CodecAlloc(Jbig2Allocator* allocator, std::size_t size) {
  auto* a = reinterpret_cast<CodecAllocator*>(allocator);
  if (!Charge(a, size)) return nullptr;
  return AllocateBlock(a, size);
}

void CodecFree(Jbig2Allocator* allocator, void* p) {
  if (p == nullptr) return;
  auto* a = reinterpret_cast<CodecAllocator*>(allocator);
  BlockHeader* block = HeaderOf(p);
  if (block->previous != nullptr) {
    block->previous->next = block->next;
  } else {
    a->blocks = block->next;
  }
  if (block->next != nullptr) block->next->previous = block->previous;
  a->live -= block->size;
  Memory::Free(block);
}

void* CodecRealloc(Jbig2Allocator* allocator, void* p, std::size_t size) {
  if (p == nullptr) return CodecAlloc(allocator, size);
  const std::size_t old = HeaderOf(p)->size;
  // Only growth is charged: a page bitmap extended stripe by stripe costs its final size.
  auto* a = reinterpret_cast<CodecAllocator*>(allocator);
  if (!Charge(a, size > old ? size - old : 0)) return nullptr;
  void* fresh = AllocateBlock(a, size);
  if (fresh == nullptr) return nullptr;
  std::memcpy(fresh, p, std::min(old, size));
  CodecFree(allocator, p);
  return fresh;
}

// What the codec reports during one decode. Past the message limit, a call into the codec
// that is guarded (see Guarded) is abandoned: the report jumps back out of the codec's C
// code, whose frames hold nothing but blocks of the codec allocator.
struct Messages {
  bool fatal = false;
  std::uint64_t count = 0;
  bool guarded = false;
  std::jmp_buf abandon;
};

void OnMessage(void* data, const char*, Jbig2Severity severity, std::uint32_t) {
  auto* messages = static_cast<Messages*>(data);
  if (severity == JBIG2_SEVERITY_FATAL) messages->fatal = true;
  if (++messages->count > Limits::kMaxJbig2Messages && messages->guarded) {
    messages->guarded = false;
    std::longjmp(messages->abandon, 1);
  }
}

// Feeds data to the codec, or completes its page when `data` is null. Returns false when the
// codec was abandoned for reporting too much; its contexts are unusable then. This function
// holds no objects with destructors, so jumping back into it skips no clean-up.
bool Guarded(Messages& messages, Jbig2Ctx* context, const unsigned char* data, std::size_t size,
             int* result) {
  if (setjmp(messages.abandon) != 0) return false;
  messages.guarded = true;
  *result = data != nullptr ? jbig2_data_in(context, data, size) : jbig2_complete_page(context);
  messages.guarded = false;
  return true;
}

// The codec handles of one decode, freed on every way out.
struct PageCodec {
  CodecAllocator allocator{{CodecAlloc, CodecFree, CodecRealloc}};
  Messages messages;
  Jbig2GlobalCtx* globals = nullptr;
  Jbig2Ctx* page = nullptr;
  Jbig2Image* image = nullptr;

  PageCodec() = default;
  PageCodec(const PageCodec&) = delete;
  PageCodec& operator=(const PageCodec&) = delete;
  ~PageCodec() {
    if (image != nullptr) jbig2_release_page(page, image);
    if (page != nullptr) jbig2_ctx_free(page);
    if (globals != nullptr) jbig2_global_ctx_free(globals);
  }

  // Feeds data to the page or globals context, failing when the codec had to be abandoned.
  int Feed(Jbig2Ctx* context, const unsigned char* data, std::size_t size, int line) {
    int result = 0;
    if (!Guarded(messages, context, data, size, &result)) Abandon(line);
    return result;
  }

  [[noreturn]] void Abandon(int line) {
    // The contexts are half-way through their work: free their blocks directly.
    image = nullptr;
    page = nullptr;
    globals = nullptr;
    allocator.ReleaseAll();
    throw Error(ERR_PDF_STREAM_CORRUPTED, kJbig2DecodeName, line, 0,
                "JBIG2 data makes the codec report more than Limits::kMaxJbig2Messages messages");
  }

  [[noreturn]] void Fail(int line) const {
    if (allocator.overBudget) {
      throw Error(ERR_PDF_STREAM_CORRUPTED, kJbig2DecodeName, line, 0,
                  "JBIG2 data needs more work than its page and Limits::kMaxJbig2WorkBytes allow");
    }
    if (allocator.refused) {
      throw Error(ERR_NOT_ENOUGH_RESOURCES, kJbig2DecodeName, line, 0,
                  "JBIG2 page needs more memory than the pixel limit Limits::kMaxPixels allows");
    }
    throw Error(ERR_PDF_STREAM_CORRUPTED, kJbig2DecodeName, line);
  }
};

// The byte filters of a globals stream, when no document chain is given.
void DecodeByteFilters(const ObjectPtr& stream) {
  Dictionary& dict = stream->GetDictionary();
  const ObjectPtr filter = dict.Get("Filter");
  if (!filter) return;
  std::vector<ObjectPtr> filters, params;
  if (filter->IsArray()) {
    for (const ObjectPtr& f : filter->GetArray()) filters.push_back(f);
  } else {
    filters.push_back(filter);
  }
  const ObjectPtr parms = dict.Get("DecodeParms");
  if (parms && parms->IsArray()) {
    for (const ObjectPtr& p : parms->GetArray()) params.push_back(p);
  } else {
    params.assign(filters.size(), parms);
  }
  if (params.size() != filters.size()) throw Error(ERR_PDF_SYNTAX, kJbig2DecodeName, __LINE__);

  String data = stream->GetStreamData();
  const DocPtr none;
  for (std::size_t i = 0; i < filters.size(); ++i) {
    const ObjectPtr& f = filters[i];
    const ObjectPtr p = params[i] && params[i]->IsDictionary() ? params[i] : nullptr;
    if (!f->IsName()) throw Error(ERR_PDF_SYNTAX, kJbig2DecodeName, __LINE__);
    if (f->IsName("ASCIIHexDecode")) {
      ASCIIHexDecode(data);
    } else if (f->IsName("ASCII85Decode")) {
      ASCII85Decode(data);
    } else if (f->IsName("LZWDecode")) {
      LZWDecode(data, none, p);
      PredictorDecode(data, none, p);
    } else if (f->IsName("FlateDecode")) {
      FlateDecode(data);
      PredictorDecode(data, none, p);
    } else if (f->IsName("RunLengthDecode")) {
      RunLengthDecode(data);
    } else {
      throw Error(ERR_PDF_STRUCTURE, kJbig2DecodeName, __LINE__, 0,
                  "unsupported filter on a JBIG2Globals stream");
    }
  }
  stream->SetStreamData(std::move(data));
  dict.Remove("Filter");
  dict.Remove("DecodeParms");
}

std::uint32_t ReadU32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

// One segment of embedded JBIG2 data as its header gives it: where the header starts, its
// type, and where its data starts (the data may run past the end of the input).
// `unreadRetention` is the offset of a retention-flag byte that the codec does not read: it
// counts ceil(n / 8) bytes of them for n referred-to segments plus one as floor(n / 8), so in
// the long form it takes the last retention byte as a segment number and files the segment
// under a wrong page. 0 when the codec reads the header as written.
struct SegmentHeader {
  std::uint64_t start;
  int type;
  std::uint64_t body;
  std::uint64_t unreadRetention;
};

// Calls `visit` with each segment of `data` whose header can be read, in order, until it
// returns false. Returns false when `visit` stopped the walk, true when the walk ended at the
// end of the data, at a header cut short or at a segment of unknown length (whose end only
// the codec can find).
template <typename Visit>
bool WalkSegments(const std::uint8_t* data, std::uint64_t size, Visit&& visit) {
  std::uint64_t p = 0;
  while (p + 6 <= size) {
    const std::uint64_t start = p;
    const std::uint32_t number = ReadU32(data + p);
    const std::uint8_t flags = data[p + 4];
    p += 5;
    // Referred-to segments: a count of up to 4 in one byte, or the long form.
    std::uint64_t referred = data[p] >> 5;
    std::uint64_t unreadRetention = 0;
    if (referred == 7) {
      if (p + 4 > size) return true;
      referred = ReadU32(data + p) & 0x1FFFFFFF;
      p += 4 + (referred + 8) / 8;
      if ((referred + 1) % 8 != 0) unreadRetention = p - 1;
    } else {
      p += 1;
    }
    p += referred * (number <= 256 ? 1 : number <= 65536 ? 2 : 4);
    p += (flags & 0x40) ? 4 : 1;
    if (p + 4 > size) return true;
    const std::uint32_t dataLength = ReadU32(data + p);
    p += 4;
    if (dataLength == 0xFFFFFFFF) return true;
    if (!visit(SegmentHeader{start, flags & 0x3F, p, unreadRetention})) return false;
    p += dataLength;
  }
  return true;
}

// The length of the leading segments of embedded JBIG2 data that are safe to hand to the
// codec: everything before the first text region that claims more symbol instances than its
// region has pixels, or more than the work budget pays for at kAllocationCost each together
// with the regions before it. jbig2dec decodes every claimed instance, on past the end of the
// data, without allocating, so a few bytes claiming billions of them would keep it busy for
// hours. Data whose headers cannot be followed is left whole for the codec to judge.
std::uint64_t SafeSegmentsLength(const std::uint8_t* data, std::uint64_t size, std::uint64_t budget) {
  std::uint64_t end = size;
  std::uint64_t instances = 0;
  const std::uint64_t affordable = budget / kAllocationCost;
  WalkSegments(data, size, [&](const SegmentHeader& segment) {
    const std::uint64_t p = segment.body;
    if ((segment.type == 4 || segment.type == 6 || segment.type == 7) && p + 19 <= size) {
      const std::uint64_t pixels = std::uint64_t{ReadU32(data + p)} * ReadU32(data + p + 4);
      const std::uint32_t textFlags = std::uint32_t{data[p + 17]} << 8 | data[p + 18];
      const bool huffman = textFlags & 1, refine = textFlags & 2, refineTemplate1 = textFlags & 0x8000;
      // The codec reads the Huffman flags with Huffman coding, else the refinement's
      // adaptive pixels when it refines with template 0, then the instance count.
      const std::uint64_t at = p + 19 + (huffman ? 2 : refine && !refineTemplate1 ? 4 : 0);
      if (at + 4 <= size) {
        const std::uint64_t claimed = ReadU32(data + at);
        instances += claimed;
        if (claimed > pixels || instances > affordable) {
          end = segment.start;
          return false;
        }
      }
    }
    return true;
  });
  return end;
}

// Whether embedded JBIG2 data holds a text region the codec misreads: one coded with Huffman
// tables that refines its symbols with template 0. The codec reads that template's
// adaptive pixels only in arithmetic-coded regions, so it takes them for the instance count
// and refines with pixels the region does not give; the page it draws is no decoding of the
// data.
bool HasTextRegionTheCodecMisreads(const std::uint8_t* data, std::uint64_t size) {
  bool found = false;
  WalkSegments(data, size, [&](const SegmentHeader& segment) {
    const std::uint64_t p = segment.body;
    if ((segment.type == 4 || segment.type == 6 || segment.type == 7) && p + 19 <= size) {
      const std::uint32_t textFlags = std::uint32_t{data[p + 17]} << 8 | data[p + 18];
      found = (textFlags & 1) && (textFlags & 2) && !(textFlags & 0x8000);
    }
    return !found;
  });
  return found;
}

// The first `size` bytes of embedded JBIG2 data as the codec must be given them to read every
// segment header as written: the retention byte it would misread (see SegmentHeader) left out
// of each long-form header. Retention flags only say which segments later ones still need, so
// nothing that is drawn changes. Empty when the data can go to the codec as it is.
std::string CodecReadableCopy(const std::uint8_t* data, std::uint64_t size) {
  std::vector<std::uint64_t> skipped;
  WalkSegments(data, size, [&](const SegmentHeader& segment) {
    if (segment.unreadRetention != 0) skipped.push_back(segment.unreadRetention);
    return true;
  });
  if (skipped.empty()) return {};
  std::string copy;
  copy.reserve(size);
  std::uint64_t from = 0;
  for (const std::uint64_t at : skipped) {
    copy.append(reinterpret_cast<const char*>(data + from), at - from);
    from = at + 1;
  }
  copy.append(reinterpret_cast<const char*>(data + from), size - from);
  return copy;
}

// Hands the first `size` bytes of embedded JBIG2 data to the codec, with the headers it would
// misread rewritten.
int FeedReadable(PageCodec& codec, Jbig2Ctx* context, const std::uint8_t* data, std::uint64_t size,
                 int line) {
  const std::string copy = CodecReadableCopy(data, size);
  if (copy.empty()) return codec.Feed(context, data, size, line);
  return codec.Feed(context, reinterpret_cast<const unsigned char*>(copy.data()), copy.size(), line);
}

// The pixels of the page that embedded JBIG2 data declares in its first page information
// segment, within the pixel limit; 0 when the data has none that can be found. A page of
// unknown height (striped) counts its largest stripe or the last stripe end it announces.
std::uint64_t DeclaredPagePixels(const std::uint8_t* data, std::uint64_t size) {
  std::uint64_t width = 0, height = 0, rows = 0;
  bool found = false;
  WalkSegments(data, size, [&](const SegmentHeader& segment) {
    const std::uint64_t p = segment.body;
    if (segment.type == 48 && !found && p + 19 <= size) {
      found = true;
      width = ReadU32(data + p);
      height = ReadU32(data + p + 4);
      rows = (std::uint32_t{data[p + 17]} << 8 | data[p + 18]) & 0x7FFF;  // the largest stripe
      return height == 0xFFFFFFFF;
    }
    if (segment.type == 50 && found && p + 4 <= size) {
      rows = std::max<std::uint64_t>(rows, std::uint64_t{ReadU32(data + p)} + 1);  // a stripe's last row
    }
    return true;
  });
  if (!found) return 0;
  if (height == 0xFFFFFFFF) height = rows;
  if (width == 0 || height == 0) return 0;
  return width > Limits::kMaxPixels / height ? Limits::kMaxPixels : width * height;
}

// What the codec may allocate in all while it decodes one page: twice the page bitmap (the
// page and a region image as large) and a fixed allowance for symbol dictionaries, the
// codec's tables and smaller regions. At the pixel limit this is some seconds of decoding.
std::uint64_t WorkBudget(const std::uint8_t* data, std::uint64_t size) {
  return 2 * ((DeclaredPagePixels(data, size) + 7) / 8) + Limits::kMaxJbig2WorkBytes;
}

String ReadGlobals(const DocPtr& document, const ObjectPtr& params, const StreamDecoder& decodeGlobals) {
  if (!params || !params->IsDictionary()) return {};
  const ObjectPtr reference = params->GetDictionary().Get("JBIG2Globals");
  if (!reference) return {};
  if (!reference->IsReference()) throw Error(ERR_PDF_STRUCTURE, kJbig2DecodeName, __LINE__);
  const ObjectPtr stream = document->ReadIndirectObject(reference);
  if (!stream || !stream->IsStream()) throw Error(ERR_PDF_STRUCTURE, kJbig2DecodeName, __LINE__);

  struct Flag {
    Flag() { decodingGlobals = true; }
    ~Flag() { decodingGlobals = false; }
  } flag;
  if (decodeGlobals) {
    decodeGlobals(stream);
  } else {
    DecodeByteFilters(stream);
  }
  return stream->GetStreamData();
}

}  // namespace

namespace {

// Decodes the page of embedded JBIG2 data (the first `length` bytes at `input`) with the
// globals' segments read first, and hands the codec's page image to `take`, which must not
// keep it.
void DecodePage(const std::uint8_t* input, std::uint64_t length, const String& globals,
                const std::function<void(const Jbig2Image& image)>& take) {
  PageCodec codec;
  codec.allocator.budget = WorkBudget(input, length);
  if (!globals.empty()) {
    Jbig2Ctx* context =
        jbig2_ctx_new(&codec.allocator.base, JBIG2_OPTIONS_EMBEDDED, nullptr, OnMessage, &codec.messages);
    if (context == nullptr) codec.Fail(__LINE__);
    const auto* bytes = reinterpret_cast<const unsigned char*>(globals.data());
    if (FeedReadable(codec, context, bytes, SafeSegmentsLength(bytes, globals.size(), codec.allocator.budget),
                     __LINE__) < 0 ||
        codec.messages.fatal) {
      jbig2_ctx_free(context);
      codec.Fail(__LINE__);
    }
    codec.globals = jbig2_make_global_ctx(context);
  }
  codec.page =
      jbig2_ctx_new(&codec.allocator.base, JBIG2_OPTIONS_EMBEDDED, codec.globals, OnMessage, &codec.messages);
  if (codec.page == nullptr) codec.Fail(__LINE__);
  // A text region left out as unsafe, or work beyond the budget, ends the data: what was
  // decoded of the page until then is kept. No page at all is a failure.
  FeedReadable(codec, codec.page, input, SafeSegmentsLength(input, length, codec.allocator.budget), __LINE__);
  // An embedded stream often ends without an end-of-page segment.
  codec.Feed(codec.page, nullptr, 0, __LINE__);
  // A segment the codec reports it cannot decode (a region kind it does not support,
  // damaged data) leaves the page short of what the data draws: that page is no decoding of
  // the data, and a save that wrote it back in place of the data would lose the image.
  if (codec.messages.fatal && !codec.allocator.overBudget && !codec.allocator.refused) {
    throw Error(ERR_PDF_STREAM_CORRUPTED, kJbig2DecodeName, __LINE__, 0,
                "the JBIG2 codec cannot decode every segment of the page");
  }
  const auto* globalBytes = reinterpret_cast<const std::uint8_t*>(globals.data());
  if (HasTextRegionTheCodecMisreads(input, length) || HasTextRegionTheCodecMisreads(globalBytes, globals.size())) {
    throw Error(ERR_PDF_STREAM_CORRUPTED, kJbig2DecodeName, __LINE__, 0,
                "the JBIG2 codec cannot read a Huffman-coded text region that refines with template 0");
  }
  codec.image = jbig2_page_out(codec.page);
  if (codec.image == nullptr || codec.image->width == 0 || codec.image->height == 0) codec.Fail(__LINE__);
  CheckPixelCount(kJbig2DecodeName, codec.image->width, codec.image->height);
  if ((std::uint64_t{codec.image->width} + 7) / 8 > codec.image->stride) codec.Fail(__LINE__);
  take(*codec.image);
}

}  // namespace

void JBIG2Decode(String& data, const DocPtr& document, const ObjectPtr& params,
                 const StreamDecoder& decodeGlobals) {
  if (decodingGlobals) {
    throw Error(ERR_PDF_STRUCTURE, kJbig2DecodeName, __LINE__, 0,
                "a JBIG2Globals stream cannot have globals of its own");
  }
  const String globals = ReadGlobals(document, params, decodeGlobals);
  if (data.empty()) throw Error(ERR_PDF_STREAM_CORRUPTED, kJbig2DecodeName, __LINE__);

  RunFilter(kJbig2DecodeName, data, 0,
            [&](const std::uint8_t* input, std::uint64_t length, OutputBuffer& out) {
              DecodePage(input, length, globals, [&out](const Jbig2Image& image) {
                const std::uint64_t rowBytes = (std::uint64_t{image.width} + 7) / 8;
                out.Reserve(rowBytes * image.height);
                for (std::uint32_t y = 0; y < image.height; ++y) {
                  const std::uint8_t* row = image.data + std::uint64_t{y} * image.stride;
                  std::uint8_t* target = out.Tail();
                  // The codec gives black as 1.
                  for (std::uint64_t i = 0; i < rowBytes; ++i) target[i] = static_cast<std::uint8_t>(~row[i]);
                  out.Commit(rowBytes);
                }
              });
            });
}

bool JBIG2DecodeRows(const String& data, const DocPtr& document, const ObjectPtr& params, std::uint32_t width,
                     std::uint32_t height, const std::function<void(const std::uint8_t* row)>& row,
                     const StreamDecoder& decodeGlobals) {
  if (decodingGlobals) {
    throw Error(ERR_PDF_STRUCTURE, kJbig2DecodeName, __LINE__, 0,
                "a JBIG2Globals stream cannot have globals of its own");
  }
  const String globals = ReadGlobals(document, params, decodeGlobals);
  if (data.empty()) throw Error(ERR_PDF_STREAM_CORRUPTED, kJbig2DecodeName, __LINE__);
  bool matches = false;
  DecodePage(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), globals,
             [&](const Jbig2Image& image) {
               if (image.width != width) return;
               matches = true;
               const std::uint64_t rowBytes = (std::uint64_t{width} + 7) / 8;
               std::vector<std::uint8_t, Memory::Allocator<std::uint8_t>> buffer(static_cast<std::size_t>(rowBytes));
               for (std::uint32_t y = 0; y < height; ++y) {
                 if (y < image.height) {
                   const std::uint8_t* source = image.data + std::uint64_t{y} * image.stride;
                   for (std::uint64_t i = 0; i < rowBytes; ++i) buffer[i] = static_cast<std::uint8_t>(~source[i]);
                 } else if (y == image.height) {
                   std::fill(buffer.begin(), buffer.end(), 0);  // rows the page lacks read as 0 samples
                 }
                 row(buffer.data());
               }
             });
  return matches;
}

void JBIG2Encode(std::uint8_t bitsPerComponent, std::uint32_t width, std::uint32_t height, String& data) {
  const std::uint64_t rowBytes = (std::uint64_t{width} + 7) / 8;
  if (std::uint64_t{bitsPerComponent} * width * height > 8 * std::uint64_t{data.size()} ||
      rowBytes * height > data.size()) {
    throw Error(ERR_PDF_OBJECT_DAMAGED, kJbig2EncodeName, __LINE__);
  }
  throw Error(ERR_NOT_IMPLEMENTED, kJbig2EncodeName, __LINE__, 0, "no JBIG2 encoder is available");
}

}  // namespace Velmora::Mosk::COS::Filter
