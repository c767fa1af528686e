// The small boxes' content: the layouts of the social pages, the advert reward, the
// compensation, the gift and the rating prompt hold the nodes the boxes look up and the
// frame ranges they play.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContentChecks.h"

namespace {

using namespace contenttest;

// An entry without a kind only has to exist. "back" is listed beside its children so that a
// missing parent is reported by itself too.
std::vector<LayoutSpec> layoutTable() {
    using K = Kind;
    return {
        {"res/box_facebook.csb",
         {{"back"}, {"back/btn_zembrak", K::Widget}, {"back/btn_zembrak/gold"}, {"back/btn_kivra", K::Widget},
          {"back/btn_kivra/gold"}, {"back/btn_exit", K::Widget}}},
        {"res/box_video.csb", {{"back"}, {"back/btn_ok", K::Widget}}},
        {"res/box_veteran.csb",
         {{"back"}, {"back/cur_coin", K::Label}, {"back/cur_dm", K::Label}, {"back/ori_coin", K::Label},
          {"back/ori_score", K::Label}, {"back/btn_ok", K::Widget}}},
        {"res/box_present.csb", {{"back"}, {"back/btn_ok", K::Widget}}},
        {"res/box_5star.csb", {{"back"}, {"back/btn_ok", K::Widget}, {"back/exit", K::Widget}}},
    };
}

// The name lists are empty because these boxes are checked by raw frame numbers. The check
// compares the end of a range with the duration, so box_video needs a timeline of at least 320
// frames.
std::vector<TimelineSpec> timelineTable() {
    return {
        {"res/box_facebook.csb", {}, {{0, 60}, {100, 130}}},
        {"res/box_video.csb", {}, {{0, 60}, {100, 260}, {300, 320}}},
        {"res/box_veteran.csb", {}, {{0, 60}, {100, 135}}},
        {"res/box_5star.csb", {}, {{0, 100}, {100, 265}, {300, 350}}},
    };
}

class BoxContentTest : public ContentSuite {
protected:
    // Runs once before the first test of the suite; the matching release is the TearDownTestSuite
    // inherited from ContentSuite.
    static void SetUpTestSuite() { openContent(true); }
};

TEST_F(BoxContentTest, LayoutsLoadWithoutAnErrorAndHoldEveryNodeTheBoxesLookUp) {
    std::vector<std::string> faults = layoutFaults(layoutTable());
    // layoutFaults loads each layout without collecting logged errors, so a second load gathers
    // them. A layout can load and hold its nodes and still log an error.
    for (const LayoutSpec& spec : layoutTable()) load(spec.file, &faults);
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_F(BoxContentTest, TimelinesHoldTheRangesTheBoxesPlay) {
    const std::vector<std::string> faults = timelineFaults(timelineTable());
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

}  // namespace
