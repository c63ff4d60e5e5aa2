#pragma once
// Start-up and shut-down of the PDF file layer, and the table of document identifiers.
// Both calls are reference counted: only the first Initialize and the matching last
// UnInitialize do work.
#include <cstdint>
#include <string_view>

#include "pdf/error.h"

namespace Velmora::Mosk::COS {

// The size of the shared decode buffer when Initialize is given 0 (50 MiB).
inline constexpr std::uint32_t kDefaultDecodeBufferSize = 52'428'800;

// The number of file structures that can be open at the same time.
inline constexpr int kDocumentIdSlots = 100;

// Starts the file layer: sets the library's temporary folder (`tempFolder`, UTF-8; empty
// selects the private default, see InitFileSystem) and allocates the shared decode
// buffer of `bufferSize` bytes (0 = kDefaultDecodeBufferSize). Later calls only count.
// Never throws; an empty record means success.
Error Initialize(std::string_view tempFolder = {}, std::uint32_t bufferSize = 0);

// Counts down; the last call releases the decode buffer and the temporary folder. Fails with
// ERR_NOT_INITIALIZED when not started and with ERR_OBJECT_BUSY (changing nothing) when it
// would be the last call while a document identifier is still held. Never throws.
Error UnInitialize();

// The smallest positive identifier not held by another open file structure. Throws
// ERR_NOT_INITIALIZED before start-up and ERR_NOT_ENOUGH_RESOURCES when all slots are held.
std::uint32_t GetDocumentID();

// Gives `id` back; an identifier that is not held changes nothing. Never fails.
void ReleaseDocumentID(std::uint32_t id) noexcept;

}  // namespace Velmora::Mosk::COS
