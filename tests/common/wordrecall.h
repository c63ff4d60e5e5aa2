// How much of a source's text a converted file kept: its words, lower-cased, compared with
// repeats.
#pragma once

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace Velmora::Testing {

// The runs of letters and digits of `text`, lower-cased.
inline std::vector<std::string> RecallWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// The share of the source's words that the output holds, counted with repeats; 0 for a source
// without words.
inline double WordRecall(const std::string& source, const std::string& output) {
  std::multiset<std::string> held;
  for (const std::string& w : RecallWords(output)) held.insert(w);
  const std::vector<std::string> wanted = RecallWords(source);
  std::size_t found = 0;
  for (const std::string& w : wanted) {
    const auto it = held.find(w);
    if (it == held.end()) continue;
    held.erase(it);
    ++found;
  }
  return wanted.empty() ? 0.0 : static_cast<double>(found) / static_cast<double>(wanted.size());
}

}  // namespace Velmora::Testing
