#pragma once
// Start-up and shut-down of the typed-object layer, and the list of open stores. Both
// start-up calls are counted; the file layer below is started on every Initialize and
// stopped once, when the count returns to 0.
#include <cstddef>
#include <string_view>

#include "pdf/error.h"

namespace Velmora::Mosk::Sarn {

class ObjectStore;

// The size of the file layer's shared decode buffer the typed layer asks for (50 MiB).
inline constexpr std::uint32_t kDecodeBufferSize = 52'428'800;

// Starts the file layer with `tempFolder` (UTF-8; empty selects its default) and counts
// the start. Never throws: the file layer's failure is returned and nothing is counted.
Error Initialize(std::string_view tempFolder = {});
// Counts down; the last call stops the file layer, unless a store is still registered
// (ERR_OBJECT_BUSY) or the file layer refuses (its error). ERR_NOT_INITIALIZED when not
// started. Never throws.
Error UnInitialize();

// Appends `store` to the list of open stores (the same store may stand twice).
// ERR_NOT_INITIALIZED when the layer is not started.
void RegisterDocument(const ObjectStore* store);
// Removes the first entry of `store`. ERR_NOT_INITIALIZED when not started,
// ERR_OBJECT_NOT_FOUND when the store is not listed.
void UnregisterDocument(const ObjectStore* store);

// The number of list entries (for diagnostics).
std::size_t GetRegisteredDocumentCount();

}  // namespace Velmora::Mosk::Sarn
