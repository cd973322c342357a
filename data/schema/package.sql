-- Blank template package "Data/Template.a01"; every exported package (.vpk)
-- starts as a copy of it. Column types follow the program's own tables
-- (text TEXT COLLATE NOCASE, numbers INTEGER); columns that older blank
-- packages lacked stay at the end of their table.
-- One statement per ";"-terminated block.

-- One row per template in the package; CheckTypeID is the template's id in
-- the database that exported it.
CREATE TABLE _CKTypeTable (
    CheckTypeID   INTEGER,
    TypeName      TEXT COLLATE NOCASE,
    TypeFirstName TEXT COLLATE NOCASE,
    TypeDescribe  TEXT COLLATE NOCASE,
    XMove         INTEGER,
    YMove         INTEGER,
    THeight       INTEGER,
    TWidth        INTEGER,
    HVPrint       INTEGER,
    ImgFile       TEXT COLLATE NOCASE,
    Visiable      TEXT COLLATE NOCASE,
    CheckBoxs     TEXT COLLATE NOCASE,
    IsCommon      TEXT COLLATE NOCASE,
    ShowOrd       INTEGER,
    IsDefault     TEXT COLLATE NOCASE,
    -- the template picture, the bytes of the picture file
    Img_Bytes     BLOB,
    Ini_Text      TEXT COLLATE NOCASE,
    -- added by the schema upgrade in older blank packages
    PWidth        INTEGER,
    PHeight       INTEGER
);
CREATE INDEX _CKTypeTable_CheckTypeID ON _CKTypeTable (CheckTypeID);
CREATE INDEX _CKTypeTable_TypeName ON _CKTypeTable (TypeName);

-- One row per template and item, columns as in ckControl.
CREATE TABLE _CKControl (
    CheckTypeID   INTEGER,
    CtlName       TEXT COLLATE NOCASE,
    CtlCName      TEXT COLLATE NOCASE,
    CtlX          INTEGER,
    CtlY          INTEGER,
    CtlH          INTEGER,
    CtlW          INTEGER,
    CtlFontName   TEXT COLLATE NOCASE,
    CtlFontSize   INTEGER,
    BreakFontSize INTEGER,
    Bold          INTEGER,
    Italic        INTEGER,
    UnderLine     INTEGER,
    FitParam      TEXT COLLATE NOCASE,
    BreakNum      TEXT COLLATE NOCASE,
    ShowOrd       INTEGER,
    -- added by the schema upgrade in older blank packages
    CtlType       TEXT COLLATE NOCASE,
    CtlLH         INTEGER,
    SrcX          INTEGER,
    SrcY          INTEGER,
    SrcH          INTEGER,
    SrcW          INTEGER,
    NeedPrint     INTEGER,
    NeedShow      INTEGER,
    InitValue     TEXT COLLATE NOCASE,
    -- barcode items (older packages lack them: imported with their defaults)
    BarSource     TEXT COLLATE NOCASE,
    BarText       TEXT COLLATE NOCASE,
    BarQuiet      INTEGER,
    BarHRT        INTEGER
);
CREATE INDEX _CKControl_CheckTypeID ON _CKControl (CheckTypeID, CtlName);

-- The row "version" (CheckTypeId 0) names the program version that wrote the
-- package; the other rows are the templates' DMTable settings under their
-- package ids.
CREATE TABLE _Config (
    Id          INTEGER PRIMARY KEY AUTOINCREMENT,
    DMName      TEXT COLLATE NOCASE,
    DMValue     TEXT COLLATE NOCASE,
    CheckTypeId INTEGER
);
CREATE INDEX _Config_CheckTypeId ON _Config (CheckTypeId, DMName);
