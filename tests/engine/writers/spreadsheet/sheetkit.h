#pragma once
// What the spreadsheet writer's tests share: token chains built by hand, as the layout analysis
// leaves them on a page (row and column indices set), a short text of a chain's cells, and the
// run of a cell-scoring script of tests/tools over a generated spreadsheet fixture, with the
// checks every workbook format shares.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/layout/token.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

// One token of a chain: its text, left and right edge (0: 6 points a character), baseline, row
// and column, and font size (its top lies that far above the baseline).
struct SheetTok {
  std::u16string text;
  float left = 72;
  float right = 0;
  float baseline = 100;
  std::int32_t row = 1;
  std::int32_t column = 1;
  double size = 10;
  std::int32_t block = 0;
};

// A linked list of selected text tokens, deleted with the object.
class SheetChain {
 public:
  explicit SheetChain(const std::vector<SheetTok>& defs) {
    Token* tail = nullptr;
    for (const SheetTok& def : defs) {
      WriterTokenDef w;
      w.text = def.text;
      w.left = def.left;
      w.right = def.right;
      w.baseline = def.baseline;
      w.top = def.baseline - static_cast<float>(def.size);
      w.line = def.row;
      w.block = def.block;
      w.size = def.size;
      Token* t = MakeFixtureToken(w);
      t->isSelected = true;
      t->columnIndex = def.column;
      t->charWidth = def.text.empty() ? 6.0f : (t->right - t->left) / static_cast<float>(def.text.size());
      t->previous = tail;
      if (tail) {
        tail->next = t;
      } else {
        first = t;
      }
      tail = t;
    }
  }
  ~SheetChain() {
    while (first) {
      Token* next = first->next;
      delete first;
      first = next;
    }
  }
  SheetChain(const SheetChain&) = delete;
  SheetChain& operator=(const SheetChain&) = delete;

  // "row.column:text" of every selected text token, joined by " | ".
  std::string Cells() const {
    std::string out;
    for (const Token* t = first; t; t = t->next) {
      if (!t->isSelected || t->isBlank) continue;
      if (!out.empty()) out += " | ";
      out += std::to_string(t->lineIndex) + "." + std::to_string(t->columnIndex) + ":" + U16ToU8(t->text);
    }
    return out;
  }
  Token* At(std::size_t index) const {
    Token* t = first;
    while (t && index-- > 0) t = t->next;
    return t;
  }

  Token* first = nullptr;
};

// The output of tests/tools/`script` run with tolkdoc over the fixture `name` of
// tests/data/layout (its ".json" truth and its ".pdf"), writing into `folder`; its exit status
// in `status`.
inline std::string RunSheetCellsScript(const char* script, const std::string& name,
                                       const std::filesystem::path& folder, int& status) {
  const std::filesystem::path data = std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "layout";
  return Velmora::Testing::RunCommand(
      "/usr/bin/python3 " +
          Velmora::Testing::ShellQuote(std::filesystem::path(QUARLIN_SOURCE_DIR) / "tests/tools" / script) +
          " " + Velmora::Testing::ShellQuote(QUARLIN_TOLKDOC) + " " +
          Velmora::Testing::ShellQuote(data / (name + ".json")) + " " +
          Velmora::Testing::ShellQuote(data / (name + ".pdf")) + " " + Velmora::Testing::ShellQuote(folder),
      &status);
}

// The generated spreadsheet fixtures the workbook scripts read back.
inline constexpr const char* kWorkbookFixtures[] = {"sheet-numeric-grid", "sheet-text-numbers", "sheet-dates",
                                                    "sheet-two-pages", "sheet-two-tables"};

// Runs a workbook-scoring `script` once over all the fixtures `names` (their ".json" truths and
// ".pdf"s in tests/data/layout, the files written into `folder`; one run, so one LibreOffice
// start for all of them) and checks, fixture by fixture, what every such script reports: its
// block of lines ("CASE <name>" first), no failed conversion, every cell right and no worse than
// pdftotext ("SCORE ours=1 poppler=…"), no number stored as text. Each fixture's block in `out`
// (empty when missing), for the checks of the script's own format; call it through
// ASSERT_NO_FATAL_FAILURE.
inline void CheckWorkbooksCells(const char* script, const std::vector<std::string>& names,
                                const std::filesystem::path& folder, std::vector<std::string>& out) {
  static const std::regex score(R"re(SCORE ours=(\S+) poppler=(\S+))re");
  const std::filesystem::path data = std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "layout";
  std::string command =
      "/usr/bin/python3 " +
      Velmora::Testing::ShellQuote(std::filesystem::path(QUARLIN_SOURCE_DIR) / "tests/tools" / script) + " " +
      Velmora::Testing::ShellQuote(QUARLIN_TOLKDOC);
  for (const std::string& name : names)
    command += " " + Velmora::Testing::ShellQuote(data / (name + ".json")) + " " +
               Velmora::Testing::ShellQuote(data / (name + ".pdf"));
  int status = 0;
  const std::string all = Velmora::Testing::RunCommand(command + " " + Velmora::Testing::ShellQuote(folder), &status);
  EXPECT_EQ(status, 0) << all;
  // The blocks in the fixtures' order, each from its CASE line to the next.
  out.assign(names.size(), std::string());
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string head = "CASE " + names[k] + "\n";
    const std::size_t at = all.find(head);
    if (at == std::string::npos) continue;
    const std::size_t next = all.find("CASE ", at + head.size());
    out[k] = all.substr(at, next == std::string::npos ? std::string::npos : next - at);
  }
  for (std::size_t k = 0; k < names.size(); ++k) {
    SCOPED_TRACE(names[k]);
    const std::string& block = out[k];
    EXPECT_FALSE(block.empty()) << all;
    EXPECT_EQ(block.find("FAILED"), std::string::npos) << block;
    std::smatch m;
    if (!std::regex_search(block, m, score)) {
      ADD_FAILURE() << "no SCORE line\n" << block;
      continue;
    }
    EXPECT_EQ(std::stod(m[1]), 1.0) << block;
    EXPECT_GE(std::stod(m[1]), std::stod(m[2])) << block;
    EXPECT_NE(block.find("NUMBERS astext=0"), std::string::npos) << block;
  }
}

}  // namespace Velmora::Tolk::Testing
