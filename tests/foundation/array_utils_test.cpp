#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "foundation/array_utils.h"

namespace melvo {
namespace {

TEST(Shuffle, KeepsElementsAndSmallArrays) {
  Value one = Value::array({"x"});
  ArrayUtils::shuffle(one);
  EXPECT_EQ(one, Value::array({"x"}));
  Value empty = Value::array();
  ArrayUtils::shuffle(empty);
  EXPECT_TRUE(empty.empty());
  Value notArray = {{"a", 1}};
  ArrayUtils::shuffle(notArray);
  EXPECT_EQ(notArray, (Value{{"a", 1}}));

  Value many = Value::array();
  for (int k = 0; k < 50; ++k) many.push_back(k);
  const Value original = many;
  ArrayUtils::shuffle(many);
  std::vector<int> sorted = many.get<std::vector<int>>();
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(Value(sorted), original);
}

TEST(Shuffle, EveryPermutationComesUp) {
  // Three elements: six permutations, each about 1/6 of the time.
  std::map<std::vector<int>, int> counts;
  const int draws = 6000;
  for (int k = 0; k < draws; ++k) {
    std::vector<int> v = {1, 2, 3};
    ArrayUtils::shuffle(v);
    ++counts[v];
  }
  EXPECT_EQ(counts.size(), 6u);
  for (const auto& [perm, count] : counts) {
    EXPECT_GT(count, draws / 6 - 200);
    EXPECT_LT(count, draws / 6 + 200);
  }
}

TEST(SortStrings, LocalisedCaseInsensitiveAndReceiverUnchanged) {
  const Value list = Value::array({"banana", "Apple", "cherry", "apple", "\xc3\x89" "clair", "Zoo"});
  const Value sorted = ArrayUtils::sortStrings(list);
  // Case does not order ("Apple" and "apple" keep their order); accented letters sort with
  // their base letter, not after "z".
  EXPECT_EQ(sorted, Value::array({"Apple", "apple", "banana", "cherry", "\xc3\x89" "clair", "Zoo"}));
  EXPECT_EQ(list[0], "banana");
  // Non-strings are kept, after the strings.
  EXPECT_EQ(ArrayUtils::sortStrings(Value::array({3, "b", nullptr, "A"})),
            Value::array({"A", "b", 3, nullptr}));
  EXPECT_EQ(ArrayUtils::sortStrings(Value("x")), Value::array());
  EXPECT_EQ(ArrayUtils::sortStrings(std::vector<std::string>{"b", "a"}), (std::vector<std::string>{"a", "b"}));
}

TEST(SortByKey, PrimaryAndSecondary) {
  const Value list = Value::array({
      {{"name", "beta"}, {"n", "2"}},
      {{"name", "Alpha"}, {"n", "b"}},
      {{"name", "alpha"}, {"n", "A"}},
      {{"n", "z"}},                     // missing key reads as ""
      {{"name", 5}, {"n", "y"}},        // not a string reads as ""
      "not a dictionary",
  });
  const Value byName = ArrayUtils::sortByKey(list, "name");
  ASSERT_EQ(byName.size(), 6u);
  EXPECT_EQ(byName[0], list[3]);
  EXPECT_EQ(byName[1], list[4]);
  EXPECT_EQ(byName[2], list[5]);
  EXPECT_EQ(byName[3], list[1]);  // equal under case folding: original order kept
  EXPECT_EQ(byName[4], list[2]);
  EXPECT_EQ(byName[5], list[0]);

  const Value both = ArrayUtils::sortByKey(list, "name", "n");
  EXPECT_EQ(both[3], list[2]);  // "A" before "b" decides the tie
  EXPECT_EQ(both[4], list[1]);
  EXPECT_EQ(list[0]["name"], "beta");  // receiver unchanged
  EXPECT_EQ(ArrayUtils::sortByKey(Value(nullptr), "name"), Value::array());
}

}  // namespace
}  // namespace melvo
