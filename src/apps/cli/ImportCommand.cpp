/*
 * Runs one XML import from the command line. The arguments are checked first, then the file is
 * measured, read and decoded, and the login follows once the document is readable. The --kind word
 * picks a class name, the component factory creates that class, and its Transact method gets the
 * text and the session. The XML reply is saved if asked for, then counted item by item into the
 * messages and the exit code. Progress and failures of the run go to err, the results per record
 * and the totals to out.
 */
#include "ImportCommand.h"

#include "InitDb.h"
#include "host/ComponentFactory.h"
#include "suite/XmlIntake.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <pugixml.hpp>

namespace cli {

namespace {

// Pairs a word accepted by --kind with the class name given to the component factory. A new kind
// needs a row here and its word in the option's help and in the refusal text, which repeat the
// list by hand.
struct Kind {
    const char *name;
    const char *className;
};
const Kind kKinds[] = {{"opening", "Bridgewell.ClsBridgewell"},
                       {"inventory-accounts", "Bridgewell.ClsInvSubject"},
                       {"counter-accounts", "Bridgewell.ClsOppSubject"},
                       {"standard-counter-accounts", "Bridgewell.ClsOppSubjectST"},
                       {"depreciation-reserve", "Bridgewell.ClsBridgewellProof"},
                       {"price-adjustment", "Bridgewell.ClsPriceJustVou"}};

// Prints the import's progress on standard error.
class ProgressPrinter : public QObject {
    Q_OBJECT
public:
    // The stream is held by reference, so it must outlive the printer.
    explicit ProgressPrinter(QTextStream &err) : err_(err) {}
public slots:
    // The name and parameter types are matched as text by the SLOT() in importCommand, so a change
    // here must be made there too. Each line is flushed so that it shows while the import is still
    // running.
    void progress(int done, int total) { err_ << "progress " << done << "/" << total << " records\n" << Qt::flush; }

private:
    QTextStream &err_;
};

} // namespace

int importCommand(const QStringList &args, QTextStream &out, QTextStream &err, const LoginFn &login) {
    // Returns the code it was given, so a caller can report and leave in one statement.
    auto refuse = [&err](const QString &text, int code) {
        err << "costing import: " << text.section(QLatin1Char('\n'), 0, 0) << '\n' << Qt::flush;
        return code;
    };
    QCommandLineParser p;
    QCommandLineOption kindOpt(QStringLiteral("kind"), QStringLiteral("opening, inventory-accounts, counter-accounts, standard-counter-accounts, depreciation-reserve or price-adjustment"),
                               QStringLiteral("kind"));
    QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("user"), QStringLiteral("name"));
    QCommandLineOption dbOpt(QStringLiteral("db"), QStringLiteral("database"), QStringLiteral("url"));
    QCommandLineOption yearOpt(QStringLiteral("year"), QStringLiteral("login year"), QStringLiteral("year"));
    QCommandLineOption dateOpt(QStringLiteral("date"), QStringLiteral("login date yyyy-MM-dd"), QStringLiteral("date"));
    QCommandLineOption replyOpt(QStringLiteral("reply"), QStringLiteral("file for the reply"), QStringLiteral("file"));
    p.addOptions({kindOpt, userOpt, dbOpt, yearOpt, dateOpt, replyOpt});
    // parse() takes the first element as the program name, so the leading "import" does not count
    // among the positional arguments.
    if (!p.parse(args)) return refuse(p.errorText(), 2);
    const QStringList pos = p.positionalArguments();
    if (pos.size() != 1) return refuse(QStringLiteral("name one XML file"), 2);
    // Stays null when --kind is missing or names no row of the table, and both cases end in the
    // same refusal.
    const Kind *kind = nullptr;
    for (const Kind &k : kKinds)
        if (p.value(kindOpt) == QLatin1String(k.name)) kind = &k;
    if (!kind)
        return refuse(QStringLiteral("--kind takes opening, inventory-accounts, counter-accounts, standard-counter-accounts, depreciation-reserve or price-adjustment"), 2);
    if (p.value(userOpt).isEmpty()) return refuse(QStringLiteral("name the user (--user)"), 2);

    BatchLoginArgs la;
    la.dbUrl = p.isSet(dbOpt) ? p.value(dbOpt) : admin::defaultDatabase();
    la.user = p.value(userOpt);
    if (p.isSet(dateOpt)) {
        la.date = QDate::fromString(p.value(dateOpt), QStringLiteral("yyyy-MM-dd"));
        if (!la.date.isValid()) return refuse(QStringLiteral("--date takes a date yyyy-MM-dd"), 2);
    }
    // An explicit --year wins over the year of the date. With --date 2023-05-10 alone the login
    // year is 2023; adding --year 2024 makes it 2024 and leaves the date as given.
    la.year = la.date.isValid() ? la.date.year() : QDate::currentDate().year();
    if (p.isSet(yearOpt)) {
        bool ok = false;
        la.year = p.value(yearOpt).toInt(&ok);
        if (!ok || la.year < 1900) return refuse(QStringLiteral("--year takes a year"), 2);
    }

    // the file: its size first, then its bytes as UTF-8 or UTF-16
    const QFileInfo info(pos.first());
    if (!info.isFile()) return refuse(QStringLiteral("no file %1").arg(pos.first()), 2);
    const suite::XmlLimits limits = suite::XmlLimits::fromSettings();
    // Checked on the file's size, so a document over the limit is refused before its bytes are
    // read into memory.
    if (info.size() > limits.maxBytes)
        return refuse(QStringLiteral("%1 is larger than the limit of %2 bytes").arg(pos.first()).arg(limits.maxBytes), 1);
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) return refuse(QStringLiteral("cannot read %1").arg(pos.first()), 2);
    QString text, why;
    // Decoding comes before the login, so a document that cannot be read is refused before a
    // password is asked for.
    if (!suite::decodeXmlBytes(file.readAll(), text, &why)) return refuse(QStringLiteral("%1: %2").arg(pos.first(), why), 1);
    file.close();

    std::unique_ptr<host::HostLogin> session = login(la, &why);
    if (!session) return refuse(why.isEmpty() ? QStringLiteral("login refused") : why, 1);
    // The class comes from a library loaded at run time, so a null handler is an ordinary outcome
    // and is reported as a refusal.
    std::unique_ptr<QObject> handler = host::ComponentFactory::instance().createLoaded(QString::fromLatin1(kind->className));
    if (!handler) return refuse(QStringLiteral("the import library (bridgewell) is not installed"), 1);
    ProgressPrinter printer(err);
    // The handler is known here just as a QObject, so the connection goes by signature text rather
    // than by member pointer.
    QObject::connect(handler.get(), SIGNAL(progress(int, int)), &printer, SLOT(progress(int, int)));
    err << "importing " << info.fileName() << " (" << kind->name << ")\n" << Qt::flush;
    // The session is passed as a bare pointer and stays owned here, so it has to live until
    // Transact has returned.
    QVariantList callArgs {text, QVariant::fromValue<QObject *>(session.get())};
    QString reply;
    try {
        reply = host::ComponentFactory::invoke(handler.get(), QStringLiteral("Transact"), callArgs).toString();
    } catch (const std::exception &e) {
        return refuse(QString::fromUtf8(e.what()), 1);
    }
    // The handler goes before the session, because it was given a pointer to that session.
    handler.reset();
    session.reset();

    // The reply is saved before it is judged, so the file also receives a reply that reports an
    // error or is not XML. QSaveFile replaces the target at commit(), so a failed write leaves an
    // earlier file as it was.
    if (p.isSet(replyOpt)) {
        QSaveFile f(p.value(replyOpt));
        if (!f.open(QIODevice::WriteOnly) || f.write(reply.toUtf8()) < 0 || !f.commit())
            return refuse(QStringLiteral("cannot write %1").arg(p.value(replyOpt)), 2);
    }
    // An empty reply counts as success and is not parsed. What it means depends on the kind, hence
    // the two messages.
    if (reply.isEmpty()) {
        out << (QLatin1String(kind->name) == QLatin1String("price-adjustment") ? "nothing imported\n" : "emptied the table\n") << Qt::flush;
        return 0;
    }
    pugi::xml_document doc;
    const QByteArray bytes = reply.toUtf8();
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()))) return refuse(QStringLiteral("the reply is not XML"), 1);
    const pugi::xml_node root = doc.document_element();
    // A root named "error" stands for the whole document being refused, so there are no items to
    // count.
    if (QLatin1String(root.name()) == QLatin1String("error"))
        return refuse(QStringLiteral("refused (%1): %2").arg(QString::fromUtf8(root.attribute("code").value()),
                                                             QString::fromUtf8(root.attribute("dsc").value())),
                      1);
    int imported = 0, refused = 0;
    for (const pugi::xml_node &item : root.children("item")) {
        // The value 0 means success here, and other numbers mean a refusal. A missing attribute
        // also reads as 0 and counts as imported.
        if (item.attribute("succeed").as_int() == 0) {
            ++imported;
            continue;
        }
        ++refused;
        // An item without a key cannot be tied to a record, so it is shown as concerning the
        // document.
        const QString key = QString::fromUtf8(item.attribute("key").value());
        out << "refused " << (key.isEmpty() ? QStringLiteral("(document)") : key) << ": " << QString::fromUtf8(item.attribute("dsc").value())
            << '\n';
    }
    out << imported << " imported, " << refused << " refused\n" << Qt::flush;
    // Refused records do not stop the count. With five items of which two are refused, the last
    // line reads "3 imported, 2 refused" and the exit code is 3.
    return refused == 0 ? 0 : 3;
}

} // namespace cli

#include "ImportCommand.moc"
