#include "itemadjust/ProjectAdjustVO.h"

#include "itemadjust/ModProjAdjustPub.h"
#include "messages/MessageService.h"

namespace itemsway {

namespace {

const QString kGuid = QStringLiteral("guid");

pugi::xml_node dataNode(const db::XmlDoc &doc) { return doc ? doc->select_node("//rs:data").node() : pugi::xml_node(); }

QString guidOf(const pugi::xml_node &row) { return QString::fromUtf8(db::rowAttribute(row, kGuid).value()); }

void fillFields(Fields &f, const pugi::xml_node &row) {
    for (const pugi::xml_attribute &a : row.attributes()) f.add(QString::fromUtf8(a.name()).toLower(), QString::fromUtf8(a.value()));
}

} // namespace

ProjectAdjustVO::ProjectAdjustVO(QObject *parent)
    : QObject(parent), so_(std::make_unique<ProjectAdjustSO>()), head_(db::newXmlDoc()), body_(db::newXmlDoc()), items_(db::newXmlDoc()) {}

ProjectAdjustVO::~ProjectAdjustVO() = default;

db::XmlDoc ProjectAdjustVO::ChirdDom() const {
    db::XmlDoc copy = db::copyXmlDoc(items_);
    for (const pugi::xpath_node &n : db::dataRows(copy)) {
        const pugi::xml_attribute g = db::rowAttribute(n.node(), kGuid);
        if (g && QString::fromUtf8(g.value()) != rowIndex_) n.node().parent().remove_child(n.node());
    }
    return copy;
}

void ProjectAdjustVO::setChirdDom(const db::XmlDoc &given) {
    if (rowIndex_.isEmpty()) {
        if (!db::dataRows(given).empty()) items_ = given;
        return;
    }
    pugi::xml_node data = dataNode(items_);
    if (!data) {
        // nothing stored yet: the given document's frame, with only this line's rows
        items_ = db::copyXmlDoc(given);
        for (const pugi::xpath_node &n : db::dataRows(items_))
            if (guidOf(n.node()) != rowIndex_) n.node().parent().remove_child(n.node());
        return;
    }
    for (const pugi::xpath_node &n : db::dataRows(items_))
        if (guidOf(n.node()) == rowIndex_) data.remove_child(n.node());
    for (const pugi::xpath_node &n : db::dataRows(given))
        if (guidOf(n.node()) == rowIndex_) data.append_copy(n.node());
}

std::unique_ptr<JustInVouchBE> ProjectAdjustVO::BuildEntities(const db::XmlDoc &head, const db::XmlDoc &body, const db::XmlDoc &items) {
    auto be = std::make_unique<JustInVouchBE>();
    if (!dataNode(head)) return be;
    for (const pugi::xpath_node &n : db::dataRows(head)) fillFields(be->Fileds(), n.node());
    if (!dataNode(body)) return be;
    for (const pugi::xpath_node &n : db::dataRows(body)) fillFields(be->addLine(guidOf(n.node()))->Fileds(), n.node());
    if (!dataNode(items)) return be;
    for (const pugi::xpath_node &n : db::dataRows(items)) {
        const QString guid = guidOf(n.node());
        JustInVouchsBE *line = be->line(guid);
        if (!line) throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Itemsway.ItemWithoutLine", {guid}));
        auto item = std::make_unique<Qv_JustInvouchs_ItemBE>();
        fillFields(item->Fileds(), n.node());
        line->Qv_JustInVouchs_Items().push_back(std::move(item));
    }
    return be;
}

QVariant ProjectAdjustVO::LoadData(int cLoadType) {
    ProjectAdjustSO &so = *so_;
    const QString code = so.cJVCode();
    const qint64 cur = so.curId(), kept = so.keptId();
    try {
        so.GetCurID(*conn_, cLoadType);
        db::XmlDoc h, b, i;
        so.LoadCurID(*conn_, h, b, i);
        std::unique_ptr<JustInVouchBE> be = BuildEntities(h, b, i);
        head_ = h;
        body_ = b;
        items_ = i;
        mianBE_ = std::move(be);
        if (!mianBE_->JustInVouchss().empty()) rowIndex_ = mianBE_->JustInVouchss().front().second->Fileds().value(kGuid);
    } catch (const std::exception &) {
        // the shown voucher stays, and so does the place the moves start from
        so.restore(code, cur, kept);
    }
    return {};
}

QVariant ProjectAdjustVO::SearchClick(const QString &cSearchKey, QObject *ctlVoucher) {
    QString first;
    const int hits = so_->SearchHits(*conn_, cSearchKey, first);
    if (hits == 0) return {};
    if (hits == 1) {
        so_->setCJVCode(first);
        LoadData(5);
        return {};
    }
    if (ctlVoucher) {
        ctlVoucher->setProperty("SearchTableName", ProjectAdjustSO::HitTableName());
        ctlVoucher->setProperty("ClearButtonVisible", true);
    }
    return {};
}

void ProjectAdjustVO::setGetExtend(bool read) {
    extendRead_ = read;
    ReadExtendInfo();
}

void ProjectAdjustVO::ReadExtendInfo() {
    if (extendRead_) return;
    voucherform::ClsExtendServer ext;
    QString card = cardNum_, headFields, headJoin, bodyFields, bodyJoin;
    ext.getextendinfo(conn_, card, QStringLiteral("T"), headFields, headJoin, QStringLiteral("Qv"));
    ext.getextendinfo(conn_, card, QStringLiteral("B"), bodyFields, bodyJoin, QStringLiteral("Qv"));
    so_->strExtendHeadField = headFields;
    so_->strExtendHeadJoinSql = headJoin;
    so_->strExtendBodyField = bodyFields;
    so_->strExtendBodyJoinSql = bodyJoin;
    extendRead_ = true;
}

} // namespace itemsway
