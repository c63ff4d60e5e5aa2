/*
 * Turns a shading dictionary or stream into typed members and back, with ShadingType choosing the
 * branch in both directions. The constructor reads the type first, then the entries common to all
 * shadings, then those of the chosen branch, and finally collects the keys outside the modelled
 * table. SaveSerialize follows the same order into a fresh object and appends the collected keys
 * last. Required entries are read strictly and throw, while a badly formed optional number list or
 * flag falls back to its default.
 */
#include "pdf/typed/resources/shading.h"

#include <string>

#include "pdf/error.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/readers.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/function.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

namespace {

constexpr const char* kShadingConstructor = "Velmora::Mosk::Sarn::Shading::Shading";

// The caller passes its own __LINE__, so the error points at the failed check and not at this
// helper. Being noreturn, it also lets callers use a pointer straight after a null check.
[[noreturn]] void RefuseShading(int line, const std::string& what) {
  throw Error(ERR_PDF_SYNTAX, kShadingConstructor, line, 0, what);
}

// Every key some shading type models: what is left is kept as unmodelled.
const KeyTable& ModelledKeys() {
  // One table serves every shading type, so a key that belongs to another type, such as Coords in
  // a mesh, is neither read nor collected, and a save drops it.
  static const MemberInfo keys[] = {
      {"ShadingType"}, {"ColorSpace"}, {"Background"}, {"BBox"},          {"AntiAlias"},
      {"Domain"},      {"Matrix"},     {"Function"},   {"Coords"},        {"Extend"},
      {"BitsPerCoordinate"}, {"BitsPerComponent"}, {"BitsPerFlag"}, {"Decode"}, {"VerticesPerRow"},
  };
  static const KeyTable table(Shading::GetTypeName(), keys, std::size(keys));
  return table;
}

// The bit widths a mesh allows.
bool OneOf(std::uint8_t value, std::initializer_list<std::uint8_t> allowed) {
  for (std::uint8_t a : allowed) {
    if (value == a) return true;
  }
  return false;
}

}  // namespace

Shading::Shading(ObjectStore* document, const COS::ObjectPtr& value) : CommonProperties(kSwapEarly, value) {
  if (!value->IsDictionary() && !value->IsStream()) RefuseShading(__LINE__, "neither a dictionary nor a stream");
  const COS::Dictionary& entries = value->GetDictionary();
  const COS::ObjectPtr type = entries.Get("ShadingType");
  if (!type) RefuseShading(__LINE__, "ShadingType missing");
  // Read at 64 bits so that the range check sees the whole number: 4294967298 is refused here,
  // whereas narrowing it to 32 bits first would give 2, an axial shading.
  std::int64_t typeRead = 0;
  GetInteger(document, typeRead, true, type);
  if (typeRead < kFunctionBased || typeRead > kTensorPatchMesh)
    RefuseShading(__LINE__, "ShadingType " + std::to_string(typeRead));
  ShadingType = static_cast<std::int32_t>(typeRead);
  const COS::ObjectPtr space = entries.Get("ColorSpace");
  if (!space) RefuseShading(__LINE__, "ColorSpace missing");
  ColorSpace = GetSwapablePtr<Sarn::ColorSpace>(document, space, true);
  if (const COS::ObjectPtr v = entries.Get("Background")) GetArrayOfDoubleT1(document, Background, false, v);
  if (const COS::ObjectPtr v = entries.Get("BBox")) BBox = GetSwapablePtr<Rectangle>(document, v);
  if (const COS::ObjectPtr v = entries.Get("AntiAlias")) GetBoolean(document, AntiAlias, false, v);

  // IsMesh looks at ShadingType, so this test has to come after the member is set. It guarantees
  // that the mesh branch below has stream data to take.
  if (IsMesh() != value->IsStream())
    RefuseShading(__LINE__, "ShadingType " + std::to_string(ShadingType) + (IsMesh() ? " needs a stream" : " needs a dictionary"));
  auto readFunction = [&](bool required) {
    const COS::ObjectPtr v = entries.Get("Function");
    if (!v) {
      if (required) RefuseShading(__LINE__, "Function missing");
      return;
    }
    // Both loaders are given the same value, and neither result is tested here: required covers
    // only the presence of the key.
    Function = GetSwapablePtr<Sarn::Function>(document, v);
    Functions = GetSwapablePtr<Array<SwapablePtr<Sarn::Function>>>(document, v);
  };
  auto readDomain = [&](std::size_t count) {
    if (const COS::ObjectPtr v = entries.Get("Domain")) {
      GetArrayOfDoubleT1(document, Domain, false, v);
      // A Domain of the wrong length is discarded, not refused: two numbers on a function-based
      // shading, which wants four, leave the list empty.
      if (Domain.size() != count) Domain.clear();
    }
  };
  if (ShadingType == kFunctionBased) {
    readDomain(4);
    if (const COS::ObjectPtr v = entries.Get("Matrix")) {
      double values[6];
      if (GetArrayOfDoubleT2(document, values, 6, false, v)) Matrix = Mosk::Matrix(values);
    }
    readFunction(true);
  } else if (ShadingType == kAxial || ShadingType == kRadial) {
    const COS::ObjectPtr coords = entries.Get("Coords");
    if (!coords) RefuseShading(__LINE__, "Coords missing");
    GetArrayOfDoubleT1(document, Coords, true, coords);
    const std::size_t want = ShadingType == kAxial ? 4 : 6;
    // Unlike Domain, Coords has no default to fall back on, so a wrong count is refused: six
    // numbers suit a radial shading but not an axial one.
    if (Coords.size() != want) RefuseShading(__LINE__, "Coords of " + std::to_string(Coords.size()) + " values");
    readDomain(2);
    readFunction(true);
    if (const COS::ObjectPtr v = entries.Get("Extend")) {
      // Reading into a local array leaves Extend at its default when the read fails.
      bool extend[2] = {false, false};
      if (GetArrayOfBoolean(document, extend, 2, false, v)) Extend = {extend[0], extend[1]};
    }
  } else {
    auto readWidth = [&](const char* key, std::uint8_t& member, std::initializer_list<std::uint8_t> allowed) {
      const COS::ObjectPtr v = entries.Get(key);
      if (!v) RefuseShading(__LINE__, std::string(key) + " missing");
      GetInteger(document, member, true, v);
      // The permitted widths differ by key: 24 passes for BitsPerCoordinate but is refused for
      // BitsPerComponent.
      if (!OneOf(member, allowed)) RefuseShading(__LINE__, std::string(key) + " " + std::to_string(member));
    };
    readWidth("BitsPerCoordinate", BitsPerCoordinate, {1, 2, 4, 8, 12, 16, 24, 32});
    readWidth("BitsPerComponent", BitsPerComponent, {1, 2, 4, 8, 12, 16});
    // Lattice-form meshes skip the flag width and take VerticesPerRow instead, so BitsPerFlag
    // stays 0 for them.
    if (ShadingType != kLatticeFormMesh) readWidth("BitsPerFlag", BitsPerFlag, {2, 4, 8});
    if (ShadingType == kLatticeFormMesh) {
      const COS::ObjectPtr v = entries.Get("VerticesPerRow");
      if (!v) RefuseShading(__LINE__, "VerticesPerRow missing");
      GetInteger(document, VerticesPerRow, true, v);
      if (VerticesPerRow < 2) RefuseShading(__LINE__, "VerticesPerRow " + std::to_string(VerticesPerRow));
    }
    const COS::ObjectPtr decode = entries.Get("Decode");
    if (!decode) RefuseShading(__LINE__, "Decode missing");
    GetArrayOfDoubleT1(document, Decode, true, decode);
    // Decode holds pairs, so 7 values are refused while 6 or 10 pass; whether the number of pairs
    // suits the mesh is not decided here.
    if (Decode.size() % 2 != 0) RefuseShading(__LINE__, "Decode of " + std::to_string(Decode.size()) + " values");
    readFunction(false);
    MeshData = value->GetStreamData();
  }
  unmodelled_.Collect(entries, ModelledKeys(), value->IsStream());
}

COS::ObjectPtr Shading::SaveSerialize() const {
  // A mesh starts as a stream with empty data, and its branch below fills in MeshData once the
  // entries are set.
  COS::ObjectPtr out = IsMesh() ? COS::Object::NewStream(Mosk::String()) : COS::Object::NewDictionary();
  COS::Dictionary& entries = out->GetDictionary();
  entries.Set("ShadingType", MakeInteger(ShadingType));
  SetEntry(ColorSpace, "ColorSpace", entries);
  if (COS::ObjectPtr v = MakeArrayOfDouble(Background)) entries.Set("Background", std::move(v));
  SetEntry(BBox, "BBox", entries);
  // Written even when false, so a shading read without AntiAlias gains the key on saving.
  entries.Set("AntiAlias", MakeBoolean(AntiAlias));
  auto writeFunction = [&] {
    // The two members share one key, so the order counts when both are set: Functions is laid down
    // last.
    SetEntry(Function, "Function", entries);
    SetEntry(Functions, "Function", entries);
  };
  if (ShadingType == kFunctionBased) {
    // The default square 0 1 0 1 is left out, as is a list of any other length; 0 2 0 1 is
    // written.
    if (Domain.size() == 4 && !(Domain[0] == 0 && Domain[1] == 1 && Domain[2] == 0 && Domain[3] == 1))
      entries.Set("Domain", MakeArrayOfDouble(Domain));
    if (!Matrix.IsIdentity()) {
      double values[6];
      Matrix.GetValues(values);
      entries.Set("Matrix", MakeArrayOfDouble(6, values));
    }
    writeFunction();
  } else if (ShadingType == kAxial || ShadingType == kRadial) {
    if (Coords.size() == (ShadingType == kAxial ? 4u : 6u)) entries.Set("Coords", MakeArrayOfDouble(Coords));
    if (Domain.size() == 2 && !(Domain[0] == 0 && Domain[1] == 1)) entries.Set("Domain", MakeArrayOfDouble(Domain));
    writeFunction();
    // Both flags false is the default, so the key appears only when at least one end extends, and
    // then carries both values.
    if (Extend[0] || Extend[1]) {
      const bool extend[2] = {Extend[0], Extend[1]};
      entries.Set("Extend", MakeArrayOfBoolean(extend));
    }
  } else {
    entries.Set("BitsPerCoordinate", MakeInteger(BitsPerCoordinate));
    entries.Set("BitsPerComponent", MakeInteger(BitsPerComponent));
    if (ShadingType != kLatticeFormMesh) entries.Set("BitsPerFlag", MakeInteger(BitsPerFlag));
    if (ShadingType == kLatticeFormMesh) entries.Set("VerticesPerRow", MakeInteger(VerticesPerRow));
    if (!Decode.empty()) entries.Set("Decode", MakeArrayOfDouble(Decode));
    writeFunction();
    out->SetStreamData(MeshData);
  }
  unmodelled_.AppendTo(entries);
  return out;
}

// Only the shape is tested, without looking at ShadingType, so the constructor may still refuse a
// value accepted here.
bool Shading::Accepts(ObjectStore*, const COS::ObjectPtr& value) {
  return value && (value->IsDictionary() || value->IsStream());
}

}  // namespace Velmora::Mosk::Sarn
