/*
 * Checks the services the host offers to its modules: a dictionary, a factory that creates objects
 * and calls their members by name, small system calls, stored user settings, and the business
 * object that shows windows and runs commands. Probe gives the factory known methods and a
 * property to reach through Qt's meta-object system, which is why the generated moc file is
 * included at the end. Misuse of the dictionary and the factory is expected to throw HostError.
 * The window test puts its own frame in place of a real one and looks at what it was handed.
 */
#include "host/ComponentFactory.h"
#include "host/Dictionary.h"
#include "host/HostBusiness.h"
#include "host/HostError.h"
#include "host/SessionNumberSource.h"
#include "host/SysInfo.h"
#include "host/UserSettings.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// A class reached only by member names, as the module's late-bound callers do.
class Probe : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Viewpara1 MEMBER view)
public:
    // Reached from outside under the property name Viewpara1, not under its own name.
    QString view;
    Q_INVOKABLE int Add(int a, int b) { return a + b; }
    Q_INVOKABLE QString Join(const QString &a, double b) { return a + QString::number(b); }
    // The non-const reference makes this an output parameter; the factory test reads the result
    // back from its argument list.
    Q_INVOKABLE void Fill(QString &out) { out = QStringLiteral("filled"); }
};

} // namespace

TEST(Dictionary, KeysIgnoreCaseKeepOrderAndRefuseDuplicates) {
    host::Dictionary d;
    d.Add(QStringLiteral("Beta"), 2);
    d.Add(QStringLiteral("alpha"), QStringLiteral("一"));
    d.Add(QStringLiteral("Gamma"), 3);
    // BETA and Beta are the same key, so this add is a duplicate and throws.
    EXPECT_THROW(d.Add(QStringLiteral("BETA"), 9), host::HostError);
    EXPECT_EQ(d.Item(QStringLiteral("beta")).toInt(), 2) << "a refused add keeps the old value";
    EXPECT_TRUE(d.Exists(QStringLiteral("ALPHA")));
    EXPECT_EQ(d.Keys(), (QStringList {QStringLiteral("Beta"), QStringLiteral("alpha"), QStringLiteral("Gamma")}));
    d.Remove(QStringLiteral("ALPHA"));
    EXPECT_THROW(d.Remove(QStringLiteral("alpha")), host::HostError);
    // Unlike Add, SetItem is not tied to a new key; here the key is missing, so it is appended
    // after Gamma.
    d.SetItem(QStringLiteral("delta"), 4);
    EXPECT_EQ(d.Keys(), (QStringList {QStringLiteral("Beta"), QStringLiteral("Gamma"), QStringLiteral("delta")}));
    EXPECT_EQ(d.Items(), (QVariantList {2, 3, 4}));
    // Reading a missing key gives an invalid QVariant and no exception, whereas removing one
    // throws.
    EXPECT_FALSE(d.Item(QStringLiteral("none")).isValid());
    d.RemoveAll();
    EXPECT_EQ(d.Count(), 0);
}

TEST(ComponentFactory, CreatesByNameAndCallsMembersWithoutRegardToCase) {
    auto &f = host::ComponentFactory::instance();
    f.registerClass(QStringLiteral("Probe.clsProbe"), [] { return new Probe; });
    EXPECT_THROW(f.create(QStringLiteral("Nowhere.clsNothing")), host::HostError);

    auto a = f.createOwned(QStringLiteral("probe.CLSPROBE"));
    auto b = f.createOwned(QStringLiteral("Probe.clsProbe"));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get()) << "a fresh instance per request";

    // Arguments are converted to the parameter types: the text "40" becomes an int, so Add returns
    // 2 + 40 = 42.
    QVariantList args {2, QStringLiteral("40")};
    EXPECT_EQ(host::ComponentFactory::invoke(a.get(), QStringLiteral("add"), args).toInt(), 42);
    args = {QStringLiteral("x"), 1.5};
    EXPECT_EQ(host::ComponentFactory::invoke(a.get(), QStringLiteral("JOIN"), args).toString(), QStringLiteral("x1.5"));
    args = {QString()};
    // The list must be a variable that invoke can write to, because the value Fill assigns is
    // stored back in its first element.
    host::ComponentFactory::invoke(a.get(), QStringLiteral("fill"), args);
    EXPECT_EQ(args.at(0).toString(), QStringLiteral("filled")) << "a reference parameter comes back";
    args = {QStringLiteral("仓库")};
    // A property is called like a method: one argument writes it, and the call without arguments
    // below reads it.
    host::ComponentFactory::invoke(a.get(), QStringLiteral("viewpara1"), args);
    EXPECT_EQ(static_cast<Probe *>(a.get())->view, QStringLiteral("仓库"));
    EXPECT_EQ(host::ComponentFactory::invoke(a.get(), QStringLiteral("VIEWPARA1")).toString(), QStringLiteral("仓库"));

    args = {1};
    EXPECT_THROW(host::ComponentFactory::invoke(a.get(), QStringLiteral("Add"), args), host::HostError) << "wrong count";
    EXPECT_THROW(host::ComponentFactory::invoke(a.get(), QStringLiteral("Missing")), host::HostError);

    // the platform's own classes are there
    auto dict = f.createOwned(QStringLiteral("Scripting.Dictionary"));
    args = {QStringLiteral("k"), 1};
    host::ComponentFactory::invoke(dict.get(), QStringLiteral("add"), args);
    // The names match despite the case; what throws is the dictionary itself, since "k" is already
    // there. Its HostError passes through invoke unchanged in type.
    EXPECT_THROW(host::ComponentFactory::invoke(dict.get(), QStringLiteral("ADD"), args), host::HostError);
    // The current number is held statically, so an object created later by name sees 17. It is set
    // back to 0 below so that it doesn't leak into other tests.
    host::SessionNumberSource::setCurrent(17);
    auto sn = f.createOwned(QStringLiteral("ZkPortalProxy.SessionNumberSource"));
    EXPECT_EQ(host::ComponentFactory::invoke(sn.get(), QStringLiteral("value")).toInt(), 17);
    host::SessionNumberSource::setCurrent(0);
    auto business = f.createOwned(QStringLiteral("ZkPortalProxy.Business"));
    // The cast gives null unless the created object really is a HostBusiness, so this checks the
    // type and not just that something was made.
    EXPECT_TRUE(qobject_cast<host::HostBusiness *>(business.get()));
}

TEST(OsFacilities, SmallSystemCalls) {
    const QString g = host::OsFacilities::NewGuid();
    // The form is 32 upper-case hex digits, without braces or hyphens.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(g).hasMatch()) << g.toStdString();
    EXPECT_NE(g, host::OsFacilities::NewGuid());

    EXPECT_EQ(host::SysInfo::reduce(QStringLiteral("my-pc.local_1")), QStringLiteral("mypclocal1"));
    // Letters outside ASCII and punctuation are dropped. Nothing remains of this name, so the
    // fixed word STATION stands in and the result is not empty.
    EXPECT_EQ(host::SysInfo::reduce(QStringLiteral("财务-")), QStringLiteral("STATION"));
    EXPECT_FALSE(host::SysInfo::stationName().isEmpty());

    // Blanks around a number, a sign and an exponent are accepted; an empty or blank text is not a
    // number.
    for (const char *yes : {"12", " -3.5 ", "1e3", "0.0"}) EXPECT_TRUE(host::OsFacilities::IsNumeric(QString::fromLatin1(yes))) << yes;
    for (const char *no : {"", "  ", "12a", "--1", "1.2.3"}) EXPECT_FALSE(host::OsFacilities::IsNumeric(QString::fromLatin1(no))) << no;

    QTemporaryDir dir;
    const QString sub = dir.filePath(QStringLiteral("a/b"));
    EXPECT_FALSE(host::OsFacilities::FolderExists(sub));
    // Neither a nor a/b exists yet, so one call has to create the missing parent as well.
    EXPECT_TRUE(host::OsFacilities::CreateFolder(sub));
    EXPECT_TRUE(host::OsFacilities::FolderExists(sub));
    const qint64 me = host::OsFacilities::CurrentPid();
    EXPECT_GT(host::OsFacilities::ProcessStartMark(me), 0);
    EXPECT_TRUE(host::OsFacilities::ProcessAlive(me, host::OsFacilities::ProcessStartMark(me)));
    // A process id can be given out again after its process ends, so the start mark must match
    // too; a mark off by one counts as not alive.
    EXPECT_FALSE(host::OsFacilities::ProcessAlive(me, host::OsFacilities::ProcessStartMark(me) + 1));
}

TEST(UserSettings, ToolbarStyleAndPerUserValues) {
    QTemporaryDir dir;
    host::UserSettings s(dir.filePath(QStringLiteral("s.ini")));
    // Nothing is stored yet, so 1 is the default style.
    EXPECT_EQ(s.ToolbarStyle(), 1);
    struct Case { const char *value; int style; };
    // The comparison respects case: "Text" and "T" give 1, while "text" falls to 2 like "Flat".
    for (const Case &k : {Case {"Text", 1}, Case {"T", 1}, Case {"Flat", 2}, Case {"text", 2}}) {
        s.store().setValue(QStringLiteral("Appearance/Toolbar Style"), QString::fromLatin1(k.value));
        EXPECT_EQ(s.ToolbarStyle(), k.style) << k.value;
    }
    // The third argument is returned while the key is missing; once "1" is saved, the same call
    // ignores it.
    EXPECT_EQ(s.GetSetting(QStringLiteral("Settings"), QStringLiteral("MakePzLinkBill"), QStringLiteral("0")), QStringLiteral("0"));
    s.SaveSetting(QStringLiteral("Settings"), QStringLiteral("MakePzLinkBill"), QStringLiteral("1"));
    EXPECT_EQ(s.GetSetting(QStringLiteral("Settings"), QStringLiteral("MakePzLinkBill"), QStringLiteral("0")), QStringLiteral("1"));
}

TEST(HostBusiness, ShowsWindowsInTheFrameAndRunsCommands) {
    struct Frame : host::FrameHost {
        QList<QPair<QWidget *, QString>> added;
        // Keeps bare pointers and owns nothing, so the label on the test's stack is not deleted
        // through it.
        void addWindow(QWidget *w, const QString &caption) override { added.append({w, caption}); }
    } frame;
    auto login = std::make_shared<host::HostLogin>();
    host::HostBusiness business(login, &frame);
    EXPECT_EQ(business.GetVBclsLogin(), login);

    QLabel label;
    label.setWindowTitle(QStringLiteral("存货科目"));
    QWidget *w = &label;
    QString key = host::OsFacilities::NewGuid();
    auto env = business.CreateFormEnv(key, w);
    // w is passed as a variable; this makes sure that creating the environment did not point it at
    // another widget.
    EXPECT_EQ(w, &label);
    EXPECT_TRUE(business.ShowForm(w, QStringLiteral("Qv"), key, false, true, env));
    ASSERT_EQ(frame.added.size(), 1);
    EXPECT_EQ(frame.added.first().first, &label);
    // No caption is passed to ShowForm; the frame receives the widget's window title.
    EXPECT_EQ(frame.added.first().second, QStringLiteral("存货科目"));
    EXPECT_EQ(env->key, key);

    QStringList got;
    business.setCommandRunner([&](const QString &id, const QString &name, const QString &auth, const QString &cmd) {
        got = {id, name, auth, cmd};
        return true;
    });
    // Fields are parted by &&& and each name from its value by a colon, so "CmdLine:x=1" gives
    // x=1. SubSysID is accepted but not handed to the runner.
    EXPECT_TRUE(business.RunCommand(QStringLiteral("ID:Qv0214&&&Name:对账&&&SubSysID:Qv&&&AuthID:Qv0214&&&CmdLine:x=1")));
    EXPECT_EQ(got, (QStringList {QStringLiteral("Qv0214"), QStringLiteral("对账"), QStringLiteral("Qv0214"), QStringLiteral("x=1")}));
    // The runner would return true, so the false comes from RunCommand itself, which refuses a
    // command holding nothing but a name.
    EXPECT_FALSE(business.RunCommand(QStringLiteral("Name:none")));
}

#include "FacilitiesTest.moc"
