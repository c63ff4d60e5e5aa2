/*
 * Guards nested reads of indirect objects: each read puts its number on reading_, calls the
 * derived class, which may read again, and takes the number off when it ends.
 */
#include "pdf/cos/objectresolver.h"

#include <algorithm>
#include <string>

#include "pdf/cos/object.h"
#include "pdf/error.h"
#include "pdf/limits.h"

namespace Velmora::Mosk::COS {

namespace {
const char* const kReadFunction = "Velmora::Mosk::COS::ObjectResolver::ReadIndirectObjectOrDefault";
}  // namespace

ObjectResolver::~ObjectResolver() = default;

bool ObjectResolver::IsBeingRead(std::int64_t objectNumber) const {
  return std::find(reading_.begin(), reading_.end(), objectNumber) != reading_.end();
}

ObjectPtr ObjectResolver::MoveDirectStream(std::int64_t, ObjectPtr) { return nullptr; }

ObjectPtr ObjectResolver::ReadIndirectObjectOrDefault(std::int64_t objectNumber, std::uint16_t generation) {
  // Only the number is compared, so asking for another generation of an object being read is
  // refused as well.
  if (IsBeingRead(objectNumber)) {
    throw Error(ERR_PDF_STRUCTURE, kReadFunction, __LINE__, 0,
                "object " + std::to_string(objectNumber) + " is needed to read itself");
  }
  if (reading_.size() >= static_cast<std::size_t>(Limits::kMaxIndirectReadDepth)) {
    throw Error(ERR_PDF_STRUCTURE, kReadFunction, __LINE__, 0,
                "objects read one inside the other deeper than Limits::kMaxIndirectReadDepth (" +
                    std::to_string(Limits::kMaxIndirectReadDepth) + ")");
  }
  reading_.push_back(objectNumber);
  // Declared after the push, so it removes exactly that entry, on a normal return or when the read
  // throws. Nested reads have removed theirs by then, leaving this number last.
  struct Pop {
    std::vector<std::int64_t, Memory::Allocator<std::int64_t>>& stack;
    ~Pop() { stack.pop_back(); }
  } pop{reading_};
  ObjectPtr object = DoReadIndirectObject(objectNumber, generation);
  return object ? object : Object::NewNull();
}

}  // namespace Velmora::Mosk::COS
