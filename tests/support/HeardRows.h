// A row sink that keeps what it hears, for tests of documents made from a query's rows.
#pragma once

#include "db/RecordsetXml.h"

#include <QStringList>

namespace testsupport {

// Every row a sink hears, as "name=value" cells joined by '|'.
struct HeardRows : db::DomRowSink {
    QStringList names, rows;
    void columns(const QStringList &n) override { names = n; }
    void row(const db::DomCell *cells, int count) override {
        QStringList r;
        for (int i = 0; i < count; ++i) r << names[cells[i].column] + u'=' + QString::fromUtf8(cells[i].text, qsizetype(cells[i].size));
        rows << r.join(u'|');
    }
};

} // namespace testsupport
