/*
 * Turns incoming XML, as text or as raw bytes, into a pugixml document within limits on size and
 * nesting. Both entry points empty the document first and end in parseUtf8Safely, which refuses a
 * DOCTYPE, an unsupported declared encoding and too deep nesting; a refusal leaves the document
 * empty and puts the reason in why, if given. UTF-16 bytes are first decoded to text, while UTF-8
 * bytes go straight to the parser. The path functions then check a relative element path and
 * collect the nodes it leads to.
 */
#include "suite/XmlIntake.h"

#include "host/UserSettings.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace suite {

namespace {

// The result is always false, so a caller can store the reason and leave in one statement.
bool refuse(QString *why, const QString &text) {
    if (why) *why = text;
    return false;
}

bool acceptedEncoding(const QString &name) {
    const QString n = name.trimmed().toLower();
    // An empty name stands for a declaration without an encoding attribute and is accepted.
    return n.isEmpty() || n == QLatin1String("utf-8") || n == QLatin1String("utf8") || n == QLatin1String("utf-16") ||
           n == QLatin1String("utf16");
}

// Deepest element nesting under doc, walked without recursion; stops once past the limit.
int depthOf(const pugi::xml_document &doc, int limit) {
    // An explicit stack keeps deeply nested input from using up the call stack. The document
    // counts as 0 and its root element as 1: with a limit of 2, a root holding b holding c returns
    // 3.
    std::vector<std::pair<pugi::xml_node, int>> stack;
    stack.emplace_back(doc, 0);
    int deepest = 0;
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        if (deepest > limit) return deepest;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element) stack.emplace_back(child, depth + 1);
    }
    return deepest;
}

} // namespace

XmlLimits XmlLimits::fromSettings() {
    XmlLimits l;
    host::UserSettings s;
    bool ok = false;
    const qint64 bytes = s.GetSetting(QStringLiteral("XmlImport"), QStringLiteral("MaxBytes")).toLongLong(&ok);
    // Missing, unreadable, zero or negative settings keep the default limit.
    if (ok && bytes > 0) l.maxBytes = bytes;
    const int depth = s.GetSetting(QStringLiteral("XmlImport"), QStringLiteral("MaxDepth")).toInt(&ok);
    if (ok && depth > 0) l.maxDepth = depth;
    return l;
}

bool decodeXmlBytes(const QByteArray &bytes, QString &text, QString *why) {
    const auto starts = [&](std::initializer_list<unsigned char> mark) {
        if (bytes.size() < qsizetype(mark.size())) return false;
        qsizetype i = 0;
        for (unsigned char b : mark)
            if (static_cast<unsigned char>(bytes.at(i++)) != b) return false;
        return true;
    };
    const QString bad = QStringLiteral("文件不是有效的 UTF-8 或 UTF-16 编码");
    // The UTF-32 marks must be tested first: the little-endian one begins with FF FE and would
    // otherwise pass for UTF-16.
    if (starts({0xFF, 0xFE, 0x00, 0x00}) || starts({0x00, 0x00, 0xFE, 0xFF})) return refuse(why, bad);
    QStringConverter::Encoding enc = QStringConverter::Utf8;
    qsizetype skip = 0;
    if (starts({0xEF, 0xBB, 0xBF})) {
        skip = 3;
    } else if (starts({0xFF, 0xFE})) {
        enc = QStringConverter::Utf16LE;
        skip = 2;
    } else if (starts({0xFE, 0xFF})) {
        enc = QStringConverter::Utf16BE;
        skip = 2;
    } else if (starts({'<', 0x00})) {
        // Without a mark, the zero byte beside the opening "<" shows the byte order; nothing is
        // skipped, as that character belongs to the text.
        enc = QStringConverter::Utf16LE;
    } else if (starts({0x00, '<'})) {
        enc = QStringConverter::Utf16BE;
    }
    if (enc != QStringConverter::Utf8 && (bytes.size() - skip) % 2 != 0) return refuse(why, bad);
    // Stateless makes a sequence cut off at the end an error, instead of keeping it for a next
    // call. text is assigned only after this check, so a failure leaves it unchanged.
    QStringDecoder decoder(enc, QStringConverter::Flag::Stateless);
    QString decoded = decoder.decode(QByteArrayView(bytes).sliced(skip));
    if (decoder.hasError()) return refuse(why, bad);
    text = std::move(decoded);
    return true;
}

namespace {

bool parseUtf8Safely(QByteArrayView utf8, pugi::xml_document &doc, const XmlLimits &limits, QString *why) {
    if (utf8.size() > limits.maxBytes) return refuse(why, QStringLiteral("文档超过 %1 字节的上限").arg(limits.maxBytes));
    // the DOCTYPE and the declaration are kept as nodes so that they can be refused; pugixml
    // itself never reads a DTD nor expands an entity it was not built with
    const unsigned options = pugi::parse_default | pugi::parse_doctype | pugi::parse_declaration;
    // The encoding is fixed because the bytes are UTF-8 by now, even when the declaration of a
    // decoded file still says UTF-16. load_buffer copies the bytes, so the document may outlive
    // them.
    const pugi::xml_parse_result r = doc.load_buffer(utf8.constData(), size_t(utf8.size()), options, pugi::encoding_utf8);
    // a document without an element is the caller's to answer (it has no interface node)
    if (r.status == pugi::status_no_document_element) return true;
    if (!r) {
        doc.reset();
        return refuse(why, QStringLiteral("XML 格式错误（第 %1 字节）：%2").arg(r.offset).arg(QString::fromUtf8(r.description())));
    }
    // The declaration and the DOCTYPE stand beside the root element, so only top-level nodes are
    // looked at.
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_doctype) {
            doc.reset();
            return refuse(why, QStringLiteral("文档不得含有 DOCTYPE 或实体声明"));
        }
        if (n.type() == pugi::node_declaration) {
            const QString enc = QString::fromUtf8(n.attribute("encoding").value());
            if (!acceptedEncoding(enc)) {
                doc.reset();
                return refuse(why, QStringLiteral("文档声明了不支持的编码 %1（只接受 UTF-8 与 UTF-16）").arg(enc.left(40)));
            }
        }
    }
    if (depthOf(doc, limits.maxDepth) > limits.maxDepth) {
        doc.reset();
        return refuse(why, QStringLiteral("文档嵌套超过 %1 层").arg(limits.maxDepth));
    }
    return true;
}

} // namespace

bool parseXmlSafely(const QString &text, pugi::xml_document &doc, const XmlLimits &limits, QString *why) {
    doc.reset();
    // Each UTF-16 unit yields at least one UTF-8 byte, so this early test never refuses text that
    // would fit, and it spares converting oversized text. The exact test follows on the bytes:
    // with a limit of 10, six Chinese characters pass here but are refused as 18 bytes.
    if (text.size() > limits.maxBytes) return refuse(why, QStringLiteral("文档超过 %1 字节的上限").arg(limits.maxBytes));
    return parseUtf8Safely(text.toUtf8(), doc, limits, why);
}

bool parseXmlBytesSafely(const QByteArray &bytes, pugi::xml_document &doc, const XmlLimits &limits, QString *why) {
    doc.reset();
    // UTF-8 goes to the parser as it is: decoding megabytes into text and back costs more than the parse
    const QByteArrayView bom("\xEF\xBB\xBF");
    QByteArrayView view(bytes);
    if (view.startsWith(bom)) view = view.sliced(bom.size());
    // A start of two zero bytes also takes the decoding route, where the big-endian UTF-32 mark is
    // refused. The explicit lengths keep the zero bytes in the patterns.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith(QByteArrayView("<\0", 2)) ||
                       bytes.startsWith(QByteArrayView("\0<", 2)) || bytes.startsWith(QByteArrayView("\0\0", 2));
    if (!utf16) {
        if (!view.isValidUtf8()) return refuse(why, QStringLiteral("文件不是有效的 UTF-8 或 UTF-16 编码"));
        return parseUtf8Safely(view, doc, limits, why);
    }
    QString text;
    return decodeXmlBytes(bytes, text, why) && parseXmlSafely(text, doc, limits, why);
}

bool parseElementPath(const QString &path, QStringList &steps, QString *why) {
    steps.clear();
    // An empty path is valid and gives no steps.
    if (path.isEmpty()) return true;
    // an XML name: a letter or "_" first, then letters, digits, ".", "-", "_" (no ":" prefix)
    static const QRegularExpression name(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_.\\-]*$"));
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &p : parts) {
        // Splitting keeps empty parts, which fail the pattern: "a/b" gives two steps, while "/a",
        // "a//b" and "a/" are refused with steps emptied.
        if (!name.match(p).hasMatch()) {
            steps.clear();
            return refuse(why, QStringLiteral("roottag 只能是由元素名组成的相对路径：%1").arg(path.left(80)));
        }
        steps << p;
    }
    return true;
}

std::vector<pugi::xml_node> selectElementPath(const pugi::xml_node &node, const QStringList &steps) {
    std::vector<pugi::xml_node> level;
    // No steps means no nodes, not the start node itself; a caller that wants the start node for
    // an empty path must handle that case.
    if (steps.isEmpty()) return level;
    level.push_back(node);
    for (const QString &step : steps) {
        const QByteArray n = step.toUtf8();
        std::vector<pugi::xml_node> next;
        // All matching children of all parents are kept, in document order, so repeated elements
        // at any level contribute to the result.
        for (const pugi::xml_node &parent : level)
            for (pugi::xml_node c = parent.child(n.constData()); c; c = c.next_sibling(n.constData())) next.push_back(c);
        level.swap(next);
    }
    return level;
}

} // namespace suite
