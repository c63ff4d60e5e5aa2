#pragma once
// What every stream filter shares: a run over the shared decode buffer. A filter reads the
// whole data string, builds its output in the buffer (growing it by doubling, never past the
// output limit) and, on success only, copies the output back into the string. The buffer's
// lock is held for the whole run and released on every way out.
#include <cstdint>
#include <functional>

#include "pdf/cos/filters/outputbuffer.h"
#include "pdf/string.h"

namespace Velmora::Mosk::COS::Filter {

// A transform from input bytes to `out`.
using Transform = std::function<void(const std::uint8_t* input, std::uint64_t length, OutputBuffer& out)>;

// Borrows the shared decode buffer with at least `bufferSize` bytes (0: as it is), runs
// `transform` on `data` into it and replaces `data` by the output. On failure `data` is
// unchanged. `function` names the filter in error records.
void RunFilter(const char* function, String& data, std::uint64_t bufferSize, const Transform& transform);

// As RunFilter, for a filter whose output is expected to come to `expected` bytes (an
// image's samples): the output is built in a string of that size, grown by doubling past it
// (never past the output limit), which then takes the place of `data`. A large output is so
// held once, where the shared buffer and the copy made from it would hold it twice. The
// string starts at `expected` bytes but no larger than `most` (what the input can give at
// all); 0 for `expected` runs RunFilter.
void RunFilterExpecting(const char* function, String& data, std::uint64_t expected, std::uint64_t most,
                        const Transform& transform);

// A transform that appends its output to `out`, whose room is already reserved.
using SizedTransform = std::function<void(const std::uint8_t* input, std::uint64_t length, String& out)>;

// As RunFilter for a filter that knows the size of its output before it starts: the room of
// a string is reserved for `size` bytes (not filled: the output is written once), the
// transform appends to it, and the string then takes the place of `data`, so it is never
// copied. Output past `size` fails (ERR_INCONSISTENCY); a `size` past the output limit fails
// as RunFilter's output would. On failure `data` is unchanged.
void RunSizedFilter(const char* function, String& data, std::uint64_t size, const SizedTransform& transform);

// The largest output one filter run may produce: Limits::kMaxDecodedStreamSize, unless a
// test lowered it.
std::uint64_t MaxOutputSize();

// Lowers the output limit so tests can reach it cheaply; 0 restores the library's limit.
void SetMaxOutputSizeForTesting(std::uint64_t limit);

}  // namespace Velmora::Mosk::COS::Filter
