/*
 * Keeps a table of creators under case-folded class names and calls Qt objects' members by name.
 * Classes reach the table through the constructor or through a library that registers its own when
 * loaded. create looks a name up and builds the object, while createLoaded first lets ensureLoaded
 * bring in the library. invoke is independent of the table: it works on an object's meta-object,
 * trying methods first and properties after them.
 */
#include "host/ComponentFactory.h"

#include "host/Dictionary.h"
#include "host/HostError.h"
#include "host/SessionNumberSource.h"
#include "host/SysInfo.h"
#include "messages/MessageService.h"
#include "suite/clsAccount.h"
#include "suite/clsKmPub.h"
#include "suite/YearOpenProcedures.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QMetaMethod>
#include <QMetaProperty>

#include <vector>

namespace host {

namespace {

using messages::text;

} // namespace

// Built on the first call, so a library's static initialiser can register a class whatever the
// initialisation order.
ComponentFactory &ComponentFactory::instance() {
    static ComponentFactory f;
    return f;
}

ComponentFactory::ComponentFactory() {
    registerClass(QStringLiteral("Scripting.Dictionary"), [] { return new Dictionary; });
    registerClass(QStringLiteral("ZkSYSINF.SysInfo"), [] { return new SysInfo; });
    registerClass(QStringLiteral("ZkPortalProxy.SessionNumberSource"), [] { return new SessionNumberSource; });
    registerClass(QStringLiteral("MultiLangPkg.ResLog"), [] { return new messages::ResLog; });
    registerClass(QStringLiteral("ZwQvAcc.clsAccount"), [] { return new suite::clsAccount; });
    registerClass(QStringLiteral("ZkJqKmSet.clsKmPub"), [] { return new suite::clsKmPub; });
    registerClass(QStringLiteral("Qv_Pub.ClsQvPub"), [] { return new suite::ClsQvPub; });
}

void ComponentFactory::registerClass(const QString &className, Creator creator) {
    // Registering a name again replaces its creator, also when only the letter case differs.
    creators_.insert(className.toCaseFolded(), std::move(creator));
}

bool ComponentFactory::ensureLoaded(const QString &className, const QString &library) {
    if (isRegistered(className)) return true;
    // A class name without a dot is taken whole, so "Foo" leads to libfoo.
    const QString lib = (library.isEmpty() ? className.section(QLatin1Char('.'), 0, 0) : library).toLower();
    if (lib.isEmpty()) return false;
    const QString dir = QCoreApplication::applicationDirPath();
    // The first path is complete; the second leaves prefix, suffix and search path to QLibrary.
    for (const QString &path : {dir + QStringLiteral("/../lib/lib") + lib + QStringLiteral(".so"), QStringLiteral("lib") + lib}) {
        QLibrary l(path);
        // Exports the library's symbols so that libraries loaded later can resolve against them.
        l.setLoadHints(QLibrary::ExportExternalSymbolsHint);
        // The QLibrary going out of scope does not unload the library, so the creators it
        // registered stay callable.
        if (l.load()) break;
    }
    // A successful load is not enough: the library must also have registered this class.
    return isRegistered(className);
}

std::unique_ptr<QObject> ComponentFactory::createLoaded(const QString &className, const QString &library) {
    // Returns null for an unknown class, where create would raise.
    if (!ensureLoaded(className, library)) return {};
    return createOwned(className);
}

bool ComponentFactory::isRegistered(const QString &className) const {
    return creators_.contains(className.toCaseFolded());
}

QObject *ComponentFactory::create(const QString &className) const {
    const auto it = creators_.constFind(className.toCaseFolded());
    // An empty creator counts as an unknown class, since calling it would throw
    // std::bad_function_call instead of HostError.
    if (it == creators_.constEnd() || !*it) throw HostError(text("Y6.Qv.Host.NoClass", {className}));
    QObject *o = (*it)();
    if (!o) throw HostError(text("Y6.Qv.Host.NoClass", {className}));
    return o;
}

QVariant ComponentFactory::invoke(QObject *object, const QString &member, QVariantList &args) {
    if (!object) throw HostError(text("Y6.Qv.Host.NoMember", {member, QStringLiteral("Nothing")}));
    const QMetaObject *mo = object->metaObject();
    const QByteArray wanted = member.toLatin1().toLower();
    // Inherited methods have the lower indexes, so counting down tries the most derived class
    // first.
    for (int i = mo->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod m = mo->method(i);
        if (m.access() != QMetaMethod::Public || m.name().toLower() != wanted || m.parameterCount() != args.size()) continue;
        // QMetaMethod::invoke takes at most ten arguments, the size of gargs.
        if (m.parameterCount() > 10) continue;
        // Storage in each parameter's own type; the method writes through it for reference parameters.
        std::vector<QVariant> store(static_cast<size_t>(args.size()));
        const QList<QByteArray> types = m.parameterTypes();  // kept alive: the arguments point at the names
        QGenericArgument gargs[10];
        bool convertible = true;
        for (int p = 0; p < m.parameterCount(); ++p) {
            const QByteArray &typeName = types.at(p);
            // a reference parameter has no meta type of its own: take the referred type's
            const QMetaType t = typeName.endsWith('&') ? QMetaType::fromName(typeName.chopped(1)) : m.parameterMetaType(p);
            if (!t.isValid()) {
                convertible = false;
                break;
            }
            QVariant v = args.at(p);
            if (t.id() != QMetaType::QVariant) {
                // An invalid argument becomes the type's default value, for example 0 for an int
                // parameter.
                if (!v.isValid()) v = QVariant(t);
                // A failed conversion only rules out this overload; the search goes on with the
                // next method of that name.
                if (v.metaType() != t && !v.convert(t)) {
                    convertible = false;
                    break;
                }
            }
            store[p] = v;
            // A QVariant parameter needs the address of the variant itself, other types that of
            // the value inside it. The vector has its full size already, so these addresses hold
            // until the call.
            void *data = t.id() == QMetaType::QVariant ? static_cast<void *>(&store[p]) : store[p].data();
            gargs[p] = QGenericArgument(types.at(p).constData(), data);
        }
        if (!convertible) continue;
        QVariant ret;
        QGenericReturnArgument gret;
        const QMetaType rt = m.returnMetaType();
        if (rt.isValid() && rt.id() != QMetaType::Void) {
            // The result needs storage of its exact type before the call, because the method
            // writes straight into it.
            ret = rt.id() == QMetaType::QVariant ? QVariant() : QVariant(rt);
            gret = QGenericReturnArgument(m.typeName(),
                                          rt.id() == QMetaType::QVariant ? static_cast<void *>(&ret) : ret.data());
        }
        // A direct call runs in this thread and finishes before returning, so the pointers into
        // store and ret stay valid throughout.
        if (!m.invoke(object, Qt::DirectConnection, gret, gargs[0], gargs[1], gargs[2], gargs[3], gargs[4], gargs[5],
                      gargs[6], gargs[7], gargs[8], gargs[9]))
            throw HostError(text("Y6.Qv.Host.NoMember", {member, QString::fromLatin1(mo->className())}));
        // Reached only after a successful call, so args is unchanged when a candidate is skipped.
        for (int p = 0; p < m.parameterCount(); ++p)
            if (types.at(p).endsWith('&')) args[p] = store[p];
        return ret;
    }
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty pr = mo->property(i);
        if (QByteArray(pr.name()).toLower() != wanted) continue;
        if (args.isEmpty()) return pr.read(object);
        // A refused write falls through to the error below, as does a call with two or more
        // arguments.
        if (args.size() == 1 && pr.isWritable() && pr.write(object, args.at(0))) return {};
    }
    throw HostError(text("Y6.Qv.Host.NoMember", {member, QString::fromLatin1(mo->className())}));
}

} // namespace host
