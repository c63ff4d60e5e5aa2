#pragma once
// An in-memory TIFF file for libtiff's client I/O: libtiff reads a complete TIFF file from a
// library stream, or writes one into a library stream. The fax filter uses it to reach
// libtiff's CCITT codecs.
#include <cstdint>

#include "pdf/io/inputstream.h"
#include "pdf/memory.h"

struct tiff;  // libtiff's TIFF handle

namespace Velmora::Mosk::COS::Filter {

class TiffStream : public Memory::MemCountable {
 public:
  // With `input` (which must not be empty: ERR_NOT_ENOUGH_MEMORY) the file is opened for
  // reading; without it, for writing into `output`, which grows as libtiff writes, up to
  // the filter output limit.
  TiffStream(IO::InputStreamPtr input, IO::InputStreamPtr output);
  virtual ~TiffStream();
  TiffStream(const TiffStream&) = delete;
  TiffStream& operator=(const TiffStream&) = delete;

  // Opens the file through libtiff's client procedures (once); ERR_NOT_INITIALIZED when
  // libtiff refuses it.
  tiff* makeFileStream();

  // The client procedures, as C++ operations. They never throw into libtiff: the C entry
  // points catch and report failure.
  std::int64_t Read(void* buffer, std::int64_t count);
  std::int64_t Write(const void* buffer, std::int64_t count);
  // Origin 0 from the start, 1 from the current position, 2 from the end; any other origin
  // is ERR_WRONG_PARAM, a position before the start ERR_OUT_OF_RANGE. Returns the new position.
  std::uint64_t Seek(std::int64_t offset, int origin);
  std::uint64_t Size() const;

  std::uint64_t BytesWritten() const { return bytesWritten_; }

  // Errors and warnings libtiff reported on this file since the last reset; they are
  // counted here and never printed.
  int Complaints() const { return complaints_; }
  void ResetComplaints() { complaints_ = 0; }
  void Complain() { ++complaints_; }

 private:
  IO::InputStreamPtr input_;
  IO::InputStreamPtr output_;
  tiff* file_ = nullptr;
  std::uint64_t position_ = 0;
  std::uint64_t bytesWritten_ = 0;
  int complaints_ = 0;
};

}  // namespace Velmora::Mosk::COS::Filter
