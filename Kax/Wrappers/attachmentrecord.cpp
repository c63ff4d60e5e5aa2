/*
 * Maps a column number to the attachment's field, each keeping its own type inside the QVariant,
 * so dates and sizes are not turned into text.
 */
#include "Kax/Wrappers/attachmentrecord.h"

namespace Velmora::Kax {

QVariant AttachmentRecord::GetValue(int column) const {
  switch (column) {
    case 0:
      return name;
    case 1:
      return description;
    case 2:
      return modified;
    case 3:
      return size;
    case 4:
      return compressedSize;
    default:
      return 0;
  }
}

}  // namespace Velmora::Kax
