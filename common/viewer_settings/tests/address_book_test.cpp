/*
 * Runs the address book through adding, naming, looking up, removing and switching arrays. Each
 * test reaches the book through the fixture's `book()`, which binds it to `groups_`, so results
 * can be checked both from the returned values and in the vector itself.
 */
#include "viewer_settings/address_book.h"

#include <gtest/gtest.h>

namespace {

class AddressBookTest : public ::testing::Test {
protected:
    // `groups_` is destroyed with the fixture after this runs, so the book is released while its
    // vector still exists.
    void TearDown() override { address_book::release(); }
    address_book& book() { return address_book::instance(&groups_); }
    std::vector<_GROUP_INFO> groups_;
};

TEST_F(AddressBookTest, AddRefusesTheSameRecorderTwice) {
    EXPECT_EQ(book().add(u"Site", u"10.0.0.1", 9000, u"admin", u"pw", 4), 1);
    EXPECT_EQ(book().add(u"Other", u"10.0.0.1", 9000, u"admin", u"pw", 4), 0);
    // The port compares in 16 bits; the camera count does not count.
    EXPECT_EQ(book().add(u"Other", u"10.0.0.1", 9000 + 0x10000, u"admin", u"pw", 16), 0);
    // 9000 + 0x10000 is 74536, whose low 16 bits are 9000 again; both refusals leave the one group
    // of the first add.
    EXPECT_EQ(groups_.size(), 1u);
    // Any other field that differs makes another recorder.
    EXPECT_EQ(book().add(u"Other", u"10.0.0.1", 9000, u"admin", u"PW", 4), 1);
    EXPECT_EQ(groups_.size(), 2u);
}

TEST_F(AddressBookTest, AddRefusesAPasswordLongerThanARecorderTakes) {
    EXPECT_EQ(book().add(u"Long", u"10.0.0.1", 9000, u"admin", std::u16string(32, u'p'), 4), 0);
    // Sixteen units are fewer than the 31 accepted below, but é takes two bytes in UTF-8, which
    // makes 32: the limit counts encoded bytes, not units.
    EXPECT_EQ(book().add(u"Wide", u"10.0.0.2", 9000, u"admin", std::u16string(16, u'\u00e9'), 4), 0);
    EXPECT_FALSE(book().exists_by_id(u"Long"));
    EXPECT_FALSE(book().exists_by_id(u"Wide"));
    EXPECT_EQ(book().add(u"Fits", u"10.0.0.3", 9000, u"admin", std::u16string(31, u'p'), 4), 1);
    EXPECT_TRUE(book().exists_by_id(u"Fits"));
}

TEST_F(AddressBookTest, NameSuffixesAndEmptyFields) {
    struct {
        const char16_t* item;
        const char16_t* host;
        int result;
        const char16_t* name;
    } const cases[] = {
        {u"Cam", u"h1", 1, u"Cam"},   {u"Cam", u"h2", 1, u"Cam_01"}, {u"Cam", u"h3", 1, u"Cam_02"},
        {u"", u"h4", 1, u"Group"},    {u"", u"h5", 1, u"Group_01"},  {u"cam", u"h6", 1, u"cam"},
        {u"Empty", u"", 0, u"Empty"},
    };
    for (auto const& c : cases) {
        // The label takes the first three units of the name, which each entry of the table has.
        EXPECT_EQ(book().add(c.item, c.host, 1, u"u", u"p", 1), c.result) << std::string(c.name, c.name + 3);
        EXPECT_EQ(groups_.back().name, c.name);
        EXPECT_EQ(groups_.back().dvrs.at(0).name, c.name);
    }
    EXPECT_EQ(book().add(u"NoUser", u"h8", 1, u"", u"p", 1), 0);
    EXPECT_EQ(book().add(u"NoPassword", u"h9", 1, u"u", u"", 1), 0);
    // Seven table entries and these two make nine: an add with an empty host, user or password
    // returns 0 and still appends its group, unlike a refused duplicate or overlong password.
    EXPECT_EQ(groups_.size(), 9u);
}

TEST_F(AddressBookTest, AllNineteenSuffixesTakenFallsBackToTheItem) {
    // The hosts run from "ha" to "ht" so that no add is refused as a duplicate; the names become
    // X, then X_01 to X_19, which makes the index equal the suffix.
    for (int i = 0; i < 20; ++i)
        book().add(u"X", std::u16string(u"h") + static_cast<char16_t>(u'a' + i), 1, u"u", u"p", 1);
    EXPECT_EQ(groups_[9].name, u"X_09");
    EXPECT_EQ(groups_[10].name, u"X_10");
    EXPECT_EQ(groups_[19].name, u"X_19");
    // With X and its nineteen suffixes taken, the plain name is used a second time, so group names
    // are not guaranteed to be unique.
    book().add(u"X", u"last", 1, u"u", u"p", 1);
    EXPECT_EQ(groups_.back().name, u"X");
}

TEST_F(AddressBookTest, NewGroupLayoutFollowsTheCameraCount) {
    struct {
        int count;
        int filled;
    } const cases[] = {{4, 4}, {100, 64}, {0, 0}, {-3, 0}};
    for (auto const& c : cases) {
        // Each case adds the same recorder, and the camera count does not tell recorders apart:
        // without clearing, the second add would be refused.
        groups_.clear();
        book().add(u"G", u"h", 1, u"u", u"p", c.count);
        auto const& g = groups_.at(0);
        auto const& d = g.dvrs.at(0);
        for (int p = 0; p < wall_positions; ++p) {
            bool const filled = p < c.filled;
            EXPECT_EQ(d.cameras[p], filled ? p + 1 : 0) << c.count << " at " << p;
            // An unfilled slot is recorder 0 with camera 0 here, whereas `build_web_group` marks
            // one with -1 in both.
            EXPECT_EQ(g.camera_map[p].dvr, 0);
            EXPECT_EQ(g.camera_map[p].camera, filled ? p + 1 : 0);
        }
        EXPECT_EQ(d.retry_count, 3);
        EXPECT_EQ(d.stream_kind, 0);
        EXPECT_EQ(d.event_alarm, 0);
        EXPECT_EQ(d.port, 1);
    }
}

TEST_F(AddressBookTest, LookupsAndRemovalsWorkOnWholeGroups) {
    book().add(u"A", u"ha", 1, u"u", u"p", 1);
    book().add(u"B", u"hb", 1, u"u", u"p", 1);
    book().add(u"C", u"hc", 1, u"u", u"p", 1);
    // A second recorder in group C separates group indexes from recorder counts: D is the fifth
    // recorder but has index 3.
    _DVR_INFO second = groups_[2].dvrs[0];
    second.host = u"hc2";
    groups_[2].dvrs.push_back(second);
    book().add(u"D", u"hd", 1, u"u", u"p", 1);

    // 77 is no valid index here, so finding it unchanged shows that a failed lookup leaves the
    // output alone.
    WORD index = 77;
    EXPECT_TRUE(book().index_by_address(u"hc2", 1, u"u", u"p", 0, &index));
    EXPECT_EQ(index, 2);
    index = 77;
    EXPECT_FALSE(book().index_by_address(u"hz", 1, u"u", u"p", 0, &index));
    EXPECT_FALSE(book().index_by_id(u"a", &index));
    EXPECT_EQ(index, 77);
    EXPECT_TRUE(book().index_by_id(u"D", &index));
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(book().exists_by_id(u"B"));
    EXPECT_FALSE(book().exists_by_id(u"B "));
    EXPECT_TRUE(book().exists_by_address(u"hb", 1, u"u", u"p", 99));

    // Removing by the second recorder removes its whole group; later indexes move down.
    EXPECT_TRUE(book().remove_by_address(u"hc2", 1, u"u", u"p", 0));
    ASSERT_EQ(groups_.size(), 3u);
    EXPECT_FALSE(book().exists_by_address(u"hc", 1, u"u", u"p", 0));
    EXPECT_TRUE(book().index_by_id(u"D", &index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(book().remove_by_id(u"C"));
    EXPECT_TRUE(book().remove_by_id(u"A"));
    EXPECT_EQ(groups_.front().name, u"B");
    book().remove_all();
    EXPECT_TRUE(groups_.empty());
}

TEST_F(AddressBookTest, InstanceFollowsTheGivenArrayAndVersion) {
    std::vector<_GROUP_INFO> other;
    address_book& first = book();
    EXPECT_EQ(first.version_text(), u"2.7");
    address_book::instance(&other).add(u"O", u"h", 1, u"u", u"p", 1);
    EXPECT_EQ(other.size(), 1u);
    EXPECT_TRUE(groups_.empty());
    // Switching arrays rebinds the same object, so a reference held from earlier follows the
    // latest `instance` call.
    EXPECT_EQ(&address_book::instance(&groups_), &first);
}

} // namespace
