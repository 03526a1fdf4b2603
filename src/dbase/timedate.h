// Dates of the engine: the SET DATE pictures, the century rule for
// two-digit years, checks and conversions between date text, the stored
// YYYYMMDD form and the platform's date-time value (days since 1899-12-30).
//
// Every conversion passes through the American form MM/DD/YY or MM/DD/YYYY.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dbase/gui.h"

namespace dbase {

class Dates {
 public:
  // Type 0..8 (a larger one counts as 0); also sets the published picture.
  void SetDateType(int type);
  int DateType() const { return type_; }
  void SetFourDigitYears(bool on);
  bool FourDigitYears() const { return fourDigit_; }
  void SetCenturyBase(int base) { centuryBase_ = base; }
  int CenturyBase() const { return centuryBase_; }

  // The picture and separator the engine publishes for the whole program
  // ("dd.MM.yyyy" and '.' for type 5 with four-digit years).
  std::string ShortDateFormat() const;
  char DateSeparator() const;

  std::string EmptyDatePicture(int type) const;
  std::string EmptyDatePicture() const { return EmptyDatePicture(type_); }
  int CenturyOfYear(std::string_view twoDigits) const;
  std::string CenturyDigits(std::string_view twoDigits) const;
  std::string ExpandYear(std::string_view year) const;
  void SetDateToAmerican(std::string& text) const;
  void AmericanToSetDate(std::string& text) const;
  bool ValidDate(std::string& text) const;
  // 0 for no date. With `fallBack` a text ValidDate refuses is parsed as
  // given; a text that still makes no date gives 0 (the platform would raise).
  double DateTextToDateTime(std::string_view text, bool fallBack) const;
  // The date text of a date-time value in the current picture ("" for 0).
  std::string DateTimeToDateText(double value) const;

  int DowOf(std::string_view text) const;
  // Names in the OEM code page of their language, padded to its width.
  std::string CDowOf(std::string_view text) const;
  std::string CMonthOf(std::string_view text) const;
  int DayOf(std::string_view text) const;
  int MonthOf(std::string_view text) const;
  int YearOf(std::string_view text) const;
  std::string DtosOf(std::string_view text) const;

  // Stored YYYYMMDD to date text of the current type, and back ("" when
  // the stored text is blank).
  std::string StoredToText(std::string_view yyyymmdd) const;

 private:
  int type_ = 0;
  bool fourDigit_ = true;
  int centuryBase_ = 1956;
};

bool IsLeapYear(int year);
double FloorMod(double a, double b);
// Days since 1899-12-30 for a civil date, and back.
double EncodeDate(int year, int month, int day);
void DecodeDate(double value, int& year, int& month, int& day);
struct TodayInfo {
  int year, month, day, dayOfWeek;  // 1 = Sunday
};
TodayInfo TodayParts(Clock& clock);
// A DOS date stamp (date in the high word) split in its parts.
CivilTime UnpackFileDate(uint32_t stamp);
uint64_t SecondsSinceStart(Clock& clock);

}  // namespace dbase
