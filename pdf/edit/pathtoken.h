#pragma once
// The painting tokens that have colours: painted paths and text. A path token finds the
// stroke and fill colours in force at its operator by reading the content backwards
// (skipping complete q/Q blocks), and changes them so that only this token is affected:
// the colour operator in force is rewritten in place when no other painting operator
// depends on it; otherwise a new colour operator goes right before the token's run,
// wrapped in q/Q when the new colour would reach later operators.
//
// Colours cross this interface as components from 0 to 1 of an output format (20 gray, 30
// RGB, 40 CMYK) under a profile choice of the document's colour manager. A colour space
// that is set by name Pattern is ERR_PDF_UNSUPPORTED_FEATURE. Every check and conversion is
// done before the first change, so a failing edit changes nothing: a non-finite component
// is ERR_WRONG_PARAM, and a text token, which cannot be wrapped in q/Q, refuses an edit that
// would need the pair with ERR_OBJ_NOT_SUPPORTED_OPERATION (editors show that error; it is
// not a fault).
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/colour/colors.h"
#include "pdf/edit/contenttoken.h"

namespace Velmora::Mosk::DAL {

class PathToken : public Token {
 public:
  using SpacePtr = Colors::SpacePtr;

  // `kind` is kVector or kText; the concrete tokens check the operator.
  PathToken(std::shared_ptr<Core> core, std::shared_ptr<Content> content, Position position,
            std::int32_t kind);
  ~PathToken() override = default;

  // The stroke colour in force before the token in its own colour space: the positions of
  // the operators that set the space and the colour (the end of the list when none did),
  // the space (DeviceGray when none was set) and the components (the space's initial colour
  // when none was set).
  void GetStrokeColor(Position& spacePosition, Position& colorPosition, SpacePtr& space,
                      std::vector<double>& components);
  // The stroke colour converted to `format` under `choice`.
  void GetStrokeColor(std::int32_t format, std::int32_t choice, std::vector<double>& components);
  void GetFillColor(Position& spacePosition, Position& colorPosition, SpacePtr& space,
                    std::vector<double>& components);
  void GetFillColor(std::int32_t format, std::int32_t choice, std::vector<double>& components);
  // Makes the token stroke (fill) with the colour `components` of `format` under `choice`.
  void SetStrokeColor(std::int32_t format, std::int32_t choice, const std::vector<double>& components);
  void SetFillColor(std::int32_t format, std::int32_t choice, const std::vector<double>& components);

  // The base reset (identity transformation), then black stroke and fill in the library's
  // default RGB profile, each only where it is not black already.
  void ResetPropertiesToDefaults() override;

  // The operators and parameter bits of one side: stroke or fill.
  struct Side;

 protected:
  void GetColor(const Side& side, Position& spacePosition, Position& colorPosition, SpacePtr& space,
                std::vector<double>& components, const char* function);
  void GetConvertedColor(const Side& side, std::int32_t format, std::int32_t choice,
                         std::vector<double>& components, const char* function);
  void SetColor(const Side& side, std::int32_t format, std::int32_t choice,
                const std::vector<double>& components, const char* function);
};

using PathTokenPtr = std::shared_ptr<PathToken>;

}  // namespace Velmora::Mosk::DAL
