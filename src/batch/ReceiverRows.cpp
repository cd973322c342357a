/*
 * Inserts one receiver record as a new ReceiverList row, binding each field as a parameter and
 * leaving 批打分组 an empty string so the row has no batch group.
 */
#include "batch/ReceiverRows.h"

#include "db/Database.h"

bool addReceiverAndGoods(DbConnection &db, const ReceiverRecord &r, QString *error)
{
    if (error)
        error->clear();
    // A receiver lacking contact, company and address is refused before any database call, with
    // error already cleared.
    if (r.contact.isEmpty() && r.company.isEmpty() && r.address.isEmpty())
        return false;
    // Every value is bound: they are copied off web pages.
    try {
        const int added = db.exec(
            QStringLiteral("insert into ReceiverList (全称,省,市,地址,镇区,电话,联系人,邮编,手机,国家,内件说明,备注,目的站,批打分组) "
                           "values (:company,:province,:city,:address,:district,:phone,:contact,:postcode,:mobile,"
                           ":country,:goods,:remark,:destination,'')"),
            {{QStringLiteral("company"), r.company},
             {QStringLiteral("province"), r.province},
             {QStringLiteral("city"), r.city},
             {QStringLiteral("address"), r.address},
             {QStringLiteral("district"), r.district},
             {QStringLiteral("phone"), r.phone},
             {QStringLiteral("contact"), r.contact},
             {QStringLiteral("postcode"), r.postcode},
             {QStringLiteral("mobile"), r.mobile},
             {QStringLiteral("country"), r.country},
             {QStringLiteral("goods"), r.goods},
             {QStringLiteral("remark"), r.remark},
             {QStringLiteral("destination"), r.destination}});
        // Success means the insert reported exactly one row.
        return added == 1;
    } catch (const DbError &e) {
        if (error)
            *error = e.message();
        return false;
    }
}
