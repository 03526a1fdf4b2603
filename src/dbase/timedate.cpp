// Date pictures, the century rule and the date functions.
#include "dbase/timedate.h"

#include <chrono>
#include <charconv>
#include <cmath>

#include "base/oem437.h"
#include "dbase/tzutils.h"

namespace dbase {
namespace {

// Converts dates between text in the chosen picture, stored digits and a day number, and derives
// weekdays and names from date text. Incoming text is split and rebuilt with month, day and year
// at columns 0, 3 and 6, so later steps can cut it at fixed places; on the way out the parts
// return to the order of the current type. Type, year width and century base are read at call
// time, so changing one alters how the next text is read. Day numbers come from calendar
// arithmetic on years that start in March.
enum Language { kEnglish, kItalian, kFrench, kGerman, kSpanish, kRussian };

// Rows of kNames stand in the order of enum Language, which indexes them directly, and day names
// start at Sunday because DowOf gives 1 for Sunday. A new language needs its enum value and its
// row at the same place.
struct Names {
  int dayWidth;
  const char* days[7];
  int monthWidth;
  const char* months[12];
};

// Written in UTF-8 here; handed out in the language's OEM code page.
const Names kNames[] = {
    {9, {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}, 9,
     {"January", "February", "March", "April", "May", "June", "July", "August", "September",
      "October", "November", "December"}},
    {9, {"Domenica", "Lunedi", "Martedi", "Mercoledi", "Giovedi", "Venerdi", "Sabato"}, 9,
     {"Gennaio", "Febbraio", "Marzo", "Aprile", "Maggio", "Giugno", "Luglio", "Agosto",
      "Settembre", "Ottobre", "Novembre", "Dicembre"}},
    {8, {"Dimanche", "Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi"}, 9,
     {"Janvier", "Février", "Mars", "Avril", "Mai", "Juin", "Juillet", "Août", "Septembre",
      "Octobre", "Novembre", "Décembre"}},
    {10, {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"}, 9,
     {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September",
      "Oktober", "November", "Dezember"}},
    {9, {"Domingo", "Lunes", "Martes", "Miercoles", "Jueves", "Viernes", "Sabado"}, 10,
     {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto", "Septiembre",
      "Octubre", "Noviembre", "Diciembre"}},
    {11, {"Воскресенье", "Понедельник", "Вторник", "Среда", "Четверг", "Пятница", "Суббота"}, 8,
     {"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль", "Август", "Сентябрь",
      "Октябрь", "Ноябрь", "Декабрь"}},
};

Language LanguageOf(int type) {
  switch (type) {
    case 3: return kItalian;
    case 4: case 7: return kFrench;
    case 5: return kGerman;
    case 6: return kSpanish;
    case 8: return kRussian;
    default: return kEnglish;
  }
}

// Code page 866 for Cyrillic, 437 for the rest.
std::string ToOem(std::string_view utf8, bool russian) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    char32_t code = c;
    if (c >= 0xC0 && i + 1 < utf8.size()) {
      // The lead byte gives five bits and the next byte six: C3 A9 becomes (3 << 6) | 0x29 = 0xE9,
      // é. Two-byte sequences cover the accented and Cyrillic letters of kNames.
      code = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
      i += 2;
    } else {
      i += 1;
    }
    // Code page 866 keeps these letters in two runs with other characters between them, so U+0410
    // to U+043F and U+0440 to U+044F need separate offsets.
    if (russian && code >= 0x410 && code <= 0x43F) {
      out += static_cast<char>(0x80 + (code - 0x410));
    } else if (russian && code >= 0x440 && code <= 0x44F) {
      out += static_cast<char>(0xE0 + (code - 0x440));
    } else {
      int oem = base::UnicodeToOem437(code);
      out += static_cast<char>(oem >= 0 ? oem : '?');
    }
  }
  return out;
}

std::string Padded(std::string s, int width) {
  if (static_cast<int>(s.size()) < width) s.append(size_t(width) - s.size(), ' ');
  return s;
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The value of a text of digits (callers check AllDigits).
int DigitsValue(std::string_view digits) {
  int v = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), v);
  return v;
}

// The leading number of a text, 0 when it does not start with one.
int NumberOf(std::string_view s) {
  std::string t = Trim(s);
  // The whole trimmed text must consist of digits, so "7a" gives 0 rather than 7. Nine digits are
  // the limit because 999999999 still fits a 32-bit int.
  if (!AllDigits(t) || t.size() > 9) return 0;
  return DigitsValue(t);
}

char SeparatorOf(int type) {
  switch (type) {
    case 0: case 2: return '/';
    case 3: return '-';
    default: return '.';
  }
}

// Three parts of a date text split at `sep`, cut at NUL, trimmed, at most 4
// characters each.
void SplitParts(std::string_view text, char sep, std::string parts[3]) {
  size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  size_t first = text.find(sep);
  size_t second = first == std::string_view::npos ? std::string_view::npos : text.find(sep, first + 1);
  std::string_view raw[3];
  // Without a separator the whole text is the first part and the other two stay empty. Further
  // separators stay in the third part, so "1/2/3/4" gives "1", "2" and "3/4".
  if (first == std::string_view::npos) {
    raw[0] = text;
  } else {
    raw[0] = text.substr(0, first);
    if (second == std::string_view::npos) {
      raw[1] = text.substr(first + 1);
    } else {
      raw[1] = text.substr(first + 1, second - first - 1);
      raw[2] = text.substr(second + 1);
    }
  }
  for (int i = 0; i < 3; ++i) parts[i] = Trim(raw[i]).substr(0, 4);
}

void PadTwo(std::string& s) {
  // An empty part becomes "00", which ValidDate refuses as a month or day but accepts as a year.
  if (s.size() < 2) s = std::string(2 - s.size(), '0') + s;
}

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so a leap day falls at its end and January and February belong
  // to the year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days before the month in a March-based year: April is month 1, and (153 * 1 + 2) / 5 = 31, the
  // length of March.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The value is -25569, counted from 1970-01-01; subtracting it makes 1899-12-30 day 0 and
// 1970-01-01 day 25569.
const int64_t kEpoch = DaysFromCivil(1899, 12, 30);

}  // namespace

void Dates::SetDateType(int type) { type_ = (type < 0 || type > 8) ? 0 : type; }
void Dates::SetFourDigitYears(bool on) { fourDigit_ = on; }

// Order and separator here must agree with SeparatorOf, EmptyDatePicture and AmericanToSetDate, or
// the published picture would differ from the text they make.
std::string Dates::ShortDateFormat() const {
  const char* year = fourDigit_ ? "yyyy" : "yy";
  switch (type_) {
    case 0: return std::string("MM/dd/") + year;
    case 1: return std::string(year) + ".MM.dd";
    case 2: return std::string("dd/MM/") + year;
    case 3: return std::string("dd-MM-") + year;
    default: return std::string("dd.MM.") + year;
  }
}

char Dates::DateSeparator() const { return SeparatorOf(type_); }

std::string Dates::EmptyDatePicture(int type) const {
  if (type < 0 || type > 8) type = 0;
  std::string year(fourDigit_ ? 4 : 2, ' ');
  char sep = SeparatorOf(type);
  if (type == 1) return year + sep + "  " + sep + "  ";
  return std::string("  ") + sep + "  " + sep + year;
}

int Dates::CenturyOfYear(std::string_view twoDigits) const {
  int yy = NumberOf(twoDigits.substr(0, 2));
  // Gives the century alone, for the caller to add. With base 1956 the years 56 to 99 give 1900
  // and 00 to 55 give 2000.
  return (centuryBase_ / 100) * 100 + (yy < centuryBase_ % 100 ? 100 : 0);
}

std::string Dates::CenturyDigits(std::string_view twoDigits) const {
  return std::to_string(CenturyOfYear(twoDigits) / 100);
}

std::string Dates::ExpandYear(std::string_view year) const {
  std::string y(year);
  if (!fourDigit_) return y;
  if (y.size() == 2) y = CenturyDigits(y) + y;
  if (y.size() < 4) y = std::string(4 - y.size(), '0') + y;
  return y;
}

// The separator is taken from the text, but the order of the parts follows the type: under type 5,
// "5-6-24" is 5 June and becomes "06/05/2024" with four-digit years and base 1956. Text without a
// separator is left as it is, so callers that cut further in check the length first.
void Dates::SetDateToAmerican(std::string& text) const {
  char sep;
  if (text.find('/') != std::string::npos) sep = '/';
  else if (text.find('-') != std::string::npos) sep = '-';
  else if (text.find('.') != std::string::npos) sep = '.';
  else return;
  std::string p[3];
  SplitParts(text, sep, p);
  if (p[0].empty() && p[1].empty() && p[2].empty()) {
    text = EmptyDatePicture(0);
    return;
  }
  for (auto& part : p) PadTwo(part);
  std::string m, d, y;
  if (type_ == 1) y = p[0], m = p[1], d = p[2];
  else if (type_ >= 2) d = p[0], m = p[1], y = p[2];
  else m = p[0], d = p[1], y = p[2];
  text = m + "/" + d + "/" + ExpandYear(y);
}

void Dates::AmericanToSetDate(std::string& text) const {
  std::string p[3];
  SplitParts(text, '/', p);
  if (p[0].empty() && p[1].empty() && p[2].empty()) {
    text = EmptyDatePicture(type_);
    return;
  }
  for (auto& part : p) PadTwo(part);
  const std::string& m = p[0];
  const std::string& d = p[1];
  std::string y = ExpandYear(p[2]);
  char sep = SeparatorOf(type_);
  if (type_ == 1) text = y + sep + m + sep + d;
  else if (type_ >= 2) text = d + sep + m + sep + y;
  else text = m + "/" + d + "/" + y;
}

// Works on a copy and rewrites the caller's text on success alone, so a refused text stays as
// given. A blank date counts as valid.
bool Dates::ValidDate(std::string& text) const {
  std::string t = Trim(text).substr(0, 10);
  SetDateToAmerican(t);
  if (t == EmptyDatePicture(0)) {
    if (type_ != 0) AmericanToSetDate(t);
    text = t;
    return true;
  }
  if ((t.size() != 8 && t.size() != 10) || t[2] != '/' || t[5] != '/') return false;
  std::string ys = t.substr(6), ms = t.substr(0, 2), ds = t.substr(3, 2);
  if (!AllDigits(ys) || !AllDigits(ms) || !AllDigits(ds)) return false;
  int month = DigitsValue(ms), day = DigitsValue(ds), year = DigitsValue(ys);
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  if (month == 2 && day > 29) return false;
  if (day == 31 && (month == 4 || month == 6 || month == 9 || month == 11)) return false;
  // The full year is needed for the leap test below: "00" with base 1956 is 2000, so 29 February
  // passes.
  if (ys.size() == 2) year += CenturyOfYear(ys);
  if (month == 2 && day == 29 && !IsLeapYear(year)) return false;
  if (t.size() == 10 && !fourDigit_) t = t.substr(0, 6) + t.substr(8);
  if (type_ != 0) AmericanToSetDate(t);
  text = t;
  return true;
}

// ValidDate works on a copy, so the fallback still has the text as given. A checked text is in the
// current picture, hence the split at the type's own separator.
double Dates::DateTextToDateTime(std::string_view text, bool fallBack) const {
  std::string t = LTrim(text).substr(0, 10);
  std::string checked = t;
  if (!ValidDate(checked)) {
    if (!fallBack || t.empty()) return 0;
    checked = t;  // read as given through the engine's own picture below
  } else if (checked == EmptyDatePicture(type_)) {
    return 0;
  }
  std::string p[3];
  SplitParts(checked, type_ == 0 ? '/' : SeparatorOf(type_), p);
  std::string y, m, d;
  if (type_ == 1) y = p[0], m = p[1], d = p[2];
  else if (type_ >= 2) d = p[0], m = p[1], y = p[2];
  else m = p[0], d = p[1], y = p[2];
  if (!AllDigits(y) || !AllDigits(m) || !AllDigits(d)) return 0;
  if (y.size() <= 2) y = CenturyDigits(y) + (y.size() == 1 ? "0" + y : y);
  if (y.size() > 9 || m.size() > 9 || d.size() > 9) return 0;
  int year = DigitsValue(y), month = DigitsValue(m), day = DigitsValue(d);
  if (month < 1 || month > 12 || day < 1 || day > 31) return 0;
  return EncodeDate(year, month, day);
}

std::string Dates::DateTimeToDateText(double value) const {
  if (value == 0) return {};
  int y, m, d;
  DecodeDate(value, y, m, d);
  return StoredToText(ZeroPadded(y, 4) + ZeroPadded(m, 2) + ZeroPadded(d, 2));
}

int Dates::DowOf(std::string_view text) const {
  std::string a(text);
  SetDateToAmerican(a);
  int m = NumberOf(a.substr(0, 2));
  int d = a.size() >= 5 ? NumberOf(a.substr(3, 2)) : 0;
  std::string ys = a.size() > 6 ? a.substr(6) : std::string();
  int year = NumberOf(ys);
  if (Trim(ys).size() <= 2) year += CenturyOfYear(Trim(ys));
  if (m < 3) m += 12, year -= 1;
  int k = year % 100, j = year / 100;
  // January and February count as months 13 and 14 of the year before. For 1 January 2000, k is 99
  // and j is 19: 1 + 36 + 99 + 24 + 4 - 38 = 126, remainder 0, a Saturday, returned as 7. The sum
  // can be negative, -24 for 1 March 2000, so a plain % would not do.
  int h = static_cast<int>(FloorMod(d + (m + 1) * 26 / 10 + k + k / 4 + j / 4 - 2 * j, 7));
  return h == 0 ? 7 : h;
}

std::string Dates::CDowOf(std::string_view text) const {
  std::string a(text);
  SetDateToAmerican(a);
  if (RTrim(a) == "  /  /") return std::string(10, ' ');
  const Language lang = LanguageOf(type_);
  const Names& names = kNames[lang];
  return Padded(ToOem(names.days[DowOf(text) - 1], lang == kRussian), names.dayWidth);
}

std::string Dates::CMonthOf(std::string_view text) const {
  std::string a(text);
  SetDateToAmerican(a);
  const Language lang = LanguageOf(type_);
  const Names& names = kNames[lang];
  int m = NumberOf(a.substr(0, 2));
  if (RTrim(a) == "  /  /" || m < 1 || m > 12) return std::string(9, ' ');
  return Padded(ToOem(names.months[m - 1], lang == kRussian), names.monthWidth);
}

int Dates::DayOf(std::string_view text) const {
  std::string a(text);
  SetDateToAmerican(a);
  return a.size() >= 5 ? NumberOf(a.substr(3, 2)) : 0;
}

int Dates::MonthOf(std::string_view text) const {
  std::string a(text);
  SetDateToAmerican(a);
  return NumberOf(a.substr(0, 2));
}

int Dates::YearOf(std::string_view text) const {
  std::string a(text);
  SetDateToAmerican(a);
  return a.size() > 6 ? NumberOf(a.substr(6)) : 0;
}

std::string Dates::DtosOf(std::string_view text) const {
  std::string a(text);
  SetDateToAmerican(a);
  // substr throws when it starts beyond the end, so short text is first filled to six characters.
  a.resize(std::max<size_t>(a.size(), 6), ' ');
  std::string year = a.substr(6, 4);
  if (year.size() < 4) year = CenturyDigits(year) + year;
  return year + a.substr(0, 2) + a.substr(3, 2);
}

std::string Dates::StoredToText(std::string_view raw) const {
  // Short or blank stored text gives the empty picture, not an empty string.
  if (raw.size() < 8 || Trim(raw).empty()) return EmptyDatePicture();
  std::string y(raw.substr(0, 4)), m(raw.substr(4, 2)), d(raw.substr(6, 2));
  if (!fourDigit_) y = y.substr(2);
  char sep = SeparatorOf(type_);
  if (type_ == 1) return y + sep + m + sep + d;
  if (type_ >= 2) return d + sep + m + sep + y;
  return m + "/" + d + "/" + y;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

double FloorMod(double a, double b) {
  double q = a / b;
  // Truncation rounds toward zero, so a negative quotient is lowered by one first: -24 and 7 give
  // -3.43, then -4, and the result is 4.
  if (q >= 0) return a - b * std::trunc(q);
  return a - b * std::trunc(q - 1);
}

double EncodeDate(int year, int month, int day) {
  return static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpoch);
}

// Reverses DaysFromCivil: 45292 gives z 739191, era 5, doe 8706, yoe 23, doy 306 and mp 10, which
// is 1 January 2024.
void DecodeDate(double value, int& year, int& month, int& day) {
  // floor drops the time of day downward, so -0.25 falls on day -1, not on day 0.
  int64_t z = static_cast<int64_t>(std::floor(value)) + kEpoch + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

TodayInfo TodayParts(Clock& clock) {
  CivilTime now = clock.Now();
  int64_t days = static_cast<int64_t>(EncodeDate(now.year, now.month, now.day));
  // Day 0 (1899-12-30) was a Saturday.
  int dow = static_cast<int>((((days + 6) % 7) + 7) % 7) + 1;
  return {now.year, now.month, now.day, dow};
}

CivilTime UnpackFileDate(uint32_t stamp) {
  CivilTime t;
  // The date word holds seven bits of years since 1980, four of month and five of day: 0x5821 is
  // 44, 1 and 1, so 1 January 2024. Seconds are kept halved, so odd ones are lost.
  uint16_t date = static_cast<uint16_t>(stamp >> 16), time = static_cast<uint16_t>(stamp);
  t.year = 1980 + (date >> 9);
  t.month = (date >> 5) & 0x0F;
  t.day = date & 0x1F;
  t.hour = time >> 11;
  t.minute = (time >> 5) & 0x3F;
  t.second = (time & 0x1F) * 2;
  return t;
}

uint64_t SecondsSinceStart(Clock& clock) { return clock.TickMs() / 1000; }

CivilTime SystemClock::Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

uint64_t SystemClock::TickMs() {
  using namespace std::chrono;
  // The steady clock does not jump when the system time is set, but its starting point is
  // unspecified, so it is the difference between two readings that has meaning.
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace dbase
