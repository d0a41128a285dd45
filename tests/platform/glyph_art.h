// "Ag\xE9\xC4" in the system fixed font, as the offscreen platform and X11
// must both draw it ('#' black, '.' white), for the tests that check that
// text looks the same everywhere.
#pragma once

namespace corvane::win::testing {

inline constexpr char kSystemFontSample[] = "Ag\xE9\xC4";
inline constexpr char kSystemFontSampleArt[] =
    "..........................#..#..\n"
    "..........................#..#..\n"
    "..####..............#...........\n"
    ".#....#............#......####..\n"
    ".#....#..................#....#.\n"
    ".#....#...#####...####...#....#.\n"
    ".#....#..#....#..#....#..#....#.\n"
    ".######..#....#..#....#..######.\n"
    ".#....#..#....#..######..#....#.\n"
    ".#....#..#....#..#.......#....#.\n"
    ".#....#..#....#..#.......#....#.\n"
    ".#....#...#####...####...#....#.\n"
    "..............#.................\n"
    "..............#.................\n"
    "..........####..................\n"
    "................................";

}  // namespace corvane::win::testing
