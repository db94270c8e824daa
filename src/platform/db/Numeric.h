// Money and quantity arithmetic as the original database did it: rounding half away from zero
// on the decimal value, and comparisons only after rounding.
#pragma once

#include <QString>
#include <QVariant>

namespace db {

// Rounds half away from zero at `decimals` places, on the value's shortest decimal text so that
// 1.005 gives 1.01 (as round() in SQL gives on both engines), not 1.00 as binary doubles would.
double roundHalfAway(double value, int decimals);

// Equal after rounding both to `decimals` places.
bool amountsEqual(double a, double b, int decimals);

// T-SQL STR(): right-justified in `len` characters, '*'s when it does not fit.
QString formatStr(double value, int len = 10, int decimals = 0);

// A value read from either engine (integer, double or exact numeric text) as a rounded double.
double amountOf(const QVariant &v, int decimals);

} // namespace db

// ---- exact decimals (money cells of the opening grid) -----------------------------------------
#include <optional>

namespace db {

// An exact decimal: a whole count of 10^-scale units. Typed texts are read without passing through
// binary floating point; products are exact; quotients and roundings go half away from zero.
class Decimal {
public:
    static constexpr int kMaxScale = 12;

    Decimal() = default;
    static Decimal fromInt(long long v) { return Decimal(v, 0); }
    // "-1,234.50", blanks and group separators allowed; nullopt for anything else (an empty text
    // too). More than kMaxScale decimals are rounded.
    static std::optional<Decimal> parse(const QString &text);
    // A value read from either engine (integer, double or exact numeric text); Null gives 0.
    static Decimal fromVariant(const QVariant &v);

    Decimal rounded(int decimals) const;
    // The quotient rounded to `decimals` places; nullopt when the divisor is 0.
    std::optional<Decimal> dividedBy(const Decimal &divisor, int decimals) const;
    Decimal operator*(const Decimal &o) const;  // throws std::overflow_error past 38 digits
    Decimal operator+(const Decimal &o) const;  // exact; throws std::overflow_error past 38 digits
    Decimal operator-() const;

    int sign() const { return units_ > 0 ? 1 : units_ < 0 ? -1 : 0; }
    bool isZero() const { return units_ == 0; }
    int scale() const { return scale_; }
    // Fixed `decimals` places (rounded), no separators, never "-0".
    QString toString(int decimals) const;
    double toDouble() const;
    friend bool operator==(const Decimal &a, const Decimal &b) { return a.compare(b) == 0; }
    friend bool operator<(const Decimal &a, const Decimal &b) { return a.compare(b) < 0; }

private:
    __extension__ typedef __int128 Units;
    Decimal(Units units, int scale) : units_(units), scale_(scale) {}
    static std::optional<Decimal> fromShortDouble(double d);
    int compare(const Decimal &o) const;
    Units units_ = 0;
    int scale_ = 0;
};

} // namespace db
