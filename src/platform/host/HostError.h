// Stands in for the run-time errors the host platform raises to its callers (a class that cannot
// be created, a key added twice, a member that does not exist).
#pragma once

#include <QString>
#include <stdexcept>

namespace host {

class HostError : public std::runtime_error {
public:
    explicit HostError(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString &text() const { return text_; }

private:
    QString text_;
};

} // namespace host
