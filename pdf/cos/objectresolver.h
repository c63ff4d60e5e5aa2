#pragma once
// What the object parser needs from a file structure: reading an indirect object by its
// number, for a stream whose /Length is a reference. The file structure derives from this
// class and implements DoReadIndirectObject.
//
// Every read goes through ReadIndirectObjectOrDefault, which keeps the objects being read
// on a small stack. A read that asks for an object already on it (a /Length that refers to
// the stream being read, directly or through the object stream holding it) would recurse
// forever; it is ERR_PDF_STRUCTURE instead, and so is a chain of reads nested deeper than
// Limits::kMaxIndirectReadDepth.
#include <cstdint>
#include <vector>

#include "pdf/cos/array.h"
#include "pdf/memory.h"

namespace Velmora::Mosk::COS {

class ObjectResolver {
 public:
  ObjectResolver() = default;
  ObjectResolver(const ObjectResolver&) = delete;
  ObjectResolver& operator=(const ObjectResolver&) = delete;
  virtual ~ObjectResolver();

  // The object `objectNumber` `generation`, or a null object when the file has none such.
  ObjectPtr ReadIndirectObjectOrDefault(std::int64_t objectNumber, std::uint16_t generation);

  // True while `objectNumber` is being read through ReadIndirectObjectOrDefault.
  bool IsBeingRead(std::int64_t objectNumber) const;

  // A lenient parser met `stream` written inside a dictionary, as the value that starts at
  // byte `position` of the file: the reference to put in its place, or null to drop the
  // entry (what this default does). A stream can only stand as an indirect object.
  virtual ObjectPtr MoveDirectStream(std::int64_t position, ObjectPtr stream);

 protected:
  // Reads the object; may call ReadIndirectObjectOrDefault again (for an object stream, or
  // through a parser resolving a /Length).
  virtual ObjectPtr DoReadIndirectObject(std::int64_t objectNumber, std::uint16_t generation) = 0;

 private:
  std::vector<std::int64_t, Memory::Allocator<std::int64_t>> reading_;
};

}  // namespace Velmora::Mosk::COS
