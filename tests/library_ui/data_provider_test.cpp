// The library list's provider over the real store: letter sections with "#" last, starts and
// positions, 20-row pages holding one page, the filter's one section, and names the store lists
// after the letters.
#include <gtest/gtest.h>

#include "library_list_fixture.h"
#include "library_ui/data_provider.h"

namespace melvo::test {
namespace {

class DataProviderTest : public LibraryListTest {
 protected:
  std::string titleAt(DataProvider& provider, long row, long section) {
    return provider.objectAtRow(row, section).value("title", "<none>");
  }
};

TEST_F(DataProviderTest, LettersThenHashWithStartsAndOnePage) {
  addSongs({"Alpha", "Apex", "Arc", "Bay", "Bold", "1984", "2 Step", "7 Seas", "99 Red"});
  auto provider = DataProvider::initWithViewType(400);
  EXPECT_EQ(provider->sectionIndexTitles(), (std::vector<std::string>{"A", "B", "#"}));
  EXPECT_EQ(provider->sectionCount(), 3);
  EXPECT_EQ(provider->totalRowCount(), 9);
  // A start is the sum of the sections before it: A holds 3 rows and B holds 2, so B starts at 3
  // and "#" at 5.
  EXPECT_EQ(provider->startOf("A"), 0);
  EXPECT_EQ(provider->startOf("B"), 3);
  EXPECT_EQ(provider->startOf("#"), 5);
  EXPECT_EQ(provider->rowCountForSection(2), 4);
  EXPECT_EQ(provider->numberOfPages(), 1u);
  EXPECT_EQ(provider->lastPageIndex(), 1u);
  // Pages are numbered from 1, and the pair is first index and length. The length is cut to the
  // rows there are, 9 here instead of 20.
  EXPECT_EQ(provider->indexSetForPage(1), (std::pair<std::int64_t, std::int64_t>{0, 9}));
  // Flat index 6 lies in "#", which starts at 5, so its row is 6 - 5 = 1.
  EXPECT_EQ(provider->sectionForIndex(6), 2);
  EXPECT_EQ(provider->rowForIndex(6), 1);
  EXPECT_EQ(titleAt(*provider, 1, 2), "2 Step");
  EXPECT_EQ(titleAt(*provider, 1, 1), "Bold");
  EXPECT_EQ(provider->pageReads(), 1u);
}

TEST_F(DataProviderTest, PagesOfTwentyKeepOnlyThePageLastRead) {
  std::vector<std::string> titles;
  // The zero padding keeps text order equal to number order; unpadded, "Album 9" would sort after
  // "Album 44".
  for (int i = 0; i < 45; ++i) titles.push_back("Album " + std::string(i < 10 ? "0" : "") + std::to_string(i));
  addSongs(titles);
  auto provider = DataProvider::initWithViewType(400);
  EXPECT_EQ(provider->numberOfPages(), 3u);
  EXPECT_EQ(provider->indexSetForPage(2), (std::pair<std::int64_t, std::int64_t>{20, 20}));
  EXPECT_EQ(provider->indexSetForPage(3), (std::pair<std::int64_t, std::int64_t>{40, 5}));
  EXPECT_EQ(titleAt(*provider, 41, 0), "Album 41");
  // Index 41 falls on page 41 / 20 + 1 = 3. Index 44 is on the same page, so the next lookup costs
  // no read.
  EXPECT_EQ(provider->currentPage(), 3u);
  EXPECT_EQ(titleAt(*provider, 44, 0), "Album 44");
  EXPECT_EQ(provider->pageReads(), 1u);
  // Back across the boundary: the store is read again.
  EXPECT_EQ(titleAt(*provider, 39, 0), "Album 39");
  // Index 39 needs page 2 and index 40 needs page 3 again, since reading page 2 replaced it: one
  // read before and two here make 3.
  EXPECT_EQ(titleAt(*provider, 40, 0), "Album 40");
  EXPECT_EQ(provider->pageReads(), 3u);
}

TEST_F(DataProviderTest, CapitalsComeBeforeSmallLettersAsInTheStore) {
  addSongs({"apple", "avocado", "Banana"});
  auto provider = DataProvider::initWithViewType(400);
  // Letters are compared by character code, where "B" comes before "a", and the two cases keep
  // separate keys.
  EXPECT_EQ(provider->sectionIndexTitles(), (std::vector<std::string>{"B", "a"}));
  EXPECT_EQ(titleAt(*provider, 0, 0), "Banana");
  EXPECT_EQ(titleAt(*provider, 1, 1), "avocado");
}

TEST_F(DataProviderTest, NamesAfterTheLettersCountUnderHashAndAreReadLast) {
  // "0", punctuation and accented letters form keys of their own in the store, which lists
  // them after the letters: all of them are "#", the last section.
  addSongs({"(Live)", "0 Degrees", "Zebra", "\xC3\x89" "clair"});
  auto provider = DataProvider::initWithViewType(400);
  EXPECT_EQ(provider->sectionIndexTitles(), (std::vector<std::string>{"Z", "#"}));
  EXPECT_EQ(provider->rowCountForSection(1), 3);
  EXPECT_EQ(titleAt(*provider, 0, 0), "Zebra");
  std::vector<std::string> hash;
  for (long r = 0; r < 3; ++r) hash.push_back(titleAt(*provider, r, 1));
  // The literal is split after the escape because "c" is a hex digit and would otherwise be read
  // as part of it.
  EXPECT_EQ(hash, (std::vector<std::string>{"0 Degrees", "(Live)", "\xC3\x89" "clair"}));
}

TEST_F(DataProviderTest, ARowBeyondWhatThePageReturnedIsEmpty) {
  addSongs({"Arc", "Bay", "Cove"});
  auto provider = DataProvider::initWithViewType(400);
  MyLibraryManager::sharedManager().removeSongFromLibrary("s1", false);
  // Counted before the removal, the last row now lies beyond the page read.
  EXPECT_EQ(titleAt(*provider, 0, 2), "<none>");
  // The sections still describe three rows, so section 1 means flat index 1, which now holds
  // "Cove" because "Bay" is gone. Only refreshData brings sections and rows back in step.
  EXPECT_EQ(titleAt(*provider, 0, 1), "Cove");
  EXPECT_EQ(titleAt(*provider, 5, 0), "<none>");
  EXPECT_EQ(titleAt(*provider, 0, 7), "<none>");
  provider->refreshData();
  EXPECT_EQ(provider->sectionIndexTitles(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(titleAt(*provider, 0, 1), "Cove");
}

TEST_F(DataProviderTest, AFilterIsOneSectionWhileTheIndexKeepsEveryKey) {
  addSongs({"Arc", "Bay", "Cove"});
  auto provider = DataProvider::initWithViewType(400);
  provider->setFilterArray(Value::array({songRecord("x1", "One"), songRecord("x2", "Two"), songRecord("x3", "Three")}));
  EXPECT_EQ(provider->sectionCount(), 1);
  EXPECT_EQ(provider->rowCountForSection(0), 3);
  EXPECT_EQ(provider->totalRowCount(), 3);
  // With a filter set the section number is ignored: row 2 is the third filtered record even for
  // section 5.
  EXPECT_EQ(titleAt(*provider, 2, 5), "Three");
  EXPECT_EQ(provider->sectionIndexTitles(), (std::vector<std::string>{"A", "B", "C"}));
  // An empty array removes the filter instead of showing an empty list, so the three letter
  // sections return.
  provider->setFilterArray(Value::array());
  EXPECT_EQ(provider->sectionCount(), 3);
}

TEST_F(DataProviderTest, AListWithoutAStoreTypeHasNoRows) {
  addSongs({"Arc"});
  // The library holds a song, so the zeros come from the view type and not from an empty store.
  for (int viewType : {403, 405, 0}) {
    auto provider = DataProvider::initWithViewType(viewType);
    EXPECT_EQ(provider->sectionCount(), 0) << viewType;
    EXPECT_EQ(provider->totalRowCount(), 0) << viewType;
    EXPECT_EQ(provider->objectAtRow(0, 0), Value::object()) << viewType;
  }
}

}  // namespace
}  // namespace melvo::test
