/*
 * Maps a widget's appearance characteristics to members through a key table in which the rotation,
 * both colours and the caption position have their own read and write functions. A read function
 * converts and checks the value, stores it only if it passes, and otherwise returns false. Its
 * partner turns the member back into an object, or returns null when there is nothing valid to
 * write. These functions receive the member as an untyped pointer, so the table must pair each
 * codec with a member of exactly the type it casts to.
 */
#include "pdf/typed/dictionaryappearancecharacteristics.h"

#include "pdf/typed/customkey.h"

namespace Velmora::Mosk::Sarn {

using Characteristics = Dictionary_AppearanceCharacteristics;

std::int32_t Characteristics::QuarterTurns(std::int64_t degrees) noexcept {
  // No overflow for any 64-bit value: the remainder lies in -359 to 359.
  const std::int64_t angle = ((degrees % 360) + 360) % 360;
  // For -90 the angle is 270, giving 3; 450 reduces to 90, giving 1; 45 is no multiple of 90 and
  // gives 0.
  return angle % 90 == 0 ? static_cast<std::int32_t>(angle / 90) : 0;
}

namespace {

bool ReadRotation(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  std::int64_t degrees = 0;
  if (!GetInteger(document, degrees, false, value)) return false;
  *static_cast<std::int32_t*>(member) = Characteristics::QuarterTurns(degrees);
  return true;
}

COS::ObjectPtr WriteRotation(const void* member, const MemberInfo&) {
  const std::int32_t turns = *static_cast<const std::int32_t*>(member);
  // Zero turns gives null, so a rotation read as 360 or 45 produces no entry.
  return turns >= 1 && turns <= 3 ? MakeInteger(std::int64_t{turns} * 90) : nullptr;
}

// A gray, RGB or CMYK colour: 1, 3 or 4 numbers, each in 0 to 1; anything else leaves none.
bool ReadColour(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  List<double>& colour = *static_cast<List<double>*>(member);
  // Cleared before anything can fail, so a rejected value leaves no colour; components gather in a
  // local list, so a bad last one cannot leave half a colour.
  colour.clear();
  List<double> read;
  if (!GetArrayOfDoubleT1(document, read, false, value)) return false;
  if (read.size() != 1 && read.size() != 3 && read.size() != 4) return false;
  for (double component : read) {
    // The negated range test also rejects NaN, for which both comparisons are false.
    if (!(component >= 0 && component <= 1)) return false;
  }
  colour = std::move(read);
  return true;
}

COS::ObjectPtr WriteColour(const void* member, const MemberInfo&) {
  const List<double>& colour = *static_cast<const List<double>*>(member);
  return colour.empty() ? nullptr : MakeArrayOfDouble(colour);
}

bool ReadTextPosition(ObjectStore* document, void* member, const COS::ObjectPtr& value, const MemberInfo&) {
  std::int64_t position = 0;
  if (!GetInteger(document, position, false, value)) return false;
  if (position < 1 || position > 6) return false;
  *static_cast<std::int32_t*>(member) = static_cast<std::int32_t>(position);
  return true;
}

COS::ObjectPtr WriteTextPosition(const void* member, const MemberInfo&) {
  const std::int32_t position = *static_cast<const std::int32_t*>(member);
  return position >= 1 && position <= 6 ? MakeInteger(position) : nullptr;
}

constexpr MemberCodec kRotation{&ReadRotation, &WriteRotation};
constexpr MemberCodec kColour{&ReadColour, &WriteColour};
constexpr MemberCodec kTextPosition{&ReadTextPosition, &WriteTextPosition};

}  // namespace

SARN_DEFINE_TYPED(Dictionary_AppearanceCharacteristics,
                  CustomKey<&Self::R>("R", kRotation),
                  CustomKey<&Self::BC>("BC", kColour),
                  CustomKey<&Self::BG>("BG", kColour),
                  TolerantKey<&Self::CA>("CA"),
                  TolerantKey<&Self::RC>("RC"),
                  TolerantKey<&Self::AC>("AC"),
                  Key<&Self::I>("I"),
                  Key<&Self::RI>("RI"),
                  Key<&Self::IX>("IX"),
                  Key<&Self::IF>("IF"),
                  CustomKey<&Self::TP>("TP", kTextPosition))

}  // namespace Velmora::Mosk::Sarn
