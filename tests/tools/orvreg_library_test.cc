// settings and devices run as a process on the sample installation: what applications see, and
// nothing written while showing it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/orvreg_run.h"

namespace orvanta::testing {
namespace {

class OrvregLibraryTest : public OrvregTest {
 protected:
  void SetUp() override {
    ToolRun run = Orvreg("import '" EXAMPLES_DIR "/sample-installation.reg'");
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a store
    // that was only partly filled.
    ASSERT_EQ(run.exit_code, 0) << run.err;
  }
};

// The cells of the table row that begins with `first`; columns stand two or more spaces apart.
std::vector<std::string> RowOf(const std::string& table, const std::string& first) {
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    // rfind with position 0 tests the start of the line and nowhere else. The added space makes
    // the first cell match whole: "QuadMS" does not pick a row that begins with "QuadMSUI".
    if (line.rfind(first + " ", 0) != 0) continue;
    std::vector<std::string> cells;
    for (std::size_t at = 0; at < line.size();) {
      // Single spaces belong to a cell, so "Helix binary LC pump" stays in one piece. In "QuadMS
      // MS" the gap is found at 6, the cell is the six characters before it, and the next cell
      // starts at 12. For the last cell the gap is npos, and substr cuts the oversized length at
      // the end of the line.
      std::size_t gap = line.find("  ", at);
      cells.push_back(line.substr(at, gap - at));
      if (gap == std::string::npos) break;
      at = line.find_first_not_of(' ', gap);
    }
    return cells;
  }
  // No such row gives an empty vector, which the tests below compare with to show that a device is
  // not listed.
  return {};
}

TEST_F(OrvregLibraryTest, SettingsShowValuesDefaultsAndPlacesWithoutWriting) {
  std::string before = Snapshot();
  ToolRun run = Orvreg("settings");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // The cells are the function, its value, whether that is stored or a default, and its place. The
  // " : " between key and value name has single spaces, so RowOf keeps the place as one cell; the
  // last row has a key alone.
  const std::vector<std::string> cases[] = {
      {"GetOrvantaPath", "/opt/orvanta", "stored",
       "HKEY_LOCAL_MACHINE\\Software\\Kelvane\\Orvanta\\Global : Orvanta Path"},
      {"GetOrvantaVersionString", "4.2", "stored",
       "HKEY_LOCAL_MACHINE\\Software\\Kelvane\\Orvanta\\Global : Version"},
      {"GetOrvantaDataPath", "/opt/orvanta\\Data", "default",
       "HKEY_CURRENT_USER\\Software\\Kelvane\\Orvanta\\DefaultFolders : DataFolders"},
      {"GetOrvantaFixedPitchFontName", "Courier New", "default",
       "HKEY_CURRENT_USER\\Software\\Kelvane\\Orvanta\\Global : Kelplt_FixedPitchFontName"},
      {"IsTargetInstalled", "0", "default", "HKEY_LOCAL_MACHINE\\Software\\Flo-Tek\\Deduzu"},
  };
  for (const std::vector<std::string>& row : cases) {
    EXPECT_EQ(RowOf(run.out, row[0]), row) << run.out;
  }
  EXPECT_EQ(Snapshot(), before) << "showing the settings wrote no default back";

  // The font name was shown as a default above; once stored, the same function must report the new
  // value and "stored" as its source.
  ASSERT_EQ(Orvreg("set 'HKCU\\Software\\Kelvane\\Orvanta\\Global' Kelplt_FixedPitchFontName "
                   "--type REG_SZ Mono")
                .exit_code,
            0);
  ToolRun json = Orvreg("settings --json");
  // JSON escapes each backslash, so the four in this literal stand for two in the output and one
  // in the key path.
  EXPECT_NE(json.out.find("{\"function\": \"GetOrvantaFixedPitchFontName\", \"value\": \"Mono\", "
                          "\"source\": \"stored\", \"key\": "
                          "\"HKEY_CURRENT_USER\\\\Software\\\\Kelvane\\\\Orvanta\\\\Global\", "
                          "\"value_name\": \"Kelplt_FixedPitchFontName\"}"),
            std::string::npos)
      << json.out;
}

TEST_F(OrvregLibraryTest, DevicesListsAsTheLibraryGivesThem) {
  std::string before = Snapshot();
  struct Case {
    const char* args;
    const char* table;
  } const cases[] = {
      {"devices",
       "NAME        TYPE  VERSION  ORVANTA VERSION  DESCRIPTION\n"
       "CarouselAS  AS    1.9.3    4.2              Carousel autosampler, 96 positions\n"
       "HelixPump   LC    2.7.1    4.2              Helix binary LC pump\n"
       "QuadMS      MS    4.2.0    4.2              Quadrant mass spectrometer\n"},
      {"devices --configured",
       "NAME        TYPE  VERSION  ORVANTA VERSION  DESCRIPTION\n"
       "CarouselAS  AS    1.9.3    4.2              Carousel autosampler, 96 positions\n"
       "QuadMS      MS    4.2.0    4.2              Quadrant mass spectrometer\n"},
      {"devices --out-of-date", "(no devices)\n"},
  };
  for (const Case& c : cases) {
    ToolRun run = Orvreg(c.args);
    EXPECT_EQ(run.exit_code, 0) << c.args << ": " << run.err;
    // The whole table is compared, so the widths of the columns and the order of the rows count as
    // well as the cells.
    EXPECT_EQ(run.out, c.table) << c.args;
  }
  EXPECT_EQ(Snapshot(), before) << "listing the devices wrote nothing";

  // A record of another version drops out of the lists and shows as out of date.
  ASSERT_EQ(Orvreg("set 'HKLM\\Software\\Kelvane\\Orvanta\\Devices\\QuadMS' OrvaVersion --type "
                   "REG_SZ 4.1")
                .exit_code,
            0);
  EXPECT_EQ(RowOf(Orvreg("devices --configured").out, "QuadMS"), std::vector<std::string>{});
  // The record is still there and still configured: with --all-versions its row comes back with
  // the five cells of the usual table.
  EXPECT_EQ(RowOf(Orvreg("devices --configured --all-versions").out, "QuadMS").size(), 5u);
  // This table has six cells to a row, with one more before the description, so the row cannot be
  // compared with those of the plain listing.
  EXPECT_EQ(RowOf(Orvreg("devices --out-of-date").out, "QuadMS"),
            (std::vector<std::string>{"QuadMS", "MS", "4.2.0", "4.1", "yes",
                                      "Quadrant mass spectrometer"}));
  std::string json = Orvreg("devices --out-of-date --json").out;
  EXPECT_NE(json.find("{\"name\": \"QuadMS\", \"device_type\": 0, \"type_text\": \"MS\", "
                      "\"configured\": true, \"ui\": \"QuadMSUI\""),
            std::string::npos)
      << json;
}

}  // namespace
}  // namespace orvanta::testing
