/*
 * Runs the name tree's insertion, removal, refresh, look-up and gathering on small trees built in
 * memory, and on a fixture file whose Kids array forms a cycle. Leaf and Node build the trees, Add
 * and Remove change them, and Dump turns the result into one string that a test compares whole. A
 * change is always followed by a refresh given the same anchor, so the strings show the limits
 * after both steps. Failures are compared as error codes taken by CodeOf, where 0 means that
 * nothing was thrown.
 */
#include "pdf/dal/nametree.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/typed/string.h"
#include "tests/pdf/dal/navigationkit.h"
#include "tests/pdf/errorof.h"

using QuarlinTest::CodeOf;

namespace Velmora::Mosk::DAL {
namespace {

using Testing::S;
using Testing::Std;

// The file name stored in F is the key itself, so the result of a look-up shows which entry it
// came from.
NameTreeValue Spec(const std::string& name) {
  NameTreeValue spec(new Sarn::Dictionary_Filespec());
  spec->F = Sarn::SwapablePtr<Sarn::String>(new Sarn::String(name));
  return spec;
}

// A leaf holding `keys` (values name their key), with the given limits.
NameTreeNodePtr Leaf(const std::vector<std::string>& keys, const std::vector<std::string>& limits = {}) {
  NameTreeNodePtr node(new NameTreeNode());
  for (const std::string& key : keys) {
    NameTreeNode::Pair& pair = node->Names.emplace_back();
    pair.first = S(key);
    pair.second = Spec(key);
  }
  // The limits are stored as given and not checked against the keys, so a case can build a node
  // with no limits, with a single one, or with limits that contradict its keys.
  for (const std::string& limit : limits) node->Limits.push_back(S(limit));
  return node;
}

NameTreeNodePtr Node(const std::vector<NameTreeNodePtr>& kids, const std::vector<std::string>& limits = {}) {
  NameTreeNodePtr node(new NameTreeNode());
  for (const NameTreeNodePtr& kid : kids) node->Kids.push_back(kid);
  for (const std::string& limit : limits) node->Limits.push_back(S(limit));
  return node;
}

// "{limits|kid kid}" for an intermediate node, "(limits|key key)" for a leaf.
std::string Dump(const NameTreeNodePtr& node) {
  std::string limits;
  for (const String& limit : node->Limits) limits += (limits.empty() ? "" : ",") + Std(limit);
  std::string out;
  // Kids decide the form: a node with both Kids and Names prints as an intermediate node and its
  // Names do not appear.
  if (!node->Kids.empty()) {
    out = "{" + limits + "|";
    for (std::size_t i = 0; i < node->Kids.size(); ++i) out += (i ? " " : "") + Dump(node->Kids[i]);
    return out + "}";
  }
  out = "(" + limits + "|";
  // A pair without a string key adds no text but keeps its separator, so it shows up as a doubled
  // or trailing space.
  for (std::size_t i = 0; i < node->Names.size(); ++i) out += (i ? " " : "") + Std(node->Names[i].first);
  return out + ")";
}

// The gap between c and m leaves room for a key that belongs to neither kid, such as f. b0 sorts
// after b, and it becomes the upper limit once c is removed.
NameTreeNodePtr TwoLevel() { return Node({Leaf({"a", "b0", "c"}, {"a", "c"}), Leaf({"m", "p"}, {"m", "p"})}); }

void Add(NameTreeNodePtr& root, const std::string& key) {
  TreeChangeAnchor anchor;
  TreeAddRecursive(S(key), anchor, root, Spec(key), true);
  TreeRefreshRecursive(true, anchor, root);
}

// The refresh also runs when nothing was removed, so an absent key must leave the tree unchanged
// through both steps. In the row for a damaged kid the removal throws first, and neither the
// comparison with `expected` nor the refresh is reached.
void Remove(NameTreeNodePtr& root, const std::string& key, bool expected) {
  TreeChangeAnchor anchor;
  EXPECT_EQ(TreeRemoveRecursive(S(key), anchor, root), expected);
  TreeRefreshRecursive(true, anchor, root);
}

// Answers "-" for a null value, otherwise the name stored in the value's F, not the key that was
// asked for.
std::string Get(const NameTreeNodePtr& root, const std::string& key) {
  const NameTreeValue value = TreeGetRecursive(S(key), root);
  return value.IsNull() ? "-" : Std(value->F->Value);
}

struct TreeCase {
  const char* name;
  std::function<NameTreeNodePtr()> build;
  std::function<void(NameTreeNodePtr&)> change;
  const char* expected;  // the tree after the change, or empty when `error` is expected
  std::int32_t error;
};

TEST(DalNameTreeTest, AddRemoveRefreshAndLookUp) {
  const std::vector<TreeCase> cases = {
      {"insert into a leaf root, which gets no limits", [] { return Leaf({"a", "c"}); },
       [](NameTreeNodePtr& r) { Add(r, "b"); }, "(|a b c)", 0},
      {"a key already present", [] { return Leaf({"a", "c"}); }, [](NameTreeNodePtr& r) { Add(r, "a"); }, "",
       ERR_OBJECT_ALREADY_EXISTS},
      {"byte order: a prefix first, Z before a", [] { return Leaf({}); },
       [](NameTreeNodePtr& r) {
         // Bytes compare as unsigned: Z is 0x5A and comes before a at 0x61, while 0xE9 comes last.
         // A signed comparison would take 0xE9 as negative and put it first.
         for (const char* key : {"abc", "a", "Z", "ab", "\xE9"}) Add(r, key);
       },
       "(|Z a ab abc \xE9)", 0},
      {"a key between two kids gets a new leaf", TwoLevel, [](NameTreeNodePtr& r) { Add(r, "f"); },
       "{|(a,c|a b0 c) (f,f|f) (m,p|m p)}", 0},
      {"a key before every kid", TwoLevel, [](NameTreeNodePtr& r) { Add(r, "0"); },
       "{|(0,0|0) (a,c|a b0 c) (m,p|m p)}", 0},
      {"a key after every kid", TwoLevel, [](NameTreeNodePtr& r) { Add(r, "z"); },
       "{|(a,c|a b0 c) (m,p|m p) (z,z|z)}", 0},
      {"a key inside a kid's limits", TwoLevel, [](NameTreeNodePtr& r) { Add(r, "b"); },
       "{|(a,c|a b b0 c) (m,p|m p)}", 0},
      {"a kid whose limits hold one key fails an insertion",
       [] { return Node({Leaf({"a"}, {"a"})}); }, [](NameTreeNodePtr& r) { Add(r, "b"); }, "",
       ERR_PDF_OBJECT_DAMAGED},
      {"... and a removal", [] { return Node({Leaf({"a"}, {"a"})}); },
       [](NameTreeNodePtr& r) { Remove(r, "a", false); }, "", ERR_PDF_OBJECT_DAMAGED},
      {"... and a look-up", [] { return Node({Leaf({"a"}, {"a"})}); },
       [](NameTreeNodePtr& r) { (void)Get(r, "a"); }, "", ERR_PDF_OBJECT_DAMAGED},
      {"removing the only entry of a leaf root", [] { return Leaf({"a"}); },
       [](NameTreeNodePtr& r) { Remove(r, "a", true); }, "(|)", 0},
      {"removing an absent key", TwoLevel, [](NameTreeNodePtr& r) { Remove(r, "f", false); },
       "{|(a,c|a b0 c) (m,p|m p)}", 0},
      {"removing a kid's last key drops the kid", [] { return Node({Leaf({"a"}, {"a", "a"}), Leaf({"m"}, {"m", "m"})}); },
       [](NameTreeNodePtr& r) { Remove(r, "a", true); }, "{|(m,m|m)}", 0},
      {"removing a limit key narrows the limits", TwoLevel, [](NameTreeNodePtr& r) { Remove(r, "c", true); },
       "{|(a,b0|a b0) (m,p|m p)}", 0},
      {"refresh: every node below the root from its keys, the root kept",
       [] {
         // The limits given here do not match the keys. The leaf's x,y and its parent's q,r both
         // become d,k, from the first and last key of d, e, k; the leaf without limits gets s,s;
         // the root keeps root1,root2.
         return Node({Node({Leaf({"d", "e", "k"}, {"x", "y"})}, {"q", "r"}), Leaf({"s"})}, {"root1", "root2"});
       },
       [](NameTreeNodePtr& r) { TreeRefreshRecursive(true, TreeChangeAnchor(), r); },
       "{root1,root2|{d,k|(d,k|d e k)} (s,s|s)}", 0},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    NameTreeNodePtr root = c.build();
    // The change works on `root` itself through the reference, so Dump below sees the changed
    // tree.
    const std::int32_t code = CodeOf([&] { c.change(root); });
    EXPECT_EQ(code, c.error);
    // After an expected error the tree is not compared, so those rows say nothing about the state
    // it is left in.
    if (c.error == 0) {
      EXPECT_EQ(Dump(root), c.expected);
    }
  }
}

TEST(DalNameTreeTest, LookUpAndGatherFollowTheLimits) {
  const NameTreeNodePtr root = TwoLevel();
  // f lies between the limits a,c and m,p, so no kid can hold it. m is itself a lower limit and
  // must be found, which makes the limits inclusive.
  EXPECT_EQ(Get(root, "f"), "-");
  EXPECT_EQ(Get(root, "m"), "m");
  EXPECT_EQ(Get(root, "b0"), "b0");
  // A node with both Kids and Names: its Names are neither gathered nor searched.
  NameTreeNodePtr both = TwoLevel();
  // g is outside the limits of both kids, so only a search of this node's own Names could find it.
  NameTreeNode::Pair& pair = both->Names.emplace_back();
  pair.first = S("g");
  pair.second = Spec("g");
  NameTreeKeys keys;
  NameTreeValues values;
  TreeGatherRecursive(keys, values, both);
  std::string gathered;
  for (const String& key : keys) gathered += Std(key) + " ";
  EXPECT_EQ(gathered, "a b0 c m p ");
  EXPECT_EQ(Get(both, "g"), "-");
  EXPECT_EQ(CodeOf([&] { TreeGatherRecursive(keys, values, NameTreeNodePtr()); }), ERR_WRONG_PARAM);
  // The two walks report a null node differently: gathering as a wrong parameter, refresh as a
  // general failure.
  EXPECT_EQ(CodeOf([&] { TreeRefreshRecursive(true, TreeChangeAnchor(), NameTreeNodePtr()); }),
            ERR_MM_GENERAL_FAILURE);
}

// A pair kept with a key that is not a string (or a lone last key) names nothing: look-ups,
// gathering, insertion and the limits pass it over, and it stays in its place.
TEST(DalNameTreeTest, MalformedPairsAreKeptAndPassedOver) {
  auto withBadPairs = [] {
    NameTreeNodePtr leaf = Leaf({"a", "c"}, {"a", "c"});
    NameTreeNode::Pair bad;
    bad.carriedKey = COS::Object::NewName("top");
    bad.carried = COS::Object::NewInteger(14);
    // The leaf now holds a, the pair keyed by a name, c, and last the lone key z, which has no
    // value.
    leaf->Names.insert(leaf->Names.begin() + 1, bad);
    NameTreeNode::Pair lone;
    lone.carriedKey = COS::Object::NewString("z");
    leaf->Names.push_back(lone);
    return Node({leaf}, {"a", "c"});
  };
  NameTreeNodePtr root = withBadPairs();
  EXPECT_EQ(Get(root, "a"), "a");
  EXPECT_EQ(Get(root, "c"), "c");
  EXPECT_EQ(Get(root, ""), "-");
  NameTreeKeys keys;
  NameTreeValues values;
  TreeGatherRecursive(keys, values, root);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(Std(keys[1]), "c");
  Add(root, "b");
  // Traced through Dump: a, nothing for the name-keyed pair, b, c, nothing for the lone key. That
  // gives two spaces after a and one after c, and shows b placed behind the malformed pair.
  EXPECT_EQ(Dump(root), "{a,c|(a,c|a  b c )}");
  Remove(root, "c", true);
  // The leaf's upper limit falls back to b although the lone z still stands last, because only
  // well-formed pairs count. The root keeps a,c since refresh leaves its limits alone.
  EXPECT_EQ(Dump(root), "{a,c|(a,b|a  b )}");
  EXPECT_EQ(Std(root->Kids[0]->Names[1].carriedKey->GetText()), "top");
  EXPECT_TRUE(root->Kids[0]->Names.back().IsMalformed());
}

class DalNameTreeFileTest : public Testing::NavigationTest {};

// A Kids array that leads back to the root: the walks end with ERR_PDF_STRUCTURE instead
// of recursing, and a key the walk reaches before the cycle is still found.
TEST_F(DalNameTreeFileTest, KidsCycleEndsInStructureError) {
  const CorePtr core = Testing::OpenCore(Testing::Fixture("nametree-cycle.pdf"));
  Sarn::Document& document = core->GetDocument();
  NameTreeKeys keys;
  NameTreeValues values;
  EXPECT_EQ(CodeOf([&] { TreeGatherEmbeddedFiles(document, keys, values); }), ERR_PDF_STRUCTURE);
  EXPECT_TRUE(TreeGetEmbeddedFile(document, S("a.txt")).IsNotNull());
  // x is not met before the cycle, so look-up and removal must report the broken structure instead
  // of answering that the key is absent.
  EXPECT_EQ(CodeOf([&] { (void)TreeGetEmbeddedFile(document, S("x")); }), ERR_PDF_STRUCTURE);
  EXPECT_EQ(CodeOf([&] { (void)TreeRemoveEmbeddedFile(S("x"), document); }), ERR_PDF_STRUCTURE);
  EXPECT_EQ(CodeOf([&] { TreeRefreshEmbeddedFiles(document); }), ERR_PDF_STRUCTURE);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
