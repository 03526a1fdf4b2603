// Dates and times. A date is a day count of the book's system (1900 or
// 1904, functions.h), a time the fraction of a day after it.
#include "sheet/functions.h"

namespace sheet::fn {

namespace {

// Day counts differ by this much between the two systems.
constexpr double k1904Offset = 1462;

void DatePart(Call& c, int part) {
  double serial;
  if (!c.Number(0, serial)) return;
  int y, m, d;
  if (!DateOfSerial(serial, c.env.Date1904(), y, m, d)) return c.Fail(ErrorCode::Num);
  c.Return(double(part == 0 ? y : part == 1 ? m : d));
}

// part 0 hours, 1 minutes, 2 seconds, of the time rounded to the second.
void TimePart(Call& c, int part) {
  double serial;
  if (!c.Number(0, serial)) return;
  if (serial < 0) return c.Fail(ErrorCode::Num);
  long long seconds = std::llround((serial - std::floor(serial)) * 86400) % 86400;
  c.Return(double(part == 0 ? seconds / 3600 : part == 1 ? seconds / 60 % 60 : seconds % 60));
}

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

}  // namespace

void Date(Call& c) {
  double y, m, d;
  if (!c.Integer(0, y) || !c.Integer(1, m) || !c.Integer(2, d)) return;
  if (std::fabs(y) > 1e6 || std::fabs(m) > 1e7 || std::fabs(d) > 1e8) return c.Fail(ErrorCode::Num);
  auto serial = SerialOfDate((long long)y, (long long)m, (long long)d, c.env.Date1904());
  if (!serial) return c.Fail(ErrorCode::Num);
  c.Return(*serial);
}

void Time(Call& c) {
  double h, m, s;
  if (!c.Integer(0, h) || !c.Integer(1, m) || !c.Integer(2, s)) return;
  if (h > 32767 || m > 32767 || s > 32767) return c.Fail(ErrorCode::Num);
  const double seconds = h * 3600 + m * 60 + s;
  if (seconds < 0) return c.Fail(ErrorCode::Num);
  c.Return(std::fmod(seconds, 86400) / 86400);
}

void Today(Call& c) { c.Return(std::floor(c.env.now) - (c.env.Date1904() ? k1904Offset : 0)); }
void Now(Call& c) { c.Return(c.env.now - (c.env.Date1904() ? k1904Offset : 0)); }

void Year(Call& c) { DatePart(c, 0); }
void Month(Call& c) { DatePart(c, 1); }
void Day(Call& c) { DatePart(c, 2); }
void Hour(Call& c) { TimePart(c, 0); }
void Minute(Call& c) { TimePart(c, 1); }
void Second(Call& c) { TimePart(c, 2); }

// WEEKDAY(date[, type]): type 1 counts Sunday 1 to Saturday 7, type 2
// Monday 1 to Sunday 7, type 3 Monday 0 to Sunday 6. The 1900 system's
// first days keep the weekdays its 29 February 1900 gives them.
void Weekday(Call& c) {
  double serial, type;
  if (!c.Number(0, serial) || !c.Integer(1, type, 1)) return;
  if (serial < 0) return c.Fail(ErrorCode::Num);
  const long long days = (long long)std::floor(serial) + (c.env.Date1904() ? (long long)k1904Offset : 0);
  const int sunday0 = int((days + 6) % 7);   // day 1 of the 1900 system was a Sunday
  const int monday0 = (sunday0 + 6) % 7;
  if (type == 1) return c.Return(double(sunday0 + 1));
  if (type == 2) return c.Return(double(monday0 + 1));
  if (type == 3) return c.Return(double(monday0));
  c.Fail(ErrorCode::Num);
}

void DateValue(Call& c) {
  Value v = c.Arg(0);
  if (v.kind == Value::Kind::Error) return c.Return(v);
  if (v.kind != Value::Kind::Text) return c.Fail(ErrorCode::Value);
  bool hasDate = false;
  auto serial = ParseDateTime(v.text, c.env.Date1904(), &hasDate);
  if (!serial || !hasDate) return c.Fail(ErrorCode::Value);
  c.Return(std::floor(*serial));
}

void TimeValue(Call& c) {
  Value v = c.Arg(0);
  if (v.kind == Value::Kind::Error) return c.Return(v);
  if (v.kind != Value::Kind::Text) return c.Fail(ErrorCode::Value);
  auto serial = ParseDateTime(v.text, c.env.Date1904());
  if (!serial) return c.Fail(ErrorCode::Value);
  c.Return(*serial - std::floor(*serial));
}

// Days between two dates counting every month as 30 days. The US way (the
// default): a start on a month's last day counts as its 30th, and an end
// on a 31st as the 30th when the start is a 30th; the European way (TRUE)
// makes every 31st a 30th.
void Days360(Call& c) {
  double from, to;
  bool european;
  if (!c.Number(0, from) || !c.Number(1, to) || !c.Truth(2, european, false)) return;
  int y1, m1, d1, y2, m2, d2;
  if (!DateOfSerial(from, c.env.Date1904(), y1, m1, d1) || !DateOfSerial(to, c.env.Date1904(), y2, m2, d2))
    return c.Fail(ErrorCode::Num);
  if (european) {
    d1 = std::min(d1, 30);
    d2 = std::min(d2, 30);
  } else {
    if (d1 == 31 || (m1 == 2 && d1 >= DaysInMonth(y1, 2))) d1 = 30;
    if (d2 == 31 && d1 == 30) d2 = 30;
  }
  c.Return(double((y2 - y1) * 360 + (m2 - m1) * 30 + (d2 - d1)));
}

}  // namespace sheet::fn
