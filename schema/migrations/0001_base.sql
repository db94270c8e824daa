-- Base schema: options, system tables, archives, chart of accounts and the
-- account set-up tables of the costing module.
-- Flags are SMALLINT 0/1. Codes are trimmed by the writers.

-- ---------------------------------------------------------------------------
-- Options
-- ---------------------------------------------------------------------------

-- One row per option of a module. cID is a second key that a few modules
-- use instead of the name (e.g. Kj item 11002).
CREATE TABLE IF NOT EXISTS AccInformation (
    cSysID      VARCHAR(10)  NOT NULL,
    cID         VARCHAR(20),
    cName       VARCHAR(60)  NOT NULL,
    cCaption    VARCHAR(255),
    cValue      VARCHAR(255),
    cDefault    VARCHAR(255),
    cType       VARCHAR(20),
    PRIMARY KEY (cSysID, cName)
);

-- Some readers look an option up by its name alone, or by cID.
CREATE INDEX IF NOT EXISTS ix_accinformation_name ON AccInformation (cName);
CREATE INDEX IF NOT EXISTS ix_accinformation_id ON AccInformation (cSysID, cID);

CREATE TABLE IF NOT EXISTS AccInformation_Year (
    cSysID      VARCHAR(10)  NOT NULL,
    cID         VARCHAR(20),
    cName       VARCHAR(60)  NOT NULL,
    cCaption    VARCHAR(255),
    cType       VARCHAR(20),
    cValue      VARCHAR(255),
    cDefault    VARCHAR(255),
    iYear       INTEGER      NOT NULL,
    bVisible    SMALLINT     NOT NULL DEFAULT 1,
    bEnable     SMALLINT     NOT NULL DEFAULT 1,
    PRIMARY KEY (cSysID, cName, iYear)
);

-- Costing-basis snapshots per year, written by year opening. Running an
-- adjusted opening twice may leave two rows for one year, so no unique key.
CREATE TABLE IF NOT EXISTS Qv_HisOption (
    cSysID        VARCHAR(10),
    cName         VARCHAR(60)  NOT NULL,
    cCaption      VARCHAR(255),
    cValue        VARCHAR(255),
    iYear         INTEGER      NOT NULL,
    cCreator      VARCHAR(60),
    dCreatedDate  DATE,
    iSubAutoid    INTEGER,
    iEnSubAutoid  INTEGER,
    iIndiAutoid   INTEGER,
    iValuAutoid   INTEGER
);

CREATE INDEX IF NOT EXISTS ix_qv_hisoption_name_year ON Qv_HisOption (cName, iYear);

-- ---------------------------------------------------------------------------
-- System tables, kept in the account database under their plain names
-- ---------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS Oq_Account (
    cAcc_Id     VARCHAR(20)  NOT NULL PRIMARY KEY,
    cAcc_Name   VARCHAR(120),
    cUnitName   VARCHAR(255)
);

CREATE TABLE IF NOT EXISTS Oq_Period (
    cAcc_ID     VARCHAR(20)  NOT NULL,
    iYear       INTEGER      NOT NULL,
    iID         INTEGER      NOT NULL,
    dBegin      DATE         NOT NULL,
    dEnd        DATE         NOT NULL,
    bIsDelete   SMALLINT     NOT NULL DEFAULT 0,
    PRIMARY KEY (cAcc_ID, iYear, iID)
);

-- Finding the period that holds a date.
CREATE INDEX IF NOT EXISTS ix_oq_period_dates ON Oq_Period (cAcc_ID, dBegin, dEnd);

CREATE TABLE IF NOT EXISTS Oq_user (
    cUser_Id    VARCHAR(30)  NOT NULL PRIMARY KEY,
    cUser_Name  VARCHAR(60)
);

-- Function ids in use. One row per id, account and year: the key makes a
-- second session's registration fail in the database itself.
CREATE TABLE IF NOT EXISTS Oq_task (
    cAuth_Id    VARCHAR(60)  NOT NULL,
    cUser_Id    VARCHAR(30)  NOT NULL,
    cStation    VARCHAR(120),
    cAcc_Id     VARCHAR(20)  NOT NULL,
    iYear       INTEGER      NOT NULL,
    iSession    INTEGER,
    dLogin      TIMESTAMP,
    PRIMARY KEY (cAcc_Id, iYear, cAuth_Id)
);

-- A session's rows go when it ends, a crashed station's at its next login.
CREATE INDEX IF NOT EXISTS ix_oq_task_session ON Oq_task (iSession);
CREATE INDEX IF NOT EXISTS ix_oq_task_station ON Oq_task (cStation);

-- ---------------------------------------------------------------------------
-- Month-end flags of the general ledger (period 0 is the opening)
-- ---------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS Dz_mend (
    iYear       INTEGER      NOT NULL,
    iPeriod     INTEGER      NOT NULL,
    iyPeriod    INTEGER,
    bFlag       SMALLINT     NOT NULL DEFAULT 0,
    bFlag_Qv    SMALLINT     NOT NULL DEFAULT 0,
    bFlag_Mz    SMALLINT     NOT NULL DEFAULT 0,
    PRIMARY KEY (iYear, iPeriod)
);

CREATE INDEX IF NOT EXISTS ix_dz_mend_qv ON Dz_mend (bFlag_Qv, iyPeriod);

-- ---------------------------------------------------------------------------
-- Archives
-- ---------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS InventoryClass (
    cInvCCode   VARCHAR(30)  NOT NULL PRIMARY KEY,
    cInvCName   VARCHAR(255),
    iInvCGrade  INTEGER      NOT NULL DEFAULT 1
);

CREATE TABLE IF NOT EXISTS ComputationUnit (
    cComunitCode  VARCHAR(35)  NOT NULL PRIMARY KEY,
    cComUnitName  VARCHAR(60)
);

-- iid is the id the data rights list, cInvCode the natural key.
CREATE TABLE IF NOT EXISTS Inventory (
    iid            {{IDENTITY}},
    cInvCode       VARCHAR(60)   NOT NULL UNIQUE,
    cInvName       VARCHAR(255),
    cInvAddCode    VARCHAR(255),
    cInvCCode      VARCHAR(30),
    cInvStd        VARCHAR(255),
    cInvMnemCode   VARCHAR(255),
    cComunitCode   VARCHAR(35),
    cGroupCode     VARCHAR(35),
    cValueType     VARCHAR(20),
    bService       SMALLINT      NOT NULL DEFAULT 0,
    bInvType       SMALLINT      NOT NULL DEFAULT 0,
    bInvBatch      SMALLINT      NOT NULL DEFAULT 0,
    bInvQuality    SMALLINT      NOT NULL DEFAULT 0,
    bCheckBatch    SMALLINT      NOT NULL DEFAULT 0,
    bTrack         SMALLINT      NOT NULL DEFAULT 0,
    bPTOModel      SMALLINT      NOT NULL DEFAULT 0,
    bSelf          SMALLINT      NOT NULL DEFAULT 0,
    bProxyForeign  SMALLINT      NOT NULL DEFAULT 0,
    bPurchase      SMALLINT      NOT NULL DEFAULT 0,
    dEDate         DATE,
    iMassDate      INTEGER,
    cMassUnit      VARCHAR(10),
    cReplaceItem   VARCHAR(60),
    iInvRCost      NUMERIC(28,6),
    iInvNCost      NUMERIC(28,6),
    iInvSPrice     NUMERIC(28,6),
    iInvExchRate   NUMERIC(28,6),
    bFree1         SMALLINT      NOT NULL DEFAULT 0,
    bFree2         SMALLINT      NOT NULL DEFAULT 0,
    bFree3         SMALLINT      NOT NULL DEFAULT 0,
    bFree4         SMALLINT      NOT NULL DEFAULT 0,
    bFree5         SMALLINT      NOT NULL DEFAULT 0,
    bFree6         SMALLINT      NOT NULL DEFAULT 0,
    bFree7         SMALLINT      NOT NULL DEFAULT 0,
    bFree8         SMALLINT      NOT NULL DEFAULT 0,
    bFree9         SMALLINT      NOT NULL DEFAULT 0,
    bFree10        SMALLINT      NOT NULL DEFAULT 0,
    bCheckFree1    SMALLINT      NOT NULL DEFAULT 0,
    bCheckFree2    SMALLINT      NOT NULL DEFAULT 0,
    bCheckFree3    SMALLINT      NOT NULL DEFAULT 0,
    bCheckFree4    SMALLINT      NOT NULL DEFAULT 0,
    bCheckFree5    SMALLINT      NOT NULL DEFAULT 0,
    bCheckFree6    SMALLINT      NOT NULL DEFAULT 0,
    bCheckFree7    SMALLINT      NOT NULL DEFAULT 0,
    bCheckFree8    SMALLINT      NOT NULL DEFAULT 0,
    bCheckFree9    SMALLINT      NOT NULL DEFAULT 0,
    bCheckFree10   SMALLINT      NOT NULL DEFAULT 0,
    bConfigFree1   SMALLINT      NOT NULL DEFAULT 0,
    bConfigFree2   SMALLINT      NOT NULL DEFAULT 0,
    bConfigFree3   SMALLINT      NOT NULL DEFAULT 0,
    bConfigFree4   SMALLINT      NOT NULL DEFAULT 0,
    bConfigFree5   SMALLINT      NOT NULL DEFAULT 0,
    bConfigFree6   SMALLINT      NOT NULL DEFAULT 0,
    bConfigFree7   SMALLINT      NOT NULL DEFAULT 0,
    bConfigFree8   SMALLINT      NOT NULL DEFAULT 0,
    bConfigFree9   SMALLINT      NOT NULL DEFAULT 0,
    bConfigFree10  SMALLINT      NOT NULL DEFAULT 0,
    cInvDefine1    VARCHAR(120),
    cInvDefine2    VARCHAR(120),
    cInvDefine3    VARCHAR(120),
    cInvDefine4    VARCHAR(120),
    cInvDefine5    VARCHAR(120),
    cInvDefine6    VARCHAR(120),
    cInvDefine7    VARCHAR(120),
    cInvDefine8    VARCHAR(120),
    cInvDefine9    VARCHAR(120),
    cInvDefine10   VARCHAR(120),
    cInvDefine11   INTEGER,
    cInvDefine12   INTEGER,
    cInvDefine13   DOUBLE PRECISION,
    cInvDefine14   DOUBLE PRECISION,
    cInvDefine15   DATE,
    cInvDefine16   DATE
);

CREATE INDEX IF NOT EXISTS ix_inventory_class ON Inventory (cInvCCode);
CREATE INDEX IF NOT EXISTS ix_inventory_name ON Inventory (cInvName);
CREATE INDEX IF NOT EXISTS ix_inventory_addcode ON Inventory (cInvAddCode);

CREATE TABLE IF NOT EXISTS Department (
    cDepCode    VARCHAR(30)  NOT NULL PRIMARY KEY,
    cDepName    VARCHAR(255),
    bDepEnd     SMALLINT     NOT NULL DEFAULT 1
);

CREATE TABLE IF NOT EXISTS Person (
    cPersonCode  VARCHAR(30)  NOT NULL PRIMARY KEY,
    cPersonName  VARCHAR(60),
    cDepCode     VARCHAR(30)
);

CREATE INDEX IF NOT EXISTS ix_person_dep ON Person (cDepCode);

-- Warehouses take part in costing unless said otherwise.
CREATE TABLE IF NOT EXISTS Warehouse (
    cWhCode        VARCHAR(20)  NOT NULL PRIMARY KEY,
    cWhName        VARCHAR(255),
    cWhValueStyle  VARCHAR(20),
    cDepCode       VARCHAR(30),
    bInCost        SMALLINT     NOT NULL DEFAULT 1,
    bProxyWh       SMALLINT     NOT NULL DEFAULT 0
);

CREATE INDEX IF NOT EXISTS ix_warehouse_dep ON Warehouse (cDepCode);

CREATE TABLE IF NOT EXISTS CustomerClass (
    cCCCode     VARCHAR(30)  NOT NULL PRIMARY KEY,
    cCCName     VARCHAR(255)
);

CREATE TABLE IF NOT EXISTS Customer (
    cCusCode     VARCHAR(30)  NOT NULL PRIMARY KEY,
    cCusName     VARCHAR(255),
    cCusAbbName  VARCHAR(120),
    cCCCode      VARCHAR(30),
    cCusAddress  VARCHAR(255)
);

CREATE INDEX IF NOT EXISTS ix_customer_class ON Customer (cCCCode);

CREATE TABLE IF NOT EXISTS VendorClass (
    cVCCode     VARCHAR(30)  NOT NULL PRIMARY KEY,
    cVCName     VARCHAR(255)
);

CREATE TABLE IF NOT EXISTS Vendor (
    cVenCode     VARCHAR(30)  NOT NULL PRIMARY KEY,
    cVenName     VARCHAR(255),
    cVenAbbName  VARCHAR(120),
    cVCCode      VARCHAR(30)
);

CREATE INDEX IF NOT EXISTS ix_vendor_class ON Vendor (cVCCode);

-- Receive/send types: bRdFlag 1 receive, 0 send. bRdEnd marks the leaves.
CREATE TABLE IF NOT EXISTS Rd_Style (
    cRdCode     VARCHAR(20)  NOT NULL PRIMARY KEY,
    cRdName     VARCHAR(60),
    bRdEnd      SMALLINT     NOT NULL DEFAULT 1,
    bRdFlag     SMALLINT     NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS SettleStyle (
    cSSCode     VARCHAR(20)  NOT NULL PRIMARY KEY,
    cSSName     VARCHAR(60)
);

-- Set-ups key currencies by name, so names are unique too.
CREATE TABLE IF NOT EXISTS ForeignCurrency (
    cExch_Code  VARCHAR(20)  NOT NULL PRIMARY KEY,
    cExch_Name  VARCHAR(60)  NOT NULL UNIQUE
);

-- User-defined items, keyed by their two-digit id.
CREATE TABLE IF NOT EXISTS UserDef (
    cID         VARCHAR(20)  NOT NULL PRIMARY KEY,
    cClass      VARCHAR(40),
    cItem       VARCHAR(40),
    cItemName   VARCHAR(120),
    cType       VARCHAR(20),
    iLength     INTEGER,
    bCheckVal   SMALLINT     NOT NULL DEFAULT 0,
    bArchive    SMALLINT     NOT NULL DEFAULT 0,
    cDicDbName  VARCHAR(60)
);

CREATE INDEX IF NOT EXISTS ix_userdef_item ON UserDef (cClass, cItem);

-- Item classes. cTable and cClassTable name the tables of the class's items
-- and item categories, and are only ever spliced after an allow-list check.
CREATE TABLE IF NOT EXISTS fitem (
    cItem_Class  VARCHAR(20)  NOT NULL PRIMARY KEY,
    cItem_Name   VARCHAR(60),
    cItem_Text   VARCHAR(60),
    cTable       VARCHAR(60),
    cClassTable  VARCHAR(60)
);

CREATE INDEX IF NOT EXISTS ix_fitem_name ON fitem (cItem_Name);

-- Items and item categories of item class 00.
CREATE TABLE IF NOT EXISTS fitemss00class (
    cItemCCode  VARCHAR(30)  NOT NULL PRIMARY KEY,
    cItemCName  VARCHAR(255)
);

CREATE TABLE IF NOT EXISTS fitemss00 (
    cItemCode   VARCHAR(60)  NOT NULL PRIMARY KEY,
    cItemName   VARCHAR(255),
    cItemCCode  VARCHAR(30),
    bClose      SMALLINT     NOT NULL DEFAULT 0
);

-- Print formats per print key and user.
CREATE TABLE IF NOT EXISTS prn_format (
    ModuleID    VARCHAR(255) NOT NULL PRIMARY KEY,
    FormatXml   TEXT
);

-- ---------------------------------------------------------------------------
-- Chart of accounts, one set per year
-- ---------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS Code (
    iYear       INTEGER      NOT NULL,
    cCode       VARCHAR(40)  NOT NULL,
    cCode_Name  VARCHAR(255),
    bEnd        SMALLINT     NOT NULL DEFAULT 0,
    cOther      VARCHAR(60),
    bItem       SMALLINT     NOT NULL DEFAULT 0,
    cAss_Item   VARCHAR(20),
    bDept       SMALLINT     NOT NULL DEFAULT 0,
    bPerson     SMALLINT     NOT NULL DEFAULT 0,
    bCus        SMALLINT     NOT NULL DEFAULT 0,
    bSup        SMALLINT     NOT NULL DEFAULT 0,
    bcDefine1   SMALLINT     NOT NULL DEFAULT 0,
    bcDefine2   SMALLINT     NOT NULL DEFAULT 0,
    bcDefine3   SMALLINT     NOT NULL DEFAULT 0,
    bcDefine4   SMALLINT     NOT NULL DEFAULT 0,
    bcDefine5   SMALLINT     NOT NULL DEFAULT 0,
    bcDefine6   SMALLINT     NOT NULL DEFAULT 0,
    bcDefine7   SMALLINT     NOT NULL DEFAULT 0,
    bcDefine8   SMALLINT     NOT NULL DEFAULT 0,
    bcDefine9   SMALLINT     NOT NULL DEFAULT 0,
    bcDefine10  SMALLINT     NOT NULL DEFAULT 0,
    bcDefine11  SMALLINT     NOT NULL DEFAULT 0,
    bcDefine12  SMALLINT     NOT NULL DEFAULT 0,
    bcDefine13  SMALLINT     NOT NULL DEFAULT 0,
    bcDefine14  SMALLINT     NOT NULL DEFAULT 0,
    bcDefine15  SMALLINT     NOT NULL DEFAULT 0,
    bcDefine16  SMALLINT     NOT NULL DEFAULT 0,
    cMeasure    VARCHAR(20),
    PRIMARY KEY (iYear, cCode)
);

-- Account pick lists search by code or name across the chart.
CREATE INDEX IF NOT EXISTS ix_code_code ON Code (cCode);

-- ---------------------------------------------------------------------------
-- Grid column widths
-- ---------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS Qv_tblRCsetM (
    ctblNum     INTEGER      NOT NULL,
    cCNum       INTEGER      NOT NULL,
    cCWidth     INTEGER,
    PRIMARY KEY (ctblNum, cCNum)
);

-- ---------------------------------------------------------------------------
-- Inventory accounts per year: rows keyed by inventory class, or by
-- warehouse or inventory when the XML import writes them. A class row
-- covers every class code that begins with it, so the keys are checked by
-- the writers, not by a unique constraint.
-- ---------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS Qv_HeadSet (
    AutoID                         {{IDENTITY}},
    cInvCCode                      VARCHAR(30),
    cInvCode                       VARCHAR(60),
    cWhCode                        VARCHAR(20),
    cInvHead                       VARCHAR(40),
    cLaborStdCostCode              VARCHAR(40),
    cManuFixStdCostCode            VARCHAR(40),
    cManuVarStdCostCode            VARCHAR(40),
    cOmCostCode                    VARCHAR(40),
    cDifHead                       VARCHAR(40),
    cOutHead                       VARCHAR(40),
    cLaborStdCostCode1             VARCHAR(40),
    cManuFixStdCostCode1           VARCHAR(40),
    cManuVarStdCostCode1           VARCHAR(40),
    cOmCostCode1                   VARCHAR(40),
    cOiqtCode                      VARCHAR(40),
    cEnDispHead                    VARCHAR(40),
    czyHead                        VARCHAR(40),
    imaterialfeeDifCode            VARCHAR(40),
    fLaborCostEffRateDifCode       VARCHAR(40),
    fLaborCostRateDifCode          VARCHAR(40),
    fManuFixCostEffRateDifCode     VARCHAR(40),
    fManuFixCostRateDifCode        VARCHAR(40),
    fManuVarCostEffRateDifCode     VARCHAR(40),
    fManuVarCostRateDifCode        VARCHAR(40),
    fOmCostEDifCode                VARCHAR(40),
    cOutInvDifCode                 VARCHAR(40),
    cOutLaborCostEffRateDifCode    VARCHAR(40),
    cOutLaborCostRateDifCode       VARCHAR(40),
    cOutManuFixCostEffRateDifCode  VARCHAR(40),
    cOutManuFixCostRateDifCode     VARCHAR(40),
    cOutManuVarCostEffRateDifCode  VARCHAR(40),
    cOutManuVarCostRateDifCode     VARCHAR(40),
    cOutOmCostEDifCode             VARCHAR(40),
    cLaborStdCostCode2             VARCHAR(40),
    cManuFixStdCostCode2           VARCHAR(40),
    cManuVarStdCostCode2           VARCHAR(40),
    cOmCostCode2                   VARCHAR(40),
    cOiqtCode2                     VARCHAR(40),
    cEnInvDifCode                  VARCHAR(40),
    cEnLaborCostEffRateDifCode     VARCHAR(40),
    cEnLaborCostRateDifCode        VARCHAR(40),
    cEnManuFixCostEffRateDifCode   VARCHAR(40),
    cEnManuFixCostRateDifCode      VARCHAR(40),
    cEnManuVarCostEffRateDifCode   VARCHAR(40),
    cEnManuVarCostRateDifCode      VARCHAR(40),
    cEnOmCostEDifCode              VARCHAR(40),
    fSemiLaborDIfCode              VARCHAR(40),
    fSemiManuFixDIfCode            VARCHAR(40),
    fSemiManuVarDIfCode            VARCHAR(40),
    fSemiOmCostDIfCode             VARCHAR(40),
    cOutSemiLaborDIfCode           VARCHAR(40),
    cOutSemiManuFixDIfCode         VARCHAR(40),
    cOutSemiManuVarDIfCode         VARCHAR(40),
    cOutSemiOmCostDIfCode          VARCHAR(40),
    cEnSemiLaborDIfCode            VARCHAR(40),
    cEnSemiManuFixDIfCode          VARCHAR(40),
    cEnSemiManuVarDIfCode          VARCHAR(40),
    cEnSemiOmCostDIfCode           VARCHAR(40),
    iYear                          INTEGER      NOT NULL
);

CREATE INDEX IF NOT EXISTS ix_qv_headset_class ON Qv_HeadSet (iYear, cInvCCode);
CREATE INDEX IF NOT EXISTS ix_qv_headset_inv ON Qv_HeadSet (iYear, cInvCode);
CREATE INDEX IF NOT EXISTS ix_qv_headset_wh ON Qv_HeadSet (iYear, cWhCode);

-- ---------------------------------------------------------------------------
-- Payables account set-ups shared with the payables module ("Jq" rows)
-- ---------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS Jq_SStyleCode (
    auto_id       {{IDENTITY}},
    csettlestyle  VARCHAR(20),
    cexch_name    VARCHAR(60),
    ccode         VARCHAR(40),
    cflag         VARCHAR(10),
    cBAccount     VARCHAR(60),
    iyear         INTEGER      NOT NULL
);

CREATE INDEX IF NOT EXISTS ix_jq_sstylecode_key ON Jq_SStyleCode (iyear, cflag, csettlestyle, cexch_name);

-- iTag: 1 keyed by vendor class, 2 keyed by vendor.
CREATE TABLE IF NOT EXISTS Jq_CtrlCode (
    auto_id       {{IDENTITY}},
    ckeycode      VARCHAR(60),
    cctrlcode_f   VARCHAR(60),
    cctrlcode     VARCHAR(40),
    cflag         VARCHAR(10),
    iTag          INTEGER      NOT NULL DEFAULT 0,
    iyear         INTEGER      NOT NULL
);

CREATE INDEX IF NOT EXISTS ix_jq_ctrlcode_key ON Jq_CtrlCode (iyear, cflag, ckeycode);

-- One row may carry the freight account (cinpcode1), the tax account
-- (cinpcode2) or both. iTag: 1 keyed by inventory class, 2 by inventory.
CREATE TABLE IF NOT EXISTS Jq_InvCode (
    auto_id       {{IDENTITY}},
    ckeycode      VARCHAR(60),
    cinpcode1     VARCHAR(40),
    cinpcode2     VARCHAR(40),
    cInpCode3     VARCHAR(40),
    cInpCode4     VARCHAR(40),
    cInpCode5     VARCHAR(40),
    cflag         VARCHAR(10),
    itax          INTEGER,
    iTag          INTEGER      NOT NULL DEFAULT 0,
    iyear         INTEGER      NOT NULL
);

CREATE INDEX IF NOT EXISTS ix_jq_invcode_key ON Jq_InvCode (iyear, cflag, ckeycode);

-- ---------------------------------------------------------------------------
-- Counter accounts per year by department, receive/send type and inventory
-- class. The key triple must be unique in a year with NULL counting as a
-- value, which neither engine's unique index does: the row save checks it.
-- ---------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS Qv_OppHead (
    AutoID                      {{IDENTITY}},
    iYear                       INTEGER      NOT NULL,
    cDepCode                    VARCHAR(30),
    cRdCode                     VARCHAR(20),
    cInvCCode                   VARCHAR(30),
    cOppHead                    VARCHAR(40),
    cProcessHead                VARCHAR(40),
    cMaterialHead               VARCHAR(40),
    cOLaborStdCostCode          VARCHAR(40),
    cOManuFixStdCostCode        VARCHAR(40),
    cOManuVarStdCostCode        VARCHAR(40),
    cOOmCostCode                VARCHAR(40),
    cOiqtCode                   VARCHAR(40),
    cOPriceCode                 VARCHAR(40),
    fLaborCostEffRateDifCode    VARCHAR(40),
    fLaborCostRateDifCode       VARCHAR(40),
    fSemiLaborDifCode           VARCHAR(40),
    fManuFixCostEffRateDifCode  VARCHAR(40),
    fManuFixCostRateDifCode     VARCHAR(40),
    fSemiManuFixDifCode         VARCHAR(40),
    fManuVarCostEffRateDifCode  VARCHAR(40),
    fManuVarCostRateDifCode     VARCHAR(40),
    fSemiManuVarDifCode         VARCHAR(40),
    fOmCostEDifCode             VARCHAR(40),
    fSemiOmDifCode              VARCHAR(40),
    cOTaxRefundCode             VARCHAR(40),
    cInvCode                    VARCHAR(60),
    cEstHead                    VARCHAR(40),
    cItem_class                 VARCHAR(20),
    cItemCode                   VARCHAR(60),
    cName                       VARCHAR(255),
    cItemCName                  VARCHAR(255),
    cObjCode                    VARCHAR(60)
);

CREATE INDEX IF NOT EXISTS ix_qv_opphead_key ON Qv_OppHead (iYear, cDepCode, cRdCode, cInvCCode);
