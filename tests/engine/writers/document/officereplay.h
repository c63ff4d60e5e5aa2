#pragma once
// Writer cases replayed through Publisher and PowerPoint against golden transcripts. A
// transcript file (tests/data/document/office-transcripts) holds sections, each a line
// "== <case>" followed by the recording server's script of that case: every call the writer
// makes with the application's answer. A replay plays its section through the recording
// server, so that the first call differing from the transcript fails naming both, and a
// transcript left unplayed fails too.
//
// With QUARLIN_WRITE_TRANSCRIPTS set in the environment the files are written anew instead:
// the calls are then answered by `OfficeModel`, a small model of the two applications that
// hands out objects, keeps the tab stops of each story paragraph (or text frame), the text
// length of each PowerPoint text range and the left edge of each PowerPoint text box. A rewritten file is reviewed like code before it is committed.
//
// In the files, "{dir}" stands for the test's own folder, a word ending in "*" for every word
// that begins so (Publisher's measured character scales are written so), and a backslash
// escapes the control characters of the texts ("\r", "\t", "\n", "\v") and itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/testpaths.h"
#include "tests/engine/writers/document/officekit.h"

namespace Velmora::Tolk::Testing {

// Publisher and PowerPoint as far as the writers ask them: every object-valued member gives a
// new object, numbered from 1; values come from the model's state. The objects a test creates
// itself are named by kind: "create PublisherShapes", "create PublisherStory",
// "create PowerPointShapes".
class OfficeModel {
 public:
  std::string operator()(const std::string& call) {
    std::istringstream in(call);
    std::string verb;
    in >> verb;
    if (verb == "create") {
      std::string progId;
      in >> progId;
      static const std::map<std::string, std::string> kinds = {
          {"Publisher.Application", "pub.app"}, {"PowerPoint.Application", "ppt.app"},
          {"PublisherShapes", "pub.shapes"},    {"PublisherStory", "pub.range"},
          {"PowerPointShapes", "ppt.shapes"}};
      const auto kind = kinds.find(progId);
      return kind == kinds.end() ? "none" : New(kind->second);
    }
    if (verb == "active") return "none";
    if (verb == "name") {
      std::string object, member;
      in >> object >> member;
      static const std::map<std::string, int> ids = {
          {"Add", 2004},           {"Item", 0},           {"SlideHeight", 2003},    {"SlideWidth", 2004},
          {"SlideOrientation", 2005}, {"LineRuleBefore", 2010}, {"LineRuleWithin", 2011}, {"SpaceBefore", 2012},
          {"SpaceWithin", 2013}};
      const auto id = ids.find(member);
      return id == ids.end() ? "none" : "i4:" + std::to_string(id->second);
    }
    int number = 0, id = 0;
    std::string kind;
    in >> number >> id >> kind;
    std::vector<std::string> arguments;
    for (std::string word; in >> word;) arguments.push_back(word);
    // A text may hold blanks: everything after "bstr:" belongs to it.
    const std::size_t text = call.find(" bstr:");
    const std::string textValue = text == std::string::npos ? "" : call.substr(text + 6);
    Object& object = objects_[number];
    const std::string key = object.kind + " " + std::to_string(id) + " " + kind;
    const auto integer = [&](std::size_t i) {
      return i < arguments.size() && arguments[i].find(':') != std::string::npos
                 ? std::stoi(arguments[i].substr(arguments[i].find(':') + 1))
                 : 0;
    };
    // Publisher.
    if (key == "pub.app 2 get") return New("pub.window");
    if (key == "pub.app 37 method") return New("pub.doc");
    if (key == "pub.doc 17 get") return New("pub.pages");
    if (key == "pub.doc 18 get") return New("pub.setup");
    if (key == "pub.pages 0 get") return New("pub.page");
    if (key == "pub.page 3 get") return New("pub.shapes");
    if (key == "pub.shapes 20 method" || key == "pub.shapes 16 method") return New("pub.shape");
    if (key == "pub.shape 50 get") return New("pub.frame");
    if (key == "pub.shape 80 get") return New("pub.setting");
    if (key == "pub.frame 3 get") return New("pub.range");
    if (key == "pub.range 9 method" || key == "pub.range 24 method") return New("pub.range", object.paragraph);
    if (key == "pub.range 26 method")
      return New("pub.range", std::to_string(number) + ":" + std::to_string(integer(0)));
    if (key == "pub.range 17 get") return New("pub.format", object.paragraph);
    if (key == "pub.range 3 get") return New("pub.font");
    if (key == "pub.format 12 get") return New("pub.tabs", object.paragraph);
    if (key == "pub.font 21 get") return New("pub.colour");
    if (key == "pub.tabs 3 get") return "i4:" + std::to_string(stops_[object.paragraph].size());
    if (key == "pub.tabs 0 method") return Stop("pub.stop", object.paragraph, integer(0));
    if (key == "pub.stop 3 get") return "i4:" + std::to_string(object.position);
    if (key == "pub.tabs 5 method") AddStop(object.paragraph, integer(0));
    if (key == "pub.tabs 4 method") stops_[object.paragraph].clear();
    // PowerPoint.
    if (key == "ppt.app 2014 get") return "bstr:12.0";
    if (key == "ppt.app 2030 get") return "i4:0";
    if (key == "ppt.app 2001 get") return New("ppt.presentations");
    if (key == "ppt.presentations 2003 method") return New("ppt.presentation");
    if (key == "ppt.presentation 2011 get") return New("ppt.slides");
    if (key == "ppt.presentation 2012 get") return New("ppt.setup");
    if (key == "ppt.slides 2004 method" || key == "ppt.slides 0 method") return New("ppt.slide");
    if (key == "ppt.slide 2003 get") return New("ppt.shapes");
    if (key == "ppt.shapes 19 method" || key == "ppt.shapes 15 method") {
      const std::string shape = New("ppt.shape");
      objects_[next_ - 1].position = integer(1);
      return shape;
    }
    if (key == "ppt.shape 111 get") return "r4:" + std::to_string(object.position);
    if (key == "ppt.shape 121 get") return New("ppt.frame");
    if (key == "ppt.frame 2004 get") return New("ppt.range", std::to_string(next_));
    if (key == "ppt.frame 2005 get") return New("ppt.ruler", std::to_string(number));
    if (key == "ppt.ruler 2003 get") return New("ppt.tabs", object.paragraph);
    if (key == "ppt.ruler 2004 get") return New("ppt.levels");
    if (key == "ppt.levels 0 method") return New("ppt.level");
    if (key == "ppt.range 2023 get") return New("ppt.format");
    if (key == "ppt.tabs 11 get") return "i4:" + std::to_string(stops_[object.paragraph].size());
    if (key == "ppt.tabs 0 method") return Stop("ppt.stop", object.paragraph, integer(0));
    if (key == "ppt.stop 2004 get") return "r4:" + std::to_string(object.position);
    if (key == "ppt.tabs 2004 method") AddStop(object.paragraph, integer(1));
    // A PowerPoint text range and the ranges taken from it share one text.
    if (key == "ppt.range 2005 get") return "i4:" + std::to_string(lengths_[object.paragraph]);
    if (key == "ppt.range 2013 method") return New("ppt.range", object.paragraph);
    if (key == "ppt.range 2021 method") {
      lengths_[object.paragraph] += 1;
      return New("ppt.range", object.paragraph);
    }
    if (key == "ppt.range 0 put") lengths_[object.paragraph] += static_cast<int>(U8ToU16(textValue).size());
    if (key == "ppt.range 2022 get") return New("ppt.font");
    if (key == "ppt.font 2003 get") return New("ppt.colour");
    return "none";
  }

 private:
  struct Object {
    std::string kind;
    // The story paragraph, text or ruler the object belongs to.
    std::string paragraph;
    int position = 0;
  };
  std::string New(const std::string& kind, const std::string& paragraph = "") {
    objects_[next_] = {kind, paragraph, 0};
    return "object " + std::to_string(next_++);
  }
  std::string Stop(const std::string& kind, const std::string& paragraph, int index) {
    const std::vector<int>& stops = stops_[paragraph];
    const int position = index >= 1 && index <= static_cast<int>(stops.size()) ? stops[index - 1] : 0;
    objects_[next_] = {kind, paragraph, position};
    return "object " + std::to_string(next_++);
  }
  // The application keeps its stops in order of position.
  void AddStop(const std::string& paragraph, int position) {
    std::vector<int>& stops = stops_[paragraph];
    auto at = stops.begin();
    while (at != stops.end() && *at < position) ++at;
    stops.insert(at, position);
  }

  std::map<int, Object> objects_;
  std::map<std::string, std::vector<int>> stops_;
  std::map<std::string, int> lengths_;
  int next_ = 1;
};

// One transcript file: read when the object is made, written when it goes (writing mode only).
class OfficeTranscripts {
 public:
  OfficeTranscripts(const std::string& name, std::filesystem::path dir)
      : path_(std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "document" / "office-transcripts" / name),
        dir_(std::move(dir)),
        writing_(std::getenv("QUARLIN_WRITE_TRANSCRIPTS") != nullptr) {
    if (writing_) return;
    std::ifstream in(path_, std::ios::binary);
    std::string line, section;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      if (line.rfind("== ", 0) == 0) {
        section = line.substr(3);
        sections_[section];
        continue;
      }
      sections_[section].push_back(Unescape(line));
    }
  }
  ~OfficeTranscripts() {
    if (!writing_) return;
    std::ofstream out(path_, std::ios::binary);
    out << "# Golden transcripts of the writer cases replayed through Publisher and PowerPoint:\n"
           "# the calls of each case and what the application answered (tests/engine/writers/document/\n"
           "# officereplay.h). Written with QUARLIN_WRITE_TRANSCRIPTS set; reviewed before committing.\n";
    for (const auto& [section, lines] : written_) {
      out << "\n== " << section << "\n";
      for (const std::string& line : lines) out << Escape(line) << "\n";
    }
  }
  OfficeTranscripts(const OfficeTranscripts&) = delete;
  OfficeTranscripts& operator=(const OfficeTranscripts&) = delete;

  // Runs `convert` with the case's transcript as the application; the calls must be the
  // transcript's, all of them.
  void Replay(const std::string& section, const std::function<void()>& convert) {
    SCOPED_TRACE(path_.filename().string() + ": " + section);
    std::vector<std::string> script;
    if (!writing_) {
      const auto found = sections_.find(section);
      ASSERT_NE(found, sections_.end()) << "no transcript of the case";
      for (std::string line : found->second) {
        for (std::size_t at = line.find("{dir}"); at != std::string::npos; at = line.find("{dir}", at))
          line.replace(at, 5, dir_.string());
        script.push_back(line);
      }
    }
    ScriptedOffice office(script);
    OfficeModel model;
    if (writing_) office.server->answerPastScript = std::ref(model);
    convert();
    EXPECT_EQ(office.server->Remaining(), 0u) << "transcript not played to its end; the calls were:\n" << office.Log();
    if (writing_) {
      std::vector<std::string>& lines = written_.emplace_back(section, std::vector<std::string>{}).second;
      for (std::string line : office.server->transcript) {
        for (std::size_t at = line.find(dir_.string()); at != std::string::npos; at = line.find(dir_.string(), at))
          line.replace(at, dir_.string().size(), "{dir}");
        // Publisher's character scale (member 19 of a font) comes from measuring the text in the
        // installed fonts: the transcripts take any value there (the scale itself is tested with
        // the text writers).
        const std::size_t scale = line.find(" 19 put i4:");
        if (scale != std::string::npos) line = line.substr(0, scale + 11) + "*";
        lines.push_back(line);
      }
    }
  }

 private:
  static std::string Escape(const std::string& line) {
    std::string out;
    for (const char c : line) {
      switch (c) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default: out += c;
      }
    }
    return out;
  }
  static std::string Unescape(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '\\' || i + 1 == line.size()) {
        out += line[i];
        continue;
      }
      const char c = line[++i];
      out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'v' ? '\v' : c;
    }
    return out;
  }

  std::filesystem::path path_;
  std::filesystem::path dir_;
  bool writing_;
  std::map<std::string, std::vector<std::string>> sections_;
  // In the order the cases ran.
  std::vector<std::pair<std::string, std::vector<std::string>>> written_;
};

}  // namespace Velmora::Tolk::Testing
