/*
 * Path token on top of Token, which receives all of its construction state. The public colour
 * getters and setters throw ERR_NOT_IMPLEMENTED under their own names, so a caller holding a path
 * token must expect an Error from them, while resetting properties is left to Token.
 */
#include "pdf/content/pathtoken.h"

#include <utility>

#include "pdf/error.h"

namespace Velmora::Mosk::DAL {

struct PathToken::Side {
  bool stroke;
};

// Both shared pointers are taken by value and moved on, so the base gets the caller's references
// without another count change.
PathToken::PathToken(std::shared_ptr<Core> core, std::shared_ptr<Content> content, Position position,
                     std::int32_t kind)
    : Token(std::move(core), std::move(content), position, kind) {}

// Throws before touching any argument, so the caller's positions, colour space and vector stay as
// they were.
void PathToken::GetStrokeColor(Position&, Position&, SpacePtr&, std::vector<double>&) {
  throw Error(ERR_NOT_IMPLEMENTED, "Velmora::Mosk::DAL::PathToken::GetStrokeColor", __LINE__, 0, "");
}
void PathToken::GetStrokeColor(std::int32_t, std::int32_t, std::vector<double>&) {
  throw Error(ERR_NOT_IMPLEMENTED, "Velmora::Mosk::DAL::PathToken::GetStrokeColor", __LINE__, 0, "");
}
void PathToken::GetFillColor(Position&, Position&, SpacePtr&, std::vector<double>&) {
  throw Error(ERR_NOT_IMPLEMENTED, "Velmora::Mosk::DAL::PathToken::GetFillColor", __LINE__, 0, "");
}
void PathToken::GetFillColor(std::int32_t, std::int32_t, std::vector<double>&) {
  throw Error(ERR_NOT_IMPLEMENTED, "Velmora::Mosk::DAL::PathToken::GetFillColor", __LINE__, 0, "");
}
// The components are not looked at: an empty vector gets the same error as a full one.
void PathToken::SetStrokeColor(std::int32_t, std::int32_t, const std::vector<double>&) {
  throw Error(ERR_NOT_IMPLEMENTED, "Velmora::Mosk::DAL::PathToken::SetStrokeColor", __LINE__, 0, "");
}
void PathToken::SetFillColor(std::int32_t, std::int32_t, const std::vector<double>&) {
  throw Error(ERR_NOT_IMPLEMENTED, "Velmora::Mosk::DAL::PathToken::SetFillColor", __LINE__, 0, "");
}
// The Token qualifier is needed, as an unqualified call would recurse into this method.
void PathToken::ResetPropertiesToDefaults() { Token::ResetPropertiesToDefaults(); }

void PathToken::GetColor(const Side&, Position&, Position&, SpacePtr&, std::vector<double>&, const char*) {}
void PathToken::GetConvertedColor(const Side&, std::int32_t, std::int32_t, std::vector<double>&, const char*) {}
void PathToken::SetColor(const Side&, std::int32_t, std::int32_t, const std::vector<double>&, const char*) {}

}  // namespace Velmora::Mosk::DAL
