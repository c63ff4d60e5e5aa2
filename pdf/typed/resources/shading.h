#pragma once
// A shading of any of the seven types: function-based (1), axial (2) and radial (3) are
// dictionaries; free-form (4), lattice-form (5), Coons (6) and tensor-product (7) meshes are
// streams whose data holds the mesh, kept by value. Only the keys of the shading's own type
// are read and written; the members of other types keep their defaults. Keys the class
// does not model are kept and written back after its own.
//
// The constructor checks strictly (ERR_PDF_SYNTAX): ShadingType and ColorSpace are
// required, the Function of types 1 to 3 and the Coords of types 2 and 3 too, and a mesh's
// bit widths, Decode and VerticesPerRow must hold allowed values. Whether the figures fit
// each other (Decode's length, the data's length) is the validator's business
// (ValidateShading in validators.h).
#include <array>
#include <cstdint>

#include "pdf/geometry/matrix.h"
#include "pdf/string.h"
#include "pdf/typed/array.h"
#include "pdf/typed/commonproperties.h"
#include "pdf/typed/list.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/unmodelledkeys.h"

namespace Velmora::Mosk::Sarn {

class ColorSpace;
class Function;

class Shading : public CommonProperties {
 public:
  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::Shading"; }

  static constexpr std::int32_t kFunctionBased = 1;
  static constexpr std::int32_t kAxial = 2;
  static constexpr std::int32_t kRadial = 3;
  static constexpr std::int32_t kFreeFormMesh = 4;
  static constexpr std::int32_t kLatticeFormMesh = 5;
  static constexpr std::int32_t kCoonsPatchMesh = 6;
  static constexpr std::int32_t kTensorPatchMesh = 7;

  // A dictionary (types 1 to 3) or a stream (types 4 to 7), else ERR_PDF_SYNTAX.
  Shading(ObjectStore* document, const COS::ObjectPtr& value);
  // A dictionary for types 1 to 3, else a stream holding MeshData.
  COS::ObjectPtr SaveSerialize() const override;
  // A dictionary or a stream.
  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);

  bool IsMesh() const noexcept { return ShadingType >= kFreeFormMesh; }

  std::int32_t ShadingType = kFunctionBased;
  SwapablePtr<Sarn::ColorSpace> ColorSpace;  // read with the checking loader
  List<double> Background;
  SwapablePtr<Rectangle> BBox;
  bool AntiAlias = false;
  // Type 1: four values or none; types 2 and 3: two values or none.
  List<double> Domain;
  Mosk::Matrix Matrix;  // type 1
  // A direct function sets Function, a direct array Functions, a reference both (unread).
  SwapablePtr<Sarn::Function> Function;
  SwapablePtr<Array<SwapablePtr<Sarn::Function>>> Functions;
  List<double> Coords;  // type 2: four values, type 3: six
  std::array<bool, 2> Extend{false, false};
  std::uint8_t BitsPerCoordinate = 1;
  std::uint8_t BitsPerComponent = 1;
  std::uint8_t BitsPerFlag = 0;  // types 4, 6 and 7
  List<double> Decode;
  std::uint32_t VerticesPerRow = 2;  // type 5
  Mosk::String MeshData;

  const UnmodelledKeys& GetUnmodelledKeys() const noexcept { return unmodelled_; }

 private:
  UnmodelledKeys unmodelled_;
};

}  // namespace Velmora::Mosk::Sarn
