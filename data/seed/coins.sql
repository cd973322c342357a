-- Currencies offered by the bill forms (coins). Lists sort by 顺序 descending,
-- so 人民币 carries the highest weight; codes are unique and at most 3 characters.
insert into coins (币种,缩写,顺序) values ('人民币','￥',100);
insert into coins (币种,缩写,顺序) values ('美元','$',90);
insert into coins (币种,缩写,顺序) values ('港币','HK$',85);
insert into coins (币种,缩写,顺序) values ('欧元','€',80);
insert into coins (币种,缩写,顺序) values ('日元','JP¥',75);
insert into coins (币种,缩写,顺序) values ('英镑','£',70);
insert into coins (币种,缩写,顺序) values ('澳门元','MOP',65);
insert into coins (币种,缩写,顺序) values ('新台币','NT$',60);
insert into coins (币种,缩写,顺序) values ('澳元','A$',55);
insert into coins (币种,缩写,顺序) values ('加元','C$',50);
insert into coins (币种,缩写,顺序) values ('新加坡元','S$',45);
insert into coins (币种,缩写,顺序) values ('瑞士法郎','CHF',40);
insert into coins (币种,缩写,顺序) values ('韩元','₩',35);
