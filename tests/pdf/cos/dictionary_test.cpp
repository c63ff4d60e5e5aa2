/*
 * Checks the COS dictionary as an ordered list of keys and values: where entries stand after being
 * set, replaced and removed, how lookups choose among several keys, and which values and keys are
 * refused. A long random run then compares it with a plain vector, because a large dictionary also
 * keeps an index that has to follow every shift of positions. Errors are checked by code and by
 * the name of the function that reports them.
 */
#include "pdf/cos/dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pdf/cos/object.h"
#include "pdf/error.h"
#include "tests/pdf/errorof.h"

namespace cos_dictionary_test {
using namespace Velmora::Mosk;
using COS::Dictionary;
using COS::Object;
using COS::ObjectPtr;

namespace {

// Each key is followed by a space, so order and count can be compared as one string; "A " is a
// dictionary with the single key A.
std::string Keys(const Dictionary& d) {
  std::string keys;
  for (const auto& entry : d) keys += std::string(entry.GetKey().data(), entry.GetKey().size()) + " ";
  return keys;
}

using QuarlinTest::ErrorOf;

}  // namespace

TEST(Dictionary, SetKeepsFirstPositionAndRemoveClosesTheGap) {
  Dictionary d;
  d.Set("Type", Object::NewName("Page"));
  d.Set("Parent", Object::NewReference(3, 0));
  d.Set("MediaBox", Object::NewArray());
  d.Set("Type", Object::NewName("Pages"));  // replaced in place
  EXPECT_EQ(Keys(d), "Type Parent MediaBox ");
  EXPECT_EQ(d.Get("Type")->GetName(), "Pages");
  d.Set("Count", Object::NewInteger(2));
  EXPECT_EQ(Keys(d), "Type Parent MediaBox Count ");

  d.Set("Absent", nullptr);  // an empty value on an absent key changes nothing
  d.Remove("Absent");
  EXPECT_EQ(Keys(d), "Type Parent MediaBox Count ");
  d.Set("Parent", nullptr);  // an empty value removes; later entries move up
  EXPECT_EQ(Keys(d), "Type MediaBox Count ");
  // MediaBox moved from position 2 to 1 when Parent went, and Count from 3 to 2.
  EXPECT_EQ(d[1].GetKey(), "MediaBox");
  EXPECT_EQ(d.Get("Parent"), nullptr);
  EXPECT_EQ(d.Find("Count"), 2u);

  // Keys compare as whole byte strings.
  d.Set(std::string_view("", 0), Object::NewNull());
  // A mere beginning of the key "Type" must not match.
  EXPECT_FALSE(d.Contains("Typ"));
  EXPECT_TRUE(d.Contains(""));
  EXPECT_EQ(d.GetCount(), 4u);
}

TEST(Dictionary, GetAnyFollowsDictionaryOrder) {
  Dictionary d;
  d.Set("Filter", Object::NewName("FlateDecode"));
  d.Set("F", Object::NewName("AHx"));
  // Filter was set first and so is found first, although "F" is the first argument.
  EXPECT_EQ(d.GetAny("F", "Filter")->GetName(), "FlateDecode");
  EXPECT_EQ(d.GetAny("F")->GetName(), "AHx");
  EXPECT_EQ(d.GetAny("DecodeParms", "DP", "Filter")->GetName(), "FlateDecode");
  EXPECT_EQ(d.GetAny("DecodeParms", "DP"), nullptr);
  // key1 is compared even when empty; empty key2 and key3 are not.
  EXPECT_EQ(d.GetAny(""), nullptr);
  d.Set("", Object::NewInteger(0));
  EXPECT_TRUE(d.GetAny("")->IsNumber());
  // The empty key exists by now, so only the rule that an empty second or third key is ignored
  // makes this null.
  EXPECT_EQ(d.GetAny("X", "", ""), nullptr);
}

TEST(Dictionary, RefusesWhatItMustNotHold) {
  Dictionary d;
  struct Bad {
    const char* function;
    std::int32_t code;
    // Filled while the table is built, so all four calls have already run when the loop checks
    // them.
    Error error;
  };
  // With this one entry, d[1] is the first position out of range and d[0] is valid.
  d.Set("A", Object::NewInteger(1));
  const Bad bad[] = {
      {"Velmora::Mosk::COS::Dictionary::Set", ERR_WRONG_PARAM,
       ErrorOf([&] { d.Set(std::string_view("K\0", 2), Object::NewInteger(1)); })},
      {"Velmora::Mosk::COS::Dictionary::Set", ERR_WRONG_PARAM,
       ErrorOf([&] { d.Set("S", Object::NewStream("x")); })},
      {"Velmora::Mosk::COS::Dictionary::operator []", ERR_WRONG_PARAM, ErrorOf([&] { d[1]; })},
      {"Velmora::Mosk::COS::DictionaryEntry::SetValue", ERR_WRONG_PARAM,
       ErrorOf([&] { d[0].SetValue(Object::NewStream("x")); })},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.function);
    EXPECT_EQ(b.error.GetCode(), b.code);
    EXPECT_STREQ(b.error.GetFunction(), b.function);
  }
  // None of the refused calls may have added or changed a key.
  EXPECT_EQ(Keys(d), "A ");

  // An empty value written through an entry is reported when read or copied.
  d.Set("B", Object::NewInteger(2));
  d[0].SetValue(nullptr);
  EXPECT_EQ(ErrorOf([&] { d.Get("A"); }).GetCode(), ERR_INCONSISTENCY);
  // A stands before B and matches as well, so its empty value is met first. Asking for B alone
  // passes over A without complaint.
  EXPECT_STREQ(ErrorOf([&] { d.GetAny("B", "A"); }).GetFunction(), "Velmora::Mosk::COS::Dictionary::GetAny");
  EXPECT_EQ(d.GetAny("B")->ToInt(), 2);
  const Error copyError = ErrorOf([&] { Dictionary copy(d); });
  EXPECT_EQ(copyError.GetCode(), ERR_INCONSISTENCY);
  EXPECT_STREQ(copyError.GetFunction(), "Velmora::Mosk::COS::Dictionary::Dictionary");
}

// A large dictionary keeps an index; it must agree with a plain ordered list through any
// mix of inserts, replacements and removals.
TEST(Dictionary, IndexStaysInStepWithTheEntries) {
  Dictionary d;
  std::vector<std::pair<std::string, int>> model;
  // A fixed seed gives the same sequence in every run, so a failure can be repeated.
  std::mt19937 random(7);
  auto modelFind = [&](const std::string& key) -> std::optional<std::uint32_t> {
    for (std::size_t i = 0; i < model.size(); ++i) {
      if (model[i].first == key) return static_cast<std::uint32_t>(i);
    }
    return std::nullopt;
  };
  for (int step = 0; step < 6000; ++step) {
    // With 1500 keys for 6000 steps, the same keys come up again and again, giving replacements
    // and removals of present as well as absent keys.
    const std::string key = "K" + std::to_string(random() % 1500);
    const int op = static_cast<int>(random() % 10);
    // Of ten values, 0 to 5 set, 6 to 8 remove and 9 only looks up.
    if (op < 6) {
      d.Set(key, Object::NewInteger(step));
      if (auto i = modelFind(key)) {
        model[*i].second = step;
      } else {
        model.emplace_back(key, step);
      }
    } else if (op < 9) {
      d.Remove(key);
      // Erasing from the vector moves the later pairs up by one, as removal does in the
      // dictionary.
      if (auto i = modelFind(key)) model.erase(model.begin() + *i);
    } else {
      const std::string probe = "K" + std::to_string(random() % 1500);
      // Both sides are optional positions, so a key missing from both counts as agreement.
      ASSERT_EQ(d.Find(probe), modelFind(probe)) << probe;
    }
  }
  EXPECT_TRUE(d.IsIndexed());
  ASSERT_EQ(d.GetCount(), model.size());
  for (std::size_t i = 0; i < model.size(); ++i) {
    ASSERT_EQ(ToStdString(d[static_cast<std::uint32_t>(i)].GetKey()), model[i].first);
    ASSERT_EQ(d.Find(model[i].first), i);
    ASSERT_EQ(d.Get(model[i].first)->ToInt(), model[i].second);
  }

  // A deep copy is indexed as well and independent of the original.
  Dictionary copy(d);
  EXPECT_TRUE(copy.IsIndexed());
  // Every position in d moves up by one here; had the copy shared the index, the next two checks
  // would fail.
  d.Remove(model[0].first);
  EXPECT_EQ(copy.Find(model[0].first), 0u);
  EXPECT_EQ(copy.Find(model.back().first), model.size() - 1);

  Dictionary small;
  for (int i = 0; i < 8; ++i) small.Set("S" + std::to_string(i), Object::NewNull());
  // Eight entries are too few for an index, so lookups here work without one.
  EXPECT_FALSE(small.IsIndexed());
  small.Clear();
  EXPECT_TRUE(small.IsEmpty());
}
}  // namespace cos_dictionary_test
