// Right-to-left lines through the writers, read back by the readers of each format: a PDF page
// shows its lines left to right and the writers put them back in reading order; a text file's
// lines are in reading order already and stay so.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Tolk::Testing {
namespace {

using Velmora::Testing::ShellQuote;

// The rows tests/tools/readingtext.py reads in each file, by file.
std::map<std::string, std::vector<std::string>> ReadRows(const std::vector<std::filesystem::path>& files) {
  std::string command =
      "/usr/bin/python3 " + ShellQuote(std::filesystem::path(QUARLIN_SOURCE_DIR) / "tests/tools/readingtext.py");
  for (const std::filesystem::path& file : files) command += " " + ShellQuote(file);
  int status = 0;
  std::istringstream out(Velmora::Testing::RunCommand(command, &status));
  EXPECT_EQ(status, 0);
  std::map<std::string, std::vector<std::string>> rows;
  std::string line, file;
  while (std::getline(out, line)) {
    if (line.rfind("FILE ", 0) == 0) file = std::filesystem::path(line.substr(5)).filename().string();
    if (line.rfind("ROW ", 0) == 0) rows[file].push_back(line.substr(4));
  }
  return rows;
}

// Runs tolkdoc's conversions of `input` side by side, each request into its output; the output
// of those that failed, empty when all were made.
std::string ConvertAll(const std::vector<std::pair<std::string, std::filesystem::path>>& conversions,
                       const std::filesystem::path& input) {
  std::string command;
  for (const auto& [request, output] : conversions) {
    command += "(" + std::string(ShellQuote(QUARLIN_TOLKDOC)) + " --to " + request + " " + ShellQuote(output) + " " +
               ShellQuote(input) + " || echo FAILED " + request + ") & ";
  }
  const std::string out = Velmora::Testing::RunCommand(command + "wait");
  std::string failed;
  std::size_t made = 0;
  for (std::size_t at = out.find("CONVERTED"); at != std::string::npos; at = out.find("CONVERTED", at + 1)) ++made;
  for (const auto& [request, output] : conversions)
    if (!std::filesystem::exists(output)) failed += "no " + output.filename().string() + "\n";
  return made == conversions.size() && failed.empty() ? std::string() : failed + out;
}

bool RowsHold(const std::vector<std::string>& rows, const std::string& text) {
  return std::any_of(rows.begin(), rows.end(),
                     [&](const std::string& row) { return row.find(text) != std::string::npos; });
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string all;
  for (const std::string& row : rows) all += row + "\n";
  return all;
}

bool HaveTools() {
  return !std::string(QUARLIN_TOLKDOC).empty() &&
         Velmora::Testing::PythonImports("import pikepdf, fontTools, openpyxl");
}

// An Arabic table as a word processor prints it, the sentence at the right and a number or a
// word at the left: lines that mix Arabic words with a number or a Latin word, a word whose
// final letter carries a tanween drawn raised above it, a pure Arabic and a pure Latin cell.
// Every cell reads as typed, in the workbook's (and the CSV file's) row of its line with nothing
// else there, and every line of the word-processor files likewise.
TEST(BidiLinesFilesTest, ArabicTableCellsReadAsTyped) {
  if (!HaveTools()) GTEST_SKIP() << "tolkdoc, pikepdf, fontTools or openpyxl missing";
  Velmora::Testing::ScratchFolder folder;
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"الجملة", "العدد"},
      {"عندي 47 قطط", "12"},
      {"اسمي Jeremy في الانجليزية", "Jeremy"},
      {"مرحباً بالعالم", "30"},
      {"مرحبا بالعالم", "Latin words"},
  };
  std::string spec = R"({"lines": [)";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    spec += (i ? "," : "") + std::string(R"({"y": )") + std::to_string(700 - 40 * i) +
            R"(, "size": 14, "cells": [{"x": 72, "text": ")" + lines[i].second + R"("}, {"x": 300, "text": ")" +
            lines[i].first + R"("}]})";
  }
  spec += "]}";
  const std::filesystem::path pdf = folder / "arabic-table.pdf";
  int status = 0;
  const std::string made = Velmora::Testing::RunCommand(
      "/usr/bin/python3 " + ShellQuote(std::filesystem::path(QUARLIN_SOURCE_DIR) / "tests/tools/scriptpage.py") +
          " " + ShellQuote(pdf) + " " + ShellQuote(spec),
      &status);
  ASSERT_EQ(status, 0) << made;
  // pdftotext reads the fixture's lines in the order they were typed (once the directional
  // embeddings it adds, U+202A to U+202E, are left out; it puts the blanks beside a number
  // inside the embedding, so blanks are not compared).
  if (Velmora::Testing::HaveTool("pdftotext")) {
    const std::string raw = Velmora::Testing::RunCommand("pdftotext " + ShellQuote(pdf) + " -");
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw.compare(i, 2, "\xE2\x80") == 0 && i + 2 < raw.size() && raw[i + 2] >= '\xAA' && raw[i + 2] <= '\xAE') {
        i += 2;
        continue;
      }
      if (raw[i] != ' ') text += raw[i];
    }
    for (const auto& [sentence, other] : lines) {
      std::string packed = sentence;
      std::erase(packed, ' ');
      EXPECT_NE(text.find(packed), std::string::npos) << sentence;
    }
  }

  const std::vector<std::pair<std::string, std::filesystem::path>> outputs = {
      {"MSExcel2007", folder / "table.xlsx"},
      {"CSV", folder / "table.csv"},
      {"RTF --layout 0", folder / "table.rtf"},
      {"RTF --layout 1", folder / "table.flowing.rtf"},
      {"MSWord2007 --layout 0", folder / "table.docx"},
      {"OOoWriter", folder / "table.odt"}};
  ASSERT_EQ(ConvertAll(outputs, pdf), "");
  std::vector<std::filesystem::path> files;
  for (const auto& [request, file] : outputs) files.push_back(file);
  std::map<std::string, std::vector<std::string>> rows = ReadRows(files);

  // The workbook and the CSV file: one row a line, its two cells and nothing else.
  for (const char* name : {"table.xlsx", "table.csv"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string>& sheet = rows[name];
    ASSERT_EQ(sheet.size(), lines.size()) << Joined(sheet);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& row = sheet[i];
      const bool either =
          row == lines[i].first + " | " + lines[i].second || row == lines[i].second + " | " + lines[i].first;
      EXPECT_TRUE(either) << row << "\nwanted " << lines[i].first << " and " << lines[i].second;
    }
  }
  for (const char* name : {"table.rtf", "table.flowing.rtf", "table.docx", "table.odt"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string>& read = rows[name];
    for (const auto& [sentence, other] : lines) {
      EXPECT_TRUE(RowsHold(read, sentence)) << sentence << " in\n" << Joined(read);
      EXPECT_TRUE(RowsHold(read, other)) << other << " in\n" << Joined(read);
    }
  }
}

// A plain-text file's lines, right-to-left ones included, are written as the file holds them.
TEST(BidiLinesFilesTest, TextFileLinesStayAsTyped) {
  if (std::string(QUARLIN_TOLKDOC).empty()) GTEST_SKIP() << "tolkdoc missing";
  Velmora::Testing::ScratchFolder folder;
  const std::vector<std::string> lines = {"مرحبا بالعالم", "عندي 47 قطط", "اسمي Jeremy في الانجليزية",
                                          "Latin line 12"};
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  const std::filesystem::path txt = folder / "lines.txt";
  Velmora::Testing::WriteFile(txt, text);
  const std::vector<std::pair<std::string, std::filesystem::path>> outputs = {
      {"MSWord2007 --layout 0", folder / "lines.docx"},
      {"OOoWriter", folder / "lines.odt"},
      {"RTF --layout 0", folder / "lines.rtf"},
      {"RTF --layout 1", folder / "lines.flowing.rtf"}};
  ASSERT_EQ(ConvertAll(outputs, txt), "");
  std::vector<std::filesystem::path> files;
  for (const auto& [request, file] : outputs) files.push_back(file);
  std::map<std::string, std::vector<std::string>> rows = ReadRows(files);
  for (const auto& [request, file] : outputs) {
    const std::vector<std::string>& read = rows[file.filename().string()];
    SCOPED_TRACE(request);
    for (const std::string& line : lines) EXPECT_TRUE(RowsHold(read, line)) << line << " in\n" << Joined(read);
  }
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
