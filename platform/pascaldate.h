#pragma once

#include <QString>

namespace karvo {

// The Pascal run time's date-time: days since 1899-12-30 as a double, the
// fraction being the time of day. 0 is the empty date.
using TDateTime = double;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
TDateTime EncodeDate(int year, int month, int day); // raises ConversionError on a bad date
void DecodeDate(TDateTime value, int& year, int& month, int& day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);

TDateTime Today();
TDateTime Now();

// With the process formats fixed at start (short date "yyyy/mm/dd", date
// separator "."): DateToStr gives "2004.03.15". StrToDate accepts the year,
// month and day in that order separated by any of ".", "/", "-" or a blank.
QString DateToStr(TDateTime value);
bool TryStrToDate(const QString& text, TDateTime& value);
TDateTime StrToDate(const QString& text); // ConversionError "'x' is not a valid date"
QString TimeToStr(TDateTime value);        // "hh:nn:ss"
QString DateTimeToStr(TDateTime value);    // date, a blank, time (time left out at midnight)

// FormatDateTime with the specifiers the programs use: yyyy yy mm m dd d hh h
// nn n ss s zzz, "/" (date separator ".") and ":"; quoted text kept literally.
QString FormatDateTime(const QString& format, TDateTime value);

} // namespace karvo
