/*
 * Checks which file names HasOwnFileName claims for a given board id. Names match in any case, and
 * a numbered ending such as ".1" or ".1.1" does not change the answer.
 */
#include "formats/own_files.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The id matters for reply packets: with "MYBBS" given, MYBBS.MSG is claimed but OTHER.MSG is not,
// whereas OTHER.INF is claimed whatever the id.
TEST(OwnFileNameTest, TheProgramsFilesOfEveryBoardAndTheirKeptSets) {
  for (const char* name :
       {"OTHER.INF", "other.inf", "X.UPI", "X.UPL", "X.MIX", "X.FTI", "X.DAT", "X.XTI",
        "CONTROL.DAT", "messages.dat", "1.NDX", "65535.ndx", "PERSONAL.NDX", "MYBBS.MSG",
        "mybbs.msg", "MYBBS.MSG.1", "MYBBS.UPI.12", "CONTROL.DAT.1.1", ".MYBBS.MSG.corvane-tmp-12-3",
        "HEADERS.DAT", "TOREADER.EXT", "toreader.ext.1", ".corvane-commit", ".CORVANE-COMMIT"})
    EXPECT_TRUE(HasOwnFileName(name, "MYBBS")) << name;
  // What readers and REP-BW name reply texts, another board's reply packet, near misses.
  for (const char* name :
       {"00000.MSG", "00001.msg", "1.001", "65535.999", "7.A00", "65535.zz9", "12.001.1", "OTHER.MSG", "OTHER.MSG.1",
        "X.NDX", "INF", ".INF.", "MYBBS.MSG.x", "MYBBS.MSGX", ".MYBBS.MSG.corvane-tmp-x", "CORVANE",
        "OTHER.EXT", ".corvane-commit.x"})
    EXPECT_FALSE(HasOwnFileName(name, "MYBBS")) << name;
}

}  // namespace
}  // namespace corvane
