-- System settings (configtable) of a new installation. A missing row reads as
-- off or empty anyway; the rows are here so that the options are visible and
-- a first change updates rather than inserts. "DefaultPrinter" and "version"
-- are left out: the printer lock and the schema upgrade write them.
insert into configtable (cname,cvalue) values ('进入系统需验证','no');
insert into configtable (cname,cvalue) values ('打印前弹出打印机设置','no');
insert into configtable (cname,cvalue) values ('启用默认出票人','no');
insert into configtable (cname,cvalue) values ('启用系统背景','no');
insert into configtable (cname,cvalue) values ('MS EXCEL FIRST','0');
