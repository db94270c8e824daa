-- The itemized reports' sources: the cost-item split of ledger rows and of the itemized opening
-- copy, the issue-side split list, cost-item classes and expense-detail maps, cost centres and
-- work centres, and the indexes the report runs read by.

-- The split of a ledger row (iSubID) into cost items (iItemID) and item details (iItemDetailID);
-- of each in/out pair only the side of bRdFlag is filled.
CREATE TABLE IF NOT EXISTS Qv_Subsidiary_Item (
    AutoID            {{IDENTITY}},
    iSubID            INTEGER      NOT NULL,
    iItemID           INTEGER,
    iItemDetailID     INTEGER,
    bRdFlag           SMALLINT,
    iYear             INTEGER,
    iMonth            INTEGER,
    iItemInQuantity   NUMERIC(28,6),
    iItemInPrice      NUMERIC(28,2),
    iItemInCost       NUMERIC(28,6),
    iItemOutQuantity  NUMERIC(28,6),
    iItemOutPrice     NUMERIC(28,2),
    iItemOutCost      NUMERIC(28,6)
);
CREATE INDEX IF NOT EXISTS ix_qvsubitem_sub ON Qv_Subsidiary_Item (iSubID);
CREATE INDEX IF NOT EXISTS ix_qvsubitem_year ON Qv_Subsidiary_Item (iYear, iMonth);

-- Issue splits handed over from outside; no part of the module writes it.
CREATE TABLE IF NOT EXISTS Qv_Subsidiary_ItemOut (
    AutoID            {{IDENTITY}},
    iSubID            INTEGER      NOT NULL,
    iItemID           INTEGER,
    iItemDetailID     INTEGER,
    bRdFlag           SMALLINT,
    iYear             INTEGER,
    iMonth            INTEGER,
    iItemInQuantity   NUMERIC(28,6),
    iItemInPrice      NUMERIC(28,2),
    iItemInCost       NUMERIC(28,6),
    iItemOutQuantity  NUMERIC(28,6),
    iItemOutPrice     NUMERIC(28,2),
    iItemOutCost      NUMERIC(28,6)
);
CREATE INDEX IF NOT EXISTS ix_qvsubitemout_sub ON Qv_Subsidiary_ItemOut (iSubID);

-- The itemized opening when itemized accounting starts after the account's opening: the rows
-- (the ledger's columns) and their split.
CREATE TABLE IF NOT EXISTS Qv_Subsidiary_QC (
    AutoID              {{IDENTITY}},
    bRdFlag             SMALLINT,
    cBusType            VARCHAR(60),
    cBusCode            VARCHAR(30),
    cVouCode            VARCHAR(30),
    ID                  INTEGER,
    ValueID             INTEGER,
    JustID              INTEGER,
    dVouDate            DATE,
    dKeepDate           DATE,
    iYear               INTEGER NOT NULL,
    iMonth              INTEGER NOT NULL DEFAULT 0,
    iymonth             INTEGER,
    iPZID               INTEGER,
    iPzDate             DATE,
    cPzType             VARCHAR(20),
    cPzdigest           VARCHAR(255),
    cPZID               VARCHAR(40),
    cInvHead            VARCHAR(40),
    cDifHead            VARCHAR(40),
    cOppHead            VARCHAR(40),
    cVouType            VARCHAR(10),
    cPTCode             VARCHAR(20),
    cSTCode             VARCHAR(20),
    cWhCode             VARCHAR(20),
    cAccDep             VARCHAR(30),
    cInvCode            VARCHAR(60),
    cRdCode             VARCHAR(20),
    cVenCode            VARCHAR(30),
    cCusCode            VARCHAR(30),
    cOrderCode          VARCHAR(30),
    cARVCode            VARCHAR(30),
    cBillCode           VARCHAR(30),
    cDLCode             VARCHAR(30),
    cPSPCode            VARCHAR(30),
    cProCode            VARCHAR(30),
    cDepCode            VARCHAR(30),
    cPersonCode         VARCHAR(30),
    cHandler            VARCHAR(60),
    iAInQuantity        NUMERIC(28,6),
    iAOutQuantity       NUMERIC(28,6),
    iInCost             NUMERIC(28,6),
    iOutCost            NUMERIC(28,6),
    iAInPrice           NUMERIC(28,2),
    iAOutPrice          NUMERIC(28,2),
    cBatchCode          VARCHAR(60),
    iDebitDifCost       NUMERIC(28,2),
    iCreditDifCost      NUMERIC(28,2),
    cAccounter          VARCHAR(60),
    cMaker              VARCHAR(60),
    bFlag               SMALLINT NOT NULL DEFAULT 0,
    bMoneyFlag          SMALLINT NOT NULL DEFAULT 0,
    bSale               SMALLINT NOT NULL DEFAULT 0,
    cMemo               VARCHAR(255),
    cDefine1            VARCHAR(120),
    cDefine2            VARCHAR(120),
    cDefine3            VARCHAR(120),
    cDefine4            DATE,
    cDefine5            INTEGER,
    cDefine6            DATE,
    cDefine7            DOUBLE PRECISION,
    cDefine8            VARCHAR(120),
    cDefine9            VARCHAR(120),
    cDefine10           VARCHAR(120),
    cDefine11           VARCHAR(120),
    cDefine12           VARCHAR(120),
    cDefine13           VARCHAR(120),
    cDefine14           VARCHAR(120),
    cDefine15           INTEGER,
    cDefine16           DOUBLE PRECISION,
    cDefine22           VARCHAR(120),
    cDefine23           VARCHAR(120),
    cDefine24           VARCHAR(120),
    cDefine25           VARCHAR(120),
    cDefine26           DOUBLE PRECISION,
    cDefine27           DOUBLE PRECISION,
    cDefine28           VARCHAR(120),
    cDefine29           VARCHAR(120),
    cDefine30           VARCHAR(120),
    cDefine31           VARCHAR(120),
    cDefine32           VARCHAR(120),
    cDefine33           VARCHAR(120),
    cDefine34           INTEGER,
    cDefine35           INTEGER,
    cDefine36           DATE,
    cDefine37           DATE,
    cFree1              VARCHAR(120),
    cFree2              VARCHAR(120),
    cFree3              VARCHAR(120),
    cFree4              VARCHAR(120),
    cFree5              VARCHAR(120),
    cFree6              VARCHAR(120),
    cFree7              VARCHAR(120),
    cFree8              VARCHAR(120),
    cFree9              VARCHAR(120),
    cFree10             VARCHAR(120),
    cItem_class         VARCHAR(20),
    cItemCode           VARCHAR(60),
    cItemCName          VARCHAR(60),
    cName               VARCHAR(255),
    cBatchQv            VARCHAR(60),
    dMadeDateqv         DATE,
    iMassDateqv         INTEGER,
    cMassUnit           VARCHAR(10),
    dVDateqv            DATE,
    cproordercode       VARCHAR(30),
    iproorderid         INTEGER,
    iproorderids        INTEGER,
    cworkprocode        VARCHAR(30),
    cworkprocodedis     VARCHAR(60),
    cworkcentercode     VARCHAR(30),
    cworkcentername     VARCHAR(255),
    cendcode            VARCHAR(30),
    csaleordercode      VARCHAR(30),
    isaleorderid        INTEGER,
    isaleordersid       INTEGER,
    isaleorderids       INTEGER,
    centrustordercode   VARCHAR(30),
    ientrustorderid     INTEGER,
    ientrustordersid    INTEGER,
    cpurordercode       VARCHAR(30),
    ipurordersid        INTEGER,
    idlsid              INTEGER,
    strContractCode     VARCHAR(64),
    inum                NUMERIC(28,6),
    cAssUnit            VARCHAR(35),
    cSRCVouType         VARCHAR(10),
    iprocessfee         NUMERIC(28,2),
    imaterialfee        NUMERIC(28,2),
    cimordercode        VARCHAR(30),
    cDemandCode         VARCHAR(30),
    cDemandMemo         VARCHAR(255),
    exocode             VARCHAR(30),
    iexrowno            INTEGER,
    consignMentCode     VARCHAR(30),
    iconsignmentautoid  INTEGER,
    dtAudit             DATE,
    nojustquantity      NUMERIC(28,6),
    fLaborStdCostE      NUMERIC(28,2),
    fManuFixStdCostE    NUMERIC(28,2),
    fManuVarStdCostE    NUMERIC(28,2),
    fOmCostE            NUMERIC(28,2),
    cMaterialHead       VARCHAR(40),
    cProcessHead        VARCHAR(40),
    psvsid              INTEGER,
    iBG_Ctrl            SMALLINT,
    cCXHDcode           VARCHAR(30),
    cCXFScode           VARCHAR(30)
);
CREATE INDEX IF NOT EXISTS ix_qvsubqc_year_type ON Qv_Subsidiary_QC (iYear, cVouType);

CREATE TABLE IF NOT EXISTS Qv_Subsidiary_QC_Item (
    AutoID            {{IDENTITY}},
    iSubQCID          INTEGER      NOT NULL,
    iItemID           INTEGER,
    iItemDetailID     INTEGER,
    bRdFlag           SMALLINT,
    iYear             INTEGER,
    iMonth            INTEGER,
    iItemInQuantity   NUMERIC(28,6),
    iItemInPrice      NUMERIC(28,2),
    iItemInCost       NUMERIC(28,6),
    iItemOutQuantity  NUMERIC(28,6),
    iItemOutPrice     NUMERIC(28,2),
    iItemOutCost      NUMERIC(28,6)
);
CREATE INDEX IF NOT EXISTS ix_qvsubqcitem_sub ON Qv_Subsidiary_QC_Item (iSubQCID);

-- Cost items belong to a class of a graded class tree; an item with details maps them.
ALTER TABLE Kj_FxDef ADD COLUMN IF NOT EXISTS cFxCID INTEGER;
ALTER TABLE Kj_FxDef ADD COLUMN IF NOT EXISTS bHasDetails SMALLINT DEFAULT 0;

CREATE TABLE IF NOT EXISTS Kj_FxClassDef (
    iFxCID            INTEGER      NOT NULL PRIMARY KEY,
    cFxCCode          VARCHAR(30)  NOT NULL,
    cfxCName          VARCHAR(128),
    iGrade            INTEGER      NOT NULL DEFAULT 1
);
CREATE INDEX IF NOT EXISTS ix_kjfxclassdef_grade ON Kj_FxClassDef (iGrade, cFxCCode);

CREATE TABLE IF NOT EXISTS Kj_FxMapExpDetails (
    AutoID            {{IDENTITY}},
    iFxDID            INTEGER      NOT NULL,
    cInvCode          VARCHAR(60),
    cAmoID            VARCHAR(30),
    cAmoType          VARCHAR(30),
    cFree1 VARCHAR(120),
    cFree2 VARCHAR(120),
    cFree3 VARCHAR(120),
    cFree4 VARCHAR(120),
    cFree5 VARCHAR(120),
    cFree6 VARCHAR(120),
    cFree7 VARCHAR(120),
    cFree8 VARCHAR(120),
    cFree9 VARCHAR(120),
    cFree10 VARCHAR(120)
);
CREATE INDEX IF NOT EXISTS ix_kjfxmapexpdetails_did ON Kj_FxMapExpDetails (iFxDID);

-- Expense details of a cost period (year and month as yyyymm) and the names of expense kinds.
CREATE TABLE IF NOT EXISTS Kj_CostExpDetail_Period (
    AutoID            {{IDENTITY}},
    cAmoID            VARCHAR(30)  NOT NULL,
    cAmoType          VARCHAR(30),
    cAmoName          VARCHAR(255),
    iPeriod           VARCHAR(10)
);
CREATE INDEX IF NOT EXISTS ix_kjcostexpdetail_amo ON Kj_CostExpDetail_Period (cAmoID, iPeriod);

CREATE TABLE IF NOT EXISTS Kj_AmoTypeName (
    cAmoType          VARCHAR(30)  NOT NULL,
    localid           VARCHAR(10)  NOT NULL,
    cAmoTypeName      VARCHAR(128),
    PRIMARY KEY (cAmoType, localid)
);

-- Cost centres, the departments or work centres (bISWCID 1) mapped to them, and work centres.
CREATE TABLE IF NOT EXISTS Kj_CostCenter (
    cCode             VARCHAR(30)  NOT NULL PRIMARY KEY,
    cName             VARCHAR(255)
);

CREATE TABLE IF NOT EXISTS Kj_CostCenterMap (
    AutoID            {{IDENTITY}},
    cDepCode          VARCHAR(30)  NOT NULL,
    cCostCenterCode   VARCHAR(30)  NOT NULL,
    bISWCID           SMALLINT     NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS ix_kjcostcentermap_dep ON Kj_CostCenterMap (cDepCode, bISWCID);

CREATE TABLE IF NOT EXISTS sfc_workcenter (
    WcID              {{IDENTITY}},
    WcCode            VARCHAR(30)  NOT NULL,
    Description       VARCHAR(255)
);
CREATE INDEX IF NOT EXISTS ix_sfcworkcenter_desc ON sfc_workcenter (Description);

-- The summaries read a year's ledger rows by direction.
CREATE INDEX IF NOT EXISTS ix_qvsub_year_rd ON Qv_Subsidiary (iYear, bRdFlag, iMonth);
