#pragma once

// Rows of the batch receiver list (ReceiverList) added one at a time: from a
// parsed address or typed in. The batch window lists and prints them.

#include <QString>

class DbConnection;

// One receiver with the goods and remark of its parcel.
struct ReceiverRecord {
    QString company;     // 全称
    QString province;    // 省
    QString city;        // 市
    QString address;     // 地址
    QString district;    // 镇区
    QString phone;       // 电话
    QString contact;     // 联系人
    QString postcode;    // 邮编
    QString mobile;      // 手机
    QString country;     // 国家
    QString goods;       // 内件说明
    QString remark;      // 备注
    QString destination; // 目的站
};

// Adds the receiver as a new row without a batch group. A receiver without
// contact, company and address is not added (false, error left empty).
// On a database error returns false with the engine's text in error.
bool addReceiverAndGoods(DbConnection &db, const ReceiverRecord &r, QString *error = nullptr);
