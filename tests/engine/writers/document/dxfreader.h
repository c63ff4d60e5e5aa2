#pragma once
// A small reader of DXF text for the writer tests: the code and value line pairs of a text, its
// entities, and the values of one group code. Lines may end in LF or CR LF; codes carry leading
// blanks, values are kept whole.
#include <cstddef>
#include <string>
#include <vector>

namespace Velmora::Tolk::Testing {

// One DXF group: its code and value, in file order.
struct DxfGroup {
  int code = 0;
  std::string value;
};

// The groups of `text`; false (with the groups read so far) when a code line is not a number
// or a value line is missing.
inline bool ReadDxfGroups(const std::string& text, std::vector<DxfGroup>& groups) {
  groups.clear();
  const auto line = [&text](std::size_t& at, std::string& out) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;
    out = text.substr(at, end - at);
    if (!out.empty() && out.back() == '\r') out.pop_back();
    at = end + 1;
    return true;
  };
  std::size_t at = 0;
  std::string code, value;
  while (at < text.size()) {
    if (!line(at, code) || !line(at, value)) return false;
    const std::size_t digits = code.find_first_not_of(' ');
    if (digits == std::string::npos || code.find_first_not_of("-0123456789", digits) != std::string::npos)
      return false;
    groups.push_back({std::stoi(code.substr(digits)), value});
  }
  return true;
}

inline std::vector<DxfGroup> ReadDxf(const std::string& text) {
  std::vector<DxfGroup> groups;
  ReadDxfGroups(text, groups);
  return groups;
}

// The entities of a DXF text, each its groups from its 0 group on.
inline std::vector<std::vector<DxfGroup>> DxfEntities(const std::string& text) {
  std::vector<std::vector<DxfGroup>> entities;
  for (const DxfGroup& g : ReadDxf(text)) {
    if (g.code == 0) entities.emplace_back();
    if (!entities.empty()) entities.back().push_back(g);
  }
  return entities;
}

inline std::vector<std::string> DxfValues(const std::vector<DxfGroup>& entity, int code) {
  std::vector<std::string> values;
  for (const DxfGroup& g : entity)
    if (g.code == code) values.push_back(g.value);
  return values;
}

}  // namespace Velmora::Tolk::Testing
