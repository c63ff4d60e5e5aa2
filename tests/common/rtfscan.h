#pragma once
// The scan every RTF the tests write goes through: places where a control word runs straight
// into the text after it. An RTF reader takes the letters after a control word's name as more
// of the name and the digits after it as its parameter, so "\i0" followed by "1234" loses the
// number. A control word must end in a space, a backslash, a brace, a line end or a tab; a toggle
// (bold, italic, underline…) may carry only 0 or 1, and a word without a parameter none, so
// digits read into one of those are found too. (Digits read into a word that takes a number,
// "\fs20" then "1", look like a larger number and cannot be told apart.) A backslash of the
// text left unescaped shows where it makes no control word or symbol ("\ ", "\$", "\5", a
// backslash at the end); before a letter it reads as a control word and cannot be told apart.
// Text that starts with a capital after a known word ("\pardMinistry") is found: RTF's own
// words go on in small letters.
#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Testing {

// One line per problem: its byte offset and the bytes around it.
inline std::vector<std::string> RtfControlWordsIntoText(std::string_view rtf) {
  static const std::set<std::string, std::less<>> toggles = {"b", "i", "ul", "strike", "caps", "scaps", "v",
                                                            "outl", "shad", "striked", "ulnone"};
  static const std::set<std::string, std::less<>> bare = {
      "par",    "pard",  "cell",  "row",    "intbl", "tab",   "line",       "sect",     "sectd",  "nosupersub",
      "super",  "sub",   "plain", "qj",     "qc",    "ql",    "qr",         "trowd",    "landscape", "page",
      "column", "lquote", "rquote", "ldblquote", "rdblquote", "bullet", "emdash", "endash", "nestcell", "nestrow"};
  std::vector<std::string> problems;
  auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  auto report = [&](std::size_t at, const char* what) {
    const std::size_t from = at > 24 ? at - 24 : 0;
    problems.push_back("byte " + std::to_string(at) + ": " + what + ": ..." +
                       std::string(rtf.substr(from, at + 24 - from)) + "...");
  };
  for (std::size_t k = 0; k < rtf.size(); ++k) {
    if (rtf[k] != '\\') continue;
    const std::size_t start = k;
    if (k + 1 >= rtf.size()) {
      report(start, "a backslash at the end");
      break;
    }
    if (!isLetter(rtf[k + 1])) {
      // A control symbol: "\'hh" takes two hexadecimal digits, the others one character. Any
      // other character after a backslash makes no symbol: a backslash of the text that was
      // left unescaped, which a reader drops or takes with what follows.
      const char symbol = rtf[k + 1];
      if (symbol == '\'') {
        auto isHex = [&](std::size_t at) {
          return at < rtf.size() && (isDigit(rtf[at]) || (rtf[at] >= 'a' && rtf[at] <= 'f') ||
                                     (rtf[at] >= 'A' && rtf[at] <= 'F'));
        };
        if (!isHex(k + 2) || !isHex(k + 3)) report(start, "a hexadecimal escape without two hexadecimal digits");
        k += 3;
        continue;
      }
      if (std::string_view("\\{}~-_*|:\r\n").find(symbol) == std::string_view::npos)
        report(start, "a backslash that starts no control word or symbol");
      k += 1;
      continue;
    }
    std::size_t at = k + 1;
    while (at < rtf.size() && isLetter(rtf[at])) ++at;
    const std::string_view name = rtf.substr(k + 1, at - k - 1);
    // Words of text that start with a capital read as more of the name ("\pard" then
    // "Ministry"): a known word followed by a capital is text joined to it. (A capital inside
    // a real word, "\clftsWidth", follows no known word.)
    const bool joined = std::any_of(bare.begin(), bare.end(), [&](const std::string& word) {
      return name.size() > word.size() && name.starts_with(word) && name[word.size()] >= 'A' &&
             name[word.size()] <= 'Z';
    }) || std::any_of(toggles.begin(), toggles.end(), [&](const std::string& word) {
      return name.size() > word.size() && name.starts_with(word) && name[word.size()] >= 'A' &&
             name[word.size()] <= 'Z';
    });
    if (joined) {
      report(start, "text right after a control word");
      k = at - 1;
      continue;
    }
    const std::size_t parameterStart = at;
    if (at < rtf.size() && rtf[at] == '-') ++at;
    while (at < rtf.size() && isDigit(rtf[at])) ++at;
    const std::string_view parameter = rtf.substr(parameterStart, at - parameterStart);
    k = at - 1;
    if (parameter == "-") {
      report(start, "a minus without digits");
      continue;
    }
    if (!parameter.empty() && bare.count(name)) report(start, "a parameter on a control word that takes none");
    if (toggles.count(name) && !parameter.empty() && parameter != "0" && parameter != "1")
      report(start, "a toggle with a parameter other than 0 or 1");
    if (at >= rtf.size()) continue;
    const char next = rtf[at];
    // "\uN" is followed by the character readers without Unicode show; the colour table's
    // entries end in ";"; a tab character ends the word and is a tab of the text itself.
    if (name == "u" || next == ' ' || next == '\\' || next == '{' || next == '}' || next == '\r' || next == '\n' ||
        next == '\t')
      continue;
    if (next == ';' && (name == "red" || name == "green" || name == "blue" || name == "colortbl")) continue;
    report(start, "text right after a control word");
  }
  return problems;
}

// The problems joined into one text, for a test's failure message; empty when there are none.
inline std::string RtfControlWordReport(std::string_view rtf) {
  std::string out;
  for (const std::string& line : RtfControlWordsIntoText(rtf)) out += line + "\n";
  return out;
}

}  // namespace Velmora::Testing
