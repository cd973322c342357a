-- Currencies offered by the bill forms (coins). Lists sort by 顺序 descending,
-- so 人民币 carries the highest weight. Codes are unique and at most 3
-- characters, and of the two shapes the item printer knows how to seat in a
-- digit box: the single full-width sign "￥" (shifted 1 mm left) or a
-- three-letter ASCII code (shifted so that it ends in its cell). Mixed codes
-- such as "HK$" or a half-width "$" would print half outside the box.
insert into coins (币种,缩写,顺序) values ('人民币','￥',100);
insert into coins (币种,缩写,顺序) values ('美元','USD',90);
insert into coins (币种,缩写,顺序) values ('欧元','EUR',85);
insert into coins (币种,缩写,顺序) values ('港币','HKD',80);
insert into coins (币种,缩写,顺序) values ('日元','JPY',75);
insert into coins (币种,缩写,顺序) values ('英镑','GBP',70);
insert into coins (币种,缩写,顺序) values ('澳门元','MOP',65);
insert into coins (币种,缩写,顺序) values ('新台币','TWD',60);
insert into coins (币种,缩写,顺序) values ('澳元','AUD',55);
insert into coins (币种,缩写,顺序) values ('加元','CAD',50);
insert into coins (币种,缩写,顺序) values ('新加坡元','SGD',45);
insert into coins (币种,缩写,顺序) values ('瑞士法郎','CHF',40);
insert into coins (币种,缩写,顺序) values ('韩元','KRW',35);
