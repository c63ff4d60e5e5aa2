#pragma once
// Moving image samples between the packed layout of PDF image data (1, 2, 4, 8 or 16 bits
// per sample, most significant bit first, 16-bit samples high byte first, rows starting on
// a byte), integers of another depth, and doubles. All functions are re-entrant and check
// their arguments before they write anything.
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/colour/colorhelpers.h"

namespace Velmora::Mosk::DAL {

// ceil(components x bits x width / 8), computed in 64 bits; a row of more than
// Limits::kMaxBytesPerLine bytes is ERR_WRONG_PARAM.
std::uint32_t GetBytesPerLine(std::uint32_t components, std::uint32_t bitsPerComponent, std::uint32_t width);

// Unpacks `count` pixels of one row from column `x0` into count x components doubles:
// raw / max, or through the decode pairs, clipped into the range pairs when given. A row
// byte count of 0 is not checked.
void SamplesIntToDouble(std::uint32_t width, const unsigned char* row, std::uint32_t x0, std::uint32_t count,
                        std::uint32_t components, const std::vector<double>& decode,
                        const std::vector<double>& ranges, std::uint32_t bitsPerComponent, std::uint32_t rowBytes,
                        double* output, std::uint64_t outputCapacity);

// Packs count x components doubles into one row from its first bit: floor(clip(x) x max +
// 0.5) without output ranges, floor((x - low) x max / (high - low) + 0.5) with them.
void SamplesDoubleToInt(std::uint32_t count, std::uint32_t components, const std::vector<double>& outputRanges,
                        const double* input, std::uint32_t bitsPerComponent, std::uint32_t rowBytes,
                        unsigned char* destination, std::uint64_t destinationCapacity);

// Converts the rectangle x0, y0, w, h of a width x height image to another depth (through
// the decode pairs when given), row by row, whatever the two strides.
void SamplesIntToInt(std::uint32_t width, std::uint32_t height, std::uint32_t x0, std::uint32_t w,
                     std::uint32_t y0, std::uint32_t h, std::uint32_t components, const std::vector<double>& decode,
                     std::uint32_t sourceBits, std::uint32_t sourceStride, const unsigned char* source,
                     std::uint32_t destinationBits, std::uint32_t destinationStride, unsigned char* destination,
                     std::uint64_t destinationCapacity);

// Copies the rectangle keeping every sample's integer value (a 1-bit 1 stays 1).
void SamplesIntExactlyToInt8(std::uint32_t width, std::uint32_t height, std::uint32_t x0, std::uint32_t w,
                             std::uint32_t y0, std::uint32_t h, std::uint32_t components, std::uint32_t sourceBits,
                             std::uint32_t sourceStride, const unsigned char* source, std::uint32_t destinationBits,
                             std::uint32_t destinationStride, unsigned char* destination,
                             std::uint64_t destinationCapacity);

// Expands the palette indices of the rectangle through `table`, which holds hival + 1
// entries of tableComponents samples at tableBits (8 or 16 bits, bytes as stored). Indices
// above hival take the entry of hival, so no index reads outside the table.
void SamplesIndexToInt(std::uint32_t sourceStride, std::uint32_t height, std::uint32_t width, std::uint32_t x0,
                       std::uint32_t w, std::uint32_t y0, std::uint32_t h, std::uint32_t indexBits,
                       const unsigned char* source, const unsigned char* table, std::uint32_t hival,
                       std::uint32_t tableBits, std::uint32_t tableComponents, std::uint32_t destinationStride,
                       unsigned char* destination, std::uint64_t destinationCapacity);

// The caller's table of converted samples for every sample combination; empty until the
// first call fills it, then reused for the following bands of the same image.
using SampleTable = std::shared_ptr<unsigned char[]>;

// Converts the rectangle of 1-, 3- or 4-component samples (2^(n x bits) at most 256
// combinations) through the table into 8-bit samples of `outputFormat`, pixel after pixel
// with no gap between rows. The table's transform comes from `transforms` when it holds one.
void ConvertSamplesByTable1(std::uint32_t width, std::uint32_t height, std::uint32_t x0, std::uint32_t w,
                            std::uint32_t y0, std::uint32_t h, const std::vector<double>& decode,
                            const std::vector<double>& ranges, std::uint32_t bitsPerComponent,
                            std::uint32_t sourceStride, const unsigned char* source, std::int32_t outputFormat,
                            unsigned char* output, std::uint64_t outputCapacity, Profile sourceProfile,
                            Profile targetProfile, const std::vector<double>& outputRanges, SampleTable& table,
                            TransformSource* transforms = nullptr);
void ConvertSamplesByTable3(std::uint32_t width, std::uint32_t height, std::uint32_t x0, std::uint32_t w,
                            std::uint32_t y0, std::uint32_t h, const std::vector<double>& decode,
                            const std::vector<double>& ranges, std::uint32_t bitsPerComponent,
                            std::uint32_t sourceStride, const unsigned char* source, std::int32_t outputFormat,
                            unsigned char* output, std::uint64_t outputCapacity, Profile sourceProfile,
                            Profile targetProfile, const std::vector<double>& outputRanges, SampleTable& table,
                            TransformSource* transforms = nullptr);
void ConvertSamplesByTable4(std::uint32_t width, std::uint32_t height, std::uint32_t x0, std::uint32_t w,
                            std::uint32_t y0, std::uint32_t h, const std::vector<double>& decode,
                            const std::vector<double>& ranges, std::uint32_t bitsPerComponent,
                            std::uint32_t sourceStride, const unsigned char* source, std::int32_t outputFormat,
                            unsigned char* output, std::uint64_t outputCapacity, Profile sourceProfile,
                            Profile targetProfile, const std::vector<double>& outputRanges, SampleTable& table,
                            TransformSource* transforms = nullptr);

}  // namespace Velmora::Mosk::DAL
