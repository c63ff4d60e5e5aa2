#pragma once
// Names of typed classes and of template instances as error records spell them, for
// example "Velmora::Mosk::Sarn::Array<class Velmora::Mosk::Sarn::Memory::SwapablePtr<class
// Velmora::Mosk::Sarn::Dictionary_Thread> >::Fill". Error records keep function names as
// plain pointers, so names built at run time are kept for the life of the process.
#include <initializer_list>
#include <string>
#include <string_view>

namespace Velmora::Mosk::Sarn {

// A copy of `name` that lives as long as the process; equal names share one copy.
const char* InternName(std::string_view name);

// "`templateName`<`arguments` joined by ','>", with " >" when the last argument itself
// ends with '>'.
const char* MakeTemplateName(std::string_view templateName, std::initializer_list<const char*> arguments);

// `prefix` followed by `suffix`, kept.
const char* MakeFunctionName(const char* prefix, std::string_view suffix);

// "class " and the qualified name of the typed class or template instance T.
template <class T>
const char* ClassNameOf() {
  static const char* const name = InternName(std::string("class ") + T::GetTypeName());
  return name;
}

}  // namespace Velmora::Mosk::Sarn
