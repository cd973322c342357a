-- Shared drop-down dictionaries (DMTable, CheckTypeID 0 = every template).
-- A template's own values (its CheckTypeID) are listed before these; the
-- per-template "cfg..." settings are delivered with the templates.

-- Due-date reminder of acceptance drafts: off, seven days ahead once on.
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'承兑是否提醒到期','否');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'承兑到期提醒天数','7');

-- Purpose of a payment (cheques, wire transfers, cash slips).
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'用途','货款');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'用途','工资');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'用途','差旅费');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'用途','往来款');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'用途','备用金');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'用途','材料款');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'用途','服务费');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'用途','劳务费');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'用途','租金');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'用途','运费');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'用途','税款');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'用途','报销款');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'用途','预付款');

-- Remarks: bank bills and waybills share the list.
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'备注','加急');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'备注','到付');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'备注','易碎品，请小心轻放');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'备注','请当面验收');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'备注','派送前请电话联系');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'备注','节假日正常派送');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'备注','按合同付款');

-- Contents of a waybill.
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'物品内容','文件');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'物品内容','资料');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'物品内容','合同');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'物品内容','发票');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'物品内容','样品');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'物品内容','配件');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'物品内容','书籍');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'物品内容','衣物');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'物品内容','日用品');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'物品内容','电子产品');

-- Notes the address parser offers for waybill lists.
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'附注内容','加急件');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'附注内容','工作日派送');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'附注内容','送货上门');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'附注内容','本人签收');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'附注内容','代收货款');

-- Countries of sender and receiver.
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'国家','中国');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'国家','中国香港');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'国家','中国澳门');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'国家','中国台湾');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'国家','美国');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'国家','日本');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'国家','韩国');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'国家','新加坡');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'国家','英国');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'国家','德国');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'国家','法国');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'国家','澳大利亚');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'国家','加拿大');

-- Kind of the deposited bill on a deposit slip.
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'票据种类','转账支票');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'票据种类','现金支票');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'票据种类','银行汇票');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'票据种类','银行本票');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'票据种类','银行承兑汇票');
insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'票据种类','商业承兑汇票');
