/*
 * Turns one interlock event record into a typed EventRecord, either from the device's fixed-length
 * bytes (ParseDeviceRecord) or from a saved log line (ParseEventLine), and turns a record back
 * into device bytes (DeviceBytesOf). Both read paths share ReadRecordText for the kind, date, time
 * and code. The device path reads the reading digits and the "+dd.d" field directly. The line path
 * parses a reading shown in a unit, which becomes an interval of possible device values, and a
 * temperature in C or F. SameEvent compares records with those intervals, and ParseLogText runs
 * ParseEventLine over every line of an upload.
 */
#include "upload/protocol/EventRecord.h"

#include "upload/protocol/DecimalText.h"
#include "upload/protocol/LogLines.h"
#include "upload/protocol/UploadLines.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace pelmar41 {
namespace {

constexpr RecordLayout kLayout = kInterlockLayout;
// The field runs from the first reading digit to one past the last, so it spans the whole "d.dddd"
// text, point included, and is used when the bytes are kept as evidence or written back.
constexpr Field kReadingField = {kLayout.readingDigits[0],
                                 kLayout.readingDigits.back() + 1 - kLayout.readingDigits[0]};
constexpr std::size_t kPoint = 3; // the decimal point in the temperature field "+dd.d"

// The device's clock counts the years 2000 to 2099.
constexpr std::int32_t kFirstYear = 2000;
constexpr std::int32_t kLastYear = 2099;
// The largest reading the record's "d.dddd" holds, in ten-thousandths.
constexpr std::int32_t kLargestReading = 99999;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number written at text[field], or -1 when it is not all digits.
std::int32_t Number(std::string_view text, std::size_t position, std::size_t length) {
    // There is no bounds check, so the caller must make sure position + length lies inside text;
    // ReadRecordText only calls this after checking the text is at least kLayout.textLength long.
    // For example, "0314" read at 0 with length 4 gives 314, and "03a4" gives -1, which no real
    // field can hold.
    std::int32_t value = 0;
    for (std::size_t i = position; i < position + length; ++i) {
        if (!IsDigit(text[i])) {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

DateTimeProblem ProblemOf(std::string_view text, const RecordDateTime& when) {
    constexpr std::size_t d = kLayout.date.position;
    constexpr std::size_t t = kLayout.time.position;
    // The checks run in a fixed order and the first failure is the problem reported. Separators
    // come first, then the -1 of a non-digit field, then the year, then the calendar, then the
    // time of day. Because negatives are rejected before this point, the unsigned casts below
    // never see -1.
    if (text[d + 4] != '-' || text[d + 7] != '-' || text[t + 2] != ':' || text[t + 5] != ':' ||
        text[kLayout.date.End()] != ' ' || text[kLayout.time.End()] != ' ') {
        return DateTimeProblem::NotWritten;
    }
    if (when.year < 0 || when.month < 0 || when.day < 0 || when.hour < 0 || when.minute < 0 ||
        when.second < 0) {
        return DateTimeProblem::NotDigits;
    }
    if (when.year < kFirstYear || when.year > kLastYear) {
        return DateTimeProblem::YearOutOfRange;
    }
    // year_month_day::ok applies the real calendar, so day 29 of month 2 passes only in leap years
    // and month 0 or 13 fails here.
    const std::chrono::year_month_day date{std::chrono::year(when.year),
                                           std::chrono::month(static_cast<unsigned>(when.month)),
                                           std::chrono::day(static_cast<unsigned>(when.day))};
    if (!date.ok()) {
        return DateTimeProblem::NoSuchDate;
    }
    if (when.hour > 23 || when.minute > 59 || when.second > 59) {
        return DateTimeProblem::NoSuchTime;
    }
    return DateTimeProblem::None;
}

// The record text (kind, date, time, code): the same characters in the device's bytes and in a
// saved line.
void ReadRecordText(std::string_view text, EventRecord& record) {
    // The kind is taken before the length check, so even a cut-short record keeps it. The text
    // must not be empty: ParseRecordText checks this, and the device path always passes a
    // fixed-size span.
    record.kind = static_cast<std::uint8_t>(text.front());
    if (text.size() < kLayout.textLength) {
        // The date and time stay at -1 and the code stays empty, so event remains nullopt.
        record.dateTimeProblem = DateTimeProblem::CutShort;
        return;
    }
    constexpr std::size_t d = kLayout.date.position;
    constexpr std::size_t t = kLayout.time.position;
    // The separators are skipped: the year is at d..d+3, month at d+5, day at d+8, hour at t,
    // minute at t+3 and second at t+6.
    record.when = {Number(text, d, 4), Number(text, d + 5, 2), Number(text, d + 8, 2),
                   Number(text, t, 2), Number(text, t + 3, 2), Number(text, t + 6, 2)};
    record.dateTimeProblem = ProblemOf(text, record.when);
    const Field code = kLayout.code;
    record.code = {text[code.position], text[code.position + 1]};
    record.event = EventForCode(record.code[0], record.code[1]);
}

std::string_view AsText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The unprintable rule of the renderer: what the device's bytes become before they are shown.
char Printable(std::uint8_t byte) {
    // Evidence taken from device bytes goes through this rule, so the damaged text stored is what
    // a rendered line would show, and comparing it with a line's text can work.
    return byte < 0x20 || byte > 0x7E ? '?' : static_cast<char>(byte);
}

std::string PrintableText(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text.push_back(Printable(byte));
    }
    return text;
}

ReadingDigits DigitsOf(std::int32_t tenThousandths) {
    ReadingDigits digits{};
    // Fills from the last digit backward, so with the five digits of "d.dddd" the value 460
    // becomes 0,0,4,6,0.
    for (std::size_t i = digits.size(); i-- > 0;) {
        digits[i] = tenThousandths % 10;
        tenThousandths /= 10;
    }
    return digits;
}

// The device values a shown reading n (in its unit's last shown digit) can come from: each
// conversion rounds half up on the first digit it drops.
struct Interval {
    std::int32_t low;
    std::int32_t high;
};
// Examples: Percent with n = 5 gives 450..549; GramsPerLitre with n = 46 gives 455..464;
// MilligramsPerLitre with n = 5 gives 90..109.
Interval ReadingsShownAs(ReadingUnit unit, std::int32_t n) {
    switch (unit) {
    case ReadingUnit::Percent:            // hundredths of g/L, rounded on the thousandths
    case ReadingUnit::MilligramsPer100mL: // the same digits, shown as a whole number
        return {100 * n - 50, 100 * n + 49};
    case ReadingUnit::GramsPerLitre: // thousandths, rounded on the ten-thousandths
        return {10 * n - 5, 10 * n + 4};
    case ReadingUnit::MilligramsPerLitre: // the half, in thousandths, rounded on its next digit
        return {20 * n - 10, 20 * n + 9};
    case ReadingUnit::None:
        break;
    }
    // An empty interval (low > high), which ParseShownReading rejects, so a unit of None never
    // yields a value.
    return {1, 0};
}

// The number a reading's text shows, in its last digit: "0.046" -> 46, "005" -> 5; -1 when
// the text is no number of that form.
std::int32_t ShownNumber(std::string_view text, ReadingUnit unit) {
    // A whole-number unit must have no point. Every other unit needs a point that is not the first
    // character and has exactly three digits after it.
    const bool wholeNumber = unit == ReadingUnit::MilligramsPer100mL;
    const std::size_t point = text.find('.');
    if (wholeNumber ? point != std::string_view::npos
                    : point == std::string_view::npos || point == 0 || text.size() - point != 4) {
        return -1;
    }
    // At most eight characters, so the accumulated value stays well inside int32.
    if (text.empty() || text.size() > 8) {
        return -1;
    }
    std::int32_t value = 0;
    for (const char c : text) {
        if (c != '.') {
            if (!IsDigit(c)) {
                return -1;
            }
            value = value * 10 + (c - '0');
        }
    }
    return value;
}

Reading ParseShownReading(std::string_view shown) {
    Reading reading;
    if (shown.empty()) {
        return reading; // no unit shows no reading
    }
    // The reading is marked Damaged with the shown text first, so every early return below leaves
    // that evidence. bytesKnown stays false because a unit hides the device's bytes.
    reading.state = FieldState::Damaged;
    reading.damaged = EvidenceText(shown);
    const ReadingUnitInfo* info = ShownReadingUnit(shown);
    if (info == nullptr) {
        return reading;
    }
    const std::string_view number = shown.substr(0, shown.size() - info->name.size());
    const std::int32_t n = ShownNumber(number, info->unit);
    if (n < 0) {
        return reading;
    }
    const Interval shownAs = ReadingsShownAs(info->unit, n);
    // The interval is clamped to what the record can hold. For example, GramsPerLitre with n = 0
    // gives -5..4, which becomes 0..4.
    const std::int32_t low = std::max(shownAs.low, 0);
    const std::int32_t high = std::min(shownAs.high, kLargestReading);
    if (low > high) {
        return reading;
    }
    // Only a text the renderer writes is a reading ("00.005" is not).
    std::string rendered;
    // Rendering the low end must give back the number text exactly. This rejects any text the
    // renderer would not write, even if its digits parse.
    info->append(DigitsOf(low), rendered);
    if (rendered != number) {
        return reading;
    }
    // Only here does the reading become Present, with the clamped interval as its bounds.
    reading = {FieldState::Present, low, high, {}, false};
    return reading;
}

bool IsSign(char c) {
    return c == '+' || c == '-';
}

// The temperature field "+dd.d" as sent (or as the Celsius form shows it).
Temperature ParseTemperatureField(std::string_view field) {
    Temperature temperature;
    if (field.size() == kLayout.temperature.length && IsSign(field[0]) && IsDigit(field[1]) &&
        IsDigit(field[2]) && field[kPoint] == '.' && IsDigit(field[4])) {
        // For example, "-05.3" gives 53 tenths, which the sign turns into -53.
        const std::int32_t tenths = (field[1] - '0') * 100 + (field[2] - '0') * 10 + field[4] - '0';
        temperature.state = FieldState::Present;
        temperature.tenths = field[0] == '-' ? -tenths : tenths;
    } else {
        temperature.state = FieldState::Damaged;
        temperature.damaged = EvidenceText(field);
        // The field is the device's bytes after the unprintable rule (or the Celsius form, which
        // shows them), so DeviceBytesOf can write them back unchanged.
        temperature.bytesKnown = true;
    }
    return temperature;
}

std::array<char, 5> FieldOf(std::int32_t tenths) {
    // This is the inverse of ParseTemperatureField: -53 becomes "-05.3". Only magnitudes up to 999
    // fit its three digits, which is why ParseFahrenheit keeps to that range.
    const std::int32_t magnitude = std::abs(tenths);
    return {tenths < 0 ? '-' : '+', static_cast<char>('0' + magnitude / 100),
            static_cast<char>('0' + magnitude / 10 % 10), '.',
            static_cast<char>('0' + magnitude % 10)};
}

std::string FahrenheitText(std::int32_t tenths) {
    const std::array<char, 5> field = FieldOf(tenths);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(field.data());
    std::string text;
    // It goes through the same conversion the shown text came from, so a candidate matches only if
    // it would render identically.
    conversion::Fahrenheit(TemperatureField(bytes, field.size()), text);
    return text;
}

// A Fahrenheit value as shown ("+74.30"): the Celsius tenths whose conversion shows exactly that.
Temperature ParseFahrenheit(std::string_view shown) {
    Temperature temperature{FieldState::Damaged, 0, EvidenceText(shown), false};
    // From "+0.00" to "-147.82" (-99.9 C) and "+211.82" (99.9 C).
    if (shown.size() < 5 || shown.size() > 7 || !IsSign(shown[0])) {
        return temperature;
    }
    const std::size_t point = shown.find('.');
    // There must be exactly two decimals and at least one digit between the sign and the point.
    if (point == std::string_view::npos || shown.size() - point != 3 || point < 2) {
        return temperature;
    }
    double value = 0.0;
    for (const char c : shown.substr(1)) {
        if (c != '.') {
            if (!IsDigit(c)) {
                return temperature;
            }
            value = value * 10 + (c - '0');
        }
    }
    value /= 100.0;
    // Whatever the sign shown, the Celsius value may be of either sign (+23.00F is -5.0C).
    const double fahrenheit = shown[0] == '-' ? -value : value;
    // A rounded first guess, in Celsius tenths. For "+74.30": (74.30 - 32) / 1.8 = 23.5, giving
    // 235. The loop then tries 233 to 237 and accepts the first one whose rendering equals the
    // shown text.
    const auto estimate = static_cast<std::int32_t>(std::lround((fahrenheit - 32.0) / 1.8 * 10.0));
    for (std::int32_t tenths = estimate - 2; tenths <= estimate + 2; ++tenths) {
        if (std::abs(tenths) <= 999 && FahrenheitText(tenths) == shown) {
            return {FieldState::Present, tenths, {}, false};
        }
    }
    // No Celsius value renders as this text. bytesKnown stays false because Fahrenheit hides the
    // device's bytes.
    return temperature;
}

Temperature ParseShownTemperature(std::string_view shown) {
    if (shown.empty()) {
        // An empty text means the temperature was not shown, so it is Absent.
        return {};
    }
    const std::string_view body = shown.substr(0, shown.size() - 1);
    // The last character is the unit letter, matched against the first letter of each unit's name.
    // The body without it goes to that unit's parser.
    if (shown.back() == UnitInfo(TemperatureUnit::Celsius).name.front()) {
        return ParseTemperatureField(body);
    }
    if (shown.back() == UnitInfo(TemperatureUnit::Fahrenheit).name.front()) {
        return ParseFahrenheit(body);
    }
    return {FieldState::Damaged, 0, EvidenceText(shown), false};
}

// "2025-03-14" or "08:15:02": the first field firstWidth digits wide, the others two.
void AppendFields(const std::array<std::int32_t, 3>& fields, std::size_t firstWidth, char separator,
                  std::string& out) {
    AppendZeroPadded(fields[0], firstWidth, out);
    for (std::size_t i = 1; i < fields.size(); ++i) {
        out.push_back(separator);
        AppendZeroPadded(fields[i], 2, out);
    }
}

void PutNumber(std::int32_t value, std::size_t width, std::uint8_t* out) {
    std::string text;
    if (value >= 0) {
        AppendZeroPadded(value, width, text);
    }
    // The resize pads or cuts the text to exactly width bytes, so the field never writes into the
    // next one.
    text.resize(width, '?');
    std::copy(text.begin(), text.end(), out);
}

void PutText(std::string_view text, std::uint8_t* out) {
    std::copy(text.begin(), text.end(), out);
}

} // namespace

const ReadingUnitInfo* ShownReadingUnit(std::string_view shownReading) {
    const ReadingUnitInfo* info = nullptr;
    for (const ReadingUnitInfo& row : kReadingUnits) {
        // When one unit name ends another, the longer name wins, so a shorter suffix cannot claim
        // the text.
        if (shownReading.ends_with(row.name) &&
            (info == nullptr || row.name.size() > info->name.size())) {
            info = &row;
        }
    }
    return info;
}

EvidenceText::EvidenceText(std::string_view text) {
    // The text is cut at the array's capacity, so m_length never exceeds 15 and fits its uint8.
    m_length = static_cast<std::uint8_t>(std::min(text.size(), m_text.size()));
    std::copy_n(text.begin(), m_length, m_text.begin());
}

std::string_view Describe(DateTimeProblem problem) {
    switch (problem) {
    case DateTimeProblem::None:
        return {};
    case DateTimeProblem::NoRecord:
        return "there is no record";
    case DateTimeProblem::CutShort:
        return "the record is cut short";
    case DateTimeProblem::NotWritten:
        return "the date or time is not written as YYYY-MM-DD hh:mm:ss";
    case DateTimeProblem::NotDigits:
        return "the date or time holds a character that is not a digit";
    case DateTimeProblem::YearOutOfRange:
        return "the year lies outside the device's clock (2000 to 2099)";
    case DateTimeProblem::NoSuchDate:
        return "there is no such date";
    case DateTimeProblem::NoSuchTime:
        return "there is no such time of day";
    }
    return {};
}

std::int64_t RecordDateTime::Key() const {
    // Each field takes two decimal places below the year: year·10^10 + month·10^8 + day·10^6 +
    // hour·10^4 + minute·100 + second. Numeric order therefore matches time order for valid
    // values.
    return ((((static_cast<std::int64_t>(year) * 100 + month) * 100 + day) * 100 + hour) * 100 +
            minute) *
               100 +
           second;
}

std::string RecordDateTime::DateText() const {
    std::string text;
    AppendFields({year, month, day}, 4, '-', text);
    return text;
}

std::string RecordDateTime::Text() const {
    std::string text = DateText();
    text.push_back(' ');
    AppendFields({hour, minute, second}, 2, ':', text);
    return text;
}

EventRecord ParseDeviceRecord(std::span<const std::uint8_t, kEventRecordLength> bytes) {
    EventRecord record;
    ReadRecordText(AsText(bytes.first<kRecordTextLength>()), record);

    // Assumed Present until a non-digit is found. The digit positions skip the point, so the value
    // accumulates as a plain integer in ten-thousandths.
    record.reading.state = FieldState::Present;
    for (const std::size_t position : kLayout.readingDigits) {
        if (!IsDigit(static_cast<char>(bytes[position]))) {
            // On the first non-digit the whole "d.dddd" span is kept in printable form, with
            // bytesKnown true. low is reset to 0, so high becomes 0 below.
            record.reading = {FieldState::Damaged, 0, 0,
                              EvidenceText(PrintableText(
                                  bytes.subspan(kReadingField.position, kReadingField.length))),
                              true};
            break;
        }
        record.reading.low = record.reading.low * 10 + (bytes[position] - '0');
    }
    // A device record knows its value exactly, so the interval is a single point.
    record.reading.high = record.reading.low;

    const std::string field =
        PrintableText(bytes.subspan(kLayout.temperature.position, kLayout.temperature.length));
    record.temperature = ParseTemperatureField(field);
    return record;
}

EventRecord ParseRecordText(std::string_view line) {
    EventRecord record;
    if (!line.empty()) {
        // An empty line keeps the default NoRecord problem.
        ReadRecordText(line, record);
    }
    return record;
}

EventRecord ParseEventLine(std::string_view line) {
    EventRecord record = ParseRecordText(line);
    // A line that ends at or inside the record text has no data, so the reading and temperature
    // stay Absent.
    if (line.size() <= kLayout.textLength) {
        return record;
    }
    // The data: the reading with its unit (nothing when no unit shows one), a space, then the
    // temperature with its unit letter.
    const std::string_view data = line.substr(kLayout.textLength);
    const std::size_t space = data.find(' ');
    // Everything up to the first space is the reading. With no space, the temperature stays
    // Absent. With a leading space, the reading text is empty and the reading stays Absent.
    record.reading = ParseShownReading(data.substr(0, space));
    if (space != std::string_view::npos) {
        record.temperature = ParseShownTemperature(data.substr(space + 1));
    }
    return record;
}

std::array<std::uint8_t, kEventRecordLength> DeviceBytesOf(const EventRecord& record) {
    std::array<std::uint8_t, kEventRecordLength> bytes{};
    // Every byte starts as a space, so any position not written below, such as those between
    // fields, is a space.
    std::fill(bytes.begin(), bytes.end(), static_cast<std::uint8_t>(' '));
    bytes[0] = record.kind;
    std::uint8_t* out = bytes.data();
    constexpr std::size_t d = kLayout.date.position;
    constexpr std::size_t t = kLayout.time.position;
    const RecordDateTime& when = record.when;
    PutNumber(when.year, 4, out + d);
    out[d + 4] = '-';
    PutNumber(when.month, 2, out + d + 5);
    out[d + 7] = '-';
    PutNumber(when.day, 2, out + d + 8);
    PutNumber(when.hour, 2, out + t);
    out[t + 2] = ':';
    PutNumber(when.minute, 2, out + t + 3);
    out[t + 5] = ':';
    PutNumber(when.second, 2, out + t + 6);
    PutText({record.code.data(), record.code.size()}, out + kLayout.code.position);

    std::uint8_t* reading = out + kReadingField.position;
    // Damaged bytes are copied back only when they are the device's own and fill the field
    // exactly. Otherwise the field gets placeholders.
    if (record.reading.state == FieldState::Damaged && record.reading.bytesKnown &&
        record.reading.damaged.View().size() == kReadingField.length) {
        PutText(record.reading.damaged.View(), reading);
    } else if (record.reading.state == FieldState::Damaged) {
        PutText("?.????", reading);
    } else {
        // A Present reading is written as its interval's low end. An Absent reading also takes
        // this branch and is written with low's digits, zero by default.
        const ReadingDigits digits = DigitsOf(record.reading.low);
        for (std::size_t i = 0; i < digits.size(); ++i) {
            // Only the digit positions are written. The point goes at reading[1], the second byte
            // of "d.dddd".
            out[kLayout.readingDigits[i]] = static_cast<std::uint8_t>('0' + digits[i]);
        }
        reading[1] = '.';
    }

    std::uint8_t* temperature = out + kLayout.temperature.position;
    const std::string_view damaged = record.temperature.damaged.View();
    // Present and Absent temperatures are both written from tenths, so an Absent one comes out as
    // "+00.0".
    if (record.temperature.state != FieldState::Damaged) {
        const std::array<char, 5> field = FieldOf(record.temperature.tenths);
        PutText({field.data(), field.size()}, temperature);
    } else if (record.temperature.bytesKnown && damaged.size() == kLayout.temperature.length) {
        PutText(damaged, temperature);
    } else {
        // A Fahrenheit value that was not one: its sign, then digits that show as "??.??".
        PutText("+??.?", temperature);
        if (!damaged.empty()) {
            // The first character of a Fahrenheit text that failed to parse is normally its sign,
            // and it replaces the default '+'.
            temperature[0] = static_cast<std::uint8_t>(damaged.front());
        }
    }
    // The record ends in CR LF, taking the last two of its kEventRecordLength bytes.
    bytes[kEventRecordLength - 2] = '\r';
    bytes[kEventRecordLength - 1] = '\n';
    return bytes;
}

bool SameReading(const Reading& a, const Reading& b) {
    if (a.state == FieldState::Absent || b.state == FieldState::Absent) {
        return true; // not shown: nothing to tell them apart
    }
    if (a.state != b.state) {
        return false;
    }
    if (a.state == FieldState::Damaged) {
        return !a.bytesKnown || !b.bytesKnown || a.damaged == b.damaged;
    }
    // The two intervals overlap, so some device value could have produced both. For example, a
    // Percent 450..549 and an exact 460 match.
    return a.low <= b.high && b.low <= a.high;
}

bool SameTemperature(const Temperature& a, const Temperature& b) {
    if (a.state == FieldState::Absent || b.state == FieldState::Absent) {
        return true;
    }
    if (a.state != b.state) {
        return false;
    }
    if (a.state == FieldState::Damaged) {
        return !a.bytesKnown || !b.bytesKnown || a.damaged == b.damaged;
    }
    return a.tenths == b.tenths;
}

bool SameEvent(const EventRecord& a, const EventRecord& b) {
    // The line and offset are ignored. event is not compared because it is derived from code,
    // which is.
    return a.when == b.when && a.code == b.code && a.kind == b.kind &&
           SameReading(a.reading, b.reading) && SameTemperature(a.temperature, b.temperature);
}

ParsedLog ParseLogText(std::string_view text) {
    UploadLines<EventRecord> read = ReadUploadLines<EventRecord>(
        text, [](std::string_view line, std::int32_t lineNumber, std::size_t lineOffset) {
            EventRecord record = ParseEventLine(line);
            record.line = lineNumber;
            record.offset = lineOffset;
            return record;
        });
    return {std::move(read.serialNo), std::move(read.records), read.uploadFirstLine,
            read.unreadableLineCount};
}

} // namespace pelmar41
