#pragma once
// Bounds against hostile input to the conversion engine, in one place. Every check that
// enforces one names the constant in its error description, so that a test can find it.
#include <cstdint>

namespace Velmora::Tolk::Limits {

// Largest XML file (options files, conversion templates) the engine parses: 8 MiB. Real
// files are a few kilobytes to a few hundred.
inline constexpr std::uint64_t kMaxXmlFileSize = std::uint64_t{8} << 20;

// Elements nested deeper than this make an XML file malformed.
inline constexpr int kMaxXmlDepth = 256;

// Character data one XML document may deliver after entity expansion: 16 MiB. Expat's own
// amplification limits stop entity bombs early; this bounds what is left.
inline constexpr std::uint64_t kMaxXmlTextSize = std::uint64_t{16} << 20;

}  // namespace Velmora::Tolk::Limits
