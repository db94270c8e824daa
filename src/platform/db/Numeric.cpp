#include "db/Numeric.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

namespace db {

double roundHalfAway(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    const double p = std::pow(10.0, decimals);
    // go through 15 significant digits to drop the binary error of the product first. Below 1e14
    // no product ends in an exact half at its 16th digit (where Qt rounds up and the standard
    // library to even), so the standard conversions, many times faster, give Qt's result.
    double scaled = value * p;
    if (std::fabs(scaled) < 1e14) {
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, scaled, std::chars_format::general, 15).ptr;
        std::from_chars(digits, end, scaled);
    } else {
        scaled = QString::number(scaled, 'g', 15).toDouble();
    }
    const double r = std::round(scaled) / p;  // std::round is half away from zero
    return r == 0 ? 0.0 : r;
}

bool amountsEqual(double a, double b, int decimals) {
    return roundHalfAway(a, decimals) == roundHalfAway(b, decimals);
}

QString formatStr(double value, int len, int decimals) {
    const double r = roundHalfAway(value, decimals);
    QString t = QString::number(r, 'f', decimals);
    return t.size() > len ? QString(len, QLatin1Char('*')) : t.rightJustified(len);
}

double amountOf(const QVariant &v, int decimals) {
    if (v.isNull()) return 0.0;
    return roundHalfAway(v.toDouble(), decimals);
}

} // namespace db

// ---- Decimal ---------------------------------------------------------------------------------

#include <stdexcept>

namespace db {

namespace {

__extension__ typedef __int128 Units;

Units pow10(int n) {
    Units p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// a / b rounded half away from zero (b > 0)
Units divRound(Units a, Units b) {
    const bool neg = a < 0;
    const Units m = neg ? -a : a;
    Units q = m / b;
    if ((m % b) * 2 >= b) ++q;
    return neg ? -q : q;
}

// The digits of m, written backwards ending at `end`, a point before the last `scale` of them
// and at least one digit before the point; returns where they begin.
template <typename U>
char16_t *writeDigits(U m, int scale, char16_t *end) {
    char16_t *p = end;
    int written = 0;
    do {
        *--p = char16_t(u'0' + int(m % 10));
        m /= 10;
        if (++written == scale) *--p = u'.';
    } while (m > 0 || written <= scale);
    return p;
}

Units mulChecked(Units a, Units b) {
    Units r = 0;
    if (__builtin_mul_overflow(a, b, &r)) throw std::overflow_error("numeric overflow");
    return r;
}

} // namespace

std::optional<Decimal> Decimal::parse(const QString &text) {
    QString t = text;
    t.remove(QLatin1Char(',')).remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
    if (t.isEmpty()) return std::nullopt;
    int i = 0;
    bool neg = false;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        neg = t[0] == QLatin1Char('-');
        ++i;
    }
    Units units = 0;
    int scale = 0, digits = 0, extra = 0;
    bool point = false, roundUp = false;
    for (; i < t.size(); ++i) {
        const QChar ch = t[i];
        if (ch == QLatin1Char('.') && !point) {
            point = true;
            continue;
        }
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return std::nullopt;
        ++digits;
        const int d = ch.unicode() - '0';
        if (point && scale == kMaxScale) {
            if (extra++ == 0) roundUp = d >= 5;  // beyond the last kept place: round half away
            continue;
        }
        if (digits > 36) throw std::overflow_error("numeric overflow");
        units = units * 10 + d;
        if (point) ++scale;
    }
    if (digits == 0) return std::nullopt;
    if (roundUp) ++units;
    return Decimal(neg ? -units : units, scale);
}

Decimal Decimal::fromVariant(const QVariant &v) {
    if (v.isNull() || !v.isValid()) return {};
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        if (const std::optional<Decimal> quick = fromShortDouble(d)) return *quick;
        return parse(QString::number(d, 'g', 15)).value_or(Decimal());
    }
    return parse(v.toString()).value_or(Decimal());
}

// A double whose shortest exact text has at most 15 significant digits in plain notation is
// the value its 15-digit text stands for, read without a QString: a grid of prices reads
// thousands of them. Others (longer, or written with an exponent) go the general way.
std::optional<Decimal> Decimal::fromShortDouble(double d) {
    const double a = std::fabs(d);
    if (!(a == 0 || (a >= 1e-4 && a < 1e15))) return std::nullopt;
    char text[48];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, d, std::chars_format::fixed);
    if (ec != std::errc()) return std::nullopt;
    Units units = 0;
    int scale = 0, significant = 0;
    bool point = false;
    for (const char *p = text; p != end; ++p) {
        if (*p == '-') continue;
        if (*p == '.') {
            point = true;
            continue;
        }
        const int digit = *p - '0';
        if (digit != 0 || significant > 0) ++significant;
        units = units * 10 + digit;
        if (point) ++scale;
    }
    if (significant > 15 || scale > kMaxScale) return std::nullopt;
    return Decimal(d < 0 ? -units : units, scale);
}

Decimal Decimal::rounded(int decimals) const {
    decimals = qBound(0, decimals, kMaxScale);
    if (decimals >= scale_) return Decimal(units_ * pow10(decimals - scale_), decimals);
    return Decimal(divRound(units_, pow10(scale_ - decimals)), decimals);
}

std::optional<Decimal> Decimal::dividedBy(const Decimal &divisor, int decimals) const {
    if (divisor.isZero()) return std::nullopt;
    decimals = qBound(0, decimals, kMaxScale);
    // (a / 10^sa) / (b / 10^sb) * 10^d = a * 10^(sb + d - sa) / b
    Units num = units_, den = divisor.units_;
    const int shift = divisor.scale_ + decimals - scale_;
    if (shift >= 0) num = mulChecked(num, pow10(shift));
    else den = mulChecked(den, pow10(-shift));
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return Decimal(divRound(num, den), decimals);
}

Decimal Decimal::operator*(const Decimal &o) const {
    Decimal r(mulChecked(units_, o.units_), scale_ + o.scale_);
    return r.scale_ > 2 * kMaxScale ? r.rounded(kMaxScale) : r;
}

Decimal Decimal::operator+(const Decimal &o) const {
    const int s = std::max(scale_, o.scale_);
    Units r = 0;
    if (__builtin_add_overflow(mulChecked(units_, pow10(s - scale_)), mulChecked(o.units_, pow10(s - o.scale_)), &r))
        throw std::overflow_error("numeric overflow");
    return Decimal(r, s);
}

Decimal Decimal::operator-() const { return Decimal(-units_, scale_); }

int Decimal::compare(const Decimal &o) const {
    const int s = std::max(scale_, o.scale_);
    const Units a = mulChecked(units_, pow10(s - scale_)), b = mulChecked(o.units_, pow10(s - o.scale_));
    return a < b ? -1 : a > b ? 1 : 0;
}

QString Decimal::toString(int decimals) const {
    const Decimal r = rounded(decimals);
    const Units m = r.units_ < 0 ? -r.units_ : r.units_;
    // written from the last digit, in 64-bit steps whenever the value allows (nearly always)
    char16_t text[48];
    char16_t *const end = text + std::size(text);
    char16_t *p = m <= Units(std::numeric_limits<quint64>::max()) ? writeDigits(quint64(m), r.scale_, end) : writeDigits(m, r.scale_, end);
    if (r.units_ < 0) *--p = u'-';
    return QString(reinterpret_cast<const QChar *>(p), end - p);
}

double Decimal::toDouble() const { return toString(scale_).toDouble(); }

} // namespace db
