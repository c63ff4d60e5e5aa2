#pragma once
// The list type of plain array members (numbers, names, strings), counted by the library
// allocator.
#include <vector>

#include "pdf/memory.h"

namespace Velmora::Mosk::Sarn {

template <class T>
using List = std::vector<T, ::Velmora::Mosk::Memory::Allocator<T>>;

}  // namespace Velmora::Mosk::Sarn
