// The printer entry of win.ini: its fields, an entry without a driver, and
// an entry too long to keep.
#include <gtest/gtest.h>

#include <string>

#include "qwin/device_entry.h"

namespace qwin {
namespace {

// Only the first three commas split, so a fourth stays in the paper. Blanks go from the ends of a
// field but stay inside it, as in "my print.pdf". A missing or blank driver means None, while an
// empty device name is still Ok. "Office,PDF," has 11 characters: with 244 more the entry has 255
// and is kept, with 245 more it has 256 and is TooLong.
TEST(DeviceEntry, FieldsFollowTheirCommasWithoutTheBlanksAround) {
  struct Case {
    std::string text;
    DeviceStatus status;
    DeviceEntry entry;
  } cases[] = {
      {"Office,PDF,/home/me/print.pdf", DeviceStatus::Ok, {"Office", "PDF", "/home/me/print.pdf", ""}},
      {" Office , PDF , /home/me/my print.pdf , Letter ", DeviceStatus::Ok,
       {"Office", "PDF", "/home/me/my print.pdf", "Letter"}},
      {"Laser,CUPS", DeviceStatus::Ok, {"Laser", "CUPS", "", ""}},
      {"Laser,CUPS,LPT1:,A4", DeviceStatus::Ok, {"Laser", "CUPS", "LPT1:", "A4"}},
      {",PDF,x.pdf", DeviceStatus::Ok, {"", "PDF", "x.pdf", ""}},
      {"a,b,c,d,e", DeviceStatus::Ok, {"a", "b", "c", "d,e"}},  // no such paper: no printer later
      {"", DeviceStatus::None, {}},
      {"Office", DeviceStatus::None, {}},
      {"Office,", DeviceStatus::None, {}},
      {"Office,  ,x.pdf", DeviceStatus::None, {}},
      {"Office,PDF," + std::string(255 - 11, 'p'), DeviceStatus::Ok, {"Office", "PDF", std::string(244, 'p'), ""}},
      {"Office,PDF," + std::string(256 - 11, 'p'), DeviceStatus::TooLong, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DeviceEntry e;
    ASSERT_EQ(parseDeviceEntry(c.text, &e), c.status);
    // The fields are compared only for Ok; for the other statuses the test fixes nothing about
    // them.
    if (c.status != DeviceStatus::Ok) continue;
    EXPECT_EQ(e.device, c.entry.device);
    EXPECT_EQ(e.driver, c.entry.driver);
    EXPECT_EQ(e.port, c.entry.port);
    EXPECT_EQ(e.paper, c.entry.paper);
  }
}

}  // namespace
}  // namespace qwin
