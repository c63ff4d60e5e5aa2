// Actions in files, with qpdf as the oracle: a hand-written file with one action of each of
// the eighteen kinds (reached from link annotations, their additional actions, the open
// action and Next chains) reads as qpdf reads it, writes back unchanged, and survives an
// incremental save; every action reachable in the shared corpus builds or fails alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/io/file.h"
#include "pdf/limits.h"
#include "pdf/typed/dictionaryaction.h"
#include "pdf/typed/document.h"
#include "pdf/typed/startup.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/cos/filters/minijson.h"
#include "tests/pdf/io/scratchfolder.h"
#include "tests/pdf/typed/roundtripkit.h"
#include "tests/pdf/typed/storefiles.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::OpenStore;
using Testing::PasswordOption;

namespace fs = std::filesystem;
using COS::Filter::Testing::Json;
using COS::Filter::Testing::JsonReader;
using COS::Filter::Testing::Canonical;
using Testing::Show;
using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

// Turns each byte into two lower-case digits, high half first, so 0xE9 becomes "e9". The loop
// variable is unsigned because a signed char above 0x7f would index the table with a negative
// number.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// ---- One walk over two representations ----
//
// The actions a file reaches: the catalog's OpenAction (when it is a dictionary) and AA,
// the outline items' A, each page's AA, and the A and AA of each annotation, then the Next
// chain of each action found. Each is named by its object number, or, when direct, by the
// path from the nearest indirect holder. Objects are visited once and direct nesting is
// bounded, so damaged files with loops end.
//
// Node is the value type (an untyped object or qpdf's JSON); the adapter resolves
// references and reads entries.
template <class Adapter>
class ActionWalk {
 public:
  using Node = typename Adapter::Node;
  // `where` is the key by which the two walks are matched, so both representations must yield the
  // same names for the same action.
  struct Found {
    std::string where;
    const Node* held;  // as the holder holds it: a reference or a direct dictionary
  };

  // Keeps a reference to the adapter, and the pointers in the results lead into storage the
  // adapter owns or refers to. The adapter must therefore outlive both the walk and its results.
  explicit ActionWalk(Adapter& adapter) : a_(adapter) {}

  // Meant for one call per walker: visits_, seen_ and found_ are not reset. Returns a copy of the
  // list, so the result stays usable after a temporary walker is gone.
  std::vector<Found> Run() {
    const Node* catalog = a_.Root();
    if (catalog == nullptr || !a_.IsDictionary(catalog)) return found_;
    // OpenAction may also be a destination array, hence the check on the resolved value. The
    // unresolved one is passed on, since Action needs the reference to name it by object number.
    if (const Node* open = a_.Get(catalog, "OpenAction")) {
      const Node* resolved = a_.Resolve(open);
      if (resolved != nullptr && a_.IsDictionary(resolved)) Action("catalog/OpenAction", open, 0);
    }
    Triggers("catalog", a_.Get(catalog, "AA"));
    if (const Node* outlines = a_.Resolve(a_.Get(catalog, "Outlines"));
        outlines != nullptr && a_.IsDictionary(outlines))
      Outline(a_.Get(outlines, "First"), 0);
    Pages("catalog/Pages", a_.Get(catalog, "Pages"), 0);
    return found_;
  }

 private:
  // A budget for the whole walk, counting direct values and repeated references too; once it is
  // spent, each further visit is refused.
  static constexpr int kMaxVisits = 200000;

  // Only references can be recognised again, by object number alone; a direct value passes as long
  // as the budget lasts. Actions, pages, outline items and annotations share the one set, so an
  // object reached by two paths is reported under the first.
  bool FirstVisit(const Node* value) {
    if (++visits_ > kMaxVisits) return false;
    if (!a_.IsReference(value)) return true;
    return seen_.insert(a_.Number(value)).second;
  }
  // A reference starts the path afresh. An action held directly in the A of annotation object 7 is
  // "obj 7/A", and its direct Next is "obj 7/A/Next"; if that Next is object 9, it is just "obj
  // 9".
  std::string NameOf(const std::string& where, const Node* value) {
    return a_.IsReference(value) ? "obj " + std::to_string(a_.Number(value)) : where;
  }

  // Records the action before following its Next, so parents precede successors. `depth` counts
  // the links of the chain. FirstVisit comes last in the test because it marks the object as seen,
  // which a value refused for its depth must not be.
  void Action(const std::string& where, const Node* value, int depth) {
    if (value == nullptr || depth > Limits::kMaxNestingDepth || !FirstVisit(value)) return;
    const Node* action = a_.Resolve(value);
    if (action == nullptr || !a_.IsDictionary(action)) return;
    const std::string name = NameOf(where, value);
    found_.push_back({name, value});
    // Next is one action or an array of them. Array items are named after the action, as in "obj
    // 9/Next[1]", even when the array is itself an indirect object. A missing Next goes through
    // the else branch and ends at Action's null check.
    const Node* next = a_.Get(action, "Next");
    const Node* nextValue = a_.Resolve(next);
    if (nextValue != nullptr && a_.IsArray(nextValue)) {
      for (std::size_t i = 0; i < a_.Count(nextValue); ++i)
        Action(name + "/Next[" + std::to_string(i) + "]", a_.At(nextValue, i), depth + 1);
    } else {
      Action(name + "/Next", next, depth + 1);
    }
  }

  // The AA dictionary is not marked as visited. If two holders share one, its indirect actions are
  // still reported once, while its direct ones appear under each holder's name.
  void Triggers(const std::string& where, const Node* value) {
    const Node* triggers = a_.Resolve(value);
    if (triggers == nullptr || !a_.IsDictionary(triggers)) return;
    for (const std::string& key : a_.Keys(triggers)) Action(where + "/AA/" + key, a_.Get(triggers, key), 0);
  }

  // Callers have already passed `value` through FirstVisit. Asking again here would refuse each
  // indirect holder and lose its actions.
  void Holder(const std::string& where, const Node* value) {
    const Node* holder = a_.Resolve(value);
    if (holder == nullptr || !a_.IsDictionary(holder)) return;
    const std::string name = NameOf(where, value);
    Action(name + "/A", a_.Get(holder, "A"), 0);
    Triggers(name, a_.Get(holder, "AA"));
  }

  // Siblings in a loop, children by recursion (bounded in depth).
  void Outline(const Node* item, int depth) {
    if (depth > Limits::kMaxNestingDepth) return;
    // FirstVisit also ends a sibling chain that loops back to an item already seen.
    while (item != nullptr && FirstVisit(item)) {
      const Node* dictionary = a_.Resolve(item);
      if (dictionary == nullptr || !a_.IsDictionary(dictionary)) return;
      Holder("outline", item);
      // Children are walked before the next sibling, each level one deeper; siblings keep the same
      // depth, so a long flat outline is not cut off by the nesting limit.
      Outline(a_.Get(dictionary, "First"), depth + 1);
      item = a_.Get(dictionary, "Next");
    }
  }

  void Pages(const std::string& where, const Node* value, int depth) {
    if (value == nullptr || depth > Limits::kMaxNestingDepth || !FirstVisit(value)) return;
    const Node* node = a_.Resolve(value);
    if (node == nullptr || !a_.IsDictionary(node)) return;
    const std::string name = NameOf(where, value);
    // The Kids array alone decides what is an inner node; /Type is not consulted. Inner nodes
    // return here, so AA and Annots are read only from nodes without a Kids array.
    if (const Node* kids = a_.Resolve(a_.Get(node, "Kids")); kids != nullptr && a_.IsArray(kids)) {
      for (std::size_t i = 0; i < a_.Count(kids); ++i)
        Pages(name + "/Kids[" + std::to_string(i) + "]", a_.At(kids, i), depth + 1);
      return;
    }
    Triggers(name, a_.Get(node, "AA"));
    const Node* annots = a_.Resolve(a_.Get(node, "Annots"));
    if (annots == nullptr || !a_.IsArray(annots)) return;
    for (std::size_t i = 0; i < a_.Count(annots); ++i) {
      const Node* annotation = a_.At(annots, i);
      // An annotation listed again, on this page or another, is skipped without ending the loop
      // over the rest.
      if (!FirstVisit(annotation)) continue;
      Holder(name + "/Annots[" + std::to_string(i) + "]", annotation);
    }
  }

  Adapter& a_;
  std::vector<Found> found_;
  std::set<std::int64_t> seen_;
  int visits_ = 0;
};

// Untyped objects read through the store.
class CosAdapter {
 public:
  using Node = COS::Object;
  // The nodes handed out are raw pointers into objects owned by the document or by kept_, so they
  // are valid only while this adapter and the document live.
  explicit CosAdapter(Document& doc) : doc_(doc) {}

  // Uses only the object and generation number of the typed catalog pointer, then fetches the same
  // object untyped, so that the walk does not depend on the typed catalog.
  const Node* Root() {
    const Memory::SwapablePtrBase& catalog = doc_.GetCatalogPtr();
    if (catalog.IsNull()) return nullptr;
    return Keep(Fetch(COS::Object::NewReference(catalog.GetObjNum(), catalog.GetGenNum())));
  }
  // Direct values, and null for a missing entry, pass straight through; the walk relies on this
  // when it resolves the result of Get. A new reference is made because Fetch needs an owning
  // pointer and the node is a raw one.
  const Node* Resolve(const Node* value) {
    if (value == nullptr || !value->IsReference()) return value;
    return Keep(Fetch(COS::Object::NewReference(value->GetObjectNumber(), value->GetGeneration())));
  }
  bool IsReference(const Node* value) const { return value->IsReference(); }
  bool IsDictionary(const Node* value) const { return value->IsDictionary(); }
  bool IsArray(const Node* value) const { return value->IsArray(); }
  std::int64_t Number(const Node* value) const { return value->GetObjectNumber(); }
  const Node* Get(const Node* dictionary, const std::string& key) const {
    return dictionary->IsDictionary() ? dictionary->GetDictionary().Get(key).get() : nullptr;
  }
  std::size_t Count(const Node* array) const { return array->GetArray().GetCount(); }
  const Node* At(const Node* array, std::size_t i) const {
    return array->GetArray().Get(static_cast<std::uint32_t>(i)).get();
  }
  std::vector<std::string> Keys(const Node* dictionary) const {
    std::vector<std::string> keys;
    for (const COS::Dictionary::Entry& entry : dictionary->GetDictionary())
      keys.push_back(ToStdString(entry.GetKey()));
    return keys;
  }

 private:
  // An empty result from GetCOSObject means success. A failed load becomes a missing value, so a
  // damaged object ends its own branch and not the whole walk.
  COS::ObjectPtr Fetch(const COS::ObjectPtr& reference) {
    COS::ObjectPtr value;
    if (!doc_.GetCOSObject(reference, value).IsEmpty()) return nullptr;
    return value;
  }
  // Owns the fetched object for as long as the adapter lives. When the vector grows, the owning
  // pointers move but the objects do not, so nodes given out earlier stay valid.
  const Node* Keep(COS::ObjectPtr value) {
    if (!value) return nullptr;
    kept_.push_back(value);
    return kept_.back().get();
  }

  Document& doc_;
  std::vector<COS::ObjectPtr> kept_;
};

// qpdf's JSON (version 2) of the whole file.
class JsonAdapter {
 public:
  using Node = Json;
  // Copies nothing: nodes point into `file`, which must outlive the adapter. Version 2 output
  // holds a pair under "qpdf", a header and then the objects. With any other shape objects_ stays
  // null, Root returns null and the walk finds nothing.
  explicit JsonAdapter(const Json& file) {
    const Json* qpdf = file.Find("qpdf");
    objects_ = qpdf && qpdf->items.size() == 2 ? &qpdf->items[1] : nullptr;
  }

  const Node* Root() const {
    const Json* trailer = objects_ ? objects_->Find("trailer") : nullptr;
    const Json* value = trailer ? trailer->Find("value") : nullptr;
    return Resolve(value ? value->Find("/Root") : nullptr);
  }
  // The text "12 0 R" is looked up as "obj:12 0 R". Plain objects sit under "value"; for a stream
  // its dictionary is returned. objects_ is used without a check because a non-null node can only
  // have come from it.
  const Node* Resolve(const Node* value) const {
    if (value == nullptr || !IsReference(value)) return value;
    const Json* object = objects_->Find("obj:" + value->text);
    if (object == nullptr) return nullptr;
    if (const Json* plain = object->Find("value")) return plain;
    const Json* stream = object->Find("stream");
    return stream ? stream->Find("dict") : nullptr;
  }
  // qpdf writes references as strings such as "12 0 R". Names start with "/" and strings with "u:"
  // or "b:", so a leading digit tells them apart. The shortest reference has five characters, and
  // testing the size first keeps size() - 2 from wrapping.
  bool IsReference(const Node* value) const {
    const std::string& t = value->text;
    return value->kind == Json::Kind::String && t.size() > 4 && t.compare(t.size() - 2, 2, " R") == 0 &&
           std::isdigit(static_cast<unsigned char>(t[0]));
  }
  bool IsDictionary(const Node* value) const { return value->kind == Json::Kind::Object; }
  bool IsArray(const Node* value) const { return value->kind == Json::Kind::Array; }
  // Valid for references only: stoll stops at the first space, so "12 0 R" gives 12.
  std::int64_t Number(const Node* value) const { return std::stoll(value->text); }
  const Node* Get(const Node* dictionary, const std::string& key) const {
    return dictionary->Find("/" + key);
  }
  std::size_t Count(const Node* array) const { return array->items.size(); }
  const Node* At(const Node* array, std::size_t i) const { return &array->items[i]; }
  // Drops the leading slash, which Get puts back, so the walk can use the same bare key names with
  // both adapters.
  std::vector<std::string> Keys(const Node* dictionary) const {
    std::vector<std::string> keys;
    for (const auto& [key, value] : dictionary->members) keys.push_back(key.substr(1));
    return keys;
  }

 private:
  const Json* objects_ = nullptr;
};

// Must produce the same text as the Canonical for qpdf's JSON, since the tests compare the two as
// strings. References are written as such and not followed, so loops between objects cannot make
// it recurse for ever.
std::string Canonical(const COS::ObjectPtr& v) {
  if (!v) return "(none)";
  if (v->IsNull()) return "null";
  if (v->IsReference())
    return "\"" + std::to_string(v->GetObjectNumber()) + " " + std::to_string(v->GetGeneration()) + " R\"";
  if (v->IsName()) return "\"/" + ToStdString(v->GetText()) + "\"";
  if (v->IsString()) {
    const std::string bytes = ToStdString(v->GetText());
    bool plain = true;
    for (unsigned char c : bytes) plain = plain && c >= 0x20 && c < 0x7f;
    // Printable ASCII is written as text and anything else as hex of the whole string: the bytes
    // 41 00 become "b:4100". An empty string counts as plain and gives "u:".
    return "\"" + (plain ? "u:" + bytes : "b:" + Hex(bytes)) + "\"";
  }
  if (v->IsArray()) {
    std::string out = "[";
    for (const COS::ObjectPtr& item : v->GetArray()) out += Canonical(item) + ",";
    return out + "]";
  }
  if (v->IsDictionary()) {
    // Sorting by key makes the order of entries in the file irrelevant. Each entry ends with a
    // comma, the last included, as in {/S:"/URI",}.
    std::map<std::string, std::string> sorted;
    for (const COS::Dictionary::Entry& entry : v->GetDictionary())
      sorted["/" + ToStdString(entry.GetKey())] = Canonical(entry.GetValue());
    std::string out = "{";
    for (const auto& [key, value] : sorted) out += key + ":" + value + ",";
    return out + "}";
  }
  return ToStdString(v->GetText());  // numbers, booleans, null
}

// The file's actions as qpdf reads them: where -> the action's dictionary, canonical per key.
using QpdfActions = std::map<std::string, std::map<std::string, std::string>>;

QpdfActions ActionsOfQpdf(const fs::path& path, const std::string& password) {
  const Json file = JsonReader::Parse(
      RunCommand("qpdf --json=2 --json-key=qpdf" + PasswordOption(password) + " " + ShellQuote(path)));
  JsonAdapter adapter(file);
  QpdfActions out;
  // The walker is a temporary, but Run returns its list by value and the nodes belong to `file`,
  // so both last through the loop.
  for (const auto& found : ActionWalk<JsonAdapter>(adapter).Run()) {
    const Json* action = adapter.Resolve(found.held);
    for (const auto& [key, value] : action->members) out[found.where][key] = Canonical(value);
  }
  return out;
}

// The typed action held at `held`: through the store's lazy pointer when indirect.
COS::ObjectPtr BuildAndWrite(Document& doc, const COS::ObjectPtr& held) {
  if (held->IsReference()) return GetSwapablePtr<Dictionary_Action>(&doc, held)->SaveSerialize();
  return Dictionary_Action(&doc, held).SaveSerialize();
}

// Collects the distinct canonical /S values; actions without an /S are passed over.
std::set<std::string> KindsOf(const QpdfActions& actions) {
  std::set<std::string> kinds;
  for (const auto& [where, keys] : actions) {
    if (auto s = keys.find("/S"); s != keys.end()) kinds.insert(s->second);
  }
  return kinds;
}

fs::path Fixture(const std::string& name) { return fs::path(QUARLIN_TEST_DATA_DIR) / "typed" / name; }

// File name and the password that opens it. Both fixture tests run over the whole list.
const std::vector<std::pair<std::string, std::string>> kVariants = {
    {"actions.pdf", ""}, {"actions-objstm.pdf", ""}, {"actions-aes.pdf", "u"}};

class ActionFilesTest : public ::testing::Test {
 protected:
  // The library must be initialised before a test opens a store. A failed assertion here keeps the
  // test body from running.
  void SetUp() override { ASSERT_TRUE(Initialize(scratch_.Slash()).IsEmpty()); }
  void TearDown() override { EXPECT_TRUE(UnInitialize().IsEmpty()); }

  // Fixture members are destroyed only after TearDown, so this folder still exists while the
  // library shuts down.
  QuarlinTest::ScratchFolder scratch_;
  QuarlinTest::ScratchFolder files_;
};

// A rendition and its media clip are written with their /Type, and the clip's file
// file dictionary with its /V default, so the rendition action's R gains those keys.
void ExpectRenditionsNormalised(QpdfActions& actions) {
  for (auto& [where, keys] : actions) {
    const auto s = keys.find("/S");
    if (s == keys.end() || s->second != "\"/Rendition\"" || !keys.count("/R")) continue;
    // Replaces R as a whole with the text expected for the fixture's one rendition. It follows
    // Canonical's form, with sorted keys and trailing commas, and must be changed together with
    // the fixture.
    keys["/R"] =
        "{/C:{/CT:\"u:video/mp4\",/D:{/F:\"u:clip.mp4\",/Type:\"/Filespec\",/V:false,},/S:\"/MCD\","
        "/Type:\"/MediaClip\",},/S:\"/MR\",/Type:\"/Rendition\",}";
  }
}

TEST_F(ActionFilesTest, EveryKindReadsAsQpdfReadsItAndWritesBackUnchanged) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  for (const auto& [name, password] : kVariants) {
    SCOPED_TRACE(name);
    QpdfActions qpdf = ActionsOfQpdf(Fixture(name), password);
    // Checks the oracle first: if the walk over qpdf's output found too little, the comparisons
    // below would prove nothing.
    EXPECT_EQ(KindsOf(qpdf).size(), 18u);
    ExpectRenditionsNormalised(qpdf);
    std::unique_ptr<Document> doc = OpenStore(Fixture(name), password);
    CosAdapter adapter(*doc);
    std::set<std::string> seen;
    for (const auto& found : ActionWalk<CosAdapter>(adapter).Run()) {
      SCOPED_TRACE(found.where);
      seen.insert(found.where);
      // An assertion and not an expectation, because at() on the next line would throw for an
      // unknown name.
      ASSERT_TRUE(qpdf.count(found.where));
      const auto& expected = qpdf.at(found.where);
      const COS::ObjectPtr written = BuildAndWrite(*doc, found.held->Clone());
      // S, URI and D as qpdf reads them.
      for (const char* key : {"/S", "/URI", "/D"}) {
        const auto it = expected.find(key);
        // qpdf's keys carry the slash and the store's do not, so key + 1 turns "/URI" into "URI".
        const COS::ObjectPtr mine = written->GetDictionary().Get(key + 1);
        EXPECT_EQ(Canonical(mine), it == expected.end() ? "(none)" : it->second) << key;
      }
      // Every key comes back as it was: the fixture holds only normalised forms, but for R.
      std::map<std::string, std::string> keys;
      for (const COS::Dictionary::Entry& entry : written->GetDictionary())
        keys["/" + ToStdString(entry.GetKey())] = Canonical(entry.GetValue());
      // Comparing whole maps catches keys that were added as well as keys lost or altered.
      EXPECT_EQ(keys, expected);
      // Read again from what was written: the same members, so the same writing.
      const COS::ObjectPtr again = Dictionary_Action(doc.get(), written).SaveSerialize();
      EXPECT_TRUE(Testing::DeepEqual(written, again)) << Show(written) << " then " << Show(again);
    }
    // Each seen name is known to be in qpdf's map, so equal sizes mean that both walks reached the
    // same actions.
    EXPECT_EQ(seen.size(), qpdf.size());
  }
}

TEST_F(ActionFilesTest, AnIncrementalSaveKeepsEveryActionKey) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  for (const auto& [name, password] : kVariants) {
    SCOPED_TRACE(name);
    const fs::path path = files_.Path() / name;
    fs::copy_file(Fixture(name), path);
    // Read before the save, so that it describes the untouched file; the loop below then enters
    // the deliberate changes.
    QpdfActions expected = ActionsOfQpdf(path, password);
    ExpectRenditionsNormalised(expected);
    {
      // The enclosing block destroys the document before qpdf opens the same file.
      std::unique_ptr<Document> doc = OpenStore(path, password, false);
      CosAdapter adapter(*doc);
      int rewritten = 0;
      for (const auto& found : ActionWalk<CosAdapter>(adapter).Run()) {
        // Direct actions have no object of their own to rewrite. They still count in the final
        // comparison, where they must be unchanged.
        if (!found.held->IsReference()) continue;
        SwapablePtr<Dictionary_Action> action = GetSwapablePtr<Dictionary_Action>(
            doc.get(), COS::Object::NewReference(found.held->GetObjectNumber(), found.held->GetGeneration()));
        action.MakeWritable();
        ++rewritten;
        // Two kinds get a new value, to show that the save writes the members as they now stand;
        // the rest are rewritten unaltered. `expected` takes each change in canonical form: a
        // quoted "u:" string, or the bare number 0.25.
        if (action->S == Dictionary_Action::Kind::URI) {
          action->URI = "https://example.org/changed";
          expected[found.where]["/URI"] = "\"u:https://example.org/changed\"";
        } else if (action->S == Dictionary_Action::Kind::Sound) {
          action->Sound_Volume = 0.25;
          expected[found.where]["/Volume"] = "0.25";
        }
      }
      // Keeps the test from passing when hardly any action was rewritten.
      EXPECT_GE(rewritten, 14);
      doc->Save();
    }
    // Starts at a value that fails the check, so zero has to come from the command. qpdf exits
    // with a non-zero status for warnings as well as for errors.
    int status = -1;
    RunCommand("qpdf --check" + PasswordOption(password) + " " + ShellQuote(path), &status);
    EXPECT_EQ(status, 0);
    // The names contain object numbers, so this also requires that the save leaves each action
    // under its old number.
    EXPECT_EQ(ActionsOfQpdf(path, password), expected);
  }
}

// ---- The shared corpus ----

// Keys an action may leave out: values at their defaults and values out of range.
const std::set<std::string> kDefaultKeys = {"IsMap",     "Volume", "Synchronous", "Repeat", "Mix",
                                            "Operation", "H",      "PreserveRB",  "Flags"};

TEST_F(ActionFilesTest, EveryActionOfTheCorpusBuildsOrFailsAlone) {
  int files = 0, actions = 0, built = 0;
  std::map<std::string, int> failures;
  for (const auto& [path, password] :
       Testing::CorpusFiles({"samples", "pdfium", "pdfminer", "qpdf", "text"})) {
    std::unique_ptr<Document> doc;
    try {
      doc = OpenStore(path, password);
    } catch (const Error&) {
      // A file that does not open is passed over and not counted, as this test is about actions
      // and not about opening files.
      continue;
    }
    ++files;
    CosAdapter adapter(*doc);
    for (const auto& found : ActionWalk<CosAdapter>(adapter).Run()) {
      ++actions;
      const std::string where = path.filename().string() + " " + found.where;
      const COS::ObjectPtr held = found.held->Clone();
      // One try for each action, so an Error from one is tallied and the walk goes on to the next.
      try {
        const COS::ObjectPtr first = BuildAndWrite(*doc, held);
        // The first writing may normalise the source, so it is not compared with the source's
        // values. Reading it back and writing again must change nothing more.
        const COS::ObjectPtr second = Dictionary_Action(doc.get(), first).SaveSerialize();
        EXPECT_TRUE(Testing::DeepEqual(first, second))
            << where << ": " << Show(first) << " then " << Show(second);
        COS::ObjectPtr source;
        if (held->IsReference()) {
          // A reference has no entries of its own; the keys to look for are in the object it leads
          // to.
          ASSERT_TRUE(doc->GetCOSObject(held, source).IsEmpty());
        } else {
          source = held;
        }
        for (const COS::Dictionary::Entry& entry : source->GetDictionary()) {
          const std::string key = ToStdString(entry.GetKey());
          // Looks at key names only: a dropped key must be in kDefaultKeys, but its value is not
          // examined.
          EXPECT_TRUE(first->GetDictionary().Contains(key) || kDefaultKeys.count(key))
              << where << " drops /" << key;
        }
        ++built;
      } catch (const Error& e) {
        // Grouped by description, so the same error in many files makes one line of the summary
        // with a count.
        ++failures[Testing::DescribeError(e)];
      }
    }
  }
  // Skips before the check on `built`, which would otherwise fail where no corpus file could be
  // opened.
  if (files == 0) GTEST_SKIP() << "corpus missing";
  EXPECT_GT(built, 0);
  std::string summary;
  for (const auto& [error, count] : failures) summary += "  " + error + ": " + std::to_string(count) + "\n";
  // The failure counts are printed for the reader and not asserted.
  std::printf("%d files, %d actions, %d built; failing alone:\n%s", files, actions, built, summary.c_str());
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
