// Stands in for the suite's pick list over a named reference source ("inventoryclass_vx", ...):
// the source names the table, its code and name columns; ids match without regard to case and
// an "_aa" id is its "_vx" twin.
#pragma once

#include "db/Connection.h"
#include "host/AuthIds.h"

#include <QString>
#include <functional>
#include <memory>

namespace reference {

struct ReferenceSource {
    QString id;
    QString table;
    QString codeColumn;
    QString nameColumn;
    QString condition;    // fixed condition of the source, no caller text in it
    QString classColumn;  // column a class tree narrows, empty for none
    QString classQuery;
    QString rightsKind = {};  // data-rights kind that bAuth applies to, empty for none
};

// A pick list's window title for a source id or an archive name, from the catalogue
// ("Y6.Qv.Ref.Title.<name>", else the general one).
QString referenceTitle(const QString &name);

// The source of an id, or nullptr for an unknown id.
const ReferenceSource *findReferenceSource(const QString &id);

class ArchiveReference {
public:
    void setReferenceId(const QString &id) { id_ = id; }
    void setStartText(const QString &text) { start_ = text; }
    // The reference's set-up text, e.g. "<Ref><RefSet  bAuth='1' bMultiSel='0'  /></Ref>": with
    // bAuth='1' the list keeps only the codes the login's data rights grant.
    void setMetaXml(const QString &xml);
    // A condition on the source's columns, each written "#FN[column]", with its values bound in
    // order; it narrows the list together with the source's own condition.
    void setFilter(const QString &condition, const db::Params &params = {}) {
        filter_ = condition;
        filterParams_ = params;
    }
    // The login's authorised codes of a kind.
    using AuthList = std::function<host::AuthIds(const QString &kind)>;
    void setAuthList(AuthList f) { authList_ = std::move(f); }
    // Shows the list; true when a row was picked (selection() then holds it; with
    // bMultiSel='1' in the set-up text every row marked, in list order).
    bool Show(db::Connection &login);
    std::shared_ptr<db::Recordset> selection() const { return selection_; }
    const QString &errorText() const { return error_; }

private:
    QString id_;
    QString start_;
    QString error_;
    QString filter_;
    db::Params filterParams_;
    bool auth_ = false;
    AuthList authList_;
    std::shared_ptr<db::Recordset> selection_;
    // ---- several rows picked at once ----
    bool multi_ = false;
};

} // namespace reference
