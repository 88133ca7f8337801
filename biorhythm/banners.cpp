// Banner lines: plain NewLine endings, so they do not count towards the graph's page of rows.
#include "biorhythm/banners.h"

#include <array>

#include "terminal/colour_output.h"

namespace {

constexpr int kFriday = 2;  // WeekdayIndex

struct Banner {
  bool (*holds)(const DateTriple& row, int rowWeekday, const DateTriple& reference);
  const char* text;
  void (*print)(std::string&);
};

bool OnDay(const DateTriple& row, int month, int day) {
  return row.month == month && row.day == day;
}

const std::array<Banner, 5> kBanners = {{
    {[](const DateTriple& row, int weekday, const DateTriple&) {
       return weekday == kFriday && row.day == 13;
     },
     " Friday The 13th ", PrintBrightWhiteOnBlue},
    {[](const DateTriple& row, int, const DateTriple& reference) {
       return OnDay(row, reference.month, reference.day);
     },
     " Happy Birthday To You! ", PrintYellow},
    {[](const DateTriple& row, int, const DateTriple&) { return OnDay(row, 10, 31); },
     " Trick Or Treat, Its Halloween! ", PrintYellow},
    {[](const DateTriple& row, int, const DateTriple&) { return OnDay(row, 12, 25); },
     " Merry Christmas To You And Yours! ", PrintYellow},
    {[](const DateTriple& row, int, const DateTriple&) { return OnDay(row, 2, 14); },
     " Happy Valentines Day ", PrintYellow},
}};

}  // namespace

void NewYearBanner() {
  PrintBrightGreen(" A New Year Is Beginning ");
  NewLine("");
}

void SpecialDayBanners(const DateTriple& row, int rowWeekday, const DateTriple& reference) {
  for (const Banner& banner : kBanners) {
    if (!banner.holds(row, rowWeekday, reference)) continue;
    std::string text = banner.text;
    banner.print(text);
    NewLine("");
  }
}
