#include "db/RecordsetXml.h"

#include "db/Connection.h"
#include "db/DbError.h"

#include <QRegularExpression>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace db {

namespace {

const char *const kNsS = "uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882";
const char *const kNsDt = "uuid:C2F41010-65B3-11d1-A29F-00C04FC29D2E";
const char *const kNsRs = "urn:schemas-microsoft-com:rowset";
const char *const kNsZ = "#RowsetSchema";

QString xmlDataType(const QVariant &v) {
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UInt: return QStringLiteral("int");
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return QStringLiteral("i8");
    case QMetaType::Double:
    case QMetaType::Float: return QStringLiteral("float");
    case QMetaType::Bool: return QStringLiteral("boolean");
    default: return QStringLiteral("string");
    }
}

QString xmlValueText(const QVariant &v) {
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

QVariant typedValue(const QString &text, const QString &type) {
    bool ok = false;
    if (type == QLatin1String("int") || type == QLatin1String("i8") || type == QLatin1String("i4")) {
        const qlonglong n = text.toLongLong(&ok);
        if (ok) return n;
    } else if (type == QLatin1String("float") || type == QLatin1String("r8")) {
        const double d = text.toDouble(&ok);
        if (ok) return d;
    } else if (type == QLatin1String("boolean")) {
        return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
    }
    return text;
}

std::string utf8(const QString &s) { return s.toStdString(); }

// The text std::to_chars(general, 15) gives for d, written by hand when d is the double nearest
// a decimal of at most six places between 1e-4 and 1e9 (prices, quantities, amounts): that
// decimal is then what fifteen significant digits show. Returns the end, or nullptr for other
// values (the general algorithm costs more than the rest of a cell).
char *shortDecimal(char *buf, double d) {
    static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    const double a = std::fabs(d);
    if (!(a >= 1e-4 && a < 1e9)) return nullptr;
    for (int k = 0; k <= 6; ++k) {
        const double m = std::nearbyint(a * kScale[k]);
        if (m / kScale[k] != a) continue;
        // the least k: the last decimal is not 0
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(m));
        int n = static_cast<int>(r.ptr - digits);
        char *out = buf;
        if (d < 0) *out++ = '-';
        if (n <= k) {
            *out++ = '0';
            *out++ = '.';
            for (int z = n; z < k; ++z) *out++ = '0';
            std::memcpy(out, digits, static_cast<size_t>(n));
            return out + n;
        }
        std::memcpy(out, digits, static_cast<size_t>(n - k));
        out += n - k;
        if (k > 0) {
            *out++ = '.';
            std::memcpy(out, digits + n - k, static_cast<size_t>(k));
            out += k;
        }
        return out;
    }
    return nullptr;
}

// A double as the documents write it: to_chars(general, 15).
char *doubleText(char *buf, char *end, double d) {
    if (char *p = shortDecimal(buf, d)) return p;
    return std::to_chars(buf, end, d, std::chars_format::general, 15).ptr;
}

enum class CellKind { Real, Integer, Text, Other };

CellKind cellKind(const QString &type) {
    if (type == QLatin1String("float") || type == QLatin1String("r8")) return CellKind::Real;
    if (type == QLatin1String("int") || type == QLatin1String("i8") || type == QLatin1String("i4")) return CellKind::Integer;
    if (type == QLatin1String("string")) return CellKind::Text;
    return CellKind::Other;
}

// typedValue of an attribute's text, numbers read without a QString between; the column's kind
// is worked out once, not per cell.
QVariant cellValue(const char *text, CellKind kind, const QString &type) {
    switch (kind) {
    case CellKind::Real: {
        double d = 0;
        const char *end = text + std::strlen(text);
        const auto r = std::from_chars(text, end, d);
        if (r.ec == std::errc() && r.ptr == end && r.ptr != text) return d;
        break;
    }
    case CellKind::Integer: {
        long long n = 0;
        const char *end = text + std::strlen(text);
        const auto r = std::from_chars(text, end, n);
        if (r.ec == std::errc() && r.ptr == end && r.ptr != text) return n;
        break;
    }
    case CellKind::Text: return QString::fromUtf8(text);
    case CellKind::Other: break;
    }
    return typedValue(QString::fromUtf8(text), type);
}

} // namespace

XmlDoc newXmlDoc() { return std::make_shared<pugi::xml_document>(); }

XmlDoc copyXmlDoc(const XmlDoc &doc) {
    auto out = newXmlDoc();
    if (doc) out->reset(*doc);
    return out;
}

QString xmlText(const XmlDoc &doc) {
    if (!doc) return {};
    std::ostringstream os;
    doc->save(os, "", pugi::format_raw | pugi::format_no_declaration);
    return QString::fromStdString(os.str());
}

XmlDoc xmlFromText(const QString &text) {
    auto doc = newXmlDoc();
    const std::string s = utf8(text);
    const pugi::xml_parse_result r = doc->load_string(s.c_str());
    if (!r) throw DbError(DbError::Kind::Usage, QStringLiteral("XML: %1").arg(QString::fromUtf8(r.description())));
    return doc;
}

namespace {

// The document is written as text into one reused buffer and parsed once: a large recordset
// costs one pass over its values, with no per-cell strings or DOM calls.
class XmlWriter {
public:
    std::string out;
    bool escapes = false;  // an entity was written: the parse must expand entities

    void raw(const char *s) { out += s; }
    void raw(const std::string &s) { out += s; }

    // UTF-16 to UTF-8 with the attribute escapes; line breaks and tabs are kept as references
    // so that parsing does not fold them into blanks.
    void escaped(const QString &s) { appendUtf8(s, true); }
    void appendUtf8(const QString &s, bool escape) {
        const char16_t *p = reinterpret_cast<const char16_t *>(s.utf16());
        const qsizetype n = s.size();
        for (qsizetype i = 0; i < n; ++i) {
            char32_t c = p[i];
            if (c < 0x80) {
                if (const char *e = escape ? escapeOf(static_cast<char>(c)) : nullptr) {
                    out += e;
                    escapes = true;
                } else {
                    out += static_cast<char>(c);
                }
                continue;
            }
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000)
                c = 0x10000 + ((c - 0xD800) << 10) + (p[++i] - 0xDC00);
            if (c < 0x800) {
                out += static_cast<char>(0xC0 | (c >> 6));
            } else if (c < 0x10000) {
                out += static_cast<char>(0xE0 | (c >> 12));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (c >> 18));
                out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            }
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    // The attribute escapes; line breaks and tabs as references. Null: written as it is.
    static const char *escapeOf(char c) {
        switch (c) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '"': return "&quot;";
        case '\n': return "&#10;";
        case '\r': return "&#13;";
        case '\t': return "&#9;";
        default: return nullptr;
        }
    }

    // The text xmlValueText gives, without making it a QString first for numbers; escaped, or
    // as a reader of the attribute gets it.
    void value(const QVariant &v, bool escape = true) {
        char buf[32];
        switch (v.metaType().id()) {
        case QMetaType::QString: appendUtf8(*static_cast<const QString *>(v.constData()), escape); return;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::LongLong: {
            const auto r = std::to_chars(buf, buf + sizeof buf, v.toLongLong());
            out.append(buf, static_cast<size_t>(r.ptr - buf));
            return;
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            out.append(buf, static_cast<size_t>(doubleText(buf, buf + sizeof buf, v.toDouble()) - buf));
            return;
        }
        default: appendUtf8(xmlValueText(v), escape);
        }
    }
};

// The recordset's root and its schema, each column typed as given ("string" where none is).
void writeSchema(XmlWriter &w, const QStringList &names, const std::vector<std::string> &types) {
    w.raw("<xml xmlns:s=\"");
    w.raw(kNsS);
    w.raw("\" xmlns:dt=\"");
    w.raw(kNsDt);
    w.raw("\" xmlns:rs=\"");
    w.raw(kNsRs);
    w.raw("\" xmlns:z=\"");
    w.raw(kNsZ);
    w.raw("\"><s:Schema id=\"RowsetSchema\"><s:ElementType name=\"row\" content=\"eltOnly\" rs:updatable=\"true\">");
    for (int c = 0; c < names.size(); ++c) {
        w.raw("<s:AttributeType name=\"");
        w.escaped(names[c]);
        w.raw("\" rs:number=\"");
        w.raw(std::to_string(c + 1));
        w.raw("\" rs:nullable=\"true\" rs:writeunknown=\"true\"><s:datatype dt:type=\"");
        w.raw(size_t(c) < types.size() && !types[size_t(c)].empty() ? types[size_t(c)] : std::string("string"));
        w.raw("\"/></s:AttributeType>");
    }
    w.raw("<s:extends type=\"rs:rowbase\"/></s:ElementType></s:Schema>");
}

} // namespace

namespace {

// Rows written as they come, the schema (typed by each column's first non-null value) put before
// them at the end, and the whole parsed once into a document that owns its text.
class DomBuilder {
public:
    explicit DomBuilder(const QStringList &fieldNames) : names_(fieldNames), fields_(static_cast<int>(fieldNames.size())) {
        addEditProp_ = !std::any_of(names_.cbegin(), names_.cend(),
                                    [](const QString &n) { return n.compare(QLatin1String("editprop"), Qt::CaseInsensitive) == 0; });
        if (addEditProp_) names_ << QStringLiteral("editprop");
        types_.resize(names_.size());
        attrs_.reserve(names_.size());
        for (const QString &n : names_) {
            XmlWriter a;
            a.raw(" ");
            a.escaped(n);
            a.raw("=\"");
            attrs_.push_back(std::move(a.out));
        }
        rows_->out.clear();
        rows_->escapes = false;
    }

    void row(const QVector<QVariant> &values) {
        XmlWriter &w = *rows_;
        w.raw("<z:row");
        for (int c = 0; c < fields_; ++c) {
            const QVariant &v = values.at(c);
            if (v.isNull() || !v.isValid()) continue;
            if (types_[c].empty()) types_[c] = utf8(xmlDataType(v));
            w.raw(attrs_[c]);
            w.value(v);
            w.out += '"';
        }
        if (addEditProp_) w.raw(" editprop=\"\"");
        w.raw("/>");
    }

    XmlDoc finish() {
        XmlWriter head;
        writeSchema(head, names_, types_);
        head.raw("<rs:data>");
        const char *tail = "</rs:data></xml>";
        XmlWriter &w = *rows_;
        const size_t size = head.out.size() + w.out.size() + std::strlen(tail);
        // the document takes the text as it is: one copy, no second one inside the parser
        char *buffer = static_cast<char *>(pugi::get_memory_allocation_function()(size));
        if (!buffer) throw std::bad_alloc();
        std::memcpy(buffer, head.out.data(), head.out.size());
        std::memcpy(buffer + head.out.size(), w.out.data(), w.out.size());
        std::memcpy(buffer + head.out.size() + w.out.size(), tail, std::strlen(tail));
        // text written here holds no comments, text nodes or line breaks: without entities the
        // minimal parse reads it the same
        const unsigned flags = w.escapes || head.escapes ? pugi::parse_default : pugi::parse_minimal;
        auto doc = newXmlDoc();
        const pugi::xml_parse_result r = doc->load_buffer_inplace_own(buffer, size, flags, pugi::encoding_utf8);
        if (!r) throw DbError(DbError::Kind::Usage, QStringLiteral("XML: %1").arg(QString::fromUtf8(r.description())));
        // a very large buffer is not kept for the thread's life
        if (w.out.capacity() > (64u << 20)) std::string().swap(w.out);
        return doc;
    }

private:
    static XmlWriter &rows() {
        thread_local XmlWriter w;
        return w;
    }
    XmlWriter *rows_ = &rows();  // the thread's buffer, looked up once and not per row
    QStringList names_;
    int fields_;
    bool addEditProp_ = false;
    std::vector<std::string> types_;  // each column's type, by its first non-null value
    std::vector<std::string> attrs_;
};

} // namespace

XmlDoc recordsetToDom(const Recordset &rs) {
    DomBuilder b(rs.fieldNames());
    for (const auto &row : rs.rows()) b.row(row);
    return b.finish();
}

namespace {

// A query's document made node by node as the rows come, the same document recordsetToDom's text
// gives once parsed: the skeleton (namespaces, schema, one row of every attribute) is parsed from
// text, so that each row's attributes share their names with it rather than copying them.
class DirectDom {
public:
    DirectDom(const QStringList &fieldNames, DomRowSink *sink) : names_(fieldNames), fields_(int(fieldNames.size())), sink_(sink) {
        addEditProp_ = !std::any_of(names_.cbegin(), names_.cend(),
                                    [](const QString &n) { return n.compare(QLatin1String("editprop"), Qt::CaseInsensitive) == 0; });
        if (addEditProp_) names_ << QStringLiteral("editprop");
        types_.resize(size_t(names_.size()));
        XmlWriter t;
        writeSchema(t, names_, {});
        t.raw("<rs:data><z:row/><z:row");
        for (const QString &n : names_) {
            t.raw(" ");
            t.escaped(n);
            t.raw("=\"\"");
        }
        t.raw("/></rs:data></xml>");
        doc_ = newXmlDoc();
        const pugi::xml_parse_result r = doc_->load_buffer(t.out.data(), t.out.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!r) throw DbError(DbError::Kind::Usage, QStringLiteral("XML: %1").arg(QString::fromUtf8(r.description())));
        const pugi::xml_node xml = doc_->child("xml");
        for (const pugi::xml_node &a : xml.child("s:Schema").child("s:ElementType").children("s:AttributeType"))
            typeAttrs_.push_back(a.child("s:datatype").attribute("dt:type"));
        data_ = xml.child("rs:data");
        rowProto_ = data_.first_child();
        attrProto_ = rowProto_.next_sibling();
        for (const pugi::xml_attribute &a : attrProto_.attributes()) protos_.push_back(a);
        if (protos_.size() != size_t(names_.size()) || typeAttrs_.size() != protos_.size())
            throw DbError(DbError::Kind::Usage, QStringLiteral("XML: a column name is no attribute name"));
        if (sink_) {
            cells_.reserve(size_t(names_.size()));
            sink_->columns(names_);
        }
    }

    // A row from SQLite's cursor, as recordsetToDom writes the values the driver would give:
    // integers as 64-bit, reals as doubles, text and blobs as text.
    void row(sqlite3_stmt *st) {
        pugi::xml_node r = begin();
        char buf[32];
        for (int c = 0; c < fields_; ++c) {
            const int type = sqlite3_column_type(st, c);
            switch (type) {
            case SQLITE_NULL: continue;
            case SQLITE_INTEGER: {
                if (types_[c].empty()) types_[c] = "i8";
                const auto e = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(sqlite3_column_int64(st, c)));
                put(r, c, buf, size_t(e.ptr - buf));
                break;
            }
            case SQLITE_FLOAT:
                if (types_[c].empty()) types_[c] = "float";
                put(r, c, buf, size_t(doubleText(buf, buf + sizeof buf, sqlite3_column_double(st, c)) - buf));
                break;
            default: {
                if (types_[c].empty()) types_[c] = "string";
                const char *t = type == SQLITE_BLOB ? static_cast<const char *>(sqlite3_column_blob(st, c))
                                                    : reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                putText(r, c, t, size_t(sqlite3_column_bytes(st, c)));
            }
            }
        }
        end(r);
    }

    // How each PostgreSQL column is read by row(res, ...): the types whose text the driver's value
    // writes back unchanged, or nearly, by hand; any other through the driver's own value.
    enum class PgKind { Driver, Text, Integer, BigInt, Numeric, Real, Bool, Date, Timestamp };
    void pgTypes(const QVector<unsigned> &oids) {
        pgKinds_.assign(static_cast<size_t>(fields_), PgKind::Driver);
        for (int c = 0; c < fields_ && c < oids.size(); ++c) {
            switch (oids[c]) {
            case 16: pgKinds_[c] = PgKind::Bool; break;
            case 20: pgKinds_[c] = PgKind::BigInt; break;
            case 21:
            case 23: pgKinds_[c] = PgKind::Integer; break;
            case 19:
            case 25:
            case 1042:
            case 1043: pgKinds_[c] = PgKind::Text; break;
            case 701: pgKinds_[c] = PgKind::Real; break;
            case 1082: pgKinds_[c] = PgKind::Date; break;
            case 1114: pgKinds_[c] = PgKind::Timestamp; break;
            case 1700: pgKinds_[c] = PgKind::Numeric; break;
            default: break;
            }
        }
    }

    // A row of a PostgreSQL result, as recordsetToDom writes the driver's values: numerics as
    // doubles where a double keeps every digit (else their exact text), dates and timestamps as
    // the connection writes them, booleans as True / False.
    void row(const pg_result *res, int rowIndex, const std::function<QVariant(int)> &driverValue) {
        pugi::xml_node r = begin();
        char buf[32];
        for (int c = 0; c < fields_; ++c) {
            if (PQgetisnull(res, rowIndex, c)) continue;
            const char *t = PQgetvalue(res, rowIndex, c);
            const int n = PQgetlength(res, rowIndex, c);
            PgKind kind = pgKinds_[c];
            double real = 0;
            // values off the common form go the driver's way
            switch (kind) {
            case PgKind::Numeric:
                if (!plainDecimal(t, n)) kind = PgKind::Driver;
                else if (decimalDigits(t, n) <= 15) {
                    std::from_chars(*t == '+' ? t + 1 : t, t + n, real);
                    kind = PgKind::Real;
                } else kind = PgKind::Text;
                break;
            case PgKind::Real: {
                const auto x = std::from_chars(t, t + n, real);
                if (x.ec != std::errc() || x.ptr != t + n || !std::isfinite(real)) kind = PgKind::Driver;
                break;
            }
            case PgKind::Date:
                if (!(n == 10 && t[4] == '-' && t[7] == '-' && digitsAt(t, {0, 1, 2, 3, 5, 6, 8, 9}))) kind = PgKind::Driver;
                break;
            case PgKind::Timestamp:
                if (!(n == 19 && t[4] == '-' && t[7] == '-' && t[10] == ' ' && t[13] == ':' && t[16] == ':' &&
                      digitsAt(t, {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})))
                    kind = PgKind::Driver;
                break;
            default: break;
            }
            switch (kind) {
            case PgKind::Driver: variant(r, c, driverValue(c)); break;
            case PgKind::Integer:
            case PgKind::BigInt:
                if (types_[c].empty()) types_[c] = kind == PgKind::Integer ? "int" : "i8";
                put(r, c, t, size_t(n));
                break;
            case PgKind::Real:
                if (types_[c].empty()) types_[c] = "float";
                put(r, c, buf, size_t(doubleText(buf, buf + sizeof buf, real) - buf));
                break;
            case PgKind::Bool:
                if (types_[c].empty()) types_[c] = "boolean";
                if (*t == 't') put(r, c, "True", 4);
                else put(r, c, "False", 5);
                break;
            default:  // text, exact numerics, dates, timestamps
                if (types_[c].empty()) types_[c] = "string";
                putText(r, c, t, size_t(n));
            }
        }
        end(r);
    }

    // A row of the driver's values.
    void row(const QVector<QVariant> &values) {
        pugi::xml_node r = begin();
        for (int c = 0; c < fields_; ++c) variant(r, c, values.at(c));
        end(r);
    }

    XmlDoc finish() {
        for (size_t c = 0; c < types_.size(); ++c)
            if (!types_[c].empty() && types_[c] != "string") typeAttrs_[c].set_value(types_[c].c_str());
        data_.remove_child(rowProto_);
        data_.remove_child(attrProto_);
        // the text such a value makes does not parse: the document is refused as it would be
        if (nulByte_) throw DbError(DbError::Kind::Usage, QStringLiteral("XML: Error parsing start element attribute"));
        return std::move(doc_);
    }

private:
    pugi::xml_node begin() {
        if (sink_) cells_.clear();
        return data_.append_copy(rowProto_);
    }
    void end(pugi::xml_node r) {
        if (addEditProp_) put(r, fields_, "", 0);
        if (sink_) sink_->row(cells_.data(), int(cells_.size()));
    }
    void put(pugi::xml_node r, int c, const char *text, size_t size) {
        pugi::xml_attribute a = r.append_copy(protos_[size_t(c)]);
        if (size) a.set_value(text, size);
        if (sink_) cells_.push_back({c, a.value(), size});
    }
    void putText(pugi::xml_node r, int c, const char *text, size_t size) {
        if (size && std::memchr(text, 0, size)) nulByte_ = true;
        put(r, c, text, size);
    }
    void variant(pugi::xml_node r, int c, const QVariant &v) {
        if (v.isNull() || !v.isValid()) return;
        if (types_[c].empty()) types_[c] = utf8(xmlDataType(v));
        scratch_.out.clear();
        scratch_.value(v, false);
        putText(r, c, scratch_.out.data(), scratch_.out.size());
    }

    static bool digitsAt(const char *t, std::initializer_list<int> at) {
        return std::all_of(at.begin(), at.end(), [t](int i) { return t[i] >= '0' && t[i] <= '9'; });
    }
    // [-]digits[.digits], as PostgreSQL writes a finite numeric
    static bool plainDecimal(const char *t, int n) {
        int i = t[0] == '-' ? 1 : 0, digits = 0, dots = 0;
        for (; i < n; ++i) {
            if (t[i] == '.') ++dots;
            else if (t[i] >= '0' && t[i] <= '9') ++digits;
            else return false;
        }
        return digits > 0 && dots <= 1;
    }
    // the significant digits, as the connection counts them to keep a numeric as a double
    static int decimalDigits(const char *t, int n) {
        if (std::memchr(t, '.', static_cast<size_t>(n))) {
            while (n > 0 && t[n - 1] == '0') --n;
            if (n > 0 && t[n - 1] == '.') --n;
        }
        int digits = 0;
        bool leading = true;
        for (int i = 0; i < n; ++i) {
            if (t[i] < '0' || t[i] > '9') continue;
            if (leading && t[i] == '0') continue;
            leading = false;
            ++digits;
        }
        return digits;
    }

    QStringList names_;
    int fields_;
    bool addEditProp_ = false;
    DomRowSink *sink_;
    XmlDoc doc_;
    pugi::xml_node data_, rowProto_, attrProto_;
    std::vector<pugi::xml_attribute> protos_, typeAttrs_;
    std::vector<std::string> types_;  // each column's type, by its first non-null value
    std::vector<PgKind> pgKinds_;
    std::vector<DomCell> cells_;
    XmlWriter scratch_;
    bool nulByte_ = false;
};

XmlDoc directDom(Connection &c, const QString &sql, const QVariantList &params, DomRowSink *sink) {
    Statement st(c, sql);
    std::optional<DirectDom> b;
    // on SQLite the values go from the engine's cursor into the document, with no QVariant between
    if (st.eachSqliteRow(params, [&](const QStringList &names) { b.emplace(names, sink); }, [&](sqlite3_stmt *row) { b->row(row); }))
        return b->finish();
    // on PostgreSQL from libpq's result, the driver's value only for the less common types
    if (st.eachPgRow(
            params,
            [&](const QStringList &names, const QVector<unsigned> &types) {
                b.emplace(names, sink);
                b->pgTypes(types);
            },
            [&](const pg_result *res, int row, const std::function<QVariant(int)> &value) { b->row(res, row, value); }))
        return b->finish();
    st.each(params, [&](const QStringList &names) { b.emplace(names, sink); }, [&](const QVector<QVariant> &row) { b->row(row); });
    return b->finish();
}

} // namespace

XmlDoc queryToDom(Connection &c, const QString &sql, const QVariantList &params) { return directDom(c, sql, params, nullptr); }

XmlDoc queryToDom(Connection &c, const QString &sql, const QVariantList &params, DomRowSink &sink) { return directDom(c, sql, params, &sink); }

pugi::xpath_node_set dataRows(const XmlDoc &doc) {
    if (!doc) return {};
    return doc->select_nodes("//rs:data/z:row");
}

pugi::xml_attribute rowAttribute(const pugi::xml_node &row, const QString &name) {
    for (const pugi::xml_attribute &a : row.attributes())
        if (QString::fromUtf8(a.name()).compare(name, Qt::CaseInsensitive) == 0) return a;
    return {};
}

void setRowValue(pugi::xml_node row, const QString &name, const QString &value) {
    pugi::xml_attribute a = rowAttribute(row, name);
    if (!a) a = row.append_attribute(utf8(name).c_str());
    a = utf8(value).c_str();
}

Recordset domToRecordset(const XmlDoc &doc) { return domToRecordset(doc, {}); }

Recordset domToRecordset(const XmlDoc &doc, const QStringList &only) {
    if (!doc || !doc->child("xml"))
        throw DbError(DbError::Kind::Usage, QStringLiteral("XML: not a recordset document"));
    QStringList names;
    QStringList types;
    std::vector<CellKind> kinds;
    std::vector<std::string> keys;  // the names as the rows spell them
    for (const pugi::xpath_node &n : doc->select_nodes("//s:Schema/s:ElementType/s:AttributeType")) {
        names << QString::fromUtf8(n.node().attribute("name").value());
        types << QString::fromUtf8(n.node().child("s:datatype").attribute("dt:type").value());
        kinds.push_back(cellKind(types.back()));
        keys.emplace_back(n.node().attribute("name").value());
    }
    // a row's attributes come in schema order as a rule: each is tried where the last one ended
    auto column = [&](const char *name, int guess) {
        for (int i = 0, n = static_cast<int>(keys.size()); i < n; ++i) {
            const int c = (guess + i) % n;
            if (keys[static_cast<size_t>(c)] == name) return c;
        }
        const int c = names.indexOf(QRegularExpression(QStringLiteral("^%1$").arg(QRegularExpression::escape(QString::fromUtf8(name))),
                                                       QRegularExpression::CaseInsensitiveOption));
        return c;
    };
    QVector<QVector<QVariant>> rows;
    std::vector<signed char> wanted;  // a column's value is taken (1) or left null (0); -1 not yet known
    for (const pugi::xpath_node &n : dataRows(doc)) {
        QVector<QVariant> row(names.size());
        int next = 0;
        for (const pugi::xml_attribute &a : n.node().attributes()) {
            int c = keys.empty() ? -1 : column(a.name(), next);
            if (c < 0) {
                // a column written into the rows only (a form's own mark)
                names << QString::fromUtf8(a.name());
                types << QStringLiteral("string");
                kinds.push_back(CellKind::Text);
                keys.emplace_back(a.name());
                for (auto &r : rows) r.resize(names.size());
                row.resize(names.size());
                c = names.size() - 1;
            }
            next = c + 1;
            if (!only.isEmpty()) {
                if (wanted.size() <= static_cast<size_t>(c)) wanted.resize(static_cast<size_t>(names.size()), -1);
                signed char &w = wanted[static_cast<size_t>(c)];
                if (w < 0) w = only.contains(names[c], Qt::CaseInsensitive) ? 1 : 0;
                if (w == 0) continue;
            }
            row[c] = cellValue(a.value(), kinds[static_cast<size_t>(c)], types[c]);
        }
        rows.append(std::move(row));
    }
    return Recordset(names, std::move(rows));
}

} // namespace db
