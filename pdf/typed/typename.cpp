/*
 * Builds type and function names and interns them in one process-wide set guarded by a mutex. Both
 * builders finish in InternName, so the pointers they return stay valid and equal names give equal
 * pointers.
 */
#include "pdf/typed/typename.h"

#include <mutex>
#include <set>

namespace Velmora::Mosk::Sarn {

namespace {

std::mutex& NamesLock() {
  static std::mutex lock;
  return lock;
}

// Never destroyed: names may be used by error records thrown during static destruction.
std::set<std::string, std::less<>>& Names() {
  static auto* names = new std::set<std::string, std::less<>>;
  return *names;
}

}  // namespace

const char* InternName(std::string_view name) {
  std::lock_guard<std::mutex> guard(NamesLock());
  auto& names = Names();
  auto it = names.find(name);
  // Set nodes do not move on insertion, so pointers handed out earlier stay valid.
  if (it == names.end()) it = names.emplace(name).first;
  return it->c_str();
}

const char* MakeTemplateName(std::string_view templateName, std::initializer_list<const char*> arguments) {
  std::string name(templateName);
  name += '<';
  std::string_view last;
  bool first = true;
  for (const char* argument : arguments) {
    if (!first) name += ',';
    first = false;
    name += argument;
    last = argument;
  }
  // For "M", the arguments "A" and "B<C>" give "M<A,B<C> >", while "A" and "B" give "M<A,B>".
  if (!last.empty() && last.back() == '>') name += ' ';
  name += '>';
  return InternName(name);
}

const char* MakeFunctionName(const char* prefix, std::string_view suffix) {
  std::string name(prefix);
  name += suffix;
  return InternName(name);
}

}  // namespace Velmora::Mosk::Sarn
