/*
 * Reads and writes the marked-content operators and the compatibility pair BX and EX. DP and BDC
 * have the same operands and share ReadTagged, WriteTagged and CopyProperties, so a change to one
 * of these helpers affects both. Their properties are either an inline dictionary or a name in the
 * resources, and a non-empty propertiesName is what tells the writer and the copy to use the name.
 * Property values are cloned on reading, copying and writing, so typed and untyped operators do
 * not share them.
 */
#include "pdf/content/operator_markedcontent.h"

#include "pdf/content/operatorsupport.h"

namespace Velmora::Mosk::Sarn::Content {

using namespace Support;

namespace {

// Fills the caller's fields directly and sets only one of properties and propertiesName, so both
// are expected to be empty on entry.
void ReadTagged(const UntypedOperator& op, std::int32_t version, bool strict, String& tag,
                PropertyMap& properties, String& propertiesName, const char* function) {
  CheckCount(op, 2, function);
  CheckVersion(strict, version, 2, function);
  tag = ReadName(*op.GetOperand(0), function);
  const COS::Object& value = *op.GetOperand(1);
  if (value.IsDictionary()) {
    for (const COS::DictionaryEntry& entry : value.GetDictionary()) {
      // If a key turns up twice, the later value replaces the earlier one. The clone lets the
      // typed operator outlive the untyped one.
      properties.insert_or_assign(entry.GetKey(), entry.GetValue()->Clone());
    }
  } else if (value.IsName()) {
    propertiesName = value.GetText();
  } else {
    throw Error(ERR_PDF_SYNTAX, function, __LINE__, static_cast<std::int64_t>(value.GetKind()));
  }
}

void WriteTagged(UntypedOperator& out, const String& tag, const PropertyMap& properties,
                 const String& propertiesName) {
  AddName(out, tag);
  // The name takes precedence over the map. With both empty, as after "/Span << >> BDC", an empty
  // dictionary is written, which keeps the operand count at two.
  if (!propertiesName.empty()) {
    AddName(out, propertiesName);
    return;
  }
  COS::ObjectPtr dictionary = COS::Object::NewDictionary();
  for (const auto& [key, value] : properties) dictionary->GetDictionary().Set(key, value->Clone());
  out.AddOperand(std::move(dictionary));
}

// Clones each value, so changing the copy leaves the original alone. When a name is set the map
// stays empty, as WriteTagged would ignore it anyway.
PropertyMap CopyProperties(const PropertyMap& properties, const String& propertiesName) {
  PropertyMap copy;
  if (propertiesName.empty()) {
    for (const auto& [key, value] : properties) copy.emplace(key, value->Clone());
  }
  return copy;
}

}  // namespace

// Marks a single point with just a tag; the form with properties is DP.
Operator_MP::Operator_MP(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_MP);
  CheckName(op, "MP", kFunction);
  CheckCount(op, 1, kFunction);
  tag = ReadName(*op.GetOperand(0), kFunction);
}

void Operator_MP::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "MP");
  AddName(out, tag);
}

// Opens a marked-content sequence that an EMC must close. The nesting is not checked here.
Operator_BMC::Operator_BMC(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_BMC);
  CheckName(op, "BMC", kFunction);
  CheckCount(op, 1, kFunction);
  tag = ReadName(*op.GetOperand(0), kFunction);
}

void Operator_BMC::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "BMC");
  AddName(out, tag);
}

Operator_DP::Operator_DP(const UntypedOperator& op, std::int32_t version, bool strict) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_DP);
  CheckName(op, "DP", kFunction);
  ReadTagged(op, version, strict, tag, properties, propertiesName, kFunction);
}

// Written by hand so that the properties go through CopyProperties. A field added to the class has
// to be added to this list too, or copies will lack it.
Operator_DP::Operator_DP(const Operator_DP& other)
    : Operator(other),
      tag(other.tag),
      properties(CopyProperties(other.properties, other.propertiesName)),
      propertiesName(other.propertiesName) {}

void Operator_DP::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "DP");
  WriteTagged(out, tag, properties, propertiesName);
}

Operator_BDC::Operator_BDC(const UntypedOperator& op, std::int32_t version, bool strict) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_BDC);
  CheckName(op, "BDC", kFunction);
  ReadTagged(op, version, strict, tag, properties, propertiesName, kFunction);
}

// Has to list each field for the same reason as the copy constructor of DP.
Operator_BDC::Operator_BDC(const Operator_BDC& other)
    : Operator(other),
      tag(other.tag),
      properties(CopyProperties(other.properties, other.propertiesName)),
      propertiesName(other.propertiesName) {}

void Operator_BDC::SaveSerialize(UntypedOperator& out) const {
  Begin(out, "BDC");
  WriteTagged(out, tag, properties, propertiesName);
}

// Closes the nearest open BMC or BDC. It carries no tag, so only its position tells which one it
// ends.
Operator_EMC::Operator_EMC(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_EMC);
  CheckName(op, "EMC", kFunction);
  CheckCount(op, 0, kFunction);
}

void Operator_EMC::SaveSerialize(UntypedOperator& out) const { Begin(out, "EMC"); }

// Opens a section in which PDF readers ignore operators they do not know; EX closes it.
Operator_BX::Operator_BX(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_BX);
  CheckName(op, "BX", kFunction);
  CheckCount(op, 0, kFunction);
}

void Operator_BX::SaveSerialize(UntypedOperator& out) const { Begin(out, "BX"); }

Operator_EX::Operator_EX(const UntypedOperator& op) : Operator(kId) {
  constexpr const char* kFunction = MOSK_CONTENT_CTOR(Operator_EX);
  CheckName(op, "EX", kFunction);
  CheckCount(op, 0, kFunction);
}

void Operator_EX::SaveSerialize(UntypedOperator& out) const { Begin(out, "EX"); }

}  // namespace Velmora::Mosk::Sarn::Content
