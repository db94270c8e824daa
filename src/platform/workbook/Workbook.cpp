/*
 * Reads the first worksheet of an .xlsx package into a map of typed cells, takes text written over
 * them, and saves by building a new package with that worksheet's XML replaced. Open does all the
 * reading up front, in the order workbook part, shared strings, styles, sheet. The zip handle and
 * the parsed sheet then stay in Impl until Close, because saving edits that XML and copies the
 * other entries from the open package. Lookups prefer written text to what was read. Inside Impl a
 * problem is thrown as Refused; Open and Close turn it into the error text and a false result. The
 * free functions at the end convert cell values and test whether a file can be saved.
 */
#include "workbook/Workbook.h"

#include "host/UserSettings.h"
#include "suite/XmlIntake.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <pugixml.hpp>
#include <zip.h>

#include <charconv>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <vector>

namespace workbook {

namespace {

// Carries the reason as UTF-8, which toStdString and fromStdString both use, so the Chinese text
// survives the trip through what().
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void refuse(const QString &why) { throw Refused(why.toStdString()); }

// The row sits above the low 16 bits, so keys sort by row, then column: row 2, column 3 gives 2 *
// 65536 + 3 = 131075. The column must fit in 16 bits, or it would run into the row's bits.
quint64 keyOf(int row, int column) { return (quint64(quint32(row)) << 16) | quint32(column); }

// "AB12" into row 12, column 28; false for anything else.
bool parseRef(const char *ref, int &row, int &column) {
    // Letters count in base 26 with digits 1 to 26 and no zero: for "AB", A gives 1, then 1 * 26 +
    // 2 = 28. Both outputs are overwritten even when the result is false.
    row = column = 0;
    const char *p = ref;
    while (*p >= 'A' && *p <= 'Z') {
        column = column * 26 + (*p - 'A' + 1);
        // Stopping here keeps the next multiplication by 26 well inside an int, however long the
        // run of letters is.
        if (column > 1'000'000) return false;
        ++p;
    }
    // Refuses a reference without leading capitals (also "$A$1" or "a1") and one that ends after
    // its letters.
    if (p == ref || !*p) return false;
    while (*p >= '0' && *p <= '9') {
        row = row * 10 + (*p - '0');
        if (row > 100'000'000) return false;
        ++p;
    }
    // Anything after the digits makes the reference invalid, and so does row 0, since rows count
    // from 1.
    return !*p && row > 0;
}

// Built-in date and time formats, and custom codes with a date or time part outside quotes and
// brackets.
bool isDateFormat(int id, const QString &code) {
    // Built-in formats are known by number alone; the styles part normally gives no code for them,
    // so the code arrives empty.
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58)) return true;
    if (code.isEmpty()) return false;
    bool quoted = false, bracket = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar ch = code.at(i);
        // A backslash makes the next character literal, so both are skipped: the d in 0\d does not
        // make a date.
        if (ch == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        // Letters in quotes are plain text and those in brackets are colours or conditions:
        // without this the d of "[Red]0.00" would turn a plain number into a date.
        if (ch == QLatin1Char('"')) quoted = !quoted;
        else if (!quoted && ch == QLatin1Char('[')) bracket = true;
        else if (!quoted && ch == QLatin1Char(']')) bracket = false;
        else if (!quoted && !bracket && QStringLiteral("dmyhsDMYHS").contains(ch)) return true;
    }
    return false;
}

// Turns a day count into a QDate, or a QDateTime when there is a time of day. In the 1900 system
// 45000.5 is 45000 days after 1899-12-30, so 2023-03-15, and half a day, so 12:00.
QVariant fromSerial(double serial, bool date1904) {
    // A value outside the calendar's range stays a number, so a date format on such a cell does
    // not make the file unreadable.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466) return serial;
    qint64 days = qint64(std::floor(serial));
    const double frac = serial - double(days);
    QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // Serial 1 must be 1900-01-01, one day later than the usual base gives. Serial 59 is then 28
    // February, and 60 and 61 both fall on 1 March.
    if (!date1904 && days < 61) base = QDate(1899, 12, 31);  // serials before the fictitious 1900-02-29
    const QDate d = base.addDays(days);
    const qint64 ms = qint64(std::llround(frac * 86400000.0));
    if (ms == 0) return d;
    // A fraction just below 1 can round up to 86400000 ms, which QTime would wrap to midnight of
    // the same day; it is held at the last millisecond instead.
    return QDateTime(d, QTime(0, 0).addMSecs(int(std::min<qint64>(ms, 86399999))));
}

// The result points into the caller's text and is valid only as long as that text is.
std::string_view trimmed(const char *text) {
    std::string_view t(text);
    const auto space = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f'; };
    while (!t.empty() && space(t.front())) t.remove_prefix(1);
    while (!t.empty() && space(t.back())) t.remove_suffix(1);
    return t;
}

// A number cell's text: plain decimal or exponent notation read directly; anything else (a
// leading "+", "inf", hexadecimal) as the text conversion reads it.
double numberOf(const char *text, bool &ok) {
    const std::string_view t = trimmed(text);
    double n = 0;
    if (!t.empty() && t.front() != '+') {
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
        // from_chars also succeeds on a leading number such as the 12 of "12abc", so the whole
        // text must have been used. Otherwise the slower conversion below decides and sets ok.
        if (ec == std::errc() && end == t.data() + t.size()) {
            ok = true;
            return n;
        }
    }
    return QString::fromUtf8(t.data(), qsizetype(t.size())).toDouble(&ok);
}

// Serves shared strings and inline strings alike. Runs are joined in order, so "ab" and "c" give
// "abc"; a missing node gives an empty string.
QString textOf(const pugi::xml_node &n) {
    // <t> directly, or the runs of rich text; phonetic runs (<rPh>) are not part of the value
    if (pugi::xml_node t = n.child("t")) return QString::fromUtf8(t.text().get());
    QString out;
    for (pugi::xml_node r = n.child("r"); r; r = r.next_sibling("r")) out += QString::fromUtf8(r.child("t").text().get());
    return out;
}

} // namespace

Limits Limits::fromSettings() {
    Limits l;
    host::UserSettings s;
    const auto read = [&](const char *key, auto &into) {
        bool ok = false;
        const qint64 v = s.GetSetting(QStringLiteral("Workbook"), QString::fromLatin1(key)).toLongLong(&ok);
        // A setting that is missing, not a number, zero or negative leaves the built-in limit in
        // force.
        if (ok && v > 0) into = static_cast<std::remove_reference_t<decltype(into)>>(v);
    };
    read("MaxEntries", l.maxEntries);
    read("MaxUnpackedBytes", l.maxUnpackedBytes);
    read("MaxCells", l.maxCells);
    read("MaxRows", l.maxRows);
    read("MaxColumns", l.maxColumns);
    l.maxColumns = std::min(l.maxColumns, 0xFFFF);  // cell keys hold 16 bits of column
    return l;
}

// The reverse of parseRef. Taking 1 off before each step is what makes Z work: 28 gives B, then 27
// / 26 = 1 gives A, so "AB"; 26 gives Z and stops.
QString cellRef(int row, int column) {
    QString letters;
    for (int c = column; c > 0; c = (c - 1) / 26) letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

struct Workbook::Impl {
    Limits limits;
    zip_t *zip = nullptr;
    // Bytes unpacked so far from all parts together; maxUnpackedBytes limits this sum, not each
    // part.
    qint64 unpacked = 0;
    QString sheetPath;  // entry name of the first sheet
    pugi::xml_document sheet;
    QHash<quint64, QVariant> cells;
    std::map<quint64, QString> written;  // ordered by row, then column

    // zip_discard closes the package without writing anything to it.
    ~Impl() {
        if (zip) zip_discard(zip);
    }

    bool has(const QString &name) const { return zip_name_locate(zip, name.toUtf8().constData(), 0) >= 0; }

    // Unpacks one part whole into memory. The declared size is checked before the buffer is
    // allocated, and the real size afterwards.
    QByteArray entry(const QString &name) {
        const QByteArray n = name.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(zip, n.constData(), 0, &st) != 0) refuse(QStringLiteral("缺少部件 %1").arg(name));
        // What is left of the budget is compared: with a limit of 100 and 70 already used, a part
        // of 40 is refused because only 30 remain.
        if (!(st.valid & ZIP_STAT_SIZE) || qint64(st.size) > limits.maxUnpackedBytes - unpacked)
            refuse(QStringLiteral("部件 %1 解压后超过 %2 字节的上限").arg(name).arg(limits.maxUnpackedBytes));
        zip_file_t *f = zip_fopen(zip, n.constData(), 0);
        if (!f) refuse(QStringLiteral("部件 %1 无法读取：%2").arg(name, QString::fromUtf8(zip_strerror(zip))));
        QByteArray out;
        out.resize(qsizetype(st.size));
        qint64 got = 0;
        // one byte more than declared: a part that inflates past its stated size is refused
        char extra;
        // zip_fread may deliver less than asked for, so it is repeated until the declared size is
        // reached, the data ends or an error occurs.
        while (got < qint64(st.size)) {
            const zip_int64_t r = zip_fread(f, out.data() + got, zip_uint64_t(st.size - got));
            if (r <= 0) break;
            got += r;
        }
        // Zero means a clean end; 1 means more data than declared and -1 a read error, so a single
        // test for non-zero covers both.
        const zip_int64_t more = got == qint64(st.size) ? zip_fread(f, &extra, 1) : 0;
        // The message belongs to the file handle and has to be copied before zip_fclose frees it.
        const QString fault = QString::fromUtf8(zip_file_strerror(f));
        zip_fclose(f);
        if (got != qint64(st.size) || more != 0) refuse(QStringLiteral("部件 %1 已损坏：%2").arg(name, fault));
        unpacked += got;
        return out;
    }

    // The name is used only in the message. A document that parses but has no root element is
    // refused too, so callers can use document_element() without a check.
    void parse(const QString &name, const QByteArray &bytes, pugi::xml_document &doc) {
        suite::XmlLimits xl;
        xl.maxBytes = limits.maxUnpackedBytes;
        xl.maxDepth = 16;
        QString why;
        if (!suite::parseXmlBytesSafely(bytes, doc, xl, &why) || !doc.document_element())
            refuse(QStringLiteral("部件 %1：%2").arg(name, why.isEmpty() ? QStringLiteral("没有根元素") : why));
    }

    // Target of the workbook's first sheet, from the workbook part and its relationships.
    QString firstSheet(bool &date1904) {
        pugi::xml_document wb;
        parse(QStringLiteral("xl/workbook.xml"), entry(QStringLiteral("xl/workbook.xml")), wb);
        const pugi::xml_node root = wb.document_element();
        // Decides from which day the sheet's date serials are counted; readSheet passes it on to
        // fromSerial.
        date1904 = QString::fromUtf8(root.child("workbookPr").attribute("date1904").value()) == QLatin1String("1") ||
                   QString::fromUtf8(root.child("workbookPr").attribute("date1904").value()) == QLatin1String("true");
        const pugi::xml_node first = root.child("sheets").child("sheet");
        if (!first) refuse(QStringLiteral("工作簿中没有工作表"));
        QString rid;
        // The relationship attribute is usually r:id, but a file may choose another namespace
        // prefix, so only the ending is compared. The colon keeps sheetId from matching.
        for (pugi::xml_attribute a = first.first_attribute(); a; a = a.next_attribute())
            if (QString::fromUtf8(a.name()).endsWith(QLatin1String(":id"))) rid = QString::fromUtf8(a.value());
        pugi::xml_document rels;
        parse(QStringLiteral("xl/_rels/workbook.xml.rels"), entry(QStringLiteral("xl/_rels/workbook.xml.rels")), rels);
        for (pugi::xml_node r = rels.document_element().child("Relationship"); r; r = r.next_sibling("Relationship")) {
            if (QString::fromUtf8(r.attribute("Id").value()) != rid) continue;
            QString target = QString::fromUtf8(r.attribute("Target").value());
            // Targets are relative to the xl folder unless they start with a slash:
            // "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" name the same entry.
            target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
            target = QDir::cleanPath(target);
            // cleanPath resolves inner ".." steps, so a leading ".." means the target lies above
            // the package root.
            if (target.startsWith(QLatin1String("..")) || !has(target)) refuse(QStringLiteral("缺少第一个工作表 %1").arg(target));
            return target;
        }
        // Reached when no relationship has the sheet's id. refuse does not return, so no value is
        // needed here.
        refuse(QStringLiteral("缺少第一个工作表"));
    }

    std::vector<QString> sharedStrings() {
        std::vector<QString> out;
        const QString name = QStringLiteral("xl/sharedStrings.xml");
        // The part is optional: a workbook without text cells may lack it. With an empty list, a
        // cell that still refers to a shared string is refused in readSheet.
        if (!has(name)) return out;
        pugi::xml_document doc;
        parse(name, entry(name), doc);
        // Cells refer to strings by position, so empty ones are kept as well; skipping one would
        // shift all that follow.
        for (pugi::xml_node si = doc.document_element().child("si"); si; si = si.next_sibling("si")) out.push_back(textOf(si));
        return out;
    }

    // Per cell style index: whether its number format shows a date.
    std::vector<bool> dateStyles() {
        std::vector<bool> out;
        const QString name = QStringLiteral("xl/styles.xml");
        if (!has(name)) return out;
        pugi::xml_document doc;
        parse(name, entry(name), doc);
        QHash<int, QString> codes;
        const pugi::xml_node root = doc.document_element();
        // Custom formats have to be collected first, because the cell styles below refer to them
        // by id.
        for (pugi::xml_node f = root.child("numFmts").child("numFmt"); f; f = f.next_sibling("numFmt"))
            codes.insert(f.attribute("numFmtId").as_int(), QString::fromUtf8(f.attribute("formatCode").value()));
        // A cell's s attribute is a position in this list, so each xf adds exactly one entry, date
        // or not.
        for (pugi::xml_node x = root.child("cellXfs").child("xf"); x; x = x.next_sibling("xf")) {
            const int id = x.attribute("numFmtId").as_int();
            out.push_back(isDateFormat(id, codes.value(id)));
        }
        return out;
    }

    void readSheet(bool date1904) {
        const std::vector<QString> strings = sharedStrings();
        const std::vector<bool> dates = dateStyles();
        parse(sheetPath, entry(sheetPath), sheet);
        const pugi::xml_node ws = sheet.document_element();
        // A stated range such as "A1:D20" is judged by its last corner, which refuses an oversized
        // sheet before its cells are walked. The range may be absent or wrong, so rows and cells
        // are checked again below.
        if (const char *dim = ws.child("dimension").attribute("ref").value(); *dim) {
            const QByteArray ref = QByteArray(dim);
            const QByteArray last = ref.contains(':') ? ref.mid(ref.indexOf(':') + 1) : ref;
            int r = 0, c = 0;
            if (!parseRef(last.constData(), r, c) || r > limits.maxRows || c > limits.maxColumns)
                refuse(QStringLiteral("工作表范围 %1 超过 %2 行 %3 列的上限").arg(QString::fromUtf8(dim).left(40)).arg(limits.maxRows).arg(limits.maxColumns));
        }
        int row = 0;
        for (pugi::xml_node rn = ws.child("sheetData").child("row"); rn; rn = rn.next_sibling("row")) {
            // The row number is optional in the format; a row without one follows the row before
            // it, so after row 5 comes 6.
            row = rn.attribute("r") ? rn.attribute("r").as_int() : row + 1;
            if (row < 1 || row > limits.maxRows) refuse(QStringLiteral("行号 %1 超出范围").arg(row));
            int column = 0;
            for (pugi::xml_node cn = rn.child("c"); cn; cn = cn.next_sibling("c")) {
                // A cell without a reference takes the column after the previous cell. parseRef
                // overwrites both values when there is a reference.
                int r = row, c = column + 1;
                if (const char *ref = cn.attribute("r").value(); *ref && !parseRef(ref, r, c))
                    refuse(QStringLiteral("单元格引用 %1 不合法").arg(QString::fromUtf8(ref).left(20)));
                // The reference must agree with the row that holds the cell, and the column must
                // fit the key.
                if (r != row || c < 1 || c > limits.maxColumns) refuse(QStringLiteral("单元格 %1 超出范围").arg(cellRef(r, c)));
                column = c;
                // compared as bytes: a sheet of many thousand rows spends its time in this loop
                const std::string_view type = cn.attribute("t").value();
                const pugi::xml_node v = cn.child("v");
                QVariant value;
                if (type == "inlineStr") {
                    value = textOf(cn.child("is"));
                } else if (!v) {
                    // A cell with formatting but no value is left out, so isEmpty reports it as
                    // empty.
                    continue;
                } else if (type == "s") {
                    // The text must be a whole unsigned number below the count of strings;
                    // anything else is refused rather than read as an empty cell.
                    const std::string_view digits = trimmed(v.text().get());
                    qulonglong i = 0;
                    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), i);
                    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() || i >= strings.size())
                        refuse(QStringLiteral("单元格 %1 的共享字符串序号 %2 不存在").arg(cellRef(r, c), QString::fromUtf8(v.text().get()).left(20)));
                    value = strings[size_t(i)];
                } else if (type == "b") {
                    value = trimmed(v.text().get()) == "1";
                } else if (type == "str" || type == "e") {
                    // "str" is the text result of a formula and "e" an error such as #N/A; both
                    // are kept as text.
                    value = QString::fromUtf8(v.text().get());
                } else {
                    bool ok = false;
                    const double n = numberOf(v.text().get(), ok);
                    if (!ok) refuse(QStringLiteral("单元格 %1 的数值不合法").arg(cellRef(r, c)));
                    // A missing s attribute reads as style 0. Without a styles part the list is
                    // empty and every number stays a double.
                    const int s = cn.attribute("s").as_int();
                    value = s >= 0 && size_t(s) < dates.size() && dates[size_t(s)] ? fromSerial(n, date1904) : QVariant(n);
                }
                // Empty text counts as no cell and does not use up the cell limit.
                if (value.typeId() == QMetaType::QString && value.toString().isEmpty()) continue;
                if (cells.size() >= limits.maxCells) refuse(QStringLiteral("单元格超过 %1 个的上限").arg(limits.maxCells));
                // If a reference occurs twice, the later cell replaces the earlier one.
                cells.insert(keyOf(r, c), value);
            }
        }
    }

    // The sheet's XML with the written cells as inline strings, rows and cells kept in order.
    QByteArray editedSheet() {
        pugi::xml_node data = sheet.document_element().child("sheetData");
        if (!data) data = sheet.document_element().append_child("sheetData");
        // Indexes the row nodes by number, counting unnumbered rows as readSheet does, so that
        // written cells land in the rows they were read from.
        std::map<int, pugi::xml_node> rows;
        int last = 0;
        for (pugi::xml_node rn = data.child("row"); rn; rn = rn.next_sibling("row")) {
            last = rn.attribute("r") ? rn.attribute("r").as_int() : last + 1;
            rows[last] = rn;
        }
        for (const auto &[key, text] : written) {
            // Undoes keyOf: 131075 gives row 2, column 3.
            const int r = int(key >> 16), c = int(key & 0xFFFF);
            pugi::xml_node rn;
            if (auto it = rows.find(r); it != rows.end()) {
                rn = it->second;
            } else {
                // Rows must stay in ascending order, so a new one goes before the next higher row:
                // with rows 1 and 5 present, row 3 is inserted before 5. Without a higher row it
                // goes last.
                auto next = rows.upper_bound(r);
                rn = next == rows.end() ? data.append_child("row") : data.insert_child_before("row", next->second);
                rn.append_attribute("r") = r;
                // Remembered so that further written cells of this row use the same node instead
                // of adding a second row.
                rows[r] = rn;
            }
            rn.remove_attribute("spans");  // no longer true once a column is added
            const QByteArray ref = cellRef(r, c).toUtf8();
            pugi::xml_node cell, before;
            int prev = 0;
            // Stops at the cell itself or at the first one to its right, which marks where a new
            // cell belongs; finding neither means the end of the row.
            for (pugi::xml_node cn = rn.child("c"); cn; cn = cn.next_sibling("c")) {
                int rr = r, cc = prev + 1;
                if (*cn.attribute("r").value()) parseRef(cn.attribute("r").value(), rr, cc);
                prev = cc;
                if (cc == c) {
                    cell = cn;
                    break;
                }
                if (cc > c) {
                    before = cn;
                    break;
                }
            }
            if (!cell) {
                cell = before ? rn.insert_child_before("c", before) : rn.append_child("c");
                cell.append_attribute("r") = ref.constData();
            }
            while (pugi::xml_node ch = cell.first_child()) cell.remove_child(ch);
            // Removing the children dropped the old value and any formula. The s attribute stays,
            // so the cell keeps its formatting.
            if (!cell.attribute("t")) cell.append_attribute("t");
            cell.attribute("t") = "inlineStr";
            pugi::xml_node t = cell.append_child("is").append_child("t");
            // Without this, spreadsheet programs may drop spaces at the start and end of the text.
            t.append_attribute("xml:space") = "preserve";
            t.text() = text.toUtf8().constData();
        }
        // pugixml hands over its output in pieces; they are gathered in memory because the zip
        // source needs one buffer.
        struct Writer : pugi::xml_writer {
            QByteArray out;
            void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
        } w;
        sheet.save(w, "", pugi::format_raw, pugi::encoding_utf8);
        return w.out;
    }

    // The copy with the edited sheet, written next to the file and renamed over it.
    void save(const QString &path) {
        // zip_source_buffer does not copy these bytes, so they must stay alive until zip_close has
        // written them.
        const QByteArray xml = editedSheet();
        // The same folder keeps the later rename within one file system. If anything fails before
        // that, the temporary file is deleted on leaving and the user's file is untouched.
        QTemporaryFile tmp(QFileInfo(path).absolutePath() + QStringLiteral("/.wbXXXXXX.xlsx"));
        if (!tmp.open()) refuse(QStringLiteral("无法写入临时文件：%1").arg(tmp.errorString()));
        tmp.close();
        int err = 0;
        zip_t *out = zip_open(QFile::encodeName(tmp.fileName()).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        if (!out) refuse(QStringLiteral("无法写入临时文件"));
        const zip_int64_t n = zip_get_num_entries(zip, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            const char *name = zip_get_name(zip, zip_uint64_t(i), 0);
            // Other parts are copied in their compressed form, without unpacking, and in their
            // original order, so everything outside the edited sheet is carried over.
            zip_source_t *src = name && QString::fromUtf8(name) == sheetPath ? zip_source_buffer(out, xml.constData(), zip_uint64_t(xml.size()), 0)
                                                                             : zip_source_zip(out, zip, zip_uint64_t(i), ZIP_FL_COMPRESSED, 0, -1);
            const zip_int64_t added = name && src ? zip_file_add(out, name, src, ZIP_FL_ENC_UTF_8) : -1;
            if (added < 0) {
                // zip_file_add takes over the source only when it succeeds; after a failure it
                // still has to be freed here.
                if (src) zip_source_free(src);
                const QString why = QString::fromUtf8(zip_strerror(out));
                zip_discard(out);
                refuse(QStringLiteral("无法复制部件：%1").arg(why));
            }
            // the edited sheet of a large import is megabytes of XML: the fastest deflate level
            // costs a little size and saves most of the time
            if (QString::fromUtf8(name) == sheetPath) zip_set_file_compression(out, zip_uint64_t(added), ZIP_CM_DEFLATE, 1);
        }
        // libzip reads the sources and writes the archive only now, so the opened package must
        // still be open. A failed close leaves the handle allocated, hence the discard.
        if (zip_close(out) != 0) {
            const QString why = QString::fromUtf8(zip_strerror(out));
            zip_discard(out);
            refuse(QStringLiteral("无法写入工作簿：%1").arg(why));
        }
        const QString target = QFileInfo(path).absoluteFilePath();
        // A temporary file is created for its owner only; without this the replaced workbook would
        // lose its access rights for others.
        QFile::setPermissions(tmp.fileName(), QFile::permissions(target));
        // std::rename is used because QFile::rename refuses to replace an existing file.
        if (std::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
            refuse(QStringLiteral("无法替换文件"));
        // The temporary name no longer exists after the rename, so there is nothing left to
        // delete.
        tmp.setAutoRemove(false);
    }
};

Workbook::Workbook() = default;
// Defaulted here, where Impl is complete, because destroying d_ needs its full definition.
Workbook::~Workbook() = default;

// Starting again with a fresh Impl drops a workbook that was still open, including values written
// but not saved.
bool Workbook::Open(const QString &path, const Limits &limits) {
    d_ = std::make_unique<Impl>();
    d_->limits = limits;
    path_ = path;
    error_.clear();
    const QString file = QFileInfo(path).fileName();
    try {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) refuse(QStringLiteral("无法打开：%1").arg(f.errorString()));
        const QByteArray head = f.read(8);
        f.close();
        // These bytes open the older binary container, which gets its own advice instead of the
        // general message about an invalid package.
        if (head.startsWith("\xD0\xCF\x11\xE0"))
            refuse(QStringLiteral("这是旧的二进制 .xls 工作簿，请另存为 .xlsx 后再导入"));
        int err = 0;
        // ZIP_CHECKCONS makes libzip compare the package's directory with its entries and refuse
        // one that does not agree.
        d_->zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
        if (!d_->zip) {
            zip_error_t ze;
            // zip_open returns only a number on failure, so an error object is built to get the
            // text and released again.
            zip_error_init_with_code(&ze, err);
            const QString why = QString::fromUtf8(zip_error_strerror(&ze));
            zip_error_fini(&ze);
            refuse(QStringLiteral("不是有效的 .xlsx 工作簿（%1）").arg(why));
        }
        if (zip_get_num_entries(d_->zip, 0) > limits.maxEntries)
            refuse(QStringLiteral("工作簿部件超过 %1 个的上限").arg(limits.maxEntries));
        bool date1904 = false;
        // Must run before readSheet, which needs both the sheet's path and the date system.
        d_->sheetPath = d_->firstSheet(date1904);
        d_->readSheet(date1904);
        return true;
    } catch (const Refused &e) {
        error_ = QStringLiteral("文件 %1 不能作为工作簿读取：%2").arg(file, QString::fromStdString(e.what()));
    } catch (const std::bad_alloc &) {
        error_ = QStringLiteral("文件 %1 不能作为工作簿读取：内存不足").arg(file);
    }
    // After a failure no half-read workbook remains: Cells returns nothing and Close has nothing
    // to save.
    d_.reset();
    return false;
}

// Rows and columns count from 1. A written value comes back as text even if the cell held a number
// or a date before.
QVariant Workbook::Cells(int row, int column) const {
    if (!d_ || row < 1 || column < 1 || column > 0xFFFF) return {};
    if (auto it = d_->written.find(keyOf(row, column)); it != d_->written.end()) return it->second;
    return d_->cells.value(keyOf(row, column));
}

// A cell set to an empty string through setValue is not empty here, because it holds a valid, if
// blank, text.
bool Workbook::isEmpty(int row, int column) const { return !Cells(row, column).isValid(); }

// Only remembers the text; the file changes when Close is called with save. A position outside the
// key's range is ignored without a message.
void Workbook::setValue(int row, int column, const QString &text) {
    if (!d_ || row < 1 || column < 1 || column > 0xFFFF) return;
    d_->written[keyOf(row, column)] = text;
}

// The workbook is closed even when saving fails, so the written values are gone then and a retry
// has to start with Open. Closing when nothing is open counts as success.
bool Workbook::Close(bool save) {
    if (!d_) return true;
    bool ok = true;
    if (save) {
        try {
            d_->save(path_);
        } catch (const Refused &e) {
            error_ = QStringLiteral("文件 %1 不能保存：%2").arg(QFileInfo(path_).fileName(), QString::fromStdString(e.what()));
            ok = false;
        }
    }
    d_.reset();
    return ok;
}

QString cellText(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Double: {
        const double d = v.toDouble();
        // Whole numbers print without a decimal point or exponent, so 5.0 gives "5". Below 1e15 a
        // double holds them exactly and they fit a qint64.
        if (std::abs(d) < 1e15 && d == std::floor(d)) return QString::number(qint64(d));
        // Fifteen digits hide binary rounding: 0.1 + 0.2 prints as 0.3.
        return QString::number(d, 'g', 15);
    }
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default: return v.toString();
    }
}

QDate cellDate(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate();
    case QMetaType::QDateTime: return v.toDateTime().date();
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (!std::isfinite(d) || d < 1 || d > 2958465) return {};
        // Matches fromSerial in the 1900 system, with one day added before serial 61: 59 gives
        // 1900-02-28. A time of day is cut off by floor.
        return QDate(1899, 12, 30).addDays(qint64(std::floor(d)) + (d < 61 ? 1 : 0));
    }
    case QMetaType::QString: {
        const QString t = v.toString().trimmed();
        // M, d and the time parts accept one or two digits, so "2024-3-5" and "2024/03/05" both
        // work. The whole text must fit a pattern; otherwise the result is an invalid date.
        for (const char *f : {"yyyy-M-d", "yyyy/M/d", "yyyy-M-d H:m:s", "yyyy/M/d H:m:s"})
            if (const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f)); dt.isValid()) return dt.date();
        const QDate d = QDate::fromString(t, QStringLiteral("yyyy-M-d"));
        return d.isValid() ? d : QDate::fromString(t, QStringLiteral("yyyy/M/d"));
    }
    default: return {};
    }
}

// Text counts when all of it is a number, as with " 12.5 "; "1,234" does not. Dates, booleans and
// empty cells give no value.
std::optional<double> cellNumber(const QVariant &v) {
    if (v.typeId() == QMetaType::Double) return std::isfinite(v.toDouble()) ? std::optional<double>(v.toDouble()) : std::nullopt;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d)) return d;
    }
    return std::nullopt;
}

// Lets a caller find out before the work starts whether a save can succeed; an empty result means
// no obstacle was found.
QString saveRefusal(const QString &path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Renaming over a file depends on the folder's rights, not the file's, so a read-only file has
    // to be checked for separately.
    if (!info.isWritable()) return QStringLiteral("文件 %1 是只读的，不能写回导入结果").arg(name);
    // the save writes its copy beside the file and renames it over: the folder must take one
    QTemporaryFile probe(info.absolutePath() + QStringLiteral("/.wbXXXXXX.probe"));
    // Creating a real file is the test; the probe is deleted when the function returns.
    if (!probe.open()) return QStringLiteral("文件 %1 所在的文件夹不能写入，不能写回导入结果").arg(name);
    return {};
}

} // namespace workbook
