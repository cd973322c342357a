-- Main database "Data/EPData.ini": every table the program reads and writes.
--
-- Conventions (the statements of the program compare text without regard to
-- letter case, as the desktop database engine of earlier releases did):
--   * every text column is TEXT COLLATE NOCASE: values such as "00123" or
--     "1,234.50" come back exactly as written, and 'zdqy' finds 'ZDQY';
--   * numbers are INTEGER (a declared "long" or NUMERIC would turn "00123"
--     into 123);
--   * date-times are TEXT in the form yyyy-MM-dd hh:mm:ss (a declared
--     "datetime" would get NUMERIC affinity);
--   * row keys are INTEGER PRIMARY KEY AUTOINCREMENT, so a deleted key is
--     never handed out again;
--   * columns that older databases lacked and the schema upgrade adds stay
--     at the end of their table, where an upgraded database has them too.
-- One statement per ";"-terminated block.

------------------------------------------------------------------------------
-- Configuration and dictionaries
------------------------------------------------------------------------------

CREATE TABLE configtable (
    cname       TEXT COLLATE NOCASE,
    cvalue      TEXT COLLATE NOCASE
);

CREATE TABLE DMTable (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    CheckTypeID INTEGER,
    DMName      TEXT COLLATE NOCASE,
    DMValue     TEXT COLLATE NOCASE
);
CREATE INDEX DMTable_CheckTypeID_DMName ON DMTable (CheckTypeID, DMName);

CREATE TABLE DMTable2 (
    类型        TEXT COLLATE NOCASE,
    一级代码    TEXT COLLATE NOCASE,
    二级代码    TEXT COLLATE NOCASE
);
CREATE INDEX DMTable2_类型_一级代码 ON DMTable2 (类型, 一级代码);

CREATE TABLE coins (
    币种        TEXT COLLATE NOCASE,
    缩写        TEXT COLLATE NOCASE,
    顺序        INTEGER
);
CREATE INDEX coins_币种 ON coins (币种);

CREATE TABLE UserTable (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    UserName    TEXT COLLATE NOCASE,
    Passwd      TEXT COLLATE NOCASE DEFAULT '',
    RoleName    TEXT COLLATE NOCASE,
    lastlogin   TEXT COLLATE NOCASE,
    Remark      TEXT COLLATE NOCASE
);

------------------------------------------------------------------------------
-- Address book
------------------------------------------------------------------------------

CREATE TABLE CKPersonalInfoTable (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    全称        TEXT COLLATE NOCASE,
    单位类型    TEXT COLLATE NOCASE,
    分组        TEXT COLLATE NOCASE,
    识别号      TEXT COLLATE NOCASE,
    助记码      TEXT COLLATE NOCASE,
    国家        TEXT COLLATE NOCASE,
    省          TEXT COLLATE NOCASE,
    市          TEXT COLLATE NOCASE,
    镇区        TEXT COLLATE NOCASE,
    地址        TEXT COLLATE NOCASE,
    邮编        TEXT COLLATE NOCASE,
    联系人      TEXT COLLATE NOCASE,
    电话        TEXT COLLATE NOCASE,
    手机        TEXT COLLATE NOCASE,
    开户银行    TEXT COLLATE NOCASE,
    开户行账号  TEXT COLLATE NOCASE,
    开户行行号  TEXT COLLATE NOCASE,
    开户行地址  TEXT COLLATE NOCASE,
    扩展信息    TEXT COLLATE NOCASE,
    自定义1     TEXT COLLATE NOCASE,
    自定义2     TEXT COLLATE NOCASE,
    自定义3     TEXT COLLATE NOCASE,
    排序        INTEGER
);
CREATE INDEX CKPersonalInfoTable_全称 ON CKPersonalInfoTable (全称);
CREATE INDEX CKPersonalInfoTable_助记码 ON CKPersonalInfoTable (助记码);

------------------------------------------------------------------------------
-- Templates
------------------------------------------------------------------------------

CREATE TABLE CKTypeTable (
    CheckTypeID   INTEGER,
    TypeName      TEXT COLLATE NOCASE,
    TypeDescribe  TEXT COLLATE NOCASE,
    ImgFile       TEXT COLLATE NOCASE,
    XMove         INTEGER,
    YMove         INTEGER,
    THeight       INTEGER,
    TWidth        INTEGER,
    HVPrint       INTEGER,
    Visiable      TEXT COLLATE NOCASE,
    IsDefault     TEXT COLLATE NOCASE,
    CheckBoxs     TEXT COLLATE NOCASE,
    ShowOrd       INTEGER,
    InputBgColor  TEXT COLLATE NOCASE,
    InputFtColor  TEXT COLLATE NOCASE,
    PreImgURL     TEXT COLLATE NOCASE,
    -- added by the schema upgrade in older databases
    TypeFirstName TEXT COLLATE NOCASE,
    PWidth        INTEGER,
    PHeight       INTEGER,
    IsCommon      TEXT COLLATE NOCASE,
    IniFile       TEXT COLLATE NOCASE
);
CREATE INDEX CKTypeTable_CheckTypeID ON CKTypeTable (CheckTypeID);
CREATE INDEX CKTypeTable_TypeName ON CKTypeTable (TypeName);
CREATE INDEX CKTypeTable_TypeFirstName ON CKTypeTable (TypeFirstName, TypeDescribe);

CREATE TABLE ckControl (
    ID            INTEGER PRIMARY KEY AUTOINCREMENT,
    CheckTypeID   INTEGER,
    CtlName       TEXT COLLATE NOCASE,
    CtlCName      TEXT COLLATE NOCASE,
    CtlX          INTEGER,
    CtlY          INTEGER,
    CtlFontName   TEXT COLLATE NOCASE,
    CtlFontSize   INTEGER,
    CtlFontColor  TEXT COLLATE NOCASE,
    BreakFontSize INTEGER,
    Bold          INTEGER,
    Italic        INTEGER,
    UnderLine     INTEGER,
    FitParam      TEXT COLLATE NOCASE,
    BreakNum      TEXT COLLATE NOCASE,
    ShowOrd       INTEGER,
    -- added by the schema upgrade in older databases
    CtlType       TEXT COLLATE NOCASE,
    CtlH          INTEGER,
    CtlW          INTEGER,
    CtlLH         INTEGER,
    SrcX          INTEGER,
    SrcY          INTEGER,
    SrcH          INTEGER,
    SrcW          INTEGER,
    NeedPrint     INTEGER,
    NeedShow      INTEGER,
    InitValue     TEXT COLLATE NOCASE,
    -- barcode items: the item whose value the symbol carries (empty: the
    -- waybill number), a fixed text instead, the quiet zone in 0.1 mm (NULL:
    -- the symbol's standard one), the human-readable line (1) under it
    BarSource     TEXT COLLATE NOCASE,
    BarText       TEXT COLLATE NOCASE,
    BarQuiet      INTEGER,
    BarHRT        INTEGER
);
CREATE INDEX ckControl_CheckTypeID_CtlName ON ckControl (CheckTypeID, CtlName);

CREATE TABLE NameDict (
    Id            INTEGER PRIMARY KEY AUTOINCREMENT,
    CheckTypeName TEXT COLLATE NOCASE,
    CtlName       TEXT COLLATE NOCASE,
    CtlLabel      TEXT COLLATE NOCASE,
    PrintItem     INTEGER,
    ShowOrd       INTEGER,
    Groups        TEXT COLLATE NOCASE,
    -- added by the schema upgrade in older databases
    CtlType       TEXT COLLATE NOCASE,
    CtlData       TEXT COLLATE NOCASE
);
CREATE INDEX NameDict_CheckTypeName_CtlName ON NameDict (CheckTypeName, CtlName);

------------------------------------------------------------------------------
-- Batch work
------------------------------------------------------------------------------

-- Earlier releases made this table on first use of the spreadsheet import;
-- the import only creates it when it is missing.
CREATE TABLE MatchColumn (
    Id          INTEGER PRIMARY KEY AUTOINCREMENT,
    MatchType   TEXT COLLATE NOCASE,
    ItemName    TEXT COLLATE NOCASE,
    SourceName  TEXT COLLATE NOCASE,
    ShowOrd     INTEGER DEFAULT 0
);
CREATE INDEX MatchColumn_MatchType ON MatchColumn (MatchType, ItemName);

CREATE TABLE ReceiverList (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    全称        TEXT COLLATE NOCASE,
    省          TEXT COLLATE NOCASE,
    市          TEXT COLLATE NOCASE,
    地址        TEXT COLLATE NOCASE,
    镇区        TEXT COLLATE NOCASE,
    电话        TEXT COLLATE NOCASE,
    联系人      TEXT COLLATE NOCASE,
    邮编        TEXT COLLATE NOCASE,
    手机        TEXT COLLATE NOCASE,
    国家        TEXT COLLATE NOCASE,
    内件说明    TEXT COLLATE NOCASE,
    备注        TEXT COLLATE NOCASE,
    目的站      TEXT COLLATE NOCASE,
    批打分组    TEXT COLLATE NOCASE,
    件数        TEXT COLLATE NOCASE,
    重量        TEXT COLLATE NOCASE,
    费用        TEXT COLLATE NOCASE,
    -- added by the schema upgrade in older databases
    体积        TEXT COLLATE NOCASE,
    手续费      TEXT COLLATE NOCASE,
    保价金额    TEXT COLLATE NOCASE,
    保价费      TEXT COLLATE NOCASE,
    运费        TEXT COLLATE NOCASE,
    加急费      TEXT COLLATE NOCASE,
    包装费      TEXT COLLATE NOCASE,
    送货费      TEXT COLLATE NOCASE,
    其他费      TEXT COLLATE NOCASE,
    金额大写1   TEXT COLLATE NOCASE,
    自定义3     TEXT COLLATE NOCASE,
    自定义4     TEXT COLLATE NOCASE,
    自定义5     TEXT COLLATE NOCASE,
    代收金额    TEXT COLLATE NOCASE,
    -- the waybill number imported with the list (electronic waybills)
    快递单号    TEXT COLLATE NOCASE
);

-- The waybill numbers a courier assigned to a template (electronic
-- waybills): the range's letters and digit count, first, last and the next
-- number to hand out (LastNo + 1 when all are used).
CREATE TABLE WaybillNumberPool (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    CheckTypeID INTEGER,
    Prefix      TEXT COLLATE NOCASE,
    Digits      INTEGER,
    FirstNo     INTEGER,
    LastNo      INTEGER,
    NextNo      INTEGER
);
CREATE INDEX WaybillNumberPool_CheckTypeID ON WaybillNumberPool (CheckTypeID);

CREATE TABLE MultiPrintCDHP (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    模板种类    TEXT COLLATE NOCASE,
    票据编号    TEXT COLLATE NOCASE,
    票据状态    TEXT COLLATE NOCASE,
    出票日期    TEXT COLLATE NOCASE,
    承兑协议号  TEXT COLLATE NOCASE,
    币种        TEXT COLLATE NOCASE,
    金额        TEXT COLLATE NOCASE,
    汇票到期日  TEXT COLLATE NOCASE,
    收款人全称  TEXT COLLATE NOCASE,
    收款人账号  TEXT COLLATE NOCASE,
    收款人开户行 TEXT COLLATE NOCASE,
    出票人全称  TEXT COLLATE NOCASE,
    出票人账号  TEXT COLLATE NOCASE,
    付款行名称  TEXT COLLATE NOCASE,
    付款行地址  TEXT COLLATE NOCASE,
    付款行行号  TEXT COLLATE NOCASE,
    备注        TEXT COLLATE NOCASE,
    自定义1     TEXT COLLATE NOCASE,
    自定义2     TEXT COLLATE NOCASE,
    自定义3     TEXT COLLATE NOCASE,
    其他选项    TEXT COLLATE NOCASE,
    批打分组    TEXT COLLATE NOCASE
);

------------------------------------------------------------------------------
-- Bill history, one table per bill kind. 流水号 is the bill id; dates are
-- text yyyy-MM-dd hh:mm:ss.
------------------------------------------------------------------------------

-- Cheques
CREATE TABLE DataZPTable (
    流水号      INTEGER PRIMARY KEY AUTOINCREMENT,
    模板种类    TEXT COLLATE NOCASE,
    其他选项    TEXT COLLATE NOCASE,
    自定义1     TEXT COLLATE NOCASE,
    自定义2     TEXT COLLATE NOCASE,
    自定义3     TEXT COLLATE NOCASE,
    自定义4     TEXT COLLATE NOCASE,
    自定义5     TEXT COLLATE NOCASE,
    票据编号    TEXT COLLATE NOCASE,
    票据状态    TEXT COLLATE NOCASE,
    备注        TEXT COLLATE NOCASE,
    币种        TEXT COLLATE NOCASE,
    金额        TEXT COLLATE NOCASE,
    出票日期    TEXT COLLATE NOCASE,
    收款人全称  TEXT COLLATE NOCASE,
    出票人全称  TEXT COLLATE NOCASE,
    出票人账号  TEXT COLLATE NOCASE,
    付款行名称  TEXT COLLATE NOCASE,
    支付密码    TEXT COLLATE NOCASE,
    用途        TEXT COLLATE NOCASE
);
CREATE INDEX DataZPTable_出票日期 ON DataZPTable (出票日期);

-- Deposit slips
CREATE TABLE DataJZDTable (
    流水号      INTEGER PRIMARY KEY AUTOINCREMENT,
    模板种类    TEXT COLLATE NOCASE,
    其他选项    TEXT COLLATE NOCASE,
    自定义1     TEXT COLLATE NOCASE,
    自定义2     TEXT COLLATE NOCASE,
    自定义3     TEXT COLLATE NOCASE,
    自定义4     TEXT COLLATE NOCASE,
    自定义5     TEXT COLLATE NOCASE,
    票据编号    TEXT COLLATE NOCASE,
    备注        TEXT COLLATE NOCASE,
    币种        TEXT COLLATE NOCASE,
    金额        TEXT COLLATE NOCASE,
    出票日期    TEXT COLLATE NOCASE,
    收款人全称  TEXT COLLATE NOCASE,
    收款人开户行 TEXT COLLATE NOCASE,
    收款人账号  TEXT COLLATE NOCASE,
    出票人全称  TEXT COLLATE NOCASE,
    出票人账号  TEXT COLLATE NOCASE,
    付款行名称  TEXT COLLATE NOCASE,
    票据张数    TEXT COLLATE NOCASE,
    票据种类    TEXT COLLATE NOCASE,
    票据号码    TEXT COLLATE NOCASE
);
CREATE INDEX DataJZDTable_出票日期 ON DataJZDTable (出票日期);

-- Wire transfers
CREATE TABLE DataDHDTable (
    流水号      INTEGER PRIMARY KEY AUTOINCREMENT,
    模板种类    TEXT COLLATE NOCASE,
    其他选项    TEXT COLLATE NOCASE,
    自定义1     TEXT COLLATE NOCASE,
    自定义2     TEXT COLLATE NOCASE,
    自定义3     TEXT COLLATE NOCASE,
    自定义4     TEXT COLLATE NOCASE,
    自定义5     TEXT COLLATE NOCASE,
    票据编号    TEXT COLLATE NOCASE,
    票据状态    TEXT COLLATE NOCASE,
    备注        TEXT COLLATE NOCASE,
    币种        TEXT COLLATE NOCASE,
    金额        TEXT COLLATE NOCASE,
    出票日期    TEXT COLLATE NOCASE,
    用途        TEXT COLLATE NOCASE,
    收款人全称  TEXT COLLATE NOCASE,
    收款人开户行 TEXT COLLATE NOCASE,
    收款人账号  TEXT COLLATE NOCASE,
    收款人省    TEXT COLLATE NOCASE,
    收款人市县  TEXT COLLATE NOCASE,
    出票人全称  TEXT COLLATE NOCASE,
    出票人账号  TEXT COLLATE NOCASE,
    出票人开户行 TEXT COLLATE NOCASE,
    出票人省    TEXT COLLATE NOCASE,
    出票人市县  TEXT COLLATE NOCASE,
    支付密码    TEXT COLLATE NOCASE
);
CREATE INDEX DataDHDTable_出票日期 ON DataDHDTable (出票日期);

-- Cash payment slips
CREATE TABLE DataJKDTable (
    流水号      INTEGER PRIMARY KEY AUTOINCREMENT,
    模板种类    TEXT COLLATE NOCASE,
    其他选项    TEXT COLLATE NOCASE,
    自定义1     TEXT COLLATE NOCASE,
    自定义2     TEXT COLLATE NOCASE,
    自定义3     TEXT COLLATE NOCASE,
    自定义4     TEXT COLLATE NOCASE,
    自定义5     TEXT COLLATE NOCASE,
    票据编号    TEXT COLLATE NOCASE,
    备注        TEXT COLLATE NOCASE,
    币种        TEXT COLLATE NOCASE,
    金额        TEXT COLLATE NOCASE,
    出票日期    TEXT COLLATE NOCASE,
    用途        TEXT COLLATE NOCASE,
    收款人联系人 TEXT COLLATE NOCASE,
    收款人全称  TEXT COLLATE NOCASE,
    收款人开户行 TEXT COLLATE NOCASE,
    收款人账号  TEXT COLLATE NOCASE
);
CREATE INDEX DataJKDTable_出票日期 ON DataJKDTable (出票日期);

-- Acceptance drafts
CREATE TABLE DataCDHPTable (
    流水号      INTEGER PRIMARY KEY AUTOINCREMENT,
    模板种类    TEXT COLLATE NOCASE,
    其他选项    TEXT COLLATE NOCASE,
    自定义1     TEXT COLLATE NOCASE,
    自定义2     TEXT COLLATE NOCASE,
    自定义3     TEXT COLLATE NOCASE,
    自定义4     TEXT COLLATE NOCASE,
    自定义5     TEXT COLLATE NOCASE,
    票据编号    TEXT COLLATE NOCASE,
    票据状态    TEXT COLLATE NOCASE,
    备注        TEXT COLLATE NOCASE,
    币种        TEXT COLLATE NOCASE,
    金额        TEXT COLLATE NOCASE,
    出票日期    TEXT COLLATE NOCASE,
    承兑协议号  TEXT COLLATE NOCASE,
    汇票到期日  TEXT COLLATE NOCASE,
    收款人全称  TEXT COLLATE NOCASE,
    收款人开户行 TEXT COLLATE NOCASE,
    收款人账号  TEXT COLLATE NOCASE,
    出票人全称  TEXT COLLATE NOCASE,
    出票人账号  TEXT COLLATE NOCASE,
    付款行名称  TEXT COLLATE NOCASE,
    付款行行号  TEXT COLLATE NOCASE,
    付款行地址  TEXT COLLATE NOCASE,
    -- due date for the reminders; older databases get it on first use
    到期日期    TEXT COLLATE NOCASE
);
CREATE INDEX DataCDHPTable_出票日期 ON DataCDHPTable (出票日期);
CREATE INDEX DataCDHPTable_到期日期 ON DataCDHPTable (到期日期);

-- Overseas remittance applications
CREATE TABLE DataJWHTable (
    流水号      INTEGER PRIMARY KEY AUTOINCREMENT,
    模板种类    TEXT COLLATE NOCASE,
    其他选项    TEXT COLLATE NOCASE,
    自定义1     TEXT COLLATE NOCASE,
    自定义2     TEXT COLLATE NOCASE,
    自定义3     TEXT COLLATE NOCASE,
    自定义4     TEXT COLLATE NOCASE,
    自定义5     TEXT COLLATE NOCASE,
    票据编号    TEXT COLLATE NOCASE,
    票据状态    TEXT COLLATE NOCASE,
    币种        TEXT COLLATE NOCASE,
    金额        TEXT COLLATE NOCASE,
    出票日期    TEXT COLLATE NOCASE,
    现汇金额    TEXT COLLATE NOCASE,
    购汇金额    TEXT COLLATE NOCASE,
    其他金额    TEXT COLLATE NOCASE,
    现汇账号    TEXT COLLATE NOCASE,
    购汇账号    TEXT COLLATE NOCASE,
    其他账号    TEXT COLLATE NOCASE,
    收款人代理行 TEXT COLLATE NOCASE,
    收款人代理行地址 TEXT COLLATE NOCASE,
    收款人代理行账号 TEXT COLLATE NOCASE,
    收款人开户行 TEXT COLLATE NOCASE,
    收款人开户行地址 TEXT COLLATE NOCASE,
    收款人地址  TEXT COLLATE NOCASE,
    收款人账号  TEXT COLLATE NOCASE,
    收款人名称  TEXT COLLATE NOCASE,
    汇款附言    TEXT COLLATE NOCASE,
    汇款人名称  TEXT COLLATE NOCASE,
    汇款人地址  TEXT COLLATE NOCASE,
    汇款人类型  TEXT COLLATE NOCASE,
    汇款人身份编号 TEXT COLLATE NOCASE,
    费用承担    TEXT COLLATE NOCASE,
    收款类型    TEXT COLLATE NOCASE,
    进口核销项下付款 TEXT COLLATE NOCASE,
    收款人国家或地区 TEXT COLLATE NOCASE,
    收款人区域编码 TEXT COLLATE NOCASE,
    最迟装运日期 TEXT COLLATE NOCASE,
    交易编码1   TEXT COLLATE NOCASE,
    交易编码2   TEXT COLLATE NOCASE,
    交易金额1   TEXT COLLATE NOCASE,
    交易金额2   TEXT COLLATE NOCASE,
    交易附言1   TEXT COLLATE NOCASE,
    交易附言2   TEXT COLLATE NOCASE,
    报关单号    TEXT COLLATE NOCASE,
    报关单币种金额 TEXT COLLATE NOCASE,
    报关核注金额 TEXT COLLATE NOCASE,
    合同号      TEXT COLLATE NOCASE,
    发票号      TEXT COLLATE NOCASE,
    外汇局批备号 TEXT COLLATE NOCASE,
    报关单经营单位代码 TEXT COLLATE NOCASE,
    申请人姓名  TEXT COLLATE NOCASE,
    申请人电话  TEXT COLLATE NOCASE,
    居民类型    TEXT COLLATE NOCASE,
    日期格式    TEXT COLLATE NOCASE
);
CREATE INDEX DataJWHTable_出票日期 ON DataJWHTable (出票日期);

-- Custom bills: the wire transfer's columns without a status
CREATE TABLE DataDEFTable (
    流水号      INTEGER PRIMARY KEY AUTOINCREMENT,
    模板种类    TEXT COLLATE NOCASE,
    其他选项    TEXT COLLATE NOCASE,
    自定义1     TEXT COLLATE NOCASE,
    自定义2     TEXT COLLATE NOCASE,
    自定义3     TEXT COLLATE NOCASE,
    自定义4     TEXT COLLATE NOCASE,
    自定义5     TEXT COLLATE NOCASE,
    票据编号    TEXT COLLATE NOCASE,
    备注        TEXT COLLATE NOCASE,
    币种        TEXT COLLATE NOCASE,
    金额        TEXT COLLATE NOCASE,
    出票日期    TEXT COLLATE NOCASE,
    用途        TEXT COLLATE NOCASE,
    收款人全称  TEXT COLLATE NOCASE,
    收款人开户行 TEXT COLLATE NOCASE,
    收款人账号  TEXT COLLATE NOCASE,
    收款人省    TEXT COLLATE NOCASE,
    收款人市县  TEXT COLLATE NOCASE,
    出票人全称  TEXT COLLATE NOCASE,
    出票人账号  TEXT COLLATE NOCASE,
    出票人开户行 TEXT COLLATE NOCASE,
    出票人省    TEXT COLLATE NOCASE,
    出票人市县  TEXT COLLATE NOCASE,
    支付密码    TEXT COLLATE NOCASE
);
CREATE INDEX DataDEFTable_出票日期 ON DataDEFTable (出票日期);

-- Express waybills
CREATE TABLE DataKDDTable (
    流水号      INTEGER PRIMARY KEY AUTOINCREMENT,
    模板种类    TEXT COLLATE NOCASE,
    其他选项    TEXT COLLATE NOCASE,
    寄件单位    TEXT COLLATE NOCASE,
    寄件地址    TEXT COLLATE NOCASE,
    寄件国家    TEXT COLLATE NOCASE,
    始发站      TEXT COLLATE NOCASE,
    寄件省      TEXT COLLATE NOCASE,
    寄件市县    TEXT COLLATE NOCASE,
    寄件镇区    TEXT COLLATE NOCASE,
    寄件联系人  TEXT COLLATE NOCASE,
    寄件电话    TEXT COLLATE NOCASE,
    寄方手机    TEXT COLLATE NOCASE,
    寄方邮编    TEXT COLLATE NOCASE,
    寄件日期    TEXT COLLATE NOCASE,
    寄件时间    TEXT COLLATE NOCASE,
    收件单位    TEXT COLLATE NOCASE,
    收件地址    TEXT COLLATE NOCASE,
    目的站      TEXT COLLATE NOCASE,
    收件国家    TEXT COLLATE NOCASE,
    收件省      TEXT COLLATE NOCASE,
    收件市县    TEXT COLLATE NOCASE,
    收件联系人  TEXT COLLATE NOCASE,
    收件电话    TEXT COLLATE NOCASE,
    收方手机    TEXT COLLATE NOCASE,
    收方邮编    TEXT COLLATE NOCASE,
    收件镇区    TEXT COLLATE NOCASE,
    物品内容    TEXT COLLATE NOCASE,
    件数        TEXT COLLATE NOCASE,
    重量        TEXT COLLATE NOCASE,
    总费用      TEXT COLLATE NOCASE,
    快递帐号    TEXT COLLATE NOCASE,
    快递单号    TEXT COLLATE NOCASE,
    备注        TEXT COLLATE NOCASE,
    -- added by the schema upgrade in older databases
    加急费      TEXT COLLATE NOCASE,
    手续费      TEXT COLLATE NOCASE,
    代收金额    TEXT COLLATE NOCASE,
    包装费      TEXT COLLATE NOCASE,
    运费        TEXT COLLATE NOCASE,
    其他费      TEXT COLLATE NOCASE,
    体积        TEXT COLLATE NOCASE,
    送货费      TEXT COLLATE NOCASE,
    金额大写1   TEXT COLLATE NOCASE,
    保价金额    TEXT COLLATE NOCASE,
    保价费      TEXT COLLATE NOCASE,
    自定义1     TEXT COLLATE NOCASE,
    自定义2     TEXT COLLATE NOCASE,
    自定义3     TEXT COLLATE NOCASE,
    自定义4     TEXT COLLATE NOCASE,
    自定义5     TEXT COLLATE NOCASE
);
CREATE INDEX DataKDDTable_寄件日期 ON DataKDDTable (寄件日期);
CREATE INDEX DataKDDTable_快递单号 ON DataKDDTable (快递单号);
