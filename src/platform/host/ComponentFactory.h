// Stands in for the platform's class registry and its calls by member name: classes are
// registered under "Library.clsName" and created fresh on every request; members are found
// by name without regard to case through Qt's meta-object system.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace host {

class ComponentFactory {
public:
    using Creator = std::function<QObject *()>;

    static ComponentFactory &instance();

    void registerClass(const QString &className, Creator creator);
    bool isRegistered(const QString &className) const;
    // A new object of the class, owned by the caller; an unknown name raises HostError.
    QObject *create(const QString &className) const;
    std::unique_ptr<QObject> createOwned(const QString &className) const {
        return std::unique_ptr<QObject>(create(className));
    }

    // Makes sure the in-process library that registers the class is loaded: `library` names
    // it ("tallowin"), else the class name's prefix does ("Tallowin.clsTallow" -> libtallowin).
    // Looked for beside the program (../lib), then on the loader's path. False when the class
    // is still unknown afterwards.
    bool ensureLoaded(const QString &className, const QString &library = {});
    // ensureLoaded, then a new object owned by the caller; null when no library registers it.
    std::unique_ptr<QObject> createLoaded(const QString &className, const QString &library = {});

    // Calls the invokable method `member` (any letter case) whose parameter count matches
    // args; values are converted to the parameter types. Without such a method a property of
    // that name is read (no args) or written (one arg). Parameters declared as references get
    // their new value written back into args. Raises HostError when nothing matches.
    static QVariant invoke(QObject *object, const QString &member, QVariantList &args);
    static QVariant invoke(QObject *object, const QString &member) {
        QVariantList none;
        return invoke(object, member, none);
    }

private:
    ComponentFactory();
    QHash<QString, Creator> creators_;  // folded name -> creator
};

} // namespace host
